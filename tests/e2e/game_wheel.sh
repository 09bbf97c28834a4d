#!/usr/bin/env bash
# The mouse wheel zooms the game's camera: the real runner on the real game in the title room, where the
# pony stands free. One notch up (X11 button 4, sent by xdotool) brings the camera in from 24 to 22, one
# notch down takes it back to 24; the zoom is read from the global of the per-step test log. No notch is a
# mouse button to the game.
set -uo pipefail
source "$(dirname "$0")/window.bash"

game_watching zoom

# zoom: the zoom in the log's last step.
zoom() { last_global "$slot"; }

# wait_zoom value: until the log's last step shows that zoom (30 s at most, for a busy machine).
wait_zoom()
{
  local deadline=$((SECONDS + 30))
  until [ "$(zoom)" = "$1" ]; do
    runner_alive || fail "the runner ended"
    [ "$SECONDS" -lt "$deadline" ] || fail "the zoom stayed at $(zoom), expected $1"
    sleep 0.05
  done
}

start_game
wait_steps 30 60
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
xdotool mousemove --window "$window" 480 272 || fail "cannot move the pointer"
wait_zoom 24

between_steps xdotool click 4
wait_zoom 22
between_steps xdotool click 5
wait_zoom 24
sleep 0.3
[ "$(zoom)" = 24 ] || fail "the zoom moved on to $(zoom) after the notches"
grep -q "buttons_\(pressed\|released\|down\)=[0-9]" "$log" && fail "a wheel notch showed as a mouse button"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

close_and_pass "$window"
