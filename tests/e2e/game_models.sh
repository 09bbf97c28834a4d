#!/usr/bin/env bash
# The pony models on screen: the real runner on the game's data with the guide placed in room 0 in front
# of the player. The chase camera behind the player shows both ponies drawn with their textures: the
# guide's body and mane colours and the player's coat colours must all be on screen.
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

# The game's data with two more placed instances in room 0: the guide's first placement 18 units from the
# player's spawn point (64, 1408) towards +y, where the chase camera looks (it is made before the player
# moves to its spawn point); beyond its meeting line (y 1408) and never told to walk, it stands facing the player
# and opens no conversation. And the freeze trigger, given the player's box mask, on the spawn point, so
# that the player stands still at z 0 from its first step on instead of falling.
cp -r "$srcdir/gamedata" "$work/gamedata"
sed -i -e '/^room 1 /i\    instance 199001 Orsolin_1 88 1426' \
       -e '/^room 1 /i\    instance 199002 Canmove_Equals_Zero 64 1408' "$work/gamedata/rooms.txt"
sed -i -E 's/^object 16 Canmove_Equals_Zero( mask=[0-9]+)? /object 16 Canmove_Equals_Zero sprite=12 /' \
    "$work/gamedata/objects.txt"
grep -q "Canmove_Equals_Zero sprite=12" "$work/gamedata/objects.txt" || fail "the freeze trigger's line changed"
# Without the web-service client in room 0 its game start does not move the player from the spawn point
# to (128, 128), so the guide stands in front of the camera.
sed -i '/^    instance [0-9]* gj_Object /d' "$work/gamedata/rooms.txt"
grep -q " gj_Object " "$work/gamedata/rooms.txt" && fail "the web client is still placed"
# The models are told apart by plain stand-in pictures of single colours (the drawn textures vary).
sed -i -E -e 's/^(background 89 bg_89) .*/\1 width=64 height=64 recipe=flat colour=0x49ECC0/' \
  -e 's/^(background 86 bg_86) .*/\1 width=64 height=64 recipe=flat colour=0xA37FAD/' \
  -e 's/^(background 78 bg_78) .*/\1 width=64 height=64 recipe=checker colour=0xE7B225 colour2=0xE8505C/' \
  "$work/gamedata/resources.txt"
MKGAME_CACHE="$bindir/asset-cache" "$bindir/mkgame" "$work/gamedata" "$work/game/game.unx" >"$work/mkgame.txt" 2>&1 || { cat "$work/mkgame.txt"; fail "mkgame"; }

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
need "the guide's body" "rgb(73,236,192)" 400
need "the guide's mane" "rgb(163,127,173)" 100
need "the player's coat" "rgb(231,178,37)" 300

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 20
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
echo "PASS"
