#!/usr/bin/env bash
# The playthrough: the route in fixtures/playthrough.route (followed by fixtures/playthrough-late.route
# when that exists), turned into a replay file by our route tool, drives the real runner on the real game
# (with OpenAL Soft's wave writer as its sound device), as fast as the machine draws. The rooms entered,
# in order, the story flags at the end and the trophies raised are read from the test hook's per-step
# log; a screenshot of each room entry and of each conversation goes into playthrough/ of the build
# tree. A second run beside the first replays the route's first rooms and must agree with the first run
# step for step there (the replay is deterministic).
set -uo pipefail
source "$(dirname "$0")/window.bash"
pid2=""
# Both runs go when the script ends, also the one window.bash does not know of.
cleanup_runs()
{
  if [ -n "$pid2" ] && kill -0 "$pid2" 2>/dev/null; then kill -CONT "$pid2"; kill -KILL "$pid2"; fi
  cleanup
}

runner_folder
trap cleanup_runs EXIT
built_game
shots="$bindir/playthrough"
rm -rf "$shots"
mkdir -p "$shots"
routes=("$srcdir/tests/e2e/fixtures/playthrough.route")
[ -f "$srcdir/tests/e2e/fixtures/playthrough-late.route" ] && routes+=("$srcdir/tests/e2e/fixtures/playthrough-late.route")
steps=$(python3 "$srcdir/tools/replay/route2replay.py" --marks "$work/marks.txt" "${routes[@]}" \
        "$work/play.rec") || fail "the route tool failed"
[ "$(stat -c %s "$work/play.rec")" -eq $((steps * 3034)) ] || fail "the replay is not $steps records long"
# The second run's replay: the first steps of the same file (the title, the first rooms and their first
# conversations), record for record.
steps2=3000
[ "$steps" -gt "$steps2" ] || steps2=$steps
head -c $((steps2 * 3034)) "$work/play.rec" >"$work/play2.rec"
# ---------------------------------------------------------------------------------------------------
# What the playthrough must reach. The route of rooms 0-8 (playthrough.route) ends as the player enters
# room 9; the rooms entered up to there and the story flags and trophies at that step are checked.
# With the late segment (playthrough-late.route) the rooms after room 9 and the flags at the last step
# are checked as well. Flags are global slots, by their names in gamedata/variables.txt.
early_rooms="0 1 2 3 4 5 8 6 8 7 9"
early_flags="checkpointroom=9 spawnx=2400 spawny=160 enteredbright=1 havegem=1 gavegem=1 haveCRANK=1
  havekey=1 adandondoorlock=0 pastaon=1 mirrathetalked=0
  dontfollowme=1 youdied=0 youdiedother=0 townofhumbleorigins=1 lapiggie=1 imfireproof=1 horsebones=1
  thefillyfromhome=0 thelightfromheaven=0"
# The late segment: a fall and a catch in the haunted town (both back to its arrival point, the room
# restarted and the checkpoint), the secret house and back, the haunted forest, the rescue, the farewell
# and the credits, whose key press ends the game in the route's last step. Every trophy is raised.
late_rooms="11 9 10 12 13 14"
late_flags="checkpointroom=12 spawnx=512 spawny=32 enteredbright=1 havegem=1 gavegem=1 haveCRANK=1
  havekey=1 pastaon=1 youdied=1 youdiedother=1 dontfollowme=1 townofhumbleorigins=1 lapiggie=1
  imfireproof=1 horsebones=1 thefillyfromhome=1 thelightfromheaven=1"
# ---------------------------------------------------------------------------------------------------

# A wave-writer configuration per run: conf_for n.
conf_for()
{
  cat >"$work/alsoft$1.conf" <<CONF
[general]
drivers = wave
frequency = 22050
channels = stereo
sample-type = int16
[wave]
file = $work/out$1.wav
CONF
}

