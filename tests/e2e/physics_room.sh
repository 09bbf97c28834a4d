#!/usr/bin/env bash
# A physics room on screen, with the debug drawing: a room with physics (gravity 10 down, 0.1 metres a
# pixel) holds a static tank (floor top at y 440, walls inside x 112 .. 528), three boxes dropped over its
# right half and, out to the right, a static anchor and a box level with it. Builtin calls made by the
# test hook join the box to the anchor with a distance joint (step 1) and pour a box of water particles
# of radius 4 (200 x 80 around (320, 380)) into the tank (steps 2 to 5); at each drawing of the room the world's
# shapes (static ones green, moving ones pink) and joints (grey lines) are drawn for debugging and the
# particles as 4 x 4 cyan squares. The frame of step 150 (2.5 s) is photographed: the tank, the fallen
# boxes inside it, the swinging box held at the joint's length from the anchor, the joint's line, and
# the pool, settled on the floor and spread from wall to wall.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
"$bindir/mkshowcasegame" physics "$work/game/game.unx" || fail "mkshowcasegame"
calls="physics_joint_distance_create|100007|100008|568|48|512|48|0;physics_particle_set_radius|4"
calls+=";physics_particle_group_begin|0|0|320|380|0|0|0|0|16777215|1|0|0;physics_particle_group_box|100|40|0"
calls+=";physics_particle_group_end;physics_particle_count"
# Debug flags: shapes (1) and joints (2). Particle type flags 0 (water), category 0, sprite 2, frame 0.
draws="physics_world_draw_debug|3;physics_particle_draw|0|0|2|0"
shoot_showcase 150 physics
grep -q "call physics_joint_distance_create = [0-9]" "$log" || fail "the joint was not made"
grep -q "call physics_particle_group_end = 0" "$log" || fail "the particle group was not made"
count=$(sed -n 's/^call physics_particle_count = //p' "$log")
echo "particles: $count"
[ -n "$count" ] && [ "$count" -ge 200 ] || fail "the group holds $count particles, expected at least 200"

size=$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null)
[ "$size" = "640x480" ] || fail "the window is $size, expected 640x480"
[ "$(pixels 0 0 640 480 near 0,0,0 4)" -gt 150000 ] || fail "the room's black is missing"
cyan=0,255,255
pool=$(pixels 112 300 416 140 near $cyan 40)
stray=$(( $(pixels 0 0 640 480 near $cyan 40) - pool ))
read -r px py <<<"$(pixels 112 300 416 140 centre near $cyan 40)"
left=$(pixels 112 380 100 60 near $cyan 40)
right=$(pixels 428 380 100 60 near $cyan 40)
echo "pool: $pool cyan pixels centred at ($px, $py), $left at the left wall, $right at the right wall, $stray outside the tank"
[ "$pool" -ge 2000 ] || fail "the pool shows on $pool pixels, expected at least 2000"
[ "$stray" -le 50 ] || fail "$stray particle pixels lie outside the tank"
[ "$py" -gt 395 ] || fail "the pool is centred at y $py: it has not settled onto the floor"
[ "$left" -ge 100 ] && [ "$right" -ge 100 ] || fail "the pool has not spread from wall to wall ($left, $right)"

green=128,230,128
pink=230,179,179
floor=$(pixels 96 440 448 16 near $green 10)
walls=$(( $(pixels 96 280 16 160 near $green 10) + $(pixels 528 280 16 160 near $green 10) ))
anchor=$(pixels 560 40 16 16 near $green 10)
boxes=$(pixels 112 280 416 160 near $pink 10)
swing=$(pixels 0 0 640 240 near $pink 10)
read -r sx sy <<<"$(pixels 0 0 640 240 centre near $pink 10)"
line=$(pixels 0 0 640 240 near 102,102,102 10)
echo "floor $floor, walls $walls, anchor $anchor, boxes $boxes, swinging box $swing at ($sx, $sy), joint line $line"
[ "$floor" -ge 6000 ] || fail "the tank's floor shows on $floor pixels"
[ "$walls" -ge 4000 ] || fail "the tank's walls show on $walls pixels"
[ "$anchor" -ge 200 ] || fail "the anchor shows on $anchor pixels"
[ "$boxes" -ge 1500 ] || fail "the fallen boxes show on $boxes pixels in the tank"
[ "$swing" -ge 500 ] || fail "the swinging box shows on $swing pixels"
distance=$(awk "BEGIN {printf \"%d\", sqrt(($sx - 568) ^ 2 + ($sy - 48) ^ 2) + 0.5}")
[ "$distance" -ge 46 ] && [ "$distance" -le 66 ] || fail "the swinging box is $distance from the anchor, the joint holds it at 56"
[ "$line" -ge 20 ] || fail "the joint's line shows on $line pixels"
echo "PASS"
