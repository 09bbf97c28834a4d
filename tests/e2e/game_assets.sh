#!/usr/bin/env bash
# The game's generated assets: every voice line and music loop of game.unx is an Ogg Vorbis stream of
# sound (not silence) of a fitting length, a build from an empty cache gives the same bytes as the build
# tree's game.unx, and a bad recipe or a missing tool stops mkgame with a message naming the asset.
set -uo pipefail
bindir="${RUNNER_BINARY_DIR:-$(dirname "$1")}"
srcdir="${RUNNER_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$bindir/mkgame" ] || fail "no mkgame in the build tree"
[ -f "$bindir/game.unx" ] || fail "no game.unx in the build tree"

# Built afresh, with no cached encodings: the same bytes as the build tree's data file.
MKGAME_CACHE="$work/cache" "$bindir/mkgame" "$srcdir/gamedata" "$work/game.unx" >"$work/out.txt" 2>&1 ||
  fail "mkgame: $(cat "$work/out.txt")"
cmp -s "$work/game.unx" "$bindir/game.unx" || fail "a fresh build differs from the build tree's game.unx"

# Every Ogg stream of the data file, named by its serial (1000 + the sound's index), decoded and measured.
python3 - "$work/game.unx" "$work" <<'PY' || fail "the Ogg streams cannot be taken out of game.unx"
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0
while True:
    at = data.find(b'OggS', at)
    if at < 0:
        break
    if data[at + 5] & 2:  # the first page of a stream
        length = struct.unpack('<I', data[at - 4:at])[0]
        serial = struct.unpack('<I', data[at + 14:at + 18])[0]
        open('%s/sound-%d.ogg' % (sys.argv[2], serial - 1000), 'wb').write(data[at:at + length])
        at += length
    else:
        at += 4
PY
for index in $(seq 5 109); do
  ogg="$work/sound-$index.ogg"
  [ -f "$ogg" ] || fail "sound $index is not an Ogg Vorbis stream in game.unx"
  oggdec -Q -o "$work/sound.wav" "$ogg" || fail "sound $index does not decode"
  python3 - "$work/sound.wav" "$index" <<'PY' || fail "sound $index: $(cat "$work/why.txt")"
import math, struct, sys, wave
w = wave.open(sys.argv[1])
index = int(sys.argv[2])
frames = w.readframes(w.getnframes())
samples = struct.unpack('<%dh' % (len(frames) // 2), frames)
seconds = w.getnframes() / w.getframerate()
rms = math.sqrt(sum(s * s for s in samples[::7]) / max(1, len(samples[::7]))) / 32768
why = None
if rms < 0.02:
    why = 'silent (rms %.4f)' % rms
elif index >= 107 and not 12 <= seconds <= 20:
    why = 'a music loop of %.1f seconds' % seconds
elif index < 107 and not 0.4 <= seconds <= 12:
    why = 'a voice line of %.1f seconds' % seconds
if why:
    open(sys.argv[1].rsplit('/', 1)[0] + '/why.txt', 'w').write(why)
    sys.exit(1)
PY
done

# Bad recipes and a missing tool: mkgame fails, naming the asset.
expect_failure()
{
  local what="$1" name="$2"
  if MKGAME_CACHE="$work/cache-$what" PATH="${3:-$PATH}" "$bindir/mkgame" "$work/bad" "$work/bad.unx" >"$work/out.txt" 2>&1; then
    fail "$what: mkgame succeeded"
  fi
  grep -q "$name" "$work/out.txt" || fail "$what: the message does not name $name: $(cat "$work/out.txt")"
}
fresh_copy() { rm -rf "$work/bad" && cp -r "$srcdir/gamedata" "$work/bad"; }

fresh_copy
sed -i 's/^\(sound 12 snd_voice_12 .*\)speaker=Nightmare/\1speaker=Nobody/' "$work/bad/resources.txt"
expect_failure speaker snd_voice_12
fresh_copy
sed -i 's/^\(sound 108 snd_music_outdoor .*\)style=outdoor/\1style=polka/' "$work/bad/resources.txt"
expect_failure style snd_music_outdoor
fresh_copy
sed -i 's/^sprite 40 spr_40 width=64/sprite 40 spr_40 width=0/' "$work/bad/resources.txt"
expect_failure size spr_40
fresh_copy
sed -i 's/^\(background 50 bg_50 .*\)recipe=[a-z]*/\1recipe=nonsense/' "$work/bad/resources.txt"
expect_failure recipe bg_50
fresh_copy
sed -i 's/^font 1 fnt_title face=[^ ]*/font 1 fnt_title face=NoSuchFace.ttf/' "$work/bad/resources.txt"
expect_failure font fnt_title
fresh_copy
expect_failure tool snd_voice_5 "$work/nothing"

echo "PASS: game assets"