# start_run n replay [VAR=value...]: run n of a replay in the background, unpaced, its pid in pid<n>.
start_run()
{
  local n="$1" replay="$2"
  shift 2
  conf_for "$n"
  : >"$work/input$n.log"
  (cd "$work/game" && exec env ALSOFT_CONF="$work/alsoft$n.conf" ALSOFT_DRIVERS=wave \
     RUNNER_TEST_UNPACED=1 RUNNER_TEST_INPUT_LOG="$work/input$n.log" "$@" ./runner -playback "$replay") \
    >"$work/out$n.txt" 2>&1 &
  eval "pid$n=$!"
}

stopped() { [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = T ]; }
logged() { grep -c "^step " "$1" 2>/dev/null; }
# finished n: run n has played its whole replay: it logged 30 steps past its end, or the game ended
# itself in the last step (the credits' key press) after logging the steps before it.
finished()
{
  local p length
  eval "p=\$pid$1"
  length=$steps
  [ "$1" = 2 ] && length=$steps2
  [ "$(logged "$work/input$1.log")" -ge $((length + 30)) ] && return 0
  ! kill -0 "$p" 2>/dev/null && [ "$(logged "$work/input$1.log")" -ge $((length - 1)) ]
}

# Run 2 plays its shorter replay beside run 1, its window moved off the screen so that it hides nothing of run 1's. Run 1
# stops itself 40 steps after each room's first step (the room has faded in) and when each
# conversation's first line stands in its box; each stop is photographed.
log="$work/input2.log"
cp /dev/null "$work/out.txt"
start_run 2 "$work/play2.rec"
window2=$(game_window)
[ -n "$window2" ] || { cp "$work/out2.txt" "$work/out.txt"; fail "no game window"; }
xdotool windowmove "$window2" 2000 0 || fail "the second run's window cannot be moved away"
stops="r40"
while read -r step label; do stops="$stops,$step"; done <"$work/marks.txt"
log="$work/input1.log"
start_run 1 "$work/play.rec" RUNNER_TEST_STOP_STEPS="$stops"
pid=$pid1
window=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
  window=$(xdotool search --sync --onlyvisible --name "^Dunhollow$" 2>/dev/null | grep -vx "$window2" | head -n 1)
  [ -n "$window" ] && break
  sleep 1
done
[ -n "$window" ] || { cp "$work/out1.txt" "$work/out.txt"; fail "no game window"; }
deadline=$((SECONDS + 1185))
polls=0
while :; do
  if stopped "$pid1"; then
    line=$(grep "^step " "$log" | tail -n 1)
    step=$(sed -n 's/^step \([0-9]*\) .*/\1/p' <<<"$line")
    label=$(awk -v s="$step" '$1 == s {print $2}' "$work/marks.txt")
    [ -n "$label" ] || label="room$(printf %02d "$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' <<<"$line")")"
    import -window "$window" "$shots/$(printf %05d "$step")-$label.png" 2>/dev/null
    kill -CONT "$pid1"
  fi
  # The logs are counted twice a second only: reading them is not free while both runs write them.
  polls=$((polls + 1))
  if [ $((polls % 10)) -eq 0 ]; then
    # Run 2 goes as soon as it has played its part, so that run 1 has the machine to itself.
    if [ -n "$pid2" ] && finished 2; then
      kill -TERM "$pid2" 2>/dev/null
      wait "$pid2" 2>/dev/null
      pid2=""
    fi
    finished 1 && [ -z "$pid2" ] && break
    kill -0 "$pid1" 2>/dev/null || finished 1 || { cp "$work/out1.txt" "$work/out.txt"; fail "run 1 ended during the replay"; }
    [ -z "$pid2" ] || kill -0 "$pid2" 2>/dev/null || finished 2 || { cp "$work/out2.txt" "$work/out.txt"; fail "run 2 ended during the replay"; }
  fi
  [ "$SECONDS" -lt "$deadline" ] || fail "the replay did not finish in 1185 s"
  sleep 0.05
done
if runner_alive; then
  import -window "$window" "$shots/end.png" 2>/dev/null
  send_delete_window "$window"
fi
wait_runner 30
for n in 1 2; do
  grep -q "ERROR!!! :: " "$work/out$n.txt" && { cp "$work/out$n.txt" "$work/out.txt"; fail "run $n reported an error"; }
  grep -q "Playback file .*stops here" "$work/out$n.txt" && { cp "$work/out$n.txt" "$work/out.txt"; fail "the replay was refused"; }
