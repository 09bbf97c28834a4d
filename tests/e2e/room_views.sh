#!/usr/bin/env bash
# Room drawing through views: a room drawn through two views whose ports span 640 x 480 into a 960 x 720
# window (the application surface scaled by 1.5), instances without a draw event shown as their sprites
# (a red square in view 0, a green one in view 1, a red one between the views shown by neither).
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
"$bindir/mkviewsgame" "$work/game/game.unx" || fail "mkviewsgame"

start_game
wait_steps 30 60
grep -q "ERROR!!! :: \|ERROR in" "$work/out.txt" && fail "an error was reported"

window=$(timeout 10 xdotool search --sync --onlyvisible --name "^Views$" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window with the game's caption"
import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
[ -n "${ROOM_VIEWS_SCREENSHOT:-}" ] && cp "$work/shot.png" "$ROOM_VIEWS_SCREENSHOT"
size=$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null)
[ "$size" = "960x720" ] || fail "the window is $size, expected 960x720"

# pixel x y: the screenshot's colour there as r,g,b.
pixel()
{
  convert "$work/shot.png" -format '%[fx:int(255*p{'"$1,$2"'}.r)],%[fx:int(255*p{'"$1,$2"'}.g)],%[fx:int(255*p{'"$1,$2"'}.b)]' info: 2>/dev/null
}
expect()
{
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: pixel ($1, $2) is $got, expected $3"
}
# Room (100, 100) in view 0 is (100, 100) on the surface, (150, 150) in the window; 40 pixels become 60.
expect 180 180 255,0,0 "the red instance in view 0"
expect 152 152 255,0,0 "the red instance's top left corner, scaled"
expect 208 208 255,0,0 "the red instance's bottom right corner, scaled"
expect 215 215 0,0,64 "the room colour beside the red instance"
# Room (700, 200) in view 1 is (320 + 60, 200) on the surface, (570, 300) in the window.
expect 600 330 0,255,0 "the green instance in view 1"
# Room (400, 300) lies between the two views: the window shows room colour where it would be.
expect 630 480 0,0,64 "the room colour where no view shows the red instance between the views"

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 20
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
echo "PASS"
