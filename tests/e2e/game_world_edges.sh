#!/usr/bin/env bash
# The world's edge as the pony meets it: the real runner on the built game, in the town by day (room 8,
# its gate scene and its trophy already past), from (1888, 3600) turned south and walked to the fence at
# the town's south edge. Below the horizon the picture must show no sky: the ground goes on behind the
# fence, which is solid boards. GAME_SCREENSHOT names a file to keep the screenshot in.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
calls=$(python3 - "$srcdir/gamedata/variables.txt" <<'PY'
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
start = {"spawnx": 1888, "spawny": 3600, "enteredbright": 1, "townofhumbleorigins": 1}
print(";".join("global|%d|%s" % (names.index(k), v) for k, v in start.items()) + ";room_goto|8")
PY
) || fail "cannot read the game's globals"
# The room fades in for 40 steps (she cannot turn then); 260 pixels the other way turn her from east
# (a new pony's heading) to south; 100 steps of W take her to the fence, where the unseen wall behind it
# stops her.
printf 'pointer 480 272\nwait 45\nturn -260\nwait 5\nwalk W 100\nwait 20\n' >"$work/edge.route"
steps=$(python3 "$srcdir/tools/replay/route2replay.py" "$work/edge.route" "$work/edge.rec") ||
  fail "the route tool failed"
RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS="$steps" RUNNER_TEST_CALLS="$calls" \
  start_game -noaudio -playback "$work/edge.rec"
wait_stop "$steps" 180
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
tail -n 1 "$log" | grep -q " room=8 " || fail "the game is not in the town: $(tail -n 1 "$log")"
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
screenshot "$window"
kill -CONT "$pid"

# The horizon lies at about row 290 of the 544: the fence stands across the picture, its posts up to
# row 210, and the sky must not show anywhere below row 300.
fence=$(pixels 0 200 960 200 near 154,112,72 40)
sky=$(pixels 0 300 960 244 near 135,206,235 12)
echo "fence: $fence pixels; sky below the horizon: $sky pixels"
[ "$fence" != none ] && [ "$fence" -gt 20000 ] || fail "the fence is not in front of the pony: $fence pixels"
[ "$sky" = none ] || [ "$sky" -lt 50 ] || fail "the sky shows below the horizon: $sky pixels"
close_and_pass "$window"
