# window.bash: helpers of the end-to-end scripts that drive the runner's window from outside (sourced).
# They expect $runner and $bindir; the runner runs in the background as $pid, its console in
# $work/out.txt and its per-step input log (RUNNER_TEST_INPUT_LOG) in $log.

pid=""
status=""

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

# A private folder with the runner, the game's data file beside it and a private HOME.
game_folder()
{
  work=$(mktemp -d)
  trap cleanup EXIT
  export HOME="$work/home"
  mkdir -p "$HOME" "$work/game/assets"
  cp "$runner" "$work/game/runner"
  "$bindir/mkgame" "$work/game/game.unx" || fail "mkgame"
  log="$work/input.log"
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

# wait_steps n [seconds]: until the input log holds n steps (30 s at most unless given, for a busy machine).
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
