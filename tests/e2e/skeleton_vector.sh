#!/usr/bin/env bash
# Skeleton and vector sprites on screen: a 160 x 120 room shown 4 times larger (640 x 480) through a view
# holds an instance of a skeleton sprite at (40, 60) and one of a vector sprite, a red square of 20 x 20,
# at (100, 40); both are drawn by the default draw. The skeleton's first animation turns its arm (blue,
# 16 x 8, 5 right of the body's centre) from lying to the right of the body (green, 16 x 16, centred 10
# above the instance) up to pointing upward over its first second (30 steps). Photographed after step 2
# and after step 31: the body stays; the arm lies right of it at first and points up after a second; the
# square covers exactly its 80 x 80 window pixels both times.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
"$bindir/mkshowcasegame" sprites "$work/game/game.unx" || fail "mkshowcasegame"
calls=""
draws=""

black=0,0,0
# square_check: the red square covers window x 400 .. 479, y 160 .. 239, and no red shows elsewhere.
square_check()
{
  local inside all
  inside=$(pixels 400 160 80 80 near 255,0,0 16)
  all=$(pixels 0 0 640 480 near 255,0,0 16)
  echo "vector square: $inside red pixels inside, $all in all"
  [ "$inside" -ge 6300 ] || fail "the vector square fills $inside of its 6400 pixels"
  [ "$all" -le "$((inside + 160))" ] || fail "red shows outside the vector square ($all red pixels in all)"
}

# Room (40, 50) is the body's centre: window (160, 200). At rest the arm's middle is at room (53, 50),
# window (212, 200); raised, at room (45, 41), window (180, 164).
shoot_showcase 2 skeleton_rest
size=$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null)
[ "$size" = "640x480" ] || fail "the window is $size, expected 640x480"
body=$(pixels 136 176 48 48 near 0,255,0 16)
arm_right=$(pixels 196 188 32 24 near 0,0,255 16)
arm_up=$(pixels 168 140 24 24 near 0,0,255 16)
echo "at rest: body $body, arm right $arm_right, arm up $arm_up"
[ "$body" -ge 900 ] || fail "at rest the body shows on $body pixels, expected its 32 x 32 middle at least"
[ "$arm_right" -ge 400 ] || fail "at rest the arm shows on $arm_right pixels to the right of the body"
[ "$arm_up" -le 20 ] || fail "at rest the arm already shows above the body ($arm_up pixels)"
square_check

shoot_showcase 31 skeleton_raised
body=$(pixels 136 176 48 48 near 0,255,0 16)
arm_right=$(pixels 204 188 24 24 near 0,0,255 16)
arm_up=$(pixels 168 140 24 24 near 0,0,255 16)
echo "raised: body $body, arm right $arm_right, arm up $arm_up"
[ "$body" -ge 900 ] || fail "raised, the body shows on $body pixels"
[ "$arm_up" -ge 300 ] || fail "after a second the arm shows on $arm_up pixels above the body"
[ "$arm_right" -le 20 ] || fail "after a second the arm still lies right of the body ($arm_right pixels)"
square_check
echo "PASS"
