#!/usr/bin/env bash
# The late playthrough: the runner starts in the title room, the test hook sets the story's globals as the
# earlier rooms leave them (gem given, crank used, key found, the haunted house discovered, the spawn point
# of the abandoned house's door) and goes to the haunted town (room 9); the route in
# fixtures/playthrough-late.route, turned into a replay by our route tool, then plays the town, the secret
# house, the haunted forest, the rescue and the farewell to the credits, whose key press ends the game. The
# rooms entered, the story flags and the trophies are read from the hook's per-step log; a screenshot of
# each room entry and of the scenes' conversations goes into playthrough-late/ of the build tree.
set -uo pipefail
source "$(dirname "$0")/window.bash"

# The hook's calls, one after each of the first steps: the globals by their slots in the game's table of
# globals, then the room change. The replay waits those steps before the route begins in room 9.
late_game_start <"$srcdir/tests/e2e/fixtures/playthrough-late.route"
[ "$(stat -c %s "$work/play.rec")" -eq $((steps * 3034)) ] || fail "the replay is not $steps records long"
shots="$bindir/playthrough-late"
rm -rf "$shots"
mkdir -p "$shots"

# Steps at which a scene's conversation is on screen.
# Wickfern, the captors' words when she catches the pony, Wickfern again after the return to the
# checkpoint, then the scenes further on; at 6637 the guide and the filly walk down room 13's path, and
# at 6981 the farewell has opened.
scenes="720 831 1225 1755 2136 2545 2712 5695 6020 6355 6637 6981"

# The replay runs unpaced (its steps are the same at any pace); the runner stops itself 40 steps after
# each room's first step (the room has faded in) and at each scene, and each stop is photographed.
stops="r40"
for s in $scenes; do stops="$stops,$s"; done
ALSOFT_DRIVERS=null RUNNER_TEST_CALLS="$calls" RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS="$stops" \
  start_game -playback "$work/play.rec"
entry=0
window=""
deadline=$((SECONDS + 885))
while runner_alive; do
  if runner_stopped; then
    [ -n "$window" ] || window=$(game_window)
    line=$(grep "^step " "$log" | tail -n 1)
    step=$(sed -n 's/^step \([0-9]*\) .*/\1/p' <<<"$line")
    room=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' <<<"$line")
    if [[ " $scenes " == *" $step "* ]]; then
      name="scene-step$step"
    else
      entry=$((entry + 1))
      name=$(printf 'entry%02d-room%02d' "$entry" "$room")
    fi
    import -window "$window" "$shots/$name.png" 2>/dev/null
    kill -CONT "$pid"
  fi
  [ "$SECONDS" -lt "$deadline" ] || fail "the replay did not end the game in 885 s"
  sleep 0.05
done
wait "$pid"
cp "$work/out.txt" "$shots/console.txt"
grep "^step " "$log" >"$shots/run.log"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
grep -q "Playback file .*stops here" "$work/out.txt" && fail "the replay was refused"
# The route's last step presses a key in the credits; the game ends in that step, before the release.
[ "$(wc -l <"$shots/run.log")" -eq $((steps - 1)) ] || fail "the game ended after $(wc -l <"$shots/run.log") of $steps steps"
tail -n 1 "$shots/run.log" | grep -q " keys_pressed=32 .* room=14 " || fail "the game did not end on the credits' key press"

# The rooms entered, in order: the town, the secret house and the town again, the forest, the rescue, the
# farewell and the credits, where the last key press ended the game.
rooms=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' "$shots/run.log" | uniq | tr '\n' ' ')
echo "rooms: $rooms"
[ "$rooms" = "0 9 11 9 10 12 13 14 " ] || fail "rooms entered: $rooms, expected 0 9 11 9 10 12 13 14"

# The story flags and trophies at the end, by the game's table of globals.
python3 - "$srcdir/gamedata/variables.txt" "$shots/run.log" <<'PY' || fail "the flags at the end are not the route's"
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
last = open(sys.argv[2]).read().splitlines()[-1]
values = last.split(" globals=")[1].split(" ")[0].split(",")
flags = dict(zip(names, values))
print("flags: " + " ".join("%s=%s" % (k, v) for k, v in flags.items() if not k.startswith("gj_")))
expect = {
    # The story as the earlier rooms left it; room 12 is the last checkpoint, the spawn point the one its
    # exit gives for room 13.
    "havegem": "1", "gavegem": "1", "haveCRANK": "1", "havekey": "1", "pastaon": "1", "enteredbright": "1",
    "checkpointroom": "12", "spawnx": "512", "spawny": "32",
    # Trophies: the fall from the top road's end, the catch by Wickfern, the filly from home (the secret
    # house) and the light from heaven (the rescue) are raised.
    "thefillyfromhome": "1", "thelightfromheaven": "1", "youdied": "1", "youdiedother": "1",
    "townofhumbleorigins": "1", "horsebones": "1",
}
wrong = ["%s=%s (expected %s)" % (k, flags.get(k), v) for k, v in expect.items() if flags.get(k) != v]
assert not wrong, "; ".join(wrong)
PY
echo "PASS"
