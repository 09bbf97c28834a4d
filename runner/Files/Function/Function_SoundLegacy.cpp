// Function_SoundLegacy: the builtins of the legacy sound system, which play the legacy sound table's sounds
// while the game options leave the audio engine off, and the CD-audio builtins and MCI_command, which
// answer with fixed values on this platform.
#include "Files/Function/Function_SoundLegacy.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/CSound.h"
#include "Files/Sound/Sound_Main.h"

// ---------------------------------------------------------------------------------------------------
// Conventions: plain real arguments, the switch guard, the sound lookup
// ---------------------------------------------------------------------------------------------------

namespace {

// With the audio engine selected or audio off the legacy builtins do nothing.
bool Guarded()
{
    return Audio_UsingNewSystem() || Audio_IsOff();
}

// The sound of the first argument, with its sample prepared; null (after the non-fatal report) for none.
CSound* Lookup(const Value* args, int* sampleId)
{
    CSound* sound = Sound_Get(Arg_NumberNearest(args, 0));
    if (sound == nullptr) {
        ShowErrorReport("Sound does not exist.", false);
        return nullptr;
    }
    *sampleId = sound->GetSampleId();
    return sound;
}

void Play(const Value* args, bool loop)
{
    if (Guarded()) return;
    int sampleId = -1;
    CSound* sound = Lookup(args, &sampleId);
    if (sound == nullptr) return;
    Sound_PlaySample(sound->GetFileName(), sampleId, loop);
    // The sound's own volume reaches the playing sources in the next frame.
    Sound_SetSampleVolume(sampleId, sound->GetVolume(), 1);
}

// Builtins without a hardware operation here: the lookup (with its report) and the preparation only.
void LookupOnly(const Value* args, bool guarded)
{
    if (guarded && Guarded()) return;
    int sampleId = -1;
    Lookup(args, &sampleId);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The legacy sound builtins
// ---------------------------------------------------------------------------------------------------

namespace {

BUILTIN(F_SoundPlay)
{
    (void)result, (void)self, (void)other, (void)argc;
    Play(args, false);
}

BUILTIN(F_SoundLoop)
{
    (void)result, (void)self, (void)other, (void)argc;
    Play(args, true);
}

BUILTIN(F_SoundStop)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (Guarded()) return;
    int sampleId = -1;
    CSound* sound = Lookup(args, &sampleId);
    if (sound != nullptr) Sound_StopSample(sound->GetFileName(), sampleId);
}

BUILTIN(F_SoundStopAll)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (!Guarded()) Sound_StopAllSamples();
}

BUILTIN(F_SoundIsPlaying)
{
    (void)self, (void)other, (void)argc;
    if (Guarded()) return;
    CSound* sound = Sound_Get(Arg_NumberNearest(args, 0));
    bool playing = sound != nullptr && Sound_IsSamplePlaying(sound->GetFileName(), sound->GetSampleId());
    Value_SetReal(result, playing ? 1.0 : 0.0);
}

BUILTIN(F_SoundVolume)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (Guarded()) return;
    int sampleId = -1;
    CSound* sound = Lookup(args, &sampleId);
    if (sound == nullptr) return;
    sound->SetVolume(Arg_Number(args, 1));
    Sound_SetSampleVolume(sampleId, Arg_Number(args, 1), 1);
}

// The stored volume stays: the next play brings the sound back to it.
BUILTIN(F_SoundFade)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (Guarded()) return;
    int sampleId = -1;
    if (Lookup(args, &sampleId) != nullptr) Sound_SetSampleVolume(sampleId, Arg_Number(args, 1), Arg_NumberNearest(args, 2));
}

BUILTIN(F_SoundLookupGuarded)
{
    (void)result, (void)self, (void)other, (void)argc;
    LookupOnly(args, true);
}

BUILTIN(F_SoundLookupUnguarded)
{
    (void)result, (void)self, (void)other, (void)argc;
    LookupOnly(args, false);
}

BUILTIN(F_SoundBackgroundTempo)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

BUILTIN(F_SoundGlobalVolume)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (!Guarded()) Sound_SetMasterVolume(static_cast<float>(Arg_Number(args, 0)));
}

BUILTIN(F_SoundSetSearchDirectory)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

// ---------------------------------------------------------------------------------------------------
// CD audio and MCI_command
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_CdNothing)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

BUILTIN(F_CdPresent)
{
    (void)self, (void)other, (void)argc, (void)args;
    Value_SetReal(result, 1.0);
}

BUILTIN(F_CdZero)
{
    (void)self, (void)other, (void)argc, (void)args;
    Value_SetReal(result, 0.0);
}

BUILTIN(F_MCICommand)
{
    (void)self, (void)other, (void)argc, (void)args;
    Value_SetString(result, "");
}

const SBuiltinRecord SOUND_LEGACY_BUILTINS[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundLookupGuarded, 2},
    {"sound_background_tempo", F_SoundBackgroundTempo, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundSetSearchDirectory, 1},
    {"sound_effect_set", F_SoundLookupGuarded, 2},
    {"sound_effect_chorus", F_SoundLookupGuarded, 8},
    {"sound_effect_compressor", F_SoundLookupGuarded, 7},
    {"sound_effect_echo", F_SoundLookupGuarded, 6},
    {"sound_effect_flanger", F_SoundLookupGuarded, 8},
    {"sound_effect_gargle", F_SoundLookupGuarded, 3},
    {"sound_effect_equalizer", F_SoundLookupGuarded, 4},
    {"sound_effect_reverb", F_SoundLookupGuarded, 5},
    {"sound_3d_set_sound_position", F_SoundLookupGuarded, 4},
    {"sound_3d_set_sound_velocity", F_SoundLookupUnguarded, 4},
    {"sound_3d_set_sound_distance", F_SoundLookupUnguarded, 3},
    {"sound_3d_set_sound_cone", F_SoundLookupUnguarded, 7},
    {"cd_init", F_CdNothing, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdZero, 0},
    {"cd_playing", F_CdZero, 0},
    {"cd_paused", F_CdZero, 0},
    {"cd_track", F_CdZero, 0},
    {"cd_length", F_CdZero, 0},
    {"cd_track_length", F_CdZero, 1},
    {"cd_position", F_CdZero, 0},
    {"cd_track_position", F_CdZero, 0},
    {"cd_play", F_CdNothing, 2},
    {"cd_stop", F_CdNothing, 0},
    {"cd_pause", F_CdNothing, 0},
    {"cd_resume", F_CdNothing, 0},
    {"cd_set_position", F_CdNothing, 1},
    {"cd_set_track_position", F_CdNothing, 1},
    {"cd_open_door", F_CdNothing, 0},
    {"cd_close_door", F_CdNothing, 0},
    {"MCI_command", F_MCICommand, 1},
};

}  // namespace

void InitSoundLegacyFunctions()
{
    Builtin_AddTable(SOUND_LEGACY_BUILTINS);
}
