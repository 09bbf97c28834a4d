# window.bash: helpers of the end-to-end scripts that drive the runner's window from outside (sourced).
# A script sources it at its start, with the runner under test as the script's first argument; the runner
# runs in the background as $pid, its console in $work/out.txt and its per-step input log
# (RUNNER_TEST_INPUT_LOG) in $log.

pid=""
status=""
srcdir_e2e="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The runner under test; the build tree's tools (mkgame, the built game.unx, the fixture makers) beside it
# unless RUNNER_BINARY_DIR names their folder; the sources two folders above this one unless
# RUNNER_SOURCE_DIR names them.
runner="${1:-}"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
srcdir="${RUNNER_SOURCE_DIR:-$(cd "$srcdir_e2e/../.." && pwd)}"

cleanup()
{
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -CONT "$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -rf "$work"
}

fail()
{
  echo "FAIL: $*"
  echo "---- output"
  tail -n 40 "$work/out.txt" 2>/dev/null
  echo "---- input log (last lines)"
  tail -n 10 "$log" 2>/dev/null
  exit 1
}

# A private folder with a copy of the runner in $work/game and a private HOME.
runner_folder()
{
  work=$(mktemp -d)
  trap cleanup EXIT
  export HOME="$work/home"
  mkdir -p "$HOME" "$work/game"
  log="$work/input.log"
  cp "$runner" "$work/game/runner"
}

# A private folder with the runner, the game's data file beside it and a private HOME.
game_folder()
{
  runner_folder
  mkdir -p "$work/game/assets"
  "$bindir/mkgame" "$work/game/game.unx" || fail "mkgame"
}

# The game's data file of the build tree beside the runner.
built_game()
{
  [ -f "$bindir/game.unx" ] || fail "no game.unx in the build tree"
  cp "$bindir/game.unx" "$work/game/game.unx"
}

# A copy of the game's manifest in $work/gamedata, for a test to change before make_game.
copy_gamedata()
{
  [ -x "$bindir/mkgame" ] || fail "no mkgame in the build tree"
  cp -r "$srcdir/gamedata" "$work/gamedata"
}

# The copy without the web-service client in room 0: its game start then leaves the player on the spawn
# point (64, 1408) instead of moving it to (128, 128).
without_web_client()
{
  sed -i '/^    instance [0-9]* gj_Object /d' "$work/gamedata/rooms.txt"
  grep -q " gj_Object " "$work/gamedata/rooms.txt" && fail "the web client is still placed"
}

# The freeze trigger, given the player's box mask, placed on the spawn point: the player stands still at
# z 0 from its first step on instead of falling out of the room.
hold_player_on_spawn()
{
  sed -i '/^room 1 /i\    instance 199099 Canmove_Equals_Zero 64 1408' "$work/gamedata/rooms.txt"
  sed -i -E 's/^object 16 Canmove_Equals_Zero( mask=[0-9]+)? /object 16 Canmove_Equals_Zero sprite=12 /' \
      "$work/gamedata/objects.txt"
  grep -q "Canmove_Equals_Zero sprite=12" "$work/gamedata/objects.txt" || fail "the freeze trigger's line changed"
}

# The copy of the manifest built into the game's data file beside the runner.
make_game()
{
  MKGAME_CACHE="$bindir/asset-cache" "$bindir/mkgame" "$work/gamedata" "$work/game/game.unx" >"$work/mkgame.txt" 2>&1 ||
    fail "mkgame: $(cat "$work/mkgame.txt")"
}

# icon_png width height file: an opaque red PNG of that size.
icon_png()
{
  python3 - "$@" <<'PY' || fail "cannot write the icon"
import struct, sys, zlib
width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
rows = b"".join(b"\0" + bytes([255, 0, 0, 255]) * width for _ in range(height))
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
}

# start_runner frames [arguments...]: the runner in the background, kept in its main loop for that many
# frames although the data file has no room, writing its input log.
start_runner()
{
  local frames="$1"
  shift
  : >"$log"
  (cd "$work/game" && RUNNER_TEST_FRAMES="$frames" RUNNER_TEST_INPUT_LOG="$log" exec ./runner "$@") \
    >"$work/out.txt" 2>&1 &
  pid=$!
}

# The id of the runner's visible window, empty after 10 s without one.
find_window()
{
  timeout 30 xdotool search --sync --onlyvisible --name "^Created with the runner$" 2>/dev/null | head -n 1
}

runner_alive() { kill -0 "$pid" 2>/dev/null; }

# The runner has stopped itself (RUNNER_TEST_STOP_STEPS) and waits to be continued.
runner_stopped() { [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ]; }

