#!/usr/bin/env bash
# The debugger link on the real game: with the debugger setting on, the runner listens on 127.0.0.1 only; a
# client logs in, receives the game structure packet naming the game's objects, pauses the game (the steps
# stop), resumes it and leaves; the game runs on. The same run writes a profile dump ("-profiledump" with
# 0 seconds: at shut-down only) that names the frame's sections.
set -uo pipefail
source "$(dirname "$0")/window.bash"

runner_folder
built_game
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export RUNNER_DEBUGGER=1 RUNNER_DEBUGGER_PORT="$port"
start_game -noaudio -profiledump "$work/profile.txt" 0
wait_steps 20 60
grep -q "Creating Debugger server port:$port" "$work/out.txt" || fail "the debugger server does not start"
# The listening socket is bound to 127.0.0.1 (0100007F) on that port, state LISTEN (0A).
grep -qi "^ *[0-9]*: 0100007F:$(printf '%04X' "$port") 00000000:0000 0A" /proc/net/tcp || fail "the debugger does not listen on loopback"

# The client: greeting, login, the structure (command 2), pause (3), an update (1) while paused, resume (4).
python3 - "$port" "$log" >"$work/client.txt" 2>&1 <<'PY' || fail "client: $(cat "$work/client.txt")"
import socket, struct, sys, time
port, log = int(sys.argv[1]), sys.argv[2]
s = socket.create_connection(("127.0.0.1", port), timeout=20)
def exactly(n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk: raise SystemExit("the runner closed the link")
        data += chunk
    return data
def ask(command, payload=b"", reply=True):
    s.sendall(struct.pack("<4I", 0xBE11C0DE, 44, 16 + len(payload), command) + payload)
    if not reply: return None
    magic, length, cmd = struct.unpack("<3I", exactly(12))
    assert magic == 0xBE11C0DE and cmd == command, (hex(magic), cmd)
    return exactly(length - 12)
def steps(): return sum(1 for _ in open(log))
assert len(exactly(18)) == 18
s.sendall(b"QVLNLGIN" + struct.pack("<2I", 16, 0))
exactly(12)
structure = ask(2)
assert structure[:4] == b"_REV", structure[:8]
for name in (b"Initialize_Globalvars\0",):
    assert name in structure, name
ask(3, reply=False)
update = ask(1, struct.pack("<Ii", 7, 0))
paused, echo = struct.unpack("<2I", update[:8])
assert paused == 1 and echo == 7, (paused, echo)
held = steps(); time.sleep(0.5)
assert steps() == held, "steps went on while paused"
ask(4, reply=False)
s.close()
print("client done")
PY
grep -q "Debugger connected" "$work/out.txt" || fail "no login"
steps=$(wc -l <"$log")
wait_steps $((steps + 10)) 60
grep -q "Debugger disconnected" "$work/out.txt" || fail "the link did not notice the client leave"
runner_alive || fail "the runner ended"
[ -e "$work/profile.txt" ] && fail "the dump was written before shut-down"

window=$(game_window)
[ -n "$window" ] || fail "no window with the game's caption"
send_delete_window "$window" || fail "cannot send the delete message"
wait_runner 30
[ "$status" -eq 0 ] || fail "closing the window: exit status $status, expected 0"
for row in "Frame Count:" "Average frame time(ms):" "[DoAStep]" "[HandleStep]" "[DrawRoom]"; do
  grep -qF -- "$row" "$work/profile.txt" || fail "the profile dump has no row \"$row\": $(head -n 20 "$work/profile.txt")"
done
echo "PASS"
