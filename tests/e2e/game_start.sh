#!/usr/bin/env bash
# The game itself: the real runner on the real game.unx (built from gamedata/) opens its window with the
# game's caption, enters room 0 and stays there (no room change, no error report) frame after frame,
# draws the room's colour, switches full screen on F11, keeps the picture's shape in a window of another
# shape, and ends in order when the window is closed.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game

start_game

# Without a room the game would end at once: steps that go on show the room is current. The machine
# may be busy (a sanitizer build, other tests), so the steps are given a minute.
wait_steps 60 60
grep -q "StartGame() - DONE" "$work/out.txt" || fail "the game did not start"
grep -q "Entering main loop." "$work/out.txt" || fail "no main loop"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
grep -q "Unable to find" "$work/out.txt" && fail "a name was not found"

window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"

# Room 0 is cleared with its colour (0xBBGGRR 0xEBCE87: sky blue) where nothing draws, and the title
# overlay writes its two lines of dark text in the top left corner.
screenshot "$window"
pixel=$(shot_pixel 900 100)
case "$pixel" in
  "srgb(135,206,235)"|"rgb(135,206,235)"|"skyblue") ;;
  *) fail "the room's colour is not drawn: pixel $pixel" ;;
esac
darkest=$(darkest_grey 320x48+0+0)
[ -n "$darkest" ] && [ "$darkest" -lt 80 ] || fail "no title text in the top left corner (darkest grey $darkest)"

# The game's data file lets F11 switch full screen: one press switches it on, the next off again.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key F11 || fail "cannot press F11"
deadline=$((SECONDS + 15))
until grep -q "^Set Fullscreen 1$" "$work/out.txt"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "F11 did not switch full screen on"
  sleep 0.1
done
# Full screen on a screen of another shape (here without a window manager, the window is given the
# screen's size by hand, as a window manager would): the picture keeps its shape, 1280 x 725 with black
# bands above and below, the room's sky between.
xdotool windowmove "$window" 0 0 windowsize "$window" 1280 1024 || fail "cannot resize the window"
wait_steps $(($(wc -l <"$log") + 30)) 60
screenshot "$window"
[ "$(identify -format '%w %h' "$work/shot.png" 2>/dev/null)" = "1280 1024" ] || fail "the window was not resized"
for y in 20 130 894 1003; do
  colour_near "$(shot_pixel 640 $y)" 0 0 0 || fail "no black band at y $y: $(shot_pixel 640 $y)"
done
colour_near "$(shot_pixel 1200 300)" 135 206 235 || fail "the sky is not drawn between the bands: $(shot_pixel 1200 300)"
xdotool key F11 || fail "cannot press F11"
deadline=$((SECONDS + 15))
until grep -q "^Set Fullscreen 0$" "$work/out.txt"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "a second F11 did not switch full screen off"
  sleep 0.1
done

close_and_pass "$window"
