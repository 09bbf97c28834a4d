#!/usr/bin/env bash
# xserver.bash COMMAND...: runs the command on a private X server (Xvfb with Mesa's software OpenGL) and
# ends the server with it. The server picks a free display number itself (-displayfd), so any number of
# tests can start their servers at the same time.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
display=""
read -r -t 60 display <"$fifo"
rm -f "$fifo"
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  echo "xserver.bash: the X server did not start" >&2
  exit 1
fi
# The runner under test hands Mesa's software renderer to the address sanitizer's allocator, which churns
# through a 64 KB block per draw call; a freed block waits in a quarantine of 64 MB (a second of play)
# rather than the default 256 MB, whose cold pages cost the playthrough a third of its time.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=64"
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
