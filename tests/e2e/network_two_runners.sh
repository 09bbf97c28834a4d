#!/usr/bin/env bash
# Two runners on 127.0.0.1: one makes a TCP server, the other connects with the login handshake, sends a
# framed packet and leaves; the server's runner raises the connect, data and disconnect events and runs on.
set -uo pipefail
source "$(dirname "$0")/window.bash"

game_folder
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The server's runner, as window.bash starts a runner.
export RUNNER_TEST_CALLS="network_create_server|0|$port|4"
start_runner 100000 -noaudio
server_pid=$pid
server_log=$log
wait_line() # wait_line file pattern: until the file holds a matching line (30 s at most)
{
  local deadline=$((SECONDS + 30))
  until grep -q -- "$2" "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no line within 30 s: $2"
    sleep 0.1
  done
}
wait_line "$server_log" "^call network_create_server = 0$"

# The client's runner: its own log; it connects, writes "hello" and its zero into a buffer, sends it
# framed and destroys its socket.
client_log="$work/client.log"
: >"$client_log"
(cd "$work/game" && RUNNER_TEST_FRAMES=100000 RUNNER_TEST_INPUT_LOG="$client_log" \
  RUNNER_TEST_CALLS="network_create_socket|0;network_connect|0|127.0.0.1|$port;buffer_create|64|1|1;buffer_write|0|11|hello;network_send_packet|0|0|6;network_destroy|0" \
  exec ./runner -noaudio) >"$work/client.txt" 2>&1 &
client_pid=$!
trap 'kill -KILL $client_pid 2>/dev/null; cleanup' EXIT

wait_line "$client_log" "^call network_connect = 0$"
wait_line "$client_log" "^call network_send_packet = 18$"
wait_line "$server_log" "^async 68 .*type=1"
wait_line "$server_log" "^async 68 .*type=3"
wait_line "$server_log" "^async 68 .*type=2"
connect=$(grep "^async 68 .*type=1" "$server_log" | head -n 1)
data=$(grep "^async 68 .*type=3" "$server_log" | head -n 1)
for field in "id=0" "socket=1" "port=$port" "ip=127.0.0.1"; do
  echo "$connect" | grep -q " $field\( \|$\)" || fail "connect event lacks $field: $connect"
done
for field in "id=1" "size=6" "ip=127.0.0.1" "port=$port"; do
  echo "$data" | grep -q " $field\( \|$\)" || fail "data event lacks $field: $data"
done
grep -q "^Socket Connected.$" "$work/client.txt" || fail "the client did not log in"

# The server's runner runs on after its client has gone.
steps=$(wc -l <"$server_log")
wait_steps $((steps + 10))
runner_alive || fail "the server's runner ended"
kill -KILL "$client_pid" 2>/dev/null
echo "PASS"
