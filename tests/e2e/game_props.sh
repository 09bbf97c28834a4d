#!/usr/bin/env bash
# The props on screen: the real runner on the game's data with a well, a laid table, a red gem, a ladder
# and a clothesline placed in room 0 in front of the player. The chase camera behind the player shows
# them drawn with their textures: the well's base ring, the table's wood and the gem's colours must all
# be on screen.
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
cp "$runner" "$work/game/runner"
[ -x "$bindir/mkgame" ] || fail "no mkgame in the build tree"

# The props stand beyond the player's spawn point (64, 1408) towards +y, where the chase camera looks; the
# freeze trigger, given the player's box mask, on the spawn point keeps the player still at z 0.
cp -r "$srcdir/gamedata" "$work/gamedata"
sed -i -e '/^room 1 /i\    instance 199001 Well_Object 64 1480' \
       -e '/^room 1 /i\    instance 199002 Table 20 1450' \
       -e '/^room 1 /i\    instance 199003 Clothesline_Decor 110 1460' \
       -e '/^room 1 /i\    instance 199004 Red_Gem 40 1430' \
       -e '/^room 1 /i\    instance 199005 PTL_Ladder 95 1430' \
       -e '/^room 1 /i\    instance 199006 Canmove_Equals_Zero 64 1408' "$work/gamedata/rooms.txt"
sed -i -E 's/^object 16 Canmove_Equals_Zero( mask=[0-9]+)? /object 16 Canmove_Equals_Zero sprite=12 /' \
    "$work/gamedata/objects.txt"
grep -q "Canmove_Equals_Zero sprite=12" "$work/gamedata/objects.txt" || fail "the freeze trigger's line changed"
# The textures counted below are given plain stand-in colours in this copy, so that their pixels can be
# counted whatever the generated pictures look like.
sed -i -E -e 's/^(background 59 bg_59) .*/\1 width=64 height=64 recipe=flat colour=0xC9AA02/' \
  -e 's/^(background 72 bg_72) .*/\1 width=64 height=64 recipe=checker colour=0x9AD7FF colour2=0x9B7636/' \
  -e 's/^(background 111 bg_111) .*/\1 width=64 height=64 recipe=checker colour=0x0E61F6 colour2=0x0F002D/' \
  "$work/gamedata/resources.txt"
# Without the web-service client its game start does not move the player away from the spawn point.
sed -i '/^    instance [0-9]* gj_Object /d' "$work/gamedata/rooms.txt"
grep -q " gj_Object " "$work/gamedata/rooms.txt" && fail "the web client is still placed"
"$bindir/mkgame" "$work/gamedata" "$work/game/game.unx" >"$work/mkgame.txt" 2>&1 || { cat "$work/mkgame.txt"; fail "mkgame"; }

: >"$log"
(cd "$work/game" && RUNNER_TEST_INPUT_LOG="$log" exec ./runner -noaudio) >"$work/out.txt" 2>&1 &
pid=$!

deadline=$((SECONDS + 60))
while [ "$(wc -l <"$log")" -lt 20 ]; do
  runner_alive || fail "the runner ended"
  [ "$SECONDS" -lt "$deadline" ] || fail "fewer than 20 steps after 60 s"
  sleep 0.1
done
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"

window=$(timeout 10 xdotool search --sync --onlyvisible --name "^Dunhollow$" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no window with the game's caption"
import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"

# Pixels of one texture colour (within a few levels) in the screenshot.
count()
{
  convert "$work/shot.png" -alpha off -fuzz 4% -fill white -opaque "$1" -fill black +opaque white \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}
need()
{
  local n
  n=$(count "$2")
  [ -n "$n" ] && [ "$n" -ge "$3" ] || fail "$1 ($2) shows on $n pixels, expected at least $3"
}
need "the well's base ring" "rgb(201,170,2)" 3000
need "the table's wood" "rgb(154,215,255)" 500
need "the gem" "rgb(14,97,246)" 2000

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 20
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
echo "PASS"
