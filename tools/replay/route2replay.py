#!/usr/bin/env python3
"""route2replay: turns a readable route (what the player does, step by step) into a replay file in the
runner's input-playback format: one 3034-byte record per step, no header, little-endian, read by
"runner -playback <file>".

Route lines ('#' starts a comment; counts are steps at 60 per second):
  pointer X Y          where the mouse pointer stays from now on (the window's centre: no turning)
  wait N               N steps with no key held
  walk KEYS N          the keys held together for N steps (KEYS: letters joined by '+', e.g. W or W+A)
  pulse KEYS ON OFF N  N times: the keys held for ON steps, then let go for OFF steps (a slower walk,
                       e.g. to keep pace with a character)
  turn DX              one step with the pointer DX pixels left (+) or right (-) of its place: the
                       player turns by DX x 0.3467 degrees
  press KEY [N]        KEY pressed in one step, let go in the next, then N more steps (default 0)
  talk PAGES [GAP]     a conversation of PAGES lines skipped: space pressed twice per line (the first
                       press completes the typing, the second shows the next line), GAP steps between
                       presses (default 4)
Keys: letters and digits by name, SPACE, ENTER, ESCAPE.

Several routes are played one after another, as one replay (the later one goes on from where the
earlier one left the game).

Usage: route2replay.py [--marks FILE] ROUTE... OUT  (prints the number of steps written)
  --marks FILE  writes one line "STEP dialogue-N" for each talk: the step (counted from 1, as the
                runner's input log counts them) at which the conversation's first line stands complete
                in its box, a moment worth a screenshot.
"""
import struct
import sys

RECORD_SIZE = 3034
OFS_LAST_CHAR, OFS_LAST_KEY, OFS_CURRENT_KEY = 0, 2052, 2056
OFS_KEY_DOWN, OFS_KEY_RELEASED, OFS_KEY_PRESSED = 2060, 2316, 2572
OFS_POINTER_X, OFS_POINTER_Y = 3026, 3030
NAMED_KEYS = {"SPACE": 32, "ENTER": 13, "ESCAPE": 27}


class RouteError(Exception):
    pass


def key_code(name):
    name = name.upper()
    if name in NAMED_KEYS:
        return NAMED_KEYS[name]
    if len(name) == 1 and (name.isalpha() or name.isdigit()):
        return ord(name)
    raise RouteError("unknown key %r" % name)


class Replay:
    def __init__(self):
        self.records = []
        self.marks = []         # (step, label)
        self.held = set()       # keys down in the previous step
        self.last_key = 0
        self.pointer = (0, 0)

    def step(self, keys, pointer=None):
        keys = set(keys)
        record = bytearray(RECORD_SIZE)
        pressed = keys - self.held
        released = self.held - keys
        for k in keys:
            record[OFS_KEY_DOWN + k] = 1
        for k in pressed:
            record[OFS_KEY_PRESSED + k] = 1
            self.last_key = k
        for k in released:
            record[OFS_KEY_RELEASED + k] = 1
        current = max(pressed) if pressed else (max(keys) if keys else 0)
        struct.pack_into("<i", record, OFS_LAST_KEY, self.last_key)
        struct.pack_into("<i", record, OFS_CURRENT_KEY, current)
        x, y = pointer if pointer is not None else self.pointer
        struct.pack_into("<i", record, OFS_POINTER_X, x)
        struct.pack_into("<i", record, OFS_POINTER_Y, y)
        self.records.append(bytes(record))
        self.held = keys


def count(word, line_no):
    try:
        n = int(word)
    except ValueError:
        raise RouteError("line %d: %r is not a number" % (line_no, word))
    if n < 0 or n > 1000000:
        raise RouteError("line %d: %d is out of range" % (line_no, n))
    return n


def build(lines, replay=None):
    """Adds the route's steps to the replay (a new one by default) and returns the replay."""
    replay = replay if replay is not None else Replay()
    for line_no, raw in enumerate(lines, 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        verb, args = words[0].lower(), words[1:]
        need = {"pointer": 2, "wait": 1, "walk": 2, "pulse": 4, "turn": 1, "press": (1, 2), "talk": (1, 2)}.get(verb)
        if need is None:
            raise RouteError("line %d: unknown action %r" % (line_no, verb))
        low, high = need if isinstance(need, tuple) else (need, need)
        if not low <= len(args) <= high:
            raise RouteError("line %d: %s takes %s arguments" % (line_no, verb, need))
        if verb == "pointer":
            replay.pointer = (count(args[0], line_no), count(args[1], line_no))
        elif verb == "wait":
            for _ in range(count(args[0], line_no)):
                replay.step([])
        elif verb == "walk":
            keys = [key_code(k) for k in args[0].split("+")]
            for _ in range(count(args[1], line_no)):
                replay.step(keys)
        elif verb == "pulse":
            keys = [key_code(k) for k in args[0].split("+")]
            on, off = count(args[1], line_no), count(args[2], line_no)
            for _ in range(count(args[3], line_no)):
                for _ in range(on):
                    replay.step(keys)
                for _ in range(off):
                    replay.step([])
        elif verb == "turn":
            try:
                dx = int(args[0])
            except ValueError:
                raise RouteError("line %d: %r is not a number" % (line_no, args[0]))
            replay.step([], (replay.pointer[0] - dx, replay.pointer[1]))
        elif verb == "press":
            k = key_code(args[0])
            replay.step([k])
            replay.step([])
            for _ in range(count(args[1], line_no) if len(args) > 1 else 0):
                replay.step([])
        elif verb == "talk":
            gap = count(args[1], line_no) if len(args) > 1 else 4
            pages = count(args[0], line_no)
            if pages > 0:
                # After the first press (the typing completed) and one more step the line is whole.
                replay.marks.append((len(replay.records) + 2, "dialogue-%d" % (len(replay.marks) + 1)))
            for _ in range(2 * pages):
                replay.step([32])
                for _ in range(max(gap, 1)):
                    replay.step([])
    return replay


def main(argv):
    args = argv[1:]
    marks_path = None
    if len(args) >= 2 and args[0] == "--marks":
        marks_path, args = args[1], args[2:]
    if len(args) < 2:
        sys.stderr.write("usage: route2replay.py [--marks FILE] ROUTE... OUT\n")
        return 2
    replay = Replay()
    for path in args[:-1]:
        try:
            with open(path, encoding="utf-8") as f:
                build(f.read().splitlines(), replay)
        except (OSError, RouteError) as e:
            sys.stderr.write("route2replay: %s: %s\n" % (path, e))
            return 1
    with open(args[-1], "wb") as f:
        for r in replay.records:
            f.write(r)
    if marks_path is not None:
        with open(marks_path, "w") as f:
            for step, label in replay.marks:
                f.write("%d %s\n" % (step, label))
    print(len(replay.records))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
