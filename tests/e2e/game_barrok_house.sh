#!/usr/bin/env bash
# Barrok's house as the pony enters it: the real runner on a game.unx built from a copy of gamedata/ in
# which the pieces of the house's front room have plain stand-in pictures of single colours. The test
# hook puts the spawn point at the house's door and goes to the house (room 6); the screenshot, taken
# once the room has faded in, must show the plank floor and, in front of the pony, Barrok by his
# fireplace with its fire and the middle wall. GAME_SCREENSHOT names a file to keep the screenshot in.
# Then the camera stays in the house: zoomed out as far as the wheel goes, the pony strafes east along
# the bottom wall, backs into it and strafes on; the lower part of the picture after that must show no
# sky (the house is open above, but an eye behind a wall sees the house from outside, over no ground).
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata
python3 - "$work/gamedata/resources.txt" <<'PY' || fail "cannot give the pieces plain pictures"
import sys
path = sys.argv[1]
plain = {
    "background 42 ": "width=64 height=64 recipe=flat colour=0x2030C0",    # the middle wall
    "background 62 ": "width=64 height=64 recipe=flat colour=0xC020A0",    # the fireplace's bricks
    "background 109 ": "width=64 height=64 recipe=flat colour=0x10E0E0",   # Barrok's coat
    "sprite 42 ": "width=32 height=32 frames=4 xorigin=16 yorigin=32 recipe=flat colour=0xF0F000",  # the fire
}
lines = []
for line in open(path):
    for start, recipe in plain.items():
        if line.startswith(start):
            line = " ".join(line.split()[:3]) + " " + recipe + "\n"
    lines.append(line)
open(path, "w").write("".join(lines))
PY
make_game

# The hook's calls after the first steps: the spawn point of the house's door, then the room change.
calls=$(python3 - "$srcdir/gamedata/variables.txt" <<'PY'
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
print("global|%d|320;global|%d|704;room_goto|6" % (names.index("spawnx"), names.index("spawny")))
PY
) || fail "cannot read the game's globals"
RUNNER_TEST_CALLS="$calls" start_game
wait_steps 90 120
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
tail -n 1 "$log" | grep -q " room=6 " || fail "the game is not in Barrok's house: $(tail -n 1 "$log")"
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
screenshot "$window"

convert "$work/shot.png" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || fail "cannot read the screenshot"
size=$(identify -format '%w %h' "$work/shot.png" 2>/dev/null)
python3 - "$work/shot.rgb" $size <<'PY' || fail "the screenshot does not show the house's front room"
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
def near(p, colour, within=6):
    return all(abs(p[i] - ((colour >> (16 - 8 * i)) & 0xFF)) <= within for i in range(3))
def count(test):
    n = 0
    for y in range(height):
        row = data[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            if test(row[x * 3:x * 3 + 3]):
                n += 1
    return n
total = width * height
# The planks: brown, red above green above blue.
planks = count(lambda p: p[0] > p[1] > p[2] and 60 < p[0] < 230 and p[0] - p[2] > 40)
checks = [
    ("the plank floor", planks, total // 6),
    ("the middle wall (background 42)", count(lambda p: near(p, 0x2030C0)), 1500),
    ("the fireplace (background 62)", count(lambda p: near(p, 0xC020A0)), 300),
    ("the fire (sprite 42)", count(lambda p: p[0] > 150 and p[1] > 150 and p[2] < 60 and abs(p[0] - p[1]) < 20), 30),
    ("Barrok (background 109)", count(lambda p: near(p, 0x10E0E0)), 200),
]
bad = []
for name, n, least in checks:
    print("%s: %d pixels (at least %d)" % (name, n, least))
    if n < least:
        bad.append(name)
sys.exit(1 if bad else 0)
PY

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 60
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

zoom=$(global_slot zoom) || fail "no global zoom"
printf 'pointer 480 272\nwait 5\nwalk A 300\nwalk W 60\nwalk A 240\nwait 5\n' >"$work/wall.route"
python3 "$srcdir/tools/replay/route2replay.py" "$work/wall.route" "$work/wall.rec" >/dev/null || fail "the route tool failed"
RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS=600 RUNNER_TEST_CALLS="$calls;global|$zoom|40" \
  start_game -noaudio -playback "$work/wall.rec"
wait_stop 600 180
window=$(game_window)
screenshot "$window"
kill -CONT "$pid"
sky=$(pixels 0 320 960 224 near 135,206,235 12)
echo "sky below the far walls after the walk along the wall: $sky pixels"
[ "$sky" = none ] || [ "$sky" -lt 50 ] || fail "the camera left the house: $sky pixels of sky below the walls"
send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 60
echo "PASS"
