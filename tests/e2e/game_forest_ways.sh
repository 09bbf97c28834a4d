#!/usr/bin/env bash
# The forest (room 2) on screen, in one run of the real runner on a copy of the game's data in which a
# second guide waits on the way up past the fallen log (the game tests walk the whole path with the real
# one): the first picture from the spawn point, which looks east along the path's first leg, and the pony
# after W held for two seconds, still on the path; the fallen log's scene from the middle of the way up
# and from its left and right edges (R restarts the room on a spawn point the test hook moves), each
# photographed as the guide's first line stands and as Quilla appears; and the pony at the left edge of
# the way up, turned on the spot towards the trees. The pictures go into forest-ways/ of the build tree.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata
shots="$bindir/forest-ways"
rm -rf "$shots"
mkdir -p "$shots"
# The second guide comes first, so that the scene's camera and its end take her for the guide.
sed -i '/^    instance 100023 Orsolin_Guidance /i\    instance 199500 Orsolin_Guidance 432 1904' "$work/gamedata/rooms.txt"
grep -q "instance 199500 Orsolin_Guidance" "$work/gamedata/rooms.txt" || fail "cannot place the second guide"
make_game

# The route in parts; a picture is taken after each part but the last. Four steps go first while the
# test hook marks the straying trophy as raised (the real guide stays far off), sets the spawn point and
# enters the forest.
parts=(
  "wait 8"                                                   # the first picture
  "walk W 120
wait 10"                                                     # W held for two seconds
)
scene()
{
  # From the spawn point below the way up: up to the trigger at a walking pace, the first line completed.
  parts+=("press R
wait 10
pulse A 3 1 45
wait 10
press SPACE 2")
  # The rest of the talk, the log rolling aside, her line, a pause, the last two: Quilla appears.
  parts+=("press SPACE 4
talk 4
wait 215
talk 1
wait 80
talk 2
wait 3")
}
scene
scene
scene
# North of the log at the left edge of the way up: a few steps up along it, then turned on the spot.
parts+=("press R
wait 10
walk A 40
wait 10
turn 400
wait 4")
parts+=("wait 2")
names=(first-picture after-two-seconds-of-w log-middle quilla-middle log-left quilla-left log-right quilla-right
       trees-left-edge-turned)

# The step at which each part ends, and the route as a whole.
{ echo "pointer 480 272"; echo "wait 4"; } >"$work/route"
ends=()
for part in "${parts[@]}"; do
  echo "$part" >>"$work/route"
  ends+=("$(python3 "$srcdir/tools/replay/route2replay.py" "$work/route" "$work/play.rec")") || fail "the route tool failed"
done
# Spawn points: the path's start, then below the way up (middle, left edge, right edge), then north of the
# log at the left edge; each is set in the step before the R that restarts the room on it.
slot_x=$(global_slot spawnx) && slot_y=$(global_slot spawny) && slot_stray=$(global_slot dontfollowme) ||
  fail "the game has no spawn point or straying trophy"
declare -A at
at[1]="global|$slot_stray|1"; at[2]="global|$slot_x|448"; at[3]="global|$slot_y|5008"; at[4]="room_goto|2"
spawn() { at[$1]="global|$slot_x|$2"; at[$(($1 + 1))]="global|$slot_y|$3"; }
restart_of() { echo $((ends[$1] + 1)); }  # the step of the part's "press R"
spawn $(($(restart_of 1) - 3)) 448 2000
spawn $(($(restart_of 3) - 3)) 356 2000
spawn $(($(restart_of 5) - 3)) 540 2000
spawn $(($(restart_of 7) - 3)) 356 1000
calls=""
last=$(restart_of 7)
for ((n = 1; n < last; n++)); do calls+="${at[$n]:-position|5};"; done
stops=$(IFS=,; echo "${ends[*]:0:${#names[@]}}")

RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS="$stops" RUNNER_TEST_CALLS="$calls" \
  start_game -noaudio -playback "$work/play.rec"
for i in "${!names[@]}"; do
  wait_stop "${ends[$i]}" 240
  grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
  step=$(grep "^step " "$log" | tail -n 1)
  grep -q " room=2 " <<<"$step" || fail "not in the forest at ${names[$i]}: $(cut -c1-80 <<<"$step")"
  window=$(game_window)
  [ -n "$window" ] || fail "no window with the game's caption"
  screenshot "$window"
  cp "$work/shot.png" "$shots/${names[$i]}.png"
  kill -CONT "$pid"
done
echo "pictures in $shots"
close_and_pass "$window"
