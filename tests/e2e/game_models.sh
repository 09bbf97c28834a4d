#!/usr/bin/env bash
# The pony models on screen: the real runner on the game's data with the guide placed in room 0 in front
# of the player. The chase camera behind the player shows both ponies drawn with their textures: the
# guide's body and mane colours and the player's coat colours must all be on screen.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata

# The game's data with two more placed instances in room 0: the guide's first placement 18 units from the
# player's spawn point (64, 1408) towards +y, where the chase camera looks (it is made before the player
# moves to its spawn point); beyond its meeting line (y 1408) and never told to walk, it stands facing the player
# and opens no conversation. And the freeze trigger, given the player's box mask, on the spawn point, so
# that the player stands still at z 0 from its first step on instead of falling.
sed -i '/^room 1 /i\    instance 199001 Orsolin_1 88 1426' "$work/gamedata/rooms.txt"
hold_player_on_spawn
# Without the web-service client in room 0 its game start does not move the player from the spawn point
# to (128, 128), so the guide stands in front of the camera.
without_web_client
# The models are told apart by plain stand-in pictures of single colours (the drawn textures vary).
sed -i -E -e 's/^(background 89 bg_89) .*/\1 width=64 height=64 recipe=flat colour=0x49ECC0/' \
  -e 's/^(background 86 bg_86) .*/\1 width=64 height=64 recipe=flat colour=0xA37FAD/' \
  -e 's/^(background 78 bg_78) .*/\1 width=64 height=64 recipe=checker colour=0xE7B225 colour2=0xE8505C/' \
  "$work/gamedata/resources.txt"
make_game

shoot_game 20 60

need_colour "the guide's body" "rgb(73,236,192)" 400
need_colour "the guide's mane" "rgb(163,127,173)" 100
need_colour "the player's coat" "rgb(231,178,37)" 300

close_and_pass "$window"
