#!/usr/bin/env bash
# The credits can be read: the game, sent to the credits room after its first step, draws the credits'
# eighteen lines (two of them empty) black on white in the built-in font. In the screenshot each of the
# sixteen lines of text is a band of rows with dark pixels, and a clear row separates every band from the
# next: lines that touch or overlap run together into fewer bands. The whole text lies inside the window,
# drawn from the page's top-left corner (0, 0).
# Then the key that closed the last conversation, still held when the credits appear (with an auto-repeat,
# which the runner sees as that key let go and pressed again in one step), does not end the game: only a
# press after every key was let go does.
# GAME_SCREENSHOT names a file to keep the screenshot in.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game

export RUNNER_TEST_CALLS="room_goto|14"
start_game
wait_steps 2 60
wait_log " room=14 "
wait_steps $(($(wc -l <"$log") + 20)) 60
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
[ -r /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || fail "the built-in font's file is not installed"
window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
screenshot "$window"

convert "$work/shot.png" -alpha off -depth 8 rgb:"$work/shot.rgb" 2>/dev/null || fail "cannot read the screenshot"
size=$(identify -format '%w %h' "$work/shot.png" 2>/dev/null)
python3 - "$work/shot.rgb" $size <<'PY' || fail "the credits cannot be read"
import sys
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
# Ink: a pixel clearly darker than the white page (antialiased edges included).
ink_rows, ink, white, right, left = [], 0, 0, 0, width
for y in range(height):
    row = data[y * width * 3:(y + 1) * width * 3]
    dark = [x for x in range(width) if max(row[x * 3:x * 3 + 3]) < 160]
    white += sum(1 for x in range(width) if min(row[x * 3:x * 3 + 3]) > 240)
    ink += len(dark)
    ink_rows.append(bool(dark))
    right = max([right] + dark)
    left = min([left] + dark)
bands, start = [], None
for y, inked in enumerate(ink_rows + [False]):
    if inked and start is None:
        start = y
    elif not inked and start is not None:
        bands.append((start, y))
        start = None
print(f"{width}x{height}: ink {ink} pixels from x {left}, white {white} pixels, {len(bands)} bands of text rows: {bands}")
bad = []
if white < width * height // 2:
    bad.append("the page is not white")
if ink < 2000:
    bad.append("no text is drawn")
if len(bands) != 16:
    bad.append(f"{len(bands)} bands of text, expected the 16 lines of text each apart from the next")
elif bands[-1][1] >= height:
    bad.append("the last line is cut off at the bottom")
else:
    # The two empty lines after the epigraph leave a wide gap there, and nowhere else.
    gaps = [bands[i + 1][0] - bands[i][1] for i in range(15)]
    step = bands[4][0] - bands[3][0]
    if gaps[2] < 2 * step:
        bad.append(f"no room for the two empty lines after the epigraph (gaps {gaps})")
if left > 6:
    bad.append(f"the text does not start at the window's left edge (its first ink at x {left})")
if right >= width - 2:
    bad.append("a line runs past the window's right edge")
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
PY

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 60
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"

# A replay: Space pressed in the step before the credits and held 40 steps, auto-repeating in step 20,
# then let go; 20 steps later a new press, the replay's last step.
python3 - "$work/held.rec" <<'PY' || fail "cannot write the replay"
import struct, sys
SIZE, DOWN, RELEASED, PRESSED, LAST, CURRENT = 3034, 2060, 2316, 2572, 2052, 2056
SPACE = 32
def record(down=False, pressed=False, released=False):
    r = bytearray(SIZE)
    r[DOWN + SPACE], r[PRESSED + SPACE], r[RELEASED + SPACE] = down, pressed, released
    struct.pack_into("<ii", r, LAST, SPACE, SPACE if down else 0)
    struct.pack_into("<ii", r, 3026, 480, 272)
    return bytes(r)
steps = [record(True, True)] + [record(True, s == 20, s == 20) for s in range(2, 41)]
steps += [record(released=True)] + [record() for _ in range(19)] + [record(True, True)]
open(sys.argv[1], "wb").write(b"".join(steps))
PY
RUNNER_TEST_CALLS="room_goto|14" start_game -noaudio -playback "$work/held.rec"
wait_runner 120
grep "^step " "$log" >"$work/held.log"
ended=$(tail -n 1 "$work/held.log" | sed -n 's/^step \([0-9]*\) .*/\1/p')
echo "the credits ended in step $ended"
[ "$ended" = 61 ] || fail "the credits ended in step $ended, not on the press after the held key was let go (step 61)"
echo "PASS"
