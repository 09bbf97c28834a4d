#!/usr/bin/env bash
# Wickfern reaches a pony who comes along the top road by its very top edge: the real runner starts as
# the late playthrough does (the story's globals, then the haunted town, room 9, entered facing +x at the
# top road's east end) and replays a walk west along the road's top edge, to the side of the line
# Wickfern stands on, until she wakes and holds the pony still. The creature slides towards +x, along
# the road, and must come within talking range and open its conversation (object 120) within some 14 s
# of play: a pony held where it never comes would stand frozen until R.
set -uo pipefail
source "$(dirname "$0")/window.bash"

# From the arrival (2400, 160), facing +x: half a second back (west), two seconds to her left (north)
# to the road's top edge (y about 0), then back along it into Wickfern's reach; then the pony is left
# alone.
late_game_start <<'ROUTE'
walk S 30
walk A 120
walk S 360
wait 400
ROUTE
# After the last step: where the pony stands, and whether the conversation is open.
calls="$calls$(printf ';%.0s' $(seq $((steps - ncalls))))"
calls="${calls%;};position|5;instance_exists|120"

ALSOFT_DRIVERS=null RUNNER_TEST_UNPACED=1 RUNNER_TEST_CALLS="$calls" start_game -playback "$work/play.rec"
deadline=$((SECONDS + 240))
until grep -q "^call instance_exists = " "$log"; do
  runner_alive || fail "the runner ended before the end of the replay"
  [ "$SECONDS" -lt "$deadline" ] || fail "the replay did not finish in 240 s"
  sleep 0.2
done
kill "$pid"
wait "$pid" 2>/dev/null
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
[ "$(grep "^step $((steps + 1)) " "$log" | sed -n 's/.* room=\([0-9]*\) .*/\1/p')" = 9 ] || fail "the pony left the town"
place=$(sed -n 's/^call position 5 = //p' "$log")
echo "the pony at ($place) at the end"
y=${place#*,}
python3 -c "import sys; sys.exit(0 if float('$y') < 40 else 1)" || fail "the pony never reached the road's top edge (y $y)"
[ "$(sed -n 's/^call instance_exists = //p' "$log")" = 1 ] || fail "Wickfern's conversation never opened: the pony is held for good"
echo "PASS"
