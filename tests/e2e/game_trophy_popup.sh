#!/usr/bin/env bash
# A trophy pop-up in the real game: created at (224, 272) at step 10, it has risen to the bottom of the
# 480 x 272 overlay (twice that in the 960 x 544 window) some 50 steps later and stands there centred on
# x 240. No web service is set, so nothing is sent. (Its timing is checked step by step in the game
# tests: here a player without a floor falls out of the world after some 150 steps, and the pop-up of
# that trophy comes up in the same place.)
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
unset WEBSERVICE_ADDRESS WEBSERVICE_KEY

# Object 165 is the pop-up of the town trophy; its picture is filled with 0xF19641. The runner stops
# itself once the frames of steps 5 and 60 are shown, so that a slow screenshot on a busy machine sees
# those very frames (the pop-up lives 187 steps).
calls="$(printf ';%.0s' $(seq 9))instance_create|224|272|165"
RUNNER_TEST_CALLS="$calls" RUNNER_TEST_STOP_STEPS="5,60" start_game

# shot_at_stop step: waits (120 s at most) for the runner to stop itself after that step and photographs
# the window; the runner stays stopped.
shot_at_stop()
{
  wait_stop "$1" 120
  grep -q "^step $1 " "$log" || fail "the runner stopped elsewhere than after step $1"
  [ -n "$window" ] || window=$(game_window)
  [ -n "$window" ] || fail "no window with the game's caption"
  import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
}

window=""
# The pop-up is a dark panel (every channel below 64) where the room shows light floor and sky.
panel() { python3 -c 'import re,sys; v=[int(x) for x in re.findall(r"\d+", sys.argv[1])[:3]]; sys.exit(0 if len(v) == 3 and max(v) < 64 else 1)' "$1"; }
shot_at_stop 5
pixel=$(shot_pixel 480 464)
panel "$pixel" && fail "a pop-up before it was raised: pixel $pixel"
kill -CONT "$pid"

shot_at_stop 60
grep -q "call instance_create = " "$log" || fail "the pop-up was not created"
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"
pixel=$(shot_pixel 480 464)
panel "$pixel" || fail "no pop-up at the bottom centre of the window: pixel $pixel"
# Its top edge stands at y 208 of the overlay: above it the room shows, not the panel.
pixel=$(shot_pixel 480 410)
panel "$pixel" && fail "the pop-up reaches above y 208: pixel $pixel"
kill -CONT "$pid"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

close_and_pass "$window"
