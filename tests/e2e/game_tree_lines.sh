#!/usr/bin/env bash
# The tree lines beside the ways of rooms 1, 2, 4, 5 and 10 on screen: one run of the real runner on the
# built game goes, through the test hook's calls, to a spawn point beside a line in each room, turns the
# pony and walks her until the camera trails straight behind her, and takes a picture: along the way the
# room leads (her usual view of the lines) and facing a line straight on (room 2 at (1049, 1823), facing
# the east line at its corner with the north one). In every picture each tree's crown must be whole: no
# crown may end in a straight vertical edge against the sky, which is what a picture drawn earlier leaves
# of a crown behind it where its see-through texels wrote depth. The pictures go into tree-lines/ of the
# build tree, named by room and view.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
shots="$bindir/tree-lines"
rm -rf "$shots"
mkdir -p "$shots"

# room:x:y:turn:walk:name. A new pony faces +x; turn is in the route's pointer pixels (260 a quarter turn
# to the left), walk the steps W is held for. The camera starts where the room placed the pony, so each
# walk is long enough (90 units or more) for it to come round behind her.
views="2:925:1823:0:26:room2-east-line-straight-on
2:960:3200:260:30:room2-north-leg
2:448:1400:260:30:room2-last-leg
1:380:1408:0:30:room1-road
1:1184:1200:260:30:room1-path-up
4:640:0:0:30:room4-path
4:1000:100:260:24:room4-north-line-straight-on
5:5800:1664:0:30:room5-path
10:700:1664:0:30:room10-path"
BLOCK=110
sx=$(global_slot spawnx) && sy=$(global_slot spawny) && stray=$(global_slot dontfollowme) ||
  fail "the game has no spawn point or straying trophy"
# The straying trophy counts as raised, so that the forest's guide, far off, does not stop the walk.
calls="global|$stray|1"
route="pointer 480 272"$'\n'"wait 1"$'\n'
stops=""
n=0
for view in $views; do
  IFS=: read -r room x y turn walk name <<<"$view"
  # The room changes at the end of the block's third step and fades in for 40 steps.
  block="global|$sx|$x;global|$sy|$y;room_goto|$room"
  for ((i = 3; i < BLOCK; i++)); do block="$block;global|$sx|$x"; done
  calls="$calls;$block"
  route="${route}wait 50"$'\n'"turn $turn"$'\n'"walk W $walk"$'\n'"wait $((BLOCK - 51 - walk))"$'\n'
  stops="${stops:+$stops,}$((1 + (n + 1) * BLOCK))"
  n=$((n + 1))
done
printf '%s' "$route" >"$work/trees.route"
python3 "$srcdir/tools/replay/route2replay.py" "$work/trees.route" "$work/trees.rec" >/dev/null ||
  fail "the route tool failed"
RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS="$stops" RUNNER_TEST_CALLS="$calls" \
  start_game -noaudio -playback "$work/trees.rec"

window=""
set -- $views
for stop in ${stops//,/ }; do
  IFS=: read -r room x y turn walk name <<<"$1"
  shift
  wait_stop "$stop" 120
  [ -n "$window" ] || window=$(game_window)
  [ -n "$window" ] || fail "no window with the game's caption"
  grep "^step " "$log" | tail -n 1 | grep -q " room=$room " || fail "$name: not in room $room"
  import -window "$window" "$shots/$name.png" 2>/dev/null || fail "cannot take a screenshot"
  kill -CONT "$pid"
done
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

# A cut crown: a column where leaves stand beside sky, on the same side, for a long straight run of
# rows. A crown's own round edge keeps to one column for a few rows only, even near the eye.
python3 - "$shots" <<'PY' || fail "a tree's crown is cut straight along one side"
import os, subprocess, sys
folder = sys.argv[1]
RUN = 30
bad = []
for name in sorted(f for f in os.listdir(folder) if f.endswith(".png")):
    path = os.path.join(folder, name)
    w, h = (int(v) for v in subprocess.check_output(["identify", "-format", "%w %h", path]).split())
    data = subprocess.check_output(["convert", path, "-depth", "8", "rgb:-"])
    def kind(x, y):
        r, g, b = data[(y * w + x) * 3:(y * w + x) * 3 + 3]
        # The sky of the day (0x87CEEB) or of the haunted night (black).
        if (abs(r - 0x87) <= 12 and abs(g - 0xCE) <= 12 and abs(b - 0xEB) <= 12) or max(r, g, b) <= 12:
            return "sky"
        if g > r and g > b + 8:
            return "leaf"
        return ""
    kinds = [[kind(x, y) for x in range(w)] for y in range(h)]
    longest, where = 0, None
    for x in range(w - 1):
        for side in (0, 1):
            run = 0
            for y in range(h):
                a, b = kinds[y][x], kinds[y][x + 1]
                if (a, b) == (("leaf", "sky") if side == 0 else ("sky", "leaf")):
                    run += 1
                    if run > longest:
                        longest, where = run, (x, y)
                else:
                    run = 0
    print(f"{name}: longest straight edge of leaves against sky {longest} rows" + (f" at {where}" if where else ""))
    if longest >= RUN:
        bad.append(name)
for name in bad:
    print(f"{name}: a crown is cut straight along one side")
sys.exit(1 if bad else 0)
PY

echo "pictures in $shots"
close_and_pass "$window"
