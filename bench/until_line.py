#!/usr/bin/env python3
"""Starts a command and prints the seconds from its start until a line containing TEXT appears in its
output (stdout and stderr together); then ends the command. Usage: until_line.py TEXT TIMEOUT CMD..."""
import os
import signal
import subprocess
import sys
import time


def main():
    text, timeout, command = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    found = None
    try:
        for line in proc.stdout:
            if text.encode() in line:
                found = time.monotonic() - start
                break
            if time.monotonic() - start > timeout:
                break
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    if found is None:
        print("never", flush=True)
        return 1
    print("%.4f" % found, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
