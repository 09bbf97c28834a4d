#!/usr/bin/env bash
# The level geometry on screen: the real runner on a game.unx built from a copy of gamedata/ whose room 0
# also holds floors, ramps, a platform, walls, a fence, trees, a decoration, a rock and a box in front of
# the player (with box masks so the player stands on the floor). The screenshot must show the sky, the
# floor's texture below the horizon and a ramp's above it, the textures of the walls, fence, box and rock,
# and the trees' pictures. GAME_SCREENSHOT names a file to keep the screenshot in.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata

# The floors, ramps, platform and box get the 32 x 32 box mask (sprite 12), scaled per instance.
for object in obj_floor_sq256 obj_ramp_r64 obj_ramp_d128 obj_platform_sq32 Moving_Box_Object; do
  sed -i -E "s/^(object [0-9]+ $object)( |$)/\1 sprite=12\2/" "$work/gamedata/objects.txt"
done
# Without the web-service client in room 0 its game start does not move the player from the spawn point
# to (128, 128), so the pieces below stand in front of the camera.
without_web_client
grep -q "obj_floor_sq256 sprite=12" "$work/gamedata/objects.txt" || fail "cannot give the floor a mask"
python3 - "$work/gamedata/rooms.txt" <<'PY' || fail "cannot add the pieces to room 0"
import sys
path = sys.argv[1]
pieces = """\
    instance 190000 obj_floor_sq256 0 1280 xscale=8 yscale=8
    instance 190001 obj_floor_sq256 0 1536 xscale=8 yscale=8
    instance 190002 obj_floor_sq256 -256 1536 xscale=8 yscale=8
    instance 190003 obj_ramp_r64 150 1560 xscale=2 yscale=2
    instance 190004 obj_ramp_d128 30 1480 xscale=2 yscale=4
    instance 190005 obj_platform_sq32 220 1620 xscale=1 yscale=1
    instance 190006 Dunhollow_Wall_UpDown_Object_X256 -100 1720
    instance 190007 Fence_Horizontal_Object -70 1500
    instance 190008 PTL_General_Wall_Ver 240 1470
    instance 190009 Apple_Tree_Object 0 1660
    instance 190010 Non_Dunhollow_Tree_Object 170 1680
    instance 190011 obj_deco1 110 1640
    instance 190012 Evil_Rock_Object -90 1570
    instance 190013 Moving_Box_Object 150 1460
"""
lines = open(path).read().split("\n")
out, inside = [], False
for line in lines:
    if line.startswith("room "):
        if inside:
            out.append(pieces.rstrip("\n"))
        inside = line.startswith("room 0 ")
    out.append(line)
open(path, "w").write("\n".join(out))
PY
grep -q "instance 190013" "$work/gamedata/rooms.txt" || fail "room 0 has no pieces"
# The pieces are told apart by plain stand-in pictures of single colours (the drawn textures vary).
python3 - "$work/gamedata/resources.txt" <<'PY' || fail "cannot give the pieces plain pictures"
import re, sys
path = sys.argv[1]
plain = {
    "background 0 ": "width=64 height=64 recipe=checker colour=0x009E37 colour2=0x013C6E",
    "background 45 ": "width=64 height=64 recipe=checker colour=0xC10254 colour2=0xC1A08B",
    "background 65 ": "width=64 height=64 recipe=flat colour=0x168428",
    "background 50 ": "width=64 height=64 recipe=flat colour=0xD662C9",
    "background 71 ": "width=64 height=64 recipe=flat colour=0x635E4E",
    "background 54 ": "width=64 height=64 recipe=checker colour=0xB4498D colour2=0xB4E7C4",
    "sprite 38 ": "width=64 height=128 frames=1 xorigin=32 yorigin=128 recipe=flat colour=0x3DEAEB",
    "sprite 40 ": "width=64 height=128 frames=1 xorigin=32 yorigin=128 recipe=flat colour=0xACDE4D",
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

shoot_game 90 60

# The pieces are told apart by their generated textures (0xRRGGBB, within 2 per channel: the draw
# colour white carries its lowest bit clear). The player looks level from 24 units up, so the flat floor
# lies below the middle row; floor texture above it belongs to a ramp rising in front of the player.
convert "$work/shot.png" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || fail "cannot read the screenshot"
size=$(identify -format '%w %h' "$work/shot.png" 2>/dev/null)
python3 - "$work/shot.rgb" $size <<'PY' || fail "the screenshot does not show the pieces"
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
def near(p, colour):
    return all(abs(p[i] - ((colour >> (16 - 8 * i)) & 0xFF)) <= 2 for i in range(3))
def count(colours, top=0, bottom=None):
    n = 0
    for y in range(top, bottom if bottom is not None else height):
        row = data[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            p = row[x * 3:x * 3 + 3]
            if any(near(p, c) for c in colours):
                n += 1
    return n
total = width * height
floor = (0x009E37, 0x013C6E)
checks = [
    ("the sky", count((0x87CEEB,)), total // 5),
    ("the floor's checker", count(floor, height // 2), total // 5),
    ("a ramp above the horizon", count(floor, 0, height // 2 - 8), 2000),
    ("the back wall (background 45)", count((0xC10254, 0xC1A08B)), 1000),
    ("the wall along y (background 65)", count((0x168428,)), 1000),
    ("the fence (background 50)", count((0xD662C9,)), 1000),
    ("the box (background 71)", count((0x635E4E,)), 2000),
    ("the rock (background 54)", count((0xB4498D, 0xB4E7C4)), 2000),
    ("a tree (sprite 38)", count((0x3DEAEB,)), 30),
    ("a tree (sprite 40)", count((0xACDE4D,)), 30),
]
bad = [f"{name}: {n} pixels, expected at least {least}" for name, n, least in checks if n < least]
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
PY

close_and_pass "$window"
