#!/usr/bin/env bash
# A conversation on screen: the game's data with Ashfeld's welcome placed in room 0 (and the title
# overlay taken out), run by the real runner. The dialogue box spans the top of the window, the speaker's
# portrait sits in its top left corner, and the typed line shows as dark text inside the box.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata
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
without_web_client
hold_player_on_spawn
# The portraits are plain stand-in pictures of one colour (the drawn faces vary).
sed -i -E 's/recipe=portrait colour=0x[0-9A-F]+/recipe=flat colour=0xE0B062/' "$work/gamedata/resources.txt"
make_game

# The first line has 60 characters, typed at one every two frames: 150 steps show it whole.
shoot_game 150 90
grep -q "Trying to draw non-existing sprite" "$work/out.txt" && fail "a sprite of the dialogue is missing"

# The 480 x 272 overlay is drawn twice as large: the box (480 x 36) covers the top 72 rows.
box=$(shot_pixel 940 60)
colour_near "$box" 244 236 216 || fail "no dialogue box at the top right: pixel $box"
below=$(shot_pixel 940 200)
colour_near "$below" 244 236 216 && fail "the box reaches below its 36 rows: pixel $below"
# The portrait (32 x 32 at (2, 2)): its light inner field, made from the speaker's colour 0xD38E1E.
face=$(shot_pixel 12 12)
colour_near "$face" 224 176 98 || fail "no portrait in the box's corner: pixel $face"
# Text: dark strokes right of the portrait inside the box, none in the box's empty right end.
darkest=$(darkest_grey 500x56+72+8)
[ -n "$darkest" ] && [ "$darkest" -lt 80 ] || fail "no dark text inside the box (darkest grey $darkest)"
empty=$(darkest_grey 40x40+910+20)
[ -n "$empty" ] && [ "$empty" -gt 150 ] || fail "the box's right end is not clear (darkest grey $empty)"

close_and_pass "$window"
