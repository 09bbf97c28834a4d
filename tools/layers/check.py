#!/usr/bin/env python3
"""The runner's layers: each unit may use its own layer and those below it, never one above.

From the bottom:
  foundation  runner/Platform (memory manager, containers, threads) and runner/Files/Base, with the
              stand-ins for platform libraries in layers/
  runtime     every other folder of runner/Files and the X11 platform unit runner/Linux/VorrimakM: values
              and the interpreter, files and input, graphics and the resources, objects, rooms, the frame
              loop and the debugger. Its folders are ordered too (RUNTIME_ORDER below); the interpreter,
              the instances, the rooms and the frame loop call each other by design, so inside this layer
              the order is kept as a ratchet: the upward folder pairs that exist are listed in
              KNOWN_UPWARD, and a new one fails.
  builtins    runner/Files/Function: the builtin groups, each builtin a thin wrapper over a service below
  entry       runner/Linux/Main and runner/Linux/Runner: the program entry and the registrar that binds
              every builtin group

A lower unit that must reach a higher one does so through a hook the higher unit installs at start-up.

Two kinds of use are checked: the headers a unit includes (from the sources), and the functions and data
it calls or reads that another unit defines (from the object files of a build tree, when one is given:
this also sees a function declared by hand instead of through its header).

usage: check.py [--objects BUILD_DIR] [--report | --known]
  --objects  also check the calls, from BUILD_DIR/CMakeFiles/runner_lib.dir
  --report   print every upward use between runtime folders, with the files, and the totals
  --known    print the upward runtime folder pairs of today as the text of KNOWN_UPWARD
Exits 1 when a unit uses a higher layer (outside ALLOWED) or a new upward runtime pair appears.
"""

import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SOURCE_DIRS = ["runner", "layers"]
INCLUDE_DIRS = ["runner", "layers"]

LAYERS = ["foundation", "runtime", "builtins", "entry"]

# Path prefixes of each layer; the longest prefix that matches wins.
LAYER_OF_PREFIX = {
    "layers/": "foundation",
    "runner/Platform/": "foundation",
    "runner/Files/Base/": "foundation",
    "runner/Files/": "runtime",
    "runner/Linux/VorrimakM": "runtime",
    "runner/Files/Function/": "builtins",
    "runner/Linux/Main": "entry",
    "runner/Linux/Runner": "entry",
}

# The intended order of the runtime's folders, from the bottom; folders on one line share a level.
RUNTIME_ORDER = [
    ["Code", "Script"],
    ["Support", "IO", "Buffer", "Platform", "Graphics_API", "Linux"],
    ["Graphics", "Shader", "Font", "Sprite", "Background", "Sound", "Path", "Animation", "Particle",
     "TimeLine", "Extension", "Option", "Networking", "IAP", "Steam", "Motion", "Physics"],
    ["Object", "Room", "Variable", "Runner"],
    ["Run"],
    ["Debug"],
]

# Uses of a higher layer that are meant, each with its reason: (using file, used file or folder prefix).
ALLOWED = {
}

# Upward pairs between runtime folders that exist (lower folder -> higher folder). The list only shrinks:
# a pair that is gone is reported so that it can be taken out.
KNOWN_UPWARD = {
    ("Animation", "Object"), ("Animation", "Room"), ("Animation", "Run"), ("Animation", "Runner"),
    ("Background", "Run"), ("Background", "Runner"), ("Buffer", "Graphics"), ("Buffer", "Sprite"),
    ("Code", "Background"), ("Code", "Buffer"), ("Code", "Debug"), ("Code", "Extension"), ("Code", "Font"),
    ("Code", "Graphics_API"), ("Code", "IO"), ("Code", "Object"), ("Code", "Option"), ("Code", "Path"),
    ("Code", "Platform"), ("Code", "Room"), ("Code", "Run"), ("Code", "Runner"), ("Code", "Sound"),
    ("Code", "Sprite"), ("Code", "TimeLine"), ("Code", "Variable"), ("Extension", "Room"),
    ("Extension", "Runner"), ("Extension", "Variable"), ("Font", "Runner"), ("Graphics", "Debug"),
    ("Graphics", "Room"), ("Graphics", "Run"), ("Graphics", "Runner"), ("Graphics_API", "Graphics"),
    ("Graphics_API", "Option"), ("Graphics_API", "Room"), ("Graphics_API", "Run"), ("Graphics_API", "Shader"),
    ("Graphics_API", "Sprite"), ("IAP", "Object"), ("IAP", "Room"), ("IAP", "Run"), ("IO", "Graphics"),
    ("IO", "Run"), ("IO", "Variable"), ("Linux", "Option"), ("Linux", "Run"), ("Linux", "Runner"),
    ("Motion", "Room"), ("Motion", "Run"), ("Networking", "Object"), ("Networking", "Room"),
    ("Networking", "Run"), ("Object", "Run"), ("Option", "Run"), ("Option", "Runner"), ("Particle", "Room"),
    ("Particle", "Run"), ("Path", "Runner"), ("Physics", "Object"), ("Physics", "Room"), ("Physics", "Run"),
    ("Platform", "Graphics"), ("Platform", "Option"), ("Platform", "Run"), ("Room", "Run"), ("Run", "Debug"),
    ("Runner", "Run"), ("Script", "Runner"), ("Script", "Variable"), ("Shader", "Runner"), ("Sound", "Room"),
    ("Sound", "Run"), ("Sound", "Runner"), ("Sprite", "Run"), ("Sprite", "Runner"), ("Steam", "Run"),
    ("Support", "Extension"), ("Support", "Run"), ("TimeLine", "Object"), ("TimeLine", "Runner"),
    ("Variable", "Run"),
}


