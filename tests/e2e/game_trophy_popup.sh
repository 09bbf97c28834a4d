#!/usr/bin/env bash
# A trophy pop-up in the real game: created at (224, 272) at step 10, it has risen to the bottom of the
# 480 x 272 overlay (twice that in the 960 x 544 window) some 50 steps later and stands there centred on
# x 240. No web service is set, so nothing is sent. (Its timing is checked step by step in the game
# tests: here a player without a floor falls out of the world after some 150 steps, and the pop-up of
# that trophy comes up in the same place.)
set -uo pipefail
runner="$1"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
source "$(dirname "$0")/window.bash"

runner_folder
built_game
unset WEBSERVICE_ADDRESS WEBSERVICE_KEY

# Object 165 is the pop-up of the town trophy; its picture is filled with 0xF19641.
calls="$(printf ';%.0s' $(seq 9))instance_create|224|272|165"
RUNNER_TEST_CALLS="$calls" start_game

# pixel_at x y: the colour of the window at (x, y) while the runner is held still.
pixel_at()
{
  kill -STOP "$pid"
  import -window "$window" "$work/shot.png" 2>/dev/null || { kill -CONT "$pid"; fail "cannot take a screenshot"; }
  kill -CONT "$pid"
  shot_pixel "$1" "$2"
}

wait_steps 5 120  # the start takes long on a busy machine
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
# The pop-up is a dark panel (every channel below 64) where the room shows light floor and sky.
panel() { python3 -c 'import re,sys; v=[int(x) for x in re.findall(r"\d+", sys.argv[1])[:3]]; sys.exit(0 if len(v) == 3 and max(v) < 64 else 1)' "$1"; }
pixel=$(pixel_at 480 464)
panel "$pixel" && fail "a pop-up before it was raised: pixel $pixel"

# From step 60 the pop-up stands still until step 165 or so: on a machine loaded enough for the picture
# to lag behind the input log, it is looked for again a few times in that span.
wait_steps 60 120
grep -q "call instance_create = " "$log" || fail "the pop-up was not created"
for lines in 60 75 90 105 120; do
  wait_steps "$lines" 120
  pixel=$(pixel_at 480 464)
  panel "$pixel" && break
  cp "$work/shot.png" "$bindir/trophy-popup-missing-$lines.png" 2>/dev/null
  echo "no pop-up yet after $lines lines of the input log (pixel $pixel)"
done
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"
panel "$pixel" || fail "no pop-up at the bottom centre of the window: pixel $pixel"
# Its top edge stands at y 208 of the overlay: above it the room shows, not the panel.
pixel=$(pixel_at 480 410)
panel "$pixel" && fail "the pop-up reaches above y 208: pixel $pixel"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

close_and_pass "$window"