done
grep "^step " "$work/input1.log" | head -n "$steps" >"$work/run1.log"
grep "^step " "$work/input2.log" | head -n "$steps2" >"$work/run2.log"
[ "$(wc -l <"$work/run2.log")" -eq "$steps2" ] || fail "run 2 logged fewer than its $steps2 steps"
cp "$work/run1.log" "$work/run2.log" "$shots/"
cp "$work/out1.txt" "$work/out.txt"
cp "$work/out1.txt" "$shots/console.txt"

# The rooms entered, in order.
rooms=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' "$work/run1.log" | uniq | tr '\n' ' ')
echo "rooms: $rooms"
expected="$early_rooms${late_rooms:+ $late_rooms}"
[ -f "$srcdir/tests/e2e/fixtures/playthrough-late.route" ] || expected="$early_rooms"
[ "$rooms" = "$expected " ] || fail "rooms entered: $rooms, expected $expected"

# The story flags and trophies: at the first step in room 9 (the end of the early route) and, with the
# late segment, at the last step.
python3 - "$srcdir/gamedata/variables.txt" "$work/run1.log" "$early_flags" "$late_flags" <<'PY' \
  || fail "the flags are not the route's"
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
lines = open(sys.argv[2]).read().splitlines()

def flags_of(line):
    values = line.split(" globals=")[1].split(" ")[0].split(",")
    return dict(zip(names, values))

def check(where, line, expect):
    flags = flags_of(line)
    print("flags %s: %s" % (where, " ".join("%s=%s" % (k, v) for k, v in flags.items() if not k.startswith("gj_"))))
    wanted = dict(item.split("=", 1) for item in expect.split())
    wrong = ["%s=%s (expected %s)" % (k, flags.get(k), v) for k, v in wanted.items() if flags.get(k) != v]
    assert not wrong, where + ": " + "; ".join(wrong)

entry = next(l for l in lines if " room=9 " in l)
check("on entering room 9", entry, sys.argv[3])
if sys.argv[4].strip():
    check("at the end", lines[-1], sys.argv[4])
    # The fall and the catch: each trophy first shows in the haunted town, whose arrival point is the
    # restart point of the fall and whose checkpoint the catch returns to; the pony is in the town again
    # in the steps after each.
    for flag, what in (("youdiedother", "the fall"), ("youdied", "the catch")):
        at = next(i for i, l in enumerate(lines) if flags_of(l)[flag] == "1")
        flags = flags_of(lines[at])
        assert " room=9 " in lines[at], what + " happened outside room 9"
        assert (flags["checkpointroom"], flags["spawnx"], flags["spawny"]) == ("9", "2400", "160"), \
            what + ": checkpoint %s, spawn (%s, %s)" % (flags["checkpointroom"], flags["spawnx"], flags["spawny"])
        assert all(" room=9 " in l for l in lines[at:at + 120]), what + ": the pony left the town"
        print("%s at step %d, back in room 9 at (2400, 160)" % (what, at + 1))
PY

# Sound was written while the voices of the conversation and the music played.
[ -s "$work/out1.wav" ] || fail "no sound was written"
python3 - "$work/out1.wav" <<'PY' || fail "the recorded sound is silent"
import array, sys
data = open(sys.argv[1], "rb").read()
pcm = data[44:]
samples = array.array("h")
samples.frombytes(pcm[:len(pcm) // 2 * 2])
if sys.byteorder != "little":
    samples.byteswap()
some = samples[::7]
loud = sum(1 for s in some if abs(s) > 200)
print("loud samples: %d of %d" % (loud, len(some)))
assert loud > 0
PY

# The second run's steps are the first run's, step for step.
head -n "$steps2" "$work/run1.log" >"$work/run1-head.log"
cmp -s "$work/run1-head.log" "$work/run2.log" || { diff "$work/run1-head.log" "$work/run2.log" | head -n 10; fail "the second run differs"; }
echo "PASS"
