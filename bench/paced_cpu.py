#!/usr/bin/env python3
"""Starts the real game paced at its room speed and prints the processor time it uses, as a share of one
core, over a window of seconds after a warm-up. Usage: paced_cpu.py ROOM WARMUP SECONDS CMD...
ROOM 0 stays in the first room; any other room is entered after the first step (the test hook
RUNNER_TEST_CALLS runs room_goto). Prints "cpu P" (P in percent of one core), then the command's own
"bench: check ..." lines, the work check of a floor program."""
import os
import signal
import subprocess
import sys
import tempfile
import time


def cpu_seconds(pid):
    """User and system time of the process and all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def main():
    room, warmup, seconds, command = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
    env = dict(os.environ)
    if room != 0:
        env["RUNNER_TEST_CALLS"] = f"room_goto|{room}"
    output = tempfile.TemporaryFile()
    proc = subprocess.Popen(command, stdout=output, stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        time.sleep(warmup)
        if proc.poll() is not None:
            print("cpu nan (the game ended)")
            return 1
        start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        used, took = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
        print(f"cpu {100.0 * used / took:.1f}")
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
    output.seek(0)
    for line in output.read().decode(errors="replace").splitlines():
        if line.startswith("bench: check"):
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
