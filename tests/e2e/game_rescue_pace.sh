#!/usr/bin/env bash
# The rescue and the farewell at a reader's pace: the real runner on the built game, sent to the rescue
# (room 12) at the spawn point the bright light gives, with Space pressed once every two seconds and
# nothing else until the credits (room 14), where a press ends the game. Each line starts its voice, so
# the voices that play tell the lines shown: the guide's three lines (voices 88, 89) with the filly's
# "Morr!" (50) between them in room 12, then room 13's walk down the path, then Quilla's farewell (106),
# each on screen for at least one pause between presses, all before the credits. GAME_SCREENSHOT names a
# file to keep the picture of room 13's scene in.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
pause=120
presses=16
# The test hook's calls: the spawn point, the room change, then one call after each step that asks
# whether one of the four voices plays, in turn.
calls=$(python3 - "$srcdir/gamedata/variables.txt" $((presses * pause + 40)) <<'PY'
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
start = {"spawnx": 532, "spawny": 288, "checkpointroom": 12}
calls = ["global|%d|%s" % (names.index(k), v) for k, v in start.items()] + ["room_goto|12"]
voices = [88, 50, 89, 106]
calls += ["audio_is_playing|%d" % voices[i % 4] for i in range(int(sys.argv[2]))]
print(";".join(calls))
PY
) || fail "cannot read the game's globals"
{
  echo "pointer 480 272"
  echo "wait 4"
  for _ in $(seq $presses); do echo "press SPACE $((pause - 2))"; done
} >"$work/pace.route"
steps=$(python3 "$srcdir/tools/replay/route2replay.py" "$work/pace.route" "$work/pace.rec") ||
  fail "the route tool failed"
ALSOFT_DRIVERS=null RUNNER_TEST_UNPACED=1 RUNNER_TEST_CALLS="$calls" RUNNER_TEST_STOP_STEPS=r200 \
  start_game -playback "$work/pace.rec"
deadline=$((SECONDS + 240))
while runner_alive; do
  if runner_stopped; then
    room=$(grep "^step " "$log" | tail -n 1 | sed -n 's/.* room=\([0-9]*\) .*/\1/p')
    if [ "$room" = 13 ]; then
      import -window "$(game_window)" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
      [ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"
    fi
    kill -CONT "$pid"
  fi
  [ "$SECONDS" -lt "$deadline" ] || fail "the replay did not end the game in 240 s"
  sleep 0.05
done
wait "$pid"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
grep "^step " "$log" | tail -n 1 | grep -q " keys_pressed=32 .* room=14 " || fail "the game did not end in the credits"

python3 - "$log" "$calls" <<'PY' || fail "the scene was not seen whole"
import sys
lines = open(sys.argv[1]).read().splitlines()
calls = sys.argv[2].split(";")
step, room, at = 0, 0, 0
first_room, first_voice = {}, {}
for line in lines:
    if line.startswith("step "):
        step = int(line.split()[1])
        room = int(line.split(" room=")[1].split()[0])
        first_room.setdefault(room, step)
    elif line.startswith("call "):
        call = calls[at]
        at += 1
        if call.startswith("audio_is_playing|") and line.endswith(" = 1"):
            first_voice.setdefault(int(call.split("|")[1]), (step, room))
print("rooms entered at steps:", first_room)
print("voices first heard at (step, room):", first_voice)
order = [(88, 12, "the guide's first line"), (50, 12, "Morr!"), (89, 12, "the guide's third line"),
         (106, 13, "the farewell")]
last = -1000
for voice, room, what in order:
    assert voice in first_voice, "%s never started" % what
    heard, where = first_voice[voice]
    assert where == room, "%s started in room %d" % (what, where)
    # Space comes every 120 steps: a line read at that pace stays at least one pause on screen.
    assert heard >= last + 100, "%s came %d steps after the line before" % (what, heard - last)
    last = heard
assert 13 in first_room and 14 in first_room, "rooms 13 and 14 were not entered"
# Room 13 shows the guide and the filly walking down the path before the farewell.
assert first_voice[106][0] - first_room[13] >= 300, "room 13's scene lasted %d steps" % (
    first_voice[106][0] - first_room[13])
assert first_room[14] > first_voice[106][0], "the credits came before the farewell"
PY
[ -f "$work/shot.png" ] || fail "no picture of room 13's scene"
echo "PASS"
