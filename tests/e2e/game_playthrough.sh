#!/usr/bin/env bash
# The playthrough: the route in fixtures/playthrough.route, turned into a replay file by our route tool,
# drives the real runner on the real game (with OpenAL Soft's wave writer as its sound device). The
# rooms entered, in order, the story flags at the end and the trophies raised are read from the test
# hook's per-step log; a screenshot of each room entry goes into playthrough/ of the build tree. Two runs
# must agree step for step (the replay is deterministic).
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
shots="$bindir/playthrough"
rm -rf "$shots"
mkdir -p "$shots"
cp "$runner" "$work/game/runner"
[ -f "$bindir/game.unx" ] || fail "no game.unx in the build tree"
cp "$bindir/game.unx" "$work/game/game.unx"
steps=$(python3 "$srcdir/tools/replay/route2replay.py" "$srcdir/tests/e2e/fixtures/playthrough.route" \
        "$work/play.rec") || fail "the route tool failed"
[ "$(stat -c %s "$work/play.rec")" -eq $((steps * 3034)) ] || fail "the replay is not $steps records long"
cat >"$work/alsoft.conf" <<CONF
[general]
drivers = wave
frequency = 22050
channels = stereo
sample-type = int16
[wave]
file = $work/out.wav
CONF

# play run_number: one run of the replay, its log kept as run<n>.log; screenshots of room entries in run 1.
play()
{
  : >"$log"
  (cd "$work/game" && ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave RUNNER_TEST_INPUT_LOG="$log" \
     exec ./runner -playback "$work/play.rec") >"$work/out.txt" 2>&1 &
  pid=$!
  local seen=-1 deadline=$((SECONDS + 240)) room line window=""
  while :; do
    line=$(tail -n 1 "$log" 2>/dev/null)
    room=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' <<<"$line")
    if [ -n "$room" ] && [ "$room" != "$seen" ]; then
      seen=$room
      if [ "$1" -eq 1 ]; then
        [ -n "$window" ] || window=$(game_window)
        # The entry's first frames are drawn; the runner holds still while its window is photographed.
        sleep 0.3
        kill -STOP "$pid"
        import -window "$window" "$shots/room$(printf %02d "$room").png" 2>/dev/null
        kill -CONT "$pid"
      fi
    fi
    [ "$(wc -l <"$log")" -ge $((steps + 30)) ] && break
    runner_alive || fail "the runner ended during the replay"
    [ "$SECONDS" -lt "$deadline" ] || fail "the replay did not finish in 240 s"
    sleep 0.05
  done
  [ "$1" -eq 1 ] && import -window "$window" "$shots/end.png" 2>/dev/null
  send_delete_window "$(game_window)"
  wait_runner 30
  grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
  grep -q "Playback file .*stops here" "$work/out.txt" && fail "the replay was refused"
  grep "^step " "$log" | head -n "$steps" >"$work/run$1.log"
  cp "$work/run$1.log" "$shots/run$1.log"
}

play 1
cp "$work/out.txt" "$shots/console.txt"

# The rooms entered, in order.
rooms=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' "$work/run1.log" | uniq | tr '\n' ' ')
echo "rooms: $rooms"
[ "$rooms" = "0 1 2 " ] || fail "rooms entered: $rooms, expected 0 1 2"

# The story flags and trophies at the end, by the game's table of globals.
python3 - "$srcdir/gamedata/variables.txt" "$work/run1.log" <<'PY' || fail "the flags at the end are not the route's"
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
last = open(sys.argv[2]).read().splitlines()[-1]
values = last.split(" globals=")[1].split(" ")[0].split(",")
flags = dict(zip(names, values))
print("flags: " + " ".join("%s=%s" % (k, v) for k, v in flags.items() if not k.startswith("gj_")))
expect = {
    # Room 2 is the checkpoint the forest sets; the spawn point is the forest's.
    "checkpointroom": "2", "spawnx": "448", "spawny": "5008",
    # Story steps not reached yet: gem, crank, key, town, haunted house.
    "havegem": "0", "gavegem": "0", "haveCRANK": "0", "havekey": "0", "pastaon": "0", "enteredbright": "0",
    "mirrathetalked": "0",
    # No trophy is raised on the way to the forest.
    "dontfollowme": "0", "youdied": "0", "youdiedother": "0", "townofhumbleorigins": "0", "lapiggie": "0",
    "imfireproof": "0", "horsebones": "0", "thefillyfromhome": "0", "thelightfromheaven": "0",
}
wrong = ["%s=%s (expected %s)" % (k, flags.get(k), v) for k, v in expect.items() if flags.get(k) != v]
assert not wrong, "; ".join(wrong)
PY

# Sound was written while the voices of the conversation and the music played.
[ -s "$work/out.wav" ] || fail "no sound was written"
python3 - "$work/out.wav" <<'PY' || fail "the recorded sound is silent"
import struct, sys
data = open(sys.argv[1], "rb").read()
pcm = data[44:]
samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])
loud = sum(1 for s in samples[::7] if abs(s) > 200)
print("loud samples: %d of %d" % (loud, len(samples[::7])))
assert loud > 0
PY

# A second run ends with the same log, step for step.
[ "${PLAYTHROUGH_ONCE:-}" = 1 ] && { echo "PASS (one run only)"; exit 0; }
play 2
cmp -s "$work/run1.log" "$work/run2.log" || { diff "$work/run1.log" "$work/run2.log" | head -n 10; fail "the second run differs"; }
echo "PASS"
