#!/usr/bin/env bash
# The props on screen: the real runner on the game's data with a well, a laid table, a red gem, a ladder
# and a clothesline placed in room 0 in front of the player. The chase camera behind the player shows
# them drawn with their textures: the well's base ring, the table's wood and the gem's colours must all
# be on screen.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
copy_gamedata

# The props stand beyond the player's spawn point (64, 1408) towards +y, where the chase camera looks; the
# freeze trigger, given the player's box mask, on the spawn point keeps the player still at z 0.
sed -i -e '/^room 1 /i\    instance 199001 Well_Object 64 1480' \
       -e '/^room 1 /i\    instance 199002 Table 20 1450' \
       -e '/^room 1 /i\    instance 199003 Clothesline_Decor 110 1460' \
       -e '/^room 1 /i\    instance 199004 Red_Gem 40 1430' \
       -e '/^room 1 /i\    instance 199005 PTL_Ladder 95 1430' "$work/gamedata/rooms.txt"
hold_player_on_spawn
# The textures counted below are given plain stand-in colours in this copy, so that their pixels can be
# counted whatever the generated pictures look like.
sed -i -E -e 's/^(background 59 bg_59) .*/\1 width=64 height=64 recipe=flat colour=0xC9AA02/' \
  -e 's/^(background 72 bg_72) .*/\1 width=64 height=64 recipe=checker colour=0x9AD7FF colour2=0x9B7636/' \
  -e 's/^(background 111 bg_111) .*/\1 width=64 height=64 recipe=checker colour=0x0E61F6 colour2=0x0F002D/' \
  "$work/gamedata/resources.txt"
# Without the web-service client its game start does not move the player away from the spawn point.
without_web_client
make_game

shoot_game 20 60

need_colour "the well's base ring" "rgb(201,170,2)" 3000
need_colour "the table's wood" "rgb(154,215,255)" 500
need_colour "the gem" "rgb(14,97,246)" 2000

close_and_pass "$window"
