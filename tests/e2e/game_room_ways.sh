#!/usr/bin/env bash
# The rooms' ways in as a player meets them: one run of the real runner on the built game goes, through
# the test hook's calls, into rooms 4, 5, 6, 7, 9 (from both of its doors), 10 and 11 at the spawn points
# their ways in give. In each, once the room has faded in, the first picture is taken; then W is held for two
# seconds (a new pony faces +x) and the picture is taken again. The pony must stay in the room and alive:
# no fall (its trophy's flag) and no capture. The pictures go into room-ways/ of the build tree, named by
# step, room and moment.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
shots="$bindir/room-ways"
rm -rf "$shots"
mkdir -p "$shots"

# Each way in takes a block of steps: the calls that set the spawn point and go to the room, then calls
# that change nothing (the spawn point set again) until the block's end; the route waits for the fade-in,
# holds W for 120 steps and lets go before the next block's room change.
BLOCK=230
ways="4:576:32 5:5728:1728 6:320:704 7:272:368 9:2400:160 9:1888:2400 10:608:32 11:304:752"
sx=$(global_slot spawnx) && sy=$(global_slot spawny) || fail "no spawn globals"
died=$(global_slot youdied) && fell=$(global_slot youdiedother) || fail "no trophy flags"
calls=""
route="pointer 480 272"$'\n'
stops=""
n=0
for way in $ways; do
  IFS=: read -r room x y <<<"$way"
  block="global|$sx|$x;global|$sy|$y;room_goto|$room"
  for ((i = 3; i < BLOCK; i++)); do block="$block;global|$sx|$x"; done
  calls="${calls:+$calls;}$block"
  # The room changes at the end of the block's third step and fades in for 40 steps.
  route="${route}wait 50"$'\n'"walk W 120"$'\n'"wait $((BLOCK - 170))"$'\n'
  first=$((n * BLOCK + 49))
  stops="${stops:+$stops,}$first,$((first + 121))"
  n=$((n + 1))
done
printf '%s' "$route" >"$work/ways.route"
steps=$(python3 "$srcdir/tools/replay/route2replay.py" "$work/ways.route" "$work/ways.rec") ||
  fail "the route tool failed"
RUNNER_TEST_UNPACED=1 RUNNER_TEST_STOP_STEPS="$stops" RUNNER_TEST_CALLS="$calls" \
  start_game -noaudio -playback "$work/ways.rec"

window=""
for stop in ${stops//,/ }; do
  wait_stop "$stop" 120
  [ -n "$window" ] || window=$(game_window)
  [ -n "$window" ] || fail "no window with the game's caption"
  line=$(grep "^step " "$log" | tail -n 1)
  step=$(sed -n 's/^step \([0-9]*\) .*/\1/p' <<<"$line")
  room=$(sed -n 's/.* room=\([0-9]*\) .*/\1/p' <<<"$line")
  k=$(((step - 1) / BLOCK))
  want=$(cut -d: -f1 <<<"$(echo $ways | cut -d' ' -f$((k + 1)))")
  [ "$room" = "$want" ] || fail "step $step: in room $room, not room $want"
  moment=first
  [ $(((step - 1) % BLOCK)) -gt 100 ] && moment=after-w
  import -window "$window" "$shots/$(printf %05d "$step")-room$(printf %02d "$room")-way$((k + 1))-$moment.png" 2>/dev/null ||
    fail "cannot take a screenshot"
  globals=$(sed 's/.* globals=\([^ ]*\) .*/\1/' <<<"$line")
  [ "$(cut -d, -f$((fell + 1)) <<<"$globals")" = 0 ] || fail "step $step: the pony fell out of the world in room $room"
  [ "$(cut -d, -f$((died + 1)) <<<"$globals")" = 0 ] || fail "step $step: the pony was caught in room $room"
  kill -CONT "$pid"
done
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
echo "pictures in $shots"
close_and_pass "$window"
