#!/usr/bin/env bash
# Start-up of the real runner: the console lines of every start-up step in order on a data file written
# by mkgame (a header and no rooms), the game ending by itself with status 0 (a non-fatal report too), a
# game chained after one that an error ended reporting its own errors, status 1 once a fatal error ended a
# game of the run (a chained game that ends well after it too), the one clear line and status 1 without an
# X display, and
# status 1 with the unknown chunk named (a tag of control bytes escaped) and "Failed to load the game" when
# the data file holds a chunk it does not know, and status 1 with a clear message for damaged files: a file
# cut short, a padded file, an empty frame, a room order naming no room, a damaged object, two chunks of one
# tag, sprites the objects name and the file lacks; none of them leaves memory behind.
set -uo pipefail
runner="$1"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/game"

# The runner loads "game.unx" beside itself, so it runs from a folder of its own.
cp "$runner" "$work/game/runner"
"$bindir/mkgame" "$work/game/game.unx" || { echo "FAIL: mkgame"; exit 1; }

fail() { echo "FAIL: $*"; echo "---- output"; cat "$work/out.txt"; exit 1; }

# Started from another folder, with a user "-game" that the appended one overrides. The file has a header
# and no rooms: the game has no room to start in and ends in its first frame.
(cd / && timeout 120 "$work/game/runner" -noaudio -game elsewhere.unx -headless >"$work/out.txt" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"

expected=(
  "*     Brommet Games Linux Runner V1.3    *"
  "CommandLine: -noaudio -game elsewhere.unx -headless -game game.unx"
  "MemoryManager allocated: "
  "*     Brommet Games Runner v99999.99998(99997)[r99996]    *"
  "RunnerLoadGame: game.unx"
  "Get Resolution"
  # The high-score file step and the gamepad start-up write their own lines between the labels.
  "HighScore.."
  "Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound..Physics..Gamepad.."
  "Buffers..Networking..Shaders..InitPushFunctions...Brommet..Fini"
  "Create Window"
  "Init Graphics"
  "IO Init"
  "Process Messages"
  "Splash!"
  "Start Frame"
  "Part Create Textures"
  "Debug Init Remote Interface"
  "VM Init"
  "Create Score Form"
  "Create Load Form"
  "Create Error Form"
  "Do The Work"
  "PrepareGame()"
  "Run_Start"
  "StartGame()"
  "StartGame() - DONE"
  "Total memory used = "
  "Entering main loop."
)
line=0
for text in "${expected[@]}"; do
  found=$(tail -n +"$((line + 1))" "$work/out.txt" | grep -n -F -m1 -- "$text" | cut -d: -f1)
  [ -n "$found" ] || fail "missing (in order): $text"
  line=$((line + found))
done
grep -q "Window closed" "$work/out.txt" && fail "the window was closed from outside"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

# A non-fatal report leaves the game running: it ends by itself with status 0.
(cd "$work/game" && RUNNER_TEST_FRAMES=3 RUNNER_TEST_CALLS="show_error|Not fatal|0" timeout 120 ./runner \
  -noaudio -headless >"$work/out.txt" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "non-fatal report: exit status $status, expected 0"
grep -q -F -x "Not fatal" "$work/out.txt" || fail "non-fatal report: not reported"

# A game chained with "-exit" after one that a fatal error ended reports its own errors: a room that
# does not exist is reported in the first game and again in the chained one. The run failed: status 1.
(cd "$work/game" && RUNNER_TEST_FRAMES=3 RUNNER_TEST_CALLS="room_goto|9999" timeout 120 ./runner -noaudio \
  -headless -exit game.unx >"$work/out.txt" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "chained: exit status $status, expected 1"
[ "$(grep -c -F "MemoryManager allocated: " "$work/out.txt")" -eq 2 ] || fail "chained: not two games"
[ "$(grep -c -F -x "Unexisting room number: 9999" "$work/out.txt")" -eq 2 ] ||
  fail "chained: the room error is not reported once in each game"

# The chained game ending well does not hide the first one's fatal error: the room is missing only in
# the first game (the chained views game has room 0), and the chained game ends itself a step later.
"$bindir/mkviewsgame" "$work/game/views.unx" || { echo "FAIL: mkviewsgame"; exit 1; }
(cd "$work/game" && RUNNER_TEST_FRAMES=3 RUNNER_TEST_CALLS="room_goto|0;game_end" timeout 120 ./runner \
  -noaudio -headless -exit views.unx >"$work/out.txt" 2>&1)
status=$?
[ "$(grep -c -F "MemoryManager allocated: " "$work/out.txt")" -eq 2 ] || fail "chained after an error: not two games"
[ "$(grep -c -F "ERROR!!! :: " "$work/out.txt")" -eq 1 ] || fail "chained after an error: not one report"
grep -q -F -x "Unexisting room number: 0" "$work/out.txt" || fail "chained after an error: no room error"
[ "$status" -eq 1 ] || fail "chained after an error: exit status $status, expected 1"

# Without a display: one clear line and status 1.
(unset DISPLAY; cd / && timeout 60 "$work/game/runner" >"$work/out.txt" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "without DISPLAY: exit status $status, expected 1"
[ "$(grep -c -i "display" "$work/out.txt")" -ge 1 ] || fail "without DISPLAY: no line about the display"
tail -n 1 "$work/out.txt" | grep -q -i "display" || fail "without DISPLAY: the last line does not name the display"

# An unknown chunk appended (tag given as printf text, four bytes of body), the frame's length rewritten:
# the chunk is named, the load fails without a damage report, the game does not start, and the process
# ends with status 1.
append_chunk() {
  local file="$1" tag="$2"
  printf "$tag"'\004\000\000\000abcd' >>"$file"
  local length=$(( $(stat -c %s "$file") - 8 ))
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((length & 255)) $((length >> 8 & 255)) \
    $((length >> 16 & 255)) $((length >> 24 & 255)))" | dd of="$file" bs=1 seek=4 conv=notrunc status=none
}
cases=(
  'ZZZZ|unknown Chunk ZZZZ:1515870810'
  '\001Z\033\\|unknown Chunk \x01Z\x1B\x5C:1545296385'
)
for entry in "${cases[@]}"; do
  tag="${entry%%|*}"
  line="${entry#*|}"
  "$bindir/mkgame" "$work/game/game.unx" || { echo "FAIL: mkgame"; exit 1; }
  append_chunk "$work/game/game.unx" "$tag"
  (cd / && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 timeout 120 "$work/game/runner" -noaudio -headless \
    >"$work/out.txt" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "tag $tag: exit status $status, expected 1"
  grep -q -F -x -- "$line" "$work/out.txt" || fail "tag $tag: no line \"$line\""
  grep -q -F -x "Failed to load the game" "$work/out.txt" || fail "tag $tag: no line \"Failed to load the game\""
  grep -q -F "ERROR!!!" "$work/out.txt" && fail "tag $tag: an error was reported"
  grep -q -F "Run_Start" "$work/out.txt" && fail "tag $tag: the game was started"
  grep -q "LeakSanitizer" "$work/out.txt" && fail "tag $tag: memory of the failed load was left behind"
  LC_ALL=C grep -q $'[\001\033]' "$work/out.txt" && fail "tag $tag: a control byte reached the console"
done

# Files that cannot run: each ends at once with its message and status 1, before the game starts, and
# with nothing of the failed load left behind for the leak checker.
damage() {
  python3 - "$work/game/game.unx" "$1" <<'PY'
import struct, sys
path, kind = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
def body(tag):
    at = 8
    while at + 8 <= len(data):
        length = struct.unpack_from("<I", data, at + 4)[0]
        if data[at:at + 4] == tag:
            return at + 8
        at += 8 + length
    raise SystemExit("no chunk " + tag.decode())
def order(header):
    # The room order's count: its place in the general header follows the header's version.
    version = data[header + 1]
    return header + ({10: 0x68, 11: 0x70, 12: 0x78, 13: 0x7C, 14: 0x80}.get(version, 0x24 if version < 8 else 0x64))
if kind == "short":
    data = data[:len(data) // 2]
elif kind == "padded":
    data += bytes(16)
elif kind == "empty":
    data = bytearray(b"FORM\0\0\0\0")
elif kind == "order":
    struct.pack_into("<I", data, order(body(b"GEN8")) + 4, 9999)
elif kind in ("twocode", "nosprites"):
    # The sprite chunk renamed: a second CODE chunk, or a chunk both passes skip (the file then has no sprites).
    at = body(b"SPRT") - 8
    data[at:at + 4] = b"CODE" if kind == "twocode" else b"STAT"
elif kind == "object":
    objects = body(b"OBJT")
    count = struct.unpack_from("<I", data, objects)[0]
    record = next(o for o in struct.unpack_from("<%dI" % count, data, objects + 4) if o)
    points = struct.unpack_from("<I", data, record + 32 + 32)[0]
    # After the 32 fixed bytes, the 48 of physics and its points: 13 event-type lists, one more than there are.
    struct.pack_into("<I", data, record + 32 + 48 + 8 * points, 13)
open(path, "wb").write(data)
PY
}
# The room order and object cases need a game with a room and objects: the views test's game; the sprite
# chunk's cases the real game.
cases=(
  "short|mkgame|Damaged data file: the frame's length "
  "padded|mkgame|Damaged data file: the frame's length "
  'empty|mkgame|Damaged data file: the frame holds no chunk'
  'order|mkviewsgame|Damaged data file: entry 0 of the room order names room 9999, which does not exist'
  'object|mkviewsgame|Damaged data file: object 0: 13 event types in its event table'
  'twocode|game.unx|Damaged data file: chunk CODE appears twice, at '
  'nosprites|game.unx|Damaged data file: object '
)
for entry in "${cases[@]}"; do
  kind="${entry%%|*}"
  rest="${entry#*|}"
  writer="${rest%%|*}"
  line="${rest#*|}"
  if [ "$writer" = game.unx ]; then
    cp "$bindir/game.unx" "$work/game/game.unx" || { echo "FAIL: no game.unx in the build tree"; exit 1; }
  else
    "$bindir/$writer" "$work/game/game.unx" || { echo "FAIL: $writer"; exit 1; }
  fi
  damage "$kind" || { echo "FAIL: damage $kind"; exit 1; }
  (cd / && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 timeout 120 "$work/game/runner" -noaudio -headless \
    >"$work/out.txt" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "$kind: exit status $status, expected 1"
  grep -q -F -- "$line" "$work/out.txt" || fail "$kind: no line \"$line\""
  grep -q -F "Run_Start" "$work/out.txt" && fail "$kind: the game was started"
  grep -q "LeakSanitizer" "$work/out.txt" && fail "$kind: memory of the failed load was left behind"
done

echo "PASS"