def layer_of(path):
    best = None
    for prefix, layer in LAYER_OF_PREFIX.items():
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return best[1] if best else None


def runtime_folder(path):
    parts = path.split("/")
    if parts[0] == "runner" and parts[1] == "Files":
        return parts[2]
    if parts[0] == "runner" and parts[1] == "Linux":
        return "Linux"
    return None


RUNTIME_LEVEL = {folder: level for level, folders in enumerate(RUNTIME_ORDER) for folder in folders}


def allowed(user, used):
    return any(user == u and used.startswith(prefix) for (u, prefix) in ALLOWED)


def source_files():
    for top in SOURCE_DIRS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def includes(path):
    """(line number, included file) for each include of a file of the tree."""
    text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
    here = os.path.dirname(path)
    for number, line in enumerate(text.splitlines(), 1):
        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
        if not m:
            continue
        for base in [here] + INCLUDE_DIRS:
            candidate = os.path.normpath(os.path.join(base, m.group(1)))
            if os.path.isfile(os.path.join(ROOT, candidate)):
                yield number, candidate
                break


def object_uses(build_dir):
    """(using unit, used unit, symbol) for each strong symbol one runner object takes from another."""
    base = os.path.join(build_dir, "CMakeFiles", "runner_lib.dir")
    objects = []
    for folder, _, names in os.walk(base):
        for name in names:
            if name.endswith(".cpp.o"):
                full = os.path.join(folder, name)
                objects.append((os.path.relpath(full, base)[: -len(".o")], full))
    if not objects:
        sys.exit("layers: no object files under " + base)
    defined = {}
    undefined = defaultdict(set)
    output = subprocess.run(["nm", "-A", "--defined-only", "-g"] + [o for _, o in objects],
                            capture_output=True, text=True, check=True).stdout
    unit_of_object = {o: u for u, o in objects}
    for line in output.splitlines():
        name, _, rest = line.partition(".o:")
        name += ".o"
        fields = rest.split()
        # Strong definitions only: inline functions, templates and their guards are weak and live in
        # whichever object needed them.
        if len(fields) == 3 and fields[1] in "TDBR":
            defined[fields[2]] = unit_of_object[name]
    output = subprocess.run(["nm", "-A", "--undefined-only"] + [o for _, o in objects],
                            capture_output=True, text=True, check=True).stdout
    for line in output.splitlines():
        name, _, rest = line.partition(".o:")
        name += ".o"
        fields = rest.split()
        if fields:
            undefined[unit_of_object[name]].add(fields[-1])
    for user, symbols in sorted(undefined.items()):
        for symbol in sorted(symbols):
            used = defined.get(symbol)
            if used and used != user:
                yield user, used, symbol


def main():
    args = sys.argv[1:]
    report = "--report" in args
    known = "--known" in args
    build_dir = args[args.index("--objects") + 1] if "--objects" in args else None

    faults = []
    upward_pairs = defaultdict(list)
    # Upward uses counted by kind: between layers and between runtime folders.
    counts = defaultdict(int)

    def judge(user, used, what, kind):
        a, b = layer_of(user), layer_of(used)
        if a is None or b is None:
            return
        if LAYERS.index(b) > LAYERS.index(a):
            counts[kind + " between layers"] += 1
            if not allowed(user, used):
                faults.append(f"{what}: a {a} unit uses the {b} layer")
            return
        if a == b == "runtime":
            fa, fb = runtime_folder(user), runtime_folder(used)
            if fa != fb and RUNTIME_LEVEL[fb] > RUNTIME_LEVEL[fa]:
                counts[kind + " between runtime folders"] += 1
                upward_pairs[(fa, fb)].append(what)

    for path in source_files():
        for number, used in includes(path):
            judge(path, used, f"{path}:{number}: includes {used}", "includes")
    if build_dir:
        for user, used, symbol in object_uses(build_dir):
            judge(user, used, f"{user}: calls {symbol} of {used}", "calls")

    if known:
        pairs = [f'("{a}", "{b}")' for a, b in sorted(upward_pairs)]
        lines, line = [], "   "
        for pair in pairs:
            if len(line) + len(pair) + 2 > 110:
                lines.append(line)
                line = "   "
            line += " " + pair + ","
        lines.append(line)
        print("KNOWN_UPWARD = {\n" + "\n".join(lines) + "\n}")
        return 0
    new_pairs = sorted(set(upward_pairs) - KNOWN_UPWARD)
    for pair in new_pairs:
        faults.append(f"new upward use between runtime folders {pair[0]} -> {pair[1]}: "
                      + "; ".join(upward_pairs[pair][:3]))
    gone = sorted(KNOWN_UPWARD - set(upward_pairs))

    if report:
        for pair in sorted(upward_pairs):
            print(f"{pair[0]} -> {pair[1]} ({len(upward_pairs[pair])})")
            for what in upward_pairs[pair]:
                print("    " + what)
        for kind in sorted(counts):
            print(f"upward {kind}: {counts[kind]}")
        print(f"upward runtime folder pairs: {len(upward_pairs)}")
    for pair in gone:
        print(f"layers: {pair[0]} -> {pair[1]} no longer goes up: take it out of KNOWN_UPWARD")
    for fault in faults:
        print("layers: " + fault, file=sys.stderr)
    if faults:
        print(f"layers: {len(faults)} uses of a higher layer (the order is at the top of tools/layers/check.py)",
              file=sys.stderr)
        return 1
    print(f"layers: no unit uses a higher layer ({counts['includes between runtime folders']} upward includes "
          f"and {counts['calls between runtime folders']} calls inside the runtime, {len(upward_pairs)} known folder pairs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
