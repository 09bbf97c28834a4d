#!/usr/bin/env bash
# The game itself: the real runner on the real game.unx (built from gamedata/) opens its window with the
# game's caption, enters room 0 and stays there (no room change, no error report) frame after frame,
# draws the room's colour, and ends in order when the window is closed.
set -uo pipefail
runner="$1"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
source "$(dirname "$0")/window.bash"

work=$(mktemp -d)
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/game"
log="$work/input.log"
cp "$runner" "$work/game/runner"
[ -f "$bindir/game.unx" ] || fail "no game.unx in the build tree"
cp "$bindir/game.unx" "$work/game/game.unx"

start_game

# Without a room the game would end at once: steps that go on show the room is current. The machine
# may be busy (a sanitizer build, other tests), so the steps are given a minute.
wait_steps 60 60
grep -q "StartGame() - DONE" "$work/out.txt" || fail "the game did not start"
grep -q "Entering main loop." "$work/out.txt" || fail "no main loop"
grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
grep -q "Unable to find" "$work/out.txt" && fail "a name was not found"

window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"

# Room 0 is cleared with its colour (0xBBGGRR 0xEBCE87: sky blue) where nothing draws, and the title
# overlay writes its two lines of dark text in the top left corner.
import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
[ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"
pixel=$(convert "$work/shot.png" -format '%[pixel:p{900,100}]' info: 2>/dev/null)
case "$pixel" in
  "srgb(135,206,235)"|"rgb(135,206,235)"|"skyblue") ;;
  *) fail "the room's colour is not drawn: pixel $pixel" ;;
esac
darkest=$(convert "$work/shot.png" -crop 320x48+0+0 -colorspace gray -format '%[fx:int(255*minima)]' info: 2>/dev/null)
[ -n "$darkest" ] && [ "$darkest" -lt 80 ] || fail "no title text in the top left corner (darkest grey $darkest)"

send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 20
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
echo "PASS"
