#!/usr/bin/env bash
# A saved game of the real game, loaded by a fresh runner. The first runner starts as the late playthrough
# does (the story's globals as the earlier rooms leave them, then the haunted town, room 9) and plays the
# route's first steps, up to where Wickfern holds the pony; there the test hook logs the pony's place and
# saves the game ("story.sav" in the save area). A second runner, started afresh in the title room, loads
# the file: from the next step on it is in room 9 with the same story flags and trophies, the pony stands
# where she stood, and its picture shows the scene of the first runner's picture one step after the save.
# Both runners take about a minute together.
set -uo pipefail
source "$(dirname "$0")/window.bash"

# The hook's calls: the globals by their slots in the game's table of globals, then the room change; then
# the route's first steps after the fall: a pause, a walk west and Wickfern's scene, which holds the pony
# still.
late_game_start < <(sed -n '/^# West along the top road/,/^talk 2$/p' "$srcdir/tests/e2e/fixtures/playthrough-late.route" |
  grep -v -e '^#' -e '^talk')
# Well inside the scene's wait: the place is logged at step save - 1, the game saved after step save.
save=$((steps - 60))
hook="$calls$(printf ';%.0s' $(seq $((save - 1 - ncalls))))"
hook="${hook%;};position|5;game_save|story.sav"

# photo_at step file: the runner's picture of that step's frame (the runner stops itself there).
photo_at()
{
  wait_stop "$1" 120
  sleep 0.3
  [ -n "$window" ] || window=$(game_window)
  import -window "$window" "$2" 2>/dev/null || fail "cannot take a screenshot"
  kill -CONT "$pid"
  sleep 0.2
}

# The first runner: played, saved, photographed one step after the save, then ended.
window=""
ALSOFT_DRIVERS=null RUNNER_TEST_CALLS="$hook" RUNNER_TEST_STOP_STEPS="$((save + 1))" start_game -playback "$work/play.rec"
photo_at $((save + 1)) "$work/saved.png"
wait_steps $((save + 1)) 60
kill "$pid"
wait "$pid" 2>/dev/null
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported while playing"
file=$(find "$HOME/.config" -name story.sav | head -n 1)
[ -n "$file" ] || fail "no story.sav in the save area"
ls "$(dirname "$file")" | grep -q "\.tmp" && fail "a temporary file was left beside the save"
before=$(sed -n "s/^call position 5 = //p" "$log")
flags_before=$(grep "^step $save " "$log" | sed 's/.* globals=\([^ ]*\) .*/\1/')
[ "$(grep "^step $save " "$log" | sed -n 's/.* room=\([0-9]*\) .*/\1/p')" = 9 ] || fail "the save was not made in room 9"
[ -n "$before" ] && [ "$before" != none ] || fail "no place of the pony before the save"

# The second runner: fresh, in the title room; the load is asked for after its first step.
mv "$log" "$work/first.log"
cp "$work/out.txt" "$work/first.txt"
{ echo "pointer 480 272"; echo "wait 6"; } >"$work/still.route"
python3 "$srcdir/tools/replay/route2replay.py" "$work/still.route" "$work/still.rec" >/dev/null || fail "the route tool failed"
window=""
ALSOFT_DRIVERS=null RUNNER_TEST_CALLS="game_load|story.sav;position|5" RUNNER_TEST_STOP_STEPS=1,2 \
  start_game -playback "$work/still.rec"
photo_at 1 "$work/title.png"
photo_at 2 "$work/loaded.png"
wait_steps 3 60
kill "$pid"
wait "$pid" 2>/dev/null
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported after the load"
grep -q "Game load failed" "$work/out.txt" && fail "the load was refused"
[ "$(grep "^step 1 " "$log" | sed -n 's/.* room=\([0-9]*\) .*/\1/p')" = 0 ] || fail "the load was applied within its own step"
[ "$(grep "^step 2 " "$log" | sed -n 's/.* room=\([0-9]*\) .*/\1/p')" = 9 ] || fail "not in room 9 after the load"
after=$(sed -n "s/^call position 5 = //p" "$log")
[ "$after" = "$before" ] || fail "the pony stands at $after after the load, at $before when saved"
flags_after=$(grep "^step 2 " "$log" | sed 's/.* globals=\([^ ]*\) .*/\1/')
[ "$flags_after" = "$flags_before" ] || fail "story flags and trophies: $flags_after after the load, $flags_before when saved"

# The same scene: the loaded picture is the saved one but for the scene's one step, where the title screen
# is not.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'; }
near=$(rmse "$work/saved.png" "$work/loaded.png")
far=$(rmse "$work/saved.png" "$work/title.png")
echo "picture difference: loaded $near, title $far"
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/loaded.png" "$GAME_SCREENSHOT"
python3 -c 'import sys; n, f = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if n < 0.03 and f > 0.1 else 1)' \
  "$near" "$far" || fail "the picture after the load ($near) is not the saved scene (title: $far)"
echo "PASS"
