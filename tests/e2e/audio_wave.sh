#!/usr/bin/env bash
# What the audio engine really plays: the runner, with OpenAL Soft's wave writer as its device, plays a
# half-second tone from a data file (the test hook RUNNER_TEST_PLAY_SOUND starts it as audio_play_sound
# would); the written WAV file must hold the tone, non-silent for half a second, then silence. Then the same
# with a data file that leaves the new-audio switch off: the legacy sound system plays it (as sound_play).
# Last, builtin calls make a buffer sound of 3000 samples of one value and a play queue of two buffers of 1500
# samples of its negative: the file must hold exactly those 3000 and 3000 samples, and the log the queue's
# two playback events. Last, a legacy game adds, plays, replaces and deletes a sound of its own.
set -uo pipefail
runner="$1"
bindir="${RUNNER_BINARY_DIR:-$(dirname "$runner")}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/game"

fail() { echo "FAIL: $*"; echo "---- output"; cat "$work/out.txt"; exit 1; }

cp "$runner" "$work/game/runner"
cat >"$work/alsoft.conf" <<CONF
[general]
drivers = wave
frequency = 44100
channels = stereo
sample-type = int16
hrtf = false
dither = false
[wave]
file = $work/out.wav
CONF

# listen <mksoundgame option> <the test hook's line>: plays the tone and checks the written WAV file.
listen() {
  rm -f "$work/out.wav"
  "$bindir/mksoundgame" "$work/game/game.unx" $1 || { echo "FAIL: mksoundgame"; exit 1; }
  # The game has no rooms: the test hook keeps it in its main loop for 90 frames (1.5 s at 60 frames a second).
  (cd "$work/game" && ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave RUNNER_TEST_FRAMES=90 RUNNER_TEST_PLAY_SOUND=0 \
    timeout 120 ./runner >"$work/out.txt" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  grep -q "^$2\$" "$work/out.txt" || fail "the sound did not start ($2)"
  grep -q "OpenAL error\|no sound device\|AL Error\|ALUT" "$work/out.txt" && fail "an audio error was reported"
  [ -s "$work/out.wav" ] || fail "no WAV file was written"

  python3 - "$work/out.wav" <<'PY' || fail "the written sound is not the tone"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a RIFF WAVE file"
at, fmt, pcm = 12, None, None
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
    body = data[at + 8:at + 8 + size]
    if tag == b"fmt ": fmt = struct.unpack_from("<HHIIHH", body)
    if tag == b"data": pcm = data[at + 8:]  # the writer may not have patched the size of a stream
    at += 8 + size + (size & 1)
_, channels, rate, _, _, bits = fmt
assert (channels, rate, bits) == (2, 44100, 16), fmt
frames = struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])
loud = [i // 2 for i, s in enumerate(frames) if abs(s) > 200]
assert loud, "the WAV file is silent"
first, last = loud[0], loud[-1]
seconds = (last - first + 1) / rate
print("tone from %.3f s to %.3f s: %.3f s" % (first / rate, (last + 1) / rate, seconds))
assert abs(seconds - 0.5) < 0.01, "the tone lasts %.3f s, not 0.5 s" % seconds
middle = frames[(first + 1000) * 2:(last - 1000) * 2]
rms = (sum(s * s for s in middle) / len(middle)) ** 0.5
print("level %.0f" % rms)
assert rms > 5000, "the tone is too quiet (%.0f)" % rms
assert (len(frames) // 2 - last) / rate > 0.2, "no silence after the tone"
PY
}

# run_calls CALLS: runs the built game for 60 frames making the builtin calls CALLS, its events logged to
# log.txt and the sound written to out.wav; it must end by itself.
run_calls() {
  (cd "$work/game" && ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=wave RUNNER_TEST_FRAMES=60 RUNNER_TEST_CALLS="$1" \
    RUNNER_TEST_INPUT_LOG="$work/log.txt" timeout 120 ./runner >"$work/out.txt" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
}

# two_runs n: the written WAV file holds, apart from silence, exactly two runs of n samples of one value,
# the second the negative of the first, the same on both sides.
two_runs() {
  python3 - "$work/out.wav" "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at, pcm = 12, None
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
    if tag == b"data": pcm = data[at + 8:]
    at += 8 + size + (size & 1)
frames = struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])
left, right = frames[0::2], frames[1::2]
assert left == right, "a centred sound is the same on both sides"
runs, start = [], 0
for i in range(1, len(left) + 1):
    if i == len(left) or left[i] != left[start]:
        if left[start] != 0: runs.append((left[start], i - start))
        start = i
print("runs of one value:", runs)
assert len(runs) == 2, runs
(high, n1), (low, n2) = runs
assert high > 1000 and low == -high, runs
assert n1 == n2 == int(sys.argv[2]), "each run is exactly the samples played"
PY
}

listen "" "Test hook: sound 0 plays as 400001"
listen --legacy "Test hook: legacy sound 0 plays"

rm -f "$work/out.wav" "$work/log.txt"
"$bindir/mksoundgame" "$work/game/game.unx" || { echo "FAIL: mksoundgame"; exit 1; }
calls="buffer_create|6000|1|1;buffer_fill|0|0|4|8192|6000;audio_create_buffer_sound|0|4|44100|0|0|0"
calls="$calls;audio_play_sound|100000|10|0;buffer_create|3000|1|1;buffer_fill|1|0|4|-8192|3000"
calls="$calls;audio_create_play_queue|4|44100|0;audio_queue_sound|200000|1|0|0;audio_queue_sound|200000|1|0|0"
calls="$calls;audio_play_sound|200000|10|0"
run_calls "$calls"
[ "$(grep -c '^async 74 buffer_id=1 queue_id=200000 queue_shutdown=0$' "$work/log.txt")" -eq 2 ] ||
  fail "the queue did not report its two buffers"
two_runs 3000 || fail "the written sound is not the buffer sound and the queue"

# The sound resource builtins of a game without the new-audio switch: a sound added from a file of the
# game's folder (assets/), 2000 samples of one value, plays, is replaced by a file of 2000 samples of its negative and plays again, then is
# deleted; a file that does not load gives -1. The written sound must hold exactly the two runs.
rm -f "$work/out.wav" "$work/log.txt"
"$bindir/mksoundgame" "$work/game/game.unx" --legacy || { echo "FAIL: mksoundgame"; exit 1; }
mkdir -p "$work/game/assets"
python3 - "$work/game/assets" <<'PY' || fail "cannot write the sound files"
import struct, sys, wave
for name, value in (("high.wav", 8192), ("low.wav", -8192)):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(struct.pack("<2000h", *([value] * 2000)))
PY
wait6="sound_isplaying|1;sound_isplaying|1;sound_isplaying|1;sound_isplaying|1;sound_isplaying|1;sound_isplaying|1"
calls="sound_add|high.wav|0|1;sound_play|1;$wait6;sound_replace|1|low.wav|0|1;sound_play|1;$wait6"
calls="$calls;sound_delete|1;sound_exists|1;sound_get_name|1;sound_add|missing.wav|0|1"
run_calls "$calls"
for line in "sound_add = 1" "sound_replace = 1" "sound_delete = 1" "sound_exists = 0" "sound_get_name = <undefined>" \
  "sound_add = -1"; do
  grep -q "^call $line\$" "$work/log.txt" || fail "no line \"call $line\" in the log"
done
grep -q "AL Error\|ALUT" "$work/out.txt" && fail "an audio error was reported"
two_runs 2000 || fail "the written sound is not the added sound and its replacement"
echo "PASS"
