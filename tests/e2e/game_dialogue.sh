#!/usr/bin/env bash
# A conversation on screen: the game's data with Ashfeld's welcome placed in room 0 (and the title
# overlay taken out), run by the real runner. The dialogue box spans the top of the window, the speaker's
# portrait sits in its top left corner, and the typed line shows as dark text inside the box.
set -uo pipefail
runner="$1"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
srcdir="${RUNNER_SOURCE_DIR:-$(dirname "$0")/../..}"
source "$(dirname "$0")/window.bash"

work=$(mktemp -d)
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/game"
log="$work/input.log"
cp "$runner" "$work/game/runner"
cp -r "$srcdir/gamedata" "$work/gamedata"
python3 - "$work/gamedata/rooms.txt" <<'PY' || fail "cannot place the conversation"
import sys
path = sys.argv[1]
lines = open(path).read().split("\n")
out, in_room0 = [], False
for line in lines:
    if line.startswith("room "):
        in_room0 = line.startswith("room 0 ")
    if in_room0 and " obj_overlay " in line:
        continue
    out.append(line)
    if in_room0 and line.strip().startswith("instance 100007 obj_player"):
        out.append("    instance 109990 Ashfeld_1_Chat 0 0")
open(path, "w").write("\n".join(out))
PY
grep -q "Ashfeld_1_Chat 0 0" "$work/gamedata/rooms.txt" || fail "the conversation is not in room 0"
# The player stands still on its spawn point for the whole test: without the web client its game start
# leaves the player there, and the freeze trigger, given the box mask, holds it instead of letting it fall
# out of the room (which would restart the room while the screenshot is taken).
sed -i '/^    instance [0-9]* gj_Object /d' "$work/gamedata/rooms.txt"
sed -i '/^room 1 /i\    instance 199002 Canmove_Equals_Zero 64 1408' "$work/gamedata/rooms.txt"
sed -i -E 's/^object 16 Canmove_Equals_Zero( mask=[0-9]+)? /object 16 Canmove_Equals_Zero sprite=12 /' \
    "$work/gamedata/objects.txt"
grep -q "Canmove_Equals_Zero sprite=12" "$work/gamedata/objects.txt" || fail "the freeze trigger's line changed"
# The portraits are plain stand-in pictures of one colour (the drawn faces vary).
sed -i -E 's/recipe=portrait colour=0x[0-9A-F]+/recipe=flat colour=0xE0B062/' "$work/gamedata/resources.txt"
MKGAME_CACHE="$bindir/asset-cache" "$bindir/mkgame" "$work/gamedata" "$work/game/game.unx" >"$work/mkgame.txt" 2>&1 || fail "mkgame: $(cat "$work/mkgame.txt")"

: >"$log"
(cd "$work/game" && RUNNER_TEST_INPUT_LOG="$log" exec ./runner -noaudio) >"$work/out.txt" 2>&1 &
pid=$!

# The first line has 60 characters, typed at one every two frames: 150 steps show it whole.
deadline=$((SECONDS + 90))
while [ "$(wc -l <"$log")" -lt 150 ]; do
  runner_alive || fail "the runner ended"
  [ "$SECONDS" -lt "$deadline" ] || fail "fewer than 150 steps after 90 s"
  sleep 0.1
done
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
grep -q "Trying to draw non-existing sprite" "$work/out.txt" && fail "a sprite of the dialogue is missing"

window=$(timeout 10 xdotool search --sync --onlyvisible --name "^Dunhollow$" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window with the game's caption"
import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"

# The 480 x 272 overlay is drawn twice as large: the box (480 x 36) covers the top 72 rows.
pixel() { convert "$work/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
colour_near() {  # colour_near "srgb(r,g,b)" r g b: within 8 in each channel
  python3 - "$@" <<'PY'
import re, sys
got = [int(v) for v in re.findall(r"\d+", sys.argv[1])[:3]]
want = [int(v) for v in sys.argv[2:5]]
sys.exit(0 if len(got) == 3 and all(abs(a - b) <= 8 for a, b in zip(got, want)) else 1)
PY
}
box=$(pixel 940 60)
colour_near "$box" 244 236 216 || fail "no dialogue box at the top right: pixel $box"
below=$(pixel 940 200)
colour_near "$below" 244 236 216 && fail "the box reaches below its 36 rows: pixel $below"
# The portrait (32 x 32 at (2, 2)): its light inner field, made from the speaker's colour 0xD38E1E.
face=$(pixel 12 12)
colour_near "$face" 224 176 98 || fail "no portrait in the box's corner: pixel $face"
# Text: dark strokes right of the portrait inside the box, none in the box's empty right end.
darkest=$(convert "$work/shot.png" -crop 500x56+72+8 -colorspace gray -format '%[fx:int(255*minima)]' info: 2>/dev/null)
[ -n "$darkest" ] && [ "$darkest" -lt 80 ] || fail "no dark text inside the box (darkest grey $darkest)"
empty=$(convert "$work/shot.png" -crop 40x40+910+20 -colorspace gray -format '%[fx:int(255*minima)]' info: 2>/dev/null)
[ -n "$empty" ] && [ "$empty" -gt 150 ] || fail "the box's right end is not clear (darkest grey $empty)"

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 20
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
echo "PASS"
