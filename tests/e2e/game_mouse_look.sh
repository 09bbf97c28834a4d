#!/usr/bin/env bash
# The mouse turns the pony: the real runner on the real game in the title room, where she stands free.
# Each step turns her by (half the window's width - the pointer's x) / 3 x 1.04 degrees and puts the
# pointer back in the middle of the window, so a move of N pixels to the right turns her N x 1.04 / 3
# degrees to the right, whether it comes as one move or as many small ones, at whatever moment of the
# step, and when the move carries the pointer out of the window before the game puts it back. Her heading
# is read from the camera's (the global cameradirection, her direction - 90) in the per-step test log.
# The pointer's trip to the Escape question's button, made while the box waits, does not turn her.
set -uo pipefail
source "$(dirname "$0")/window.bash"

game_watching cameradirection

# heading: the camera's heading in the log's last step.
heading() { last_global "$slot"; }

# wait_still: until the heading has stayed the same over 20 steps (60 s at most, for a busy machine).
wait_still()
{
  local deadline=$((SECONDS + 60)) before after steps
  while :; do
    runner_alive || fail "the runner ended"
    [ "$SECONDS" -lt "$deadline" ] || fail "the heading does not settle: $(heading)"
    before=$(heading)
    steps=$(wc -l <"$log")
    wait_steps $((steps + 20)) 60
    after=$(heading)
    [ -n "$before" ] && [ "$before" = "$after" ] && return
  done
}

# turned from to expected what: the heading went from one value to the other by the expected degrees
# (within half a degree, around the circle).
turned()
{
  python3 - "$@" <<'PY' || fail "$4: the pony turned from $1 to $2, expected $3 degrees"
import sys
start, end, expected = (float(v) for v in sys.argv[1:4])
turn = (end - start + 180) % 360 - 180
sys.exit(0 if abs(turn - expected) < 0.5 else 1)
PY
}

start_game
wait_steps 30 60
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
xdotool mousemove --window "$window" 480 272 || fail "cannot move the pointer"
wait_still
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

# One move of 260 pixels to the right: a quarter turn to the right (-90.13 degrees).
start=$(heading)
xdotool mousemove_relative -- 260 0 || fail "cannot move the pointer"
wait_still
turned "$start" "$(heading)" -90.133 "one move of 260 pixels"

# 270 pixels to the left in 90 moves of 3, without waiting for the steps: 93.6 degrees to the left.
start=$(heading)
for _ in $(seq 90); do xdotool mousemove_relative -- -3 0; done
wait_still
turned "$start" "$(heading)" 93.6 "90 moves of 3 pixels"

# A move while the runner is held between two steps counts all the same.
start=$(heading)
between_steps xdotool mousemove_relative -- 150 0
wait_still
turned "$start" "$(heading)" -52 "a move between two steps"

# One move that carries the pointer past the window's edge (960 wide, the pointer in its middle at 480)
# before the next step counts in full: 490 pixels to the right, then back to the left past the other edge.
start=$(heading)
xdotool mousemove_relative -- 490 0 || fail "cannot move the pointer"
wait_still
turned "$start" "$(heading)" -169.867 "one move of 490 pixels past the right edge"
start=$(heading)
xdotool mousemove_relative -- -490 0 || fail "cannot move the pointer"
wait_still
turned "$start" "$(heading)" 169.867 "one move of 490 pixels past the left edge"

# The Escape question: the pointer's way to its NO button (the box, 480 x 240, centred on the window, puts
# NO 120 pixels right of the window's middle) is no motion of the game's, and the step after the box does
# not turn her.
start=$(heading)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape || fail "cannot press Escape"
deadline=$((SECONDS + 30))
dialog=
while [ -z "$dialog" ]; do
  runner_alive || fail "the runner ended"
  [ "$SECONDS" -lt "$deadline" ] || fail "no question after Escape"
  for w in $(xdotool search --onlyvisible --name "^Dunhollow$" 2>/dev/null); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 480x240$" && dialog=$w
  done
  sleep 0.2
done
xdotool mousemove --window "$dialog" 300 150 && sleep 0.2 && xdotool mousemove --window "$dialog" 360 200 &&
  sleep 0.3 && xdotool click 1 || fail "cannot click NO"
while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$dialog"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the question stayed open"
  sleep 0.2
done
wait_still
turned "$start" "$(heading)" 0 "the way to the question's button"

close_and_pass "$window"
