#!/usr/bin/env bash
# Input recording and playback: a run recorded with "-record" (typing, a held key, a click), played back
# with "-playback", shows the same input in every step, whatever the live keyboard does meanwhile.
set -uo pipefail
source "$(dirname "$0")/window.bash"

game_folder
record="$work/input.rec"

# The recorded run, ended by closing its window.
start_runner 1200 -noaudio -record "$record"
window=$(find_window)
[ -n "$window" ] || fail "no window appeared"
wait_steps 3
xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool type hi
xdotool keydown Left
sleep 0.2
xdotool keyup Left
xdotool mousemove --window "$window" 30 40 click 1
wait_log "keys_released=37 .*keyboard_string=hi$"
wait_log "buttons_released=1 .*mouse=30,40 "
send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 30
[ "$status" -eq 0 ] || fail "recorded run: exit status $status, expected 0"
steps=$(wc -l <"$log")
size=$(stat -c %s "$record")
[ "$size" -eq $((steps * 3034)) ] || fail "the recording has $size bytes for $steps steps, expected $((steps * 3034))"
mv "$log" "$work/recorded.log"

# The played-back run, as many steps long, with live keys that playback ignores.
start_runner "$steps" -noaudio -playback "$record"
window=$(find_window)
[ -n "$window" ] || fail "no window appeared in playback"
xdotool windowfocus --sync "$window" 2>/dev/null && xdotool type zz
wait_runner 40
[ "$status" -eq 0 ] || fail "played-back run: exit status $status, expected 0"
grep -q "Window closed" "$work/out.txt" && fail "the played-back window was closed"
[ "$(stat -c %s "$record")" -eq "$size" ] || fail "playback changed the recording"
cmp -s "$work/recorded.log" "$log" || { diff "$work/recorded.log" "$log" | head -n 20; fail "playback differs from the recorded run"; }

echo "PASS"
