#!/usr/bin/env bash
# The game's generated assets: every voice line and music loop of game.unx is an Ogg Vorbis stream of
# sound (not silence) of a fitting length, sounds encoded afresh (no cache) give the same bytes as in the
# build tree's game.unx, and a bad recipe or a missing tool stops mkgame with a message naming the asset.
set -uo pipefail
bindir="${RUNNER_BINARY_DIR:-$(dirname "$1")}"
srcdir="${RUNNER_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$bindir/mkgame" ] || fail "no mkgame in the build tree"
[ -f "$bindir/game.unx" ] || fail "no game.unx in the build tree"

# Every Ogg stream of a data file, named by its serial (1000 + the sound's index), into a folder.
streams()
{
  mkdir -p "$2"
  python3 - "$1" "$2" <<'PY'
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
}
streams "$bindir/game.unx" "$work/built" || fail "the Ogg streams cannot be taken out of game.unx"

# Every voice line and music loop decodes to sound of a fitting length.
python3 - "$work/built" <<'PY' || fail "a sound of game.unx is missing, silent or of a wrong length"
import array, math, os, subprocess, sys, wave
folder = sys.argv[1]
bad = []
for index in range(5, 110):
    ogg = os.path.join(folder, 'sound-%d.ogg' % index)
    if not os.path.exists(ogg):
        bad.append('sound %d is not an Ogg Vorbis stream in game.unx' % index)
        continue
    wav = os.path.join(folder, 'sound.wav')
    if subprocess.run(['oggdec', '-Q', '-o', wav, ogg]).returncode != 0:
        bad.append('sound %d does not decode' % index)
        continue
    w = wave.open(wav)
    samples = array.array('h', w.readframes(w.getnframes()))
    seconds = w.getnframes() / w.getframerate()
    rms = math.sqrt(sum(s * s for s in samples[::5]) / max(1, len(samples[::5]))) / 32768
    if rms < 0.02:
        bad.append('sound %d is silent (rms %.4f)' % (index, rms))
    elif index >= 107 and not 12 <= seconds <= 20:
        bad.append('sound %d: a music loop of %.1f seconds' % (index, seconds))
    elif index < 107 and not 0.4 <= seconds <= 12:
        bad.append('sound %d: a voice line of %.1f seconds' % (index, seconds))
print('\n'.join(bad))
sys.exit(1 if bad else 0)
PY

# A few lines and a loop encoded afresh, with no cached encodings, give the same bytes as in game.unx.
rm -rf "$work/few" && cp -r "$srcdir/gamedata" "$work/few"
sed -i -E '/^sound (5|47|90|109) /!{/^sound /d}' "$work/few/resources.txt"
MKGAME_CACHE="$work/cache" "$bindir/mkgame" "$work/few" "$work/few.unx" >"$work/out.txt" 2>&1 ||
  fail "mkgame: $(cat "$work/out.txt")"
streams "$work/few.unx" "$work/fresh" || fail "the Ogg streams cannot be taken out of the fresh data file"
for index in 5 47 90 109; do
  cmp -s "$work/fresh/sound-$index.ogg" "$work/built/sound-$index.ogg" ||
    fail "sound $index encoded afresh differs from game.unx"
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
fresh_copy() { rm -rf "$work/bad" && cp -r "$work/few" "$work/bad"; }

fresh_copy
sed -i 's/^\(sound 90 snd_voice_90 .*\)speaker=Mirrathe/\1speaker=Nobody/' "$work/bad/resources.txt"
expect_failure speaker snd_voice_90
fresh_copy
sed -i 's/^\(sound 109 snd_music_town .*\)style=town/\1style=polka/' "$work/bad/resources.txt"
expect_failure style snd_music_town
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
