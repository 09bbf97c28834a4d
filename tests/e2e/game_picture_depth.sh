#!/usr/bin/env bash
# Flat pictures in 3-D hide nothing of the level behind their see-through pixels: room 0 of a copy of
# gamedata/ holds a tree picture in view of the title's camera, listed after a wide floor, which alone
# would draw it before the floor; the tree object's depth draws it after the level's pieces. Below the
# horizon the floor must show everywhere around the tree's trunk; a tree drawn before the floor leaves a
# box of the sky colour there, where its empty pixels wrote depth. GAME_SCREENSHOT names a file to keep
# the screenshot in.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata
# The floor stands on the 32 x 32 box mask (sprite 12), scaled per instance, and is one flat colour.
sed -i -E "s/^(object [0-9]+ obj_floor_sq256)( |$)/\1 sprite=12\2/" "$work/gamedata/objects.txt"
grep -q "obj_floor_sq256 sprite=12" "$work/gamedata/objects.txt" || fail "cannot give the floor a mask"
sed -i -E 's/^(background 0 [^ ]+ ).*/\1width=64 height=64 recipe=flat colour=0x009E37/' "$work/gamedata/resources.txt"
grep -q "^background 0 .*colour=0x009E37" "$work/gamedata/resources.txt" || fail "cannot make the floor flat"
without_web_client
python3 - "$work/gamedata/rooms.txt" <<'PY' || fail "cannot add the pieces to room 0"
import sys
path = sys.argv[1]
# The title's camera at x 64 looks along y; pictures face along x, so the tree stands off to one side
# where the camera sees it at an angle.
pieces = []
n = 190000
for x in (-512, -256, 0, 256):
    for y in (1280, 1536, 1792, 2048):
        pieces.append(f"    instance {n} obj_floor_sq256 {x} {y} xscale=8 yscale=8")
        n += 1
pieces.append(f"    instance {n} Apple_Tree_Object 120 1450")
lines = open(path).read().split("\n")
out, inside = [], False
for line in lines:
    if line.startswith("room "):
        if inside:
            out.extend(pieces)
        inside = line.startswith("room 0 ")
    out.append(line)
open(path, "w").write("\n".join(out))
PY
grep -q "instance 190016" "$work/gamedata/rooms.txt" || fail "room 0 has no pieces"
make_game

shoot_game 90 120

convert "$work/shot.png" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || fail "cannot read the screenshot"
size=$(identify -format '%w %h' "$work/shot.png" 2>/dev/null)
python3 - "$work/shot.rgb" $size <<'PY' || fail "the tree's see-through pixels hide the floor"
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
def near(p, colour, within=6):
    return all(abs(p[i] - ((colour >> (16 - 8 * i)) & 0xFF)) <= within for i in range(3))
sky = floor = tree = leaves = 0
for y in range(height):
    row = data[y * width * 3:(y + 1) * width * 3]
    for x in range(width):
        if near(row[x * 3:x * 3 + 3], 0x4A9A3A, 40):
            leaves += 1
# The lower two fifths of the picture lie below the horizon: only floor, tree and the title room's
# bench and box belong there.
for y in range(height * 3 // 5, height):
    row = data[y * width * 3:(y + 1) * width * 3]
    for x in range(width):
        p = row[x * 3:x * 3 + 3]
        if near(p, 0x87CEEB):
            sky += 1
        elif near(p, 0x009E37):
            floor += 1
        else:
            tree += 1
print(f"leaves {leaves}; lower part: floor {floor}, tree {tree}, sky {sky} pixels")
bad = []
if leaves < 2000:
    bad.append("the tree does not face the player")
if tree < 300:
    bad.append("the tree's trunk does not show")
if floor < width * height // 6:
    bad.append("the floor does not fill the lower part")
if sky > 0:
    bad.append(f"{sky} pixels of sky show through the floor")
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
PY

close_and_pass "$window"