# wait_stop step seconds: until the runner stops itself after the frame of that step; fails when it ends
# first or has not stopped within that many seconds.
wait_stop()
{
  local deadline=$((SECONDS + $2))
  until runner_stopped; do
    runner_alive || fail "the runner ended before it stopped after step $1"
    [ "$SECONDS" -lt "$deadline" ] || fail "the runner did not stop after step $1 within $2 s"
    sleep 0.05
  done
}

# wait_steps n [seconds]: until the input log holds n steps (30 s at most by default, for a busy machine).
wait_steps()
{
  local limit="${2:-30}"
  local deadline=$((SECONDS + limit))
  while [ "$(wc -l <"$log")" -lt "$1" ]; do
    runner_alive || fail "the runner ended early"
    [ "$SECONDS" -lt "$deadline" ] || fail "fewer than $1 steps after $limit s"
    sleep 0.05
  done
}

# wait_log pattern: until a step of the input log matches (15 s at most).
wait_log()
{
  local deadline=$((SECONDS + 15))
  until grep -q -- "$1" "$log"; do
    runner_alive || fail "the runner ended before a step showed: $1"
    [ "$SECONDS" -lt "$deadline" ] || fail "no step showed within 15 s: $1"
    sleep 0.05
  done
}

count_log() { grep -c -- "$1" "$log"; }

# late_game_start < route: the start of a run of the late game: the runner's folder with the built game, the
# late-game calls in $calls ($ncalls of them, see late_game_calls) and the replay $work/play.rec ($steps
# steps) of a route that points the mouse at the window's middle, waits while the calls are made (the last
# one enters the haunted town) and then goes on as the route on standard input.
late_game_start()
{
  runner_folder
  built_game
  calls=$(late_game_calls) || fail "cannot read the game's globals"
  ncalls=$(tr ';' '\n' <<<"$calls" | wc -l)
  { echo "pointer 480 272"; echo "wait $((ncalls + 1))"; cat; } >"$work/play.route"
  steps=$(python3 "$srcdir/tools/replay/route2replay.py" "$work/play.route" "$work/play.rec") ||
    fail "the route tool failed"
}

# late_game_calls: the test hook's calls (RUNNER_TEST_CALLS) that set the story's globals as the rooms before
# the haunted town leave them (gem given, crank used, key found, the haunted house discovered, the spawn
# point of the abandoned house's door), by their slots in the game's table of globals, then go to the
# haunted town (room 9): one call after each of the first steps.
late_game_calls()
{
  python3 - "$srcdir_e2e/../../gamedata/variables.txt" <<'PY'
import sys
names = [l.split()[1] for l in open(sys.argv[1]) if l.startswith("global ")]
start = {"pastaon": 1, "checkpointroom": 8, "adandondoorlock": 0, "havegem": 1, "haveCRANK": 1,
         "spawnx": 2400, "spawny": 160, "enteredbright": 1, "havekey": 1, "gavegem": 1,
         "townofhumbleorigins": 1, "horsebones": 1}
print(";".join("global|%d|%s" % (names.index(k), v) for k, v in start.items()) + ";room_goto|9")
PY
}

# global_slot name: the place of the game's global of that name among the globals= of the input log (its
# line among the globals of gamedata/variables.txt, from 0); fails when there is none.
global_slot()
{
  awk -v name="$1" '$1 == "global" { if ($2 == name) { print n; found = 1; exit } n++ } END { exit !found }' \
    "$srcdir_e2e/../../gamedata/variables.txt"
}

# game_watching name: the runner's folder with the built game, and the slot of the game's global of that
# name in $slot (for last_global).
game_watching()
{
  runner_folder
  built_game
  slot=$(global_slot "$1") || fail "the game has no global $1"
}

# last_global slot: the value of the game's global at that slot (see global_slot) in the log's last step.
last_global()
{
  tail -n 1 "$log" | sed 's/.* globals=\([^ ]*\) .*/\1/' | cut -d, -f$(($1 + 1))
}

