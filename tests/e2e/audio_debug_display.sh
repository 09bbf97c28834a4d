#!/usr/bin/env bash
# The audio debug display on screen: the runner, started with "-audiodebug" on OpenAL Soft's null device
# with a game of the new audio system (one empty black room), makes a ten-second buffer sound (one value
# throughout) and plays it twice from its middle, at gain 0.5 and the lowest pitch, so that the play
# position hardly moves before the frame of step 30 is photographed. With glyphs 10 pixels wide and lines
# 15 high, the display must show two rows, at y 100 and 115, and nothing below them; each row's bar starts
# at x 360 (after columns of 8, 8, 3, 3, 5 and 8 letters from x 10), is white and has the red
# play-position marker 50 pixels in (half-way through the buffer); the gain column shows 32768: its first
# glyph is the 3 of the offset column ("00035d54" and a little more: 220500 sample frames in, in hex).
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
"$bindir/mksoundgame" "$work/game/game.unx" --room || fail "mksoundgame"
calls="buffer_create|882000|1|1;buffer_fill|0|0|4|1000|882000;audio_create_buffer_sound|0|4|44100|0|0|0"
calls+=";audio_sound_set_track_position|100000|5;audio_sound_gain|100000|0.5|0;audio_sound_pitch|100000|0.0039"
calls+=";audio_play_sound|100000|10|0;audio_play_sound|100000|10|0"
started=$(date +%s%N)
ALSOFT_DRIVERS=null RUNNER_TEST_CALLS="$calls" RUNNER_TEST_STOP_STEPS=30 start_game -audiodebug
wait_stop 30 240
# At the lowest pitch the play position moves one pixel of the bar (4410 sample frames) in about 25.6 s of
# real time: on a busy machine the frame may come that late, and the marker that many pixels further.
drift=$(( ($(date +%s%N) - started) / 25600000000 ))
grep -q "call audio_create_buffer_sound = 100000" "$log" || fail "the buffer sound is not sound 100000"
[ "$(grep -c "call audio_play_sound = 4" "$log")" -eq 2 ] || fail "the sound did not start twice"
window=$(find_window)
[ -n "$window" ] || fail "no runner window"
screenshot "$window"
[ -n "${AUDIO_DEBUG_SCREENSHOT:-}" ] && cp "$work/shot.png" "$AUDIO_DEBUG_SCREENSHOT"
kill -CONT "$pid"
kill -KILL "$pid"

white=255,255,255
red=255,0,0
# The bars: white from y 100 to 129 (two rows of 15) away from the numbers and markers, nothing below.
[ "$(pixels 362 100 36 30 near $white)" -eq $((36 * 30)) ] || fail "the bars' left halves are not white"
[ "$(pixels 420 100 38 30 near $white)" -eq $((38 * 30)) ] || fail "the bars' right halves are not white"
[ "$(pixels 360 130 110 40 near $white)" -eq 0 ] || fail "a third row is drawn"
[ "$(pixels 360 90 110 10 near $white)" -eq 0 ] || fail "something is drawn above the first row"
[ "$(pixels 460 100 10 30 near $white)" -eq 0 ] || fail "a bar is wider than 100 pixels"
# The markers: the column 50 pixels into the bars (or as far past it as the time taken allows) is red over
# both rows, the columns beside it are not.
marker=410
while [ "$marker" -lt $((410 + drift)) ] && [ "$(pixels "$marker" 100 1 30 near $red 60)" -ne 30 ]; do
  marker=$((marker + 1))
done
[ "$(pixels "$marker" 100 1 30 near $red 60)" -eq 30 ] || fail "no marker 50 pixels into the bars"
[ "$(pixels $((marker + 3)) 100 7 30 near $red 60)" -eq 0 ] || fail "the marker is not at 50 pixels"
[ "$(pixels "$marker" 130 1 20 near $red 60)" -eq 0 ] || fail "a marker below the second row"
# The rows' text: the gain column of each row starts with the same glyph as the offset's fourth digit.
for y in 100 115; do
  [ "$(pixels 230 "$y" 10 15 bright 200)" -gt 5 ] || fail "no gain printed in the row at y $y"
  convert "$work/shot.png" -crop 10x15+230+"$y" +repage "$work/gain.png"
  convert "$work/shot.png" -crop 10x15+310+"$y" +repage "$work/offset.png"
  differing=$(compare -fuzz 20% -metric AE "$work/gain.png" "$work/offset.png" null: 2>&1)
  [ "$differing" = "0" ] || fail "the gain in the row at y $y does not begin with a 3 ($differing pixels differ)"
  convert "$work/shot.png" -crop 10x15+240+"$y" +repage "$work/second.png"
  differing=$(compare -fuzz 20% -metric AE "$work/second.png" "$work/offset.png" null: 2>&1)
  [ "$differing" != "0" ] || fail "the gain in the row at y $y is not 32768"
done
echo "PASS"
