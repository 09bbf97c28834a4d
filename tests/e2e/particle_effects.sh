#!/usr/bin/env bash
# Particles on screen: in an empty 640 x 480 room of dark grey (60 steps a second), builtin calls made by
# the test hook (one after each step) start a particle system whose emitter streams red squares into a
# band along the bottom, then the ten local built-in effects in yellow, one in each cell of a 5 x 2 grid
# (the first five above the instances, the last five below). The frame of step 20 is photographed: every
# cell must show its effect and nothing of the stream, the ring must be hollow, the rising smoke above its
# start, the stream spread along the band. Then rain and snow, made at every drawing of the room, must
# fall over the room's width.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
"$bindir/mkshowcasegame" particles "$work/game/game.unx" || fail "mkshowcasegame"

# The cloud first (its alpha rises over its first 50 steps: made early, it shows by step 20); making it
# makes the effects' two systems (0 and 1) and their 35 particle types (0 .. 34). Then the stream's own
# system (2), a type (35) of red squares that neither move nor fade for 400 steps, and an emitter
# streaming 5 of them a step into the band x 40 .. 600, y 410 .. 450 (rectangle, even spread).
calls="effect_create_below|9|576|270|1|65535;part_system_create;part_type_create;part_type_shape|35|2"
calls+=";part_type_size|35|0.15|0.15|0|0;part_type_colour1|35|255;part_type_life|35|400|400"
calls+=";part_emitter_create|2;part_emitter_region|2|0|40|600|410|450|0|0;part_emitter_stream|2|0|35|5"
# Cells 128 wide, 180 high: effect k centred at x 64 + 128 (k mod 5), y 90 (k < 5) or 270. Yellow is
# 0x00FFFF. At 30 steps a second the effects' lives are the listed ones whatever the frame rate; they are
# made longest-lived first (the cloud by call 1, the rest by calls 11 to 19), so that every one is alive
# at step 20, the firework (the fastest) made last.
effects=(explosion ring ellipse firework smoke smokeup star spark flare cloud)
for k in 4 5 6 7 8 1 2 0 3; do
  x=$((64 + 128 * (k % 5)))
  y=$((90 + 180 * (k / 5)))
  how=above
  [ "$k" -ge 5 ] && how=below
  calls+=";effect_create_$how|$k|$x|$y|1|65535"
done
draws=""
shoot_showcase 20 effects
grep -q "call part_system_create = 2" "$log" || fail "the stream's system is not system 2"
grep -q "call part_type_create = 35" "$log" || fail "the stream's type is not type 35"
grep -q "call part_emitter_create = 0" "$log" || fail "the emitter is not emitter 0"

size=$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null)
[ "$size" = "640x480" ] || fail "the window is $size, expected 640x480"
background=32,32,32
[ "$(pixels 0 0 640 480 near $background 4)" -gt 100000 ] || fail "the room's colour is not the background"
for k in 0 1 2 3 4 5 6 7 8 9; do
  x=$((128 * (k % 5)))
  y=$((180 * (k / 5)))
  # The cloud is still faint (alpha about 0.1).
  level=12
  [ "$k" -eq 9 ] && level=2
  shown=$(pixels $((x + 4)) $((y + 4)) 120 172 not $background $level)
  red=$(pixels "$x" "$y" 128 180 near 255,0,0 40)
  echo "effect ${effects[$k]}: $shown pixels"
  [ "$shown" -ge 30 ] || fail "effect ${effects[$k]} shows on $shown pixels of its cell, expected at least 30"
  [ "$red" -eq 0 ] || fail "the stream shows in the cell of ${effects[$k]}"
done
# Yellow: every effect is drawn in its colour (red and green well above blue).
yellowish=$(pixels 0 0 640 360 near 200,200,32 60)
[ "$yellowish" -ge 200 ] || fail "the effects show $yellowish yellow pixels, expected at least 200"
# The ring (cell 1, centre (192, 90)) has grown hollow: nothing in its middle, its edge around it.
hole=$(pixels 182 80 20 20 bright 60)
rim=$(pixels 132 30 120 120 bright 60)
[ "$hole" -eq 0 ] && [ "$rim" -ge 500 ] || fail "the ring is not hollow: $hole bright pixels in its middle, $rim in all"
# The rising smoke (cell 5, started at (64, 270)) has risen: its pixels lie above the start on average.
read -r _ cy <<<"$(pixels 0 180 128 180 centre not $background 12)"
[ -n "$cy" ] && [ "$cy" -lt 270 ] || fail "the rising smoke is centred at y $cy, expected above 270"
# The stream: red squares along the band, in its left and right halves, none above it.
left=$(pixels 40 400 280 60 near 255,0,0 40)
right=$(pixels 320 400 280 60 near 255,0,0 40)
echo "stream: $left + $right red pixels"
[ "$left" -ge 300 ] && [ "$right" -ge 300 ] || fail "the stream shows $left and $right red pixels, expected 300 in each half"
[ "$(pixels 0 360 640 40 near 255,0,0 40)" -eq 0 ] || fail "the stream leaves its band"

# Rain (blue lines, above) and snow (white flakes, below), made at each drawing: after 50 steps they
# have fallen over the top half of the room, all across it.
calls=""
draws="effect_create_above|10|0|0|2|16711680;effect_create_below|11|0|0|2|16777215"
shoot_showcase 50 weather
for half in 0 320; do
  blue=$(pixels "$half" 0 320 240 near 0,0,102 50)
  white=$(pixels "$half" 0 320 240 bright 140)
  echo "weather in x $half..: $blue blue, $white white pixels"
  [ "$blue" -ge 100 ] || fail "rain shows $blue pixels at x $half.., expected at least 100"
  [ "$white" -ge 50 ] || fail "snow shows $white pixels at x $half.., expected at least 50"
done
echo "PASS"