# start_game [arguments...]: the runner on the game in $work/game (its own game.unx) in the background, with
# those arguments (-noaudio when there are none), writing its input log. The test hooks' settings go with
# the call: RUNNER_TEST_CALLS="..." start_game -playback file.
start_game()
{
  : >"$log"
  [ $# -gt 0 ] || set -- -noaudio
  (cd "$work/game" && RUNNER_TEST_INPUT_LOG="$log" exec ./runner "$@") >"$work/out.txt" 2>&1 &
  pid=$!
}

# game_window: the id of the game's visible window (its caption), empty after 10 s without one.
game_window()
{
  timeout 10 xdotool search --sync --onlyvisible --name "^Dunhollow$" 2>/dev/null | head -n 1
}

# shoot_game steps seconds: the game started, run for that many steps (given that many seconds at most)
# without an error report, its window in $window and its picture taken (see screenshot).
shoot_game()
{
  start_game
  wait_steps "$1" "$2"
  grep -q "ERROR!!! :: " "$work/out.txt" && fail "an error was reported"
  window=$(game_window)
  [ -n "$window" ] || fail "no window with the game's caption"
  screenshot "$window"
}

# screenshot window: the window's picture in $work/shot.png, kept as $GAME_SCREENSHOT when that is set.
screenshot()
{
  import -window "$1" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
  [ -n "${GAME_SCREENSHOT:-}" ] && cp "$work/shot.png" "$GAME_SCREENSHOT"
}

# shot_pixel x y: the screenshot's colour there, as ImageMagick names it ("srgb(r,g,b)").
shot_pixel() { convert "$work/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }

# colour_near "srgb(r,g,b)" r g b: true when the colour is within 8 of (r, g, b) in each channel.
colour_near()
{
  python3 - "$@" <<'PY'
import re, sys
got = [int(v) for v in re.findall(r"\d+", sys.argv[1])[:3]]
want = [int(v) for v in sys.argv[2:5]]
sys.exit(0 if len(got) == 3 and all(abs(a - b) <= 8 for a, b in zip(got, want)) else 1)
PY
}

# darkest_grey geometry: the darkest grey level (0 .. 255) of the screenshot within WxH+X+Y.
darkest_grey()
{
  convert "$work/shot.png" -crop "$1" -colorspace gray -format '%[fx:int(255*minima)]' info: 2>/dev/null
}

# need_colour what colour least: the screenshot shows the colour (within a few levels) on at least that
# many pixels.
need_colour()
{
  local n
  n=$(convert "$work/shot.png" -alpha off -fuzz 4% -fill white -opaque "$2" -fill black +opaque white \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
  [ -n "$n" ] && [ "$n" -ge "$3" ] || fail "$1 ($2) shows on $n pixels, expected at least $3"
}

# between_steps command...: the runner is stopped while the command sends its events, so that all of
# them reach the same step.
between_steps()
{
  kill -STOP "$pid"
  "$@"
  sleep 0.2
  kill -CONT "$pid"
}

# send_delete_window window: the client message a window manager sends when the user closes a window.
send_delete_window()
{
  python3 - "$1" <<'PY'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 0)
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
ok = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
sys.exit(0 if ok else 1)
PY
}

# wait_runner seconds: until the runner ends, its exit status in $status; killed and failed after that.
wait_runner()
{
  local deadline=$((SECONDS + $1))
  while runner_alive; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -KILL "$pid" 2>/dev/null
      fail "the runner did not end within $1 s"
    fi
    sleep 0.05
  done
  wait "$pid"
  status=$?
  pid=""
}

# close_and_pass window: the window closed as a window manager closes it; the runner must end with status 0.
close_and_pass()
{
  send_delete_window "$1" || fail "cannot send the delete message"
  # A loaded machine (the sanitizer build beside other tests) can take a while to release everything.
  wait_runner 60
  [ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
  echo "PASS"
}

# shoot_showcase step name: the runner started on $work/game (a game of mkshowcasegame, caption
# "Showcase") with the test hooks' builtin calls $calls (one after each step) and $draws (at each drawing
# of the room), stopped after the frame of that step, its window photographed into $work/shot.png (and
# kept as $SHOWCASE_SCREENSHOTS/name.png when that folder is set), then closed; it must end with status 0.
shoot_showcase()
{
  : >"$log"
  (cd "$work/game" && RUNNER_TEST_CALLS="$calls" RUNNER_TEST_DRAW_CALLS="$draws" RUNNER_TEST_STOP_STEPS="$1" \
    RUNNER_TEST_INPUT_LOG="$log" exec ./runner -noaudio) >"$work/out.txt" 2>&1 &
  pid=$!
  # Stopped after the frame of that step (it stops itself before the next frame). The sanitizer build
  # on a busy machine can take minutes for what takes seconds alone.
  wait_stop "$1" 240
  grep -q "ERROR!!! :: \|ERROR in" "$work/out.txt" && fail "an error was reported"
  local window
  window=$(timeout 10 xdotool search --sync --onlyvisible --name "^Showcase$" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no window with the game's caption"
  import -window "$window" "$work/shot.png" 2>/dev/null || fail "cannot take a screenshot"
  [ -n "${SHOWCASE_SCREENSHOTS:-}" ] && cp "$work/shot.png" "$SHOWCASE_SCREENSHOTS/$2.png"
  kill -CONT "$pid"
  send_delete_window "$window" || fail "cannot send the delete message"
  wait_runner 60
  [ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
}

# pixels x y w h how...: counts of the screenshot's pixels in a rectangle (see pixels.py). Debian's own
# Python when there is one: it starts at once, where a version manager's shim can take seconds.
pixels_python=python3
[ -x /usr/bin/python3 ] && pixels_python=/usr/bin/python3
pixels() { "$pixels_python" "$srcdir_e2e/pixels.py" "$work/shot.png" "$@"; }
