// Function_Sound: the registrar of the sound builtins and the routines of the audio builtins, which turn
// script values into the arguments of the audio engine's operations and its answers into results.
#include "Files/Function/Function_Sound.h"

#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_SoundEngine.h"
#include "Files/Function/Function_SoundLegacy.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"

// Adapts script calls to the audio engine: a typical routine here reads its arguments by position,
// converts them to the integers, floats or masks the engine takes, makes one engine call and
// writes any answer into the result. AUDIO_BUILTINS ties script names to these routines and
// argument counts, and InitSoundFunctions registers it between the legacy sound builtins and the
// engine routines. Entries with a null routine only hold their place until
// InitSoundEngineFunctions supplies the routine by name, so that step has to come last. Most
// routines convert whatever they are given; a few check the argument types first and return
// without calling the engine when the check fails. Commands with no answer leave the result as the
// caller prepared it.
class CInstance;

// ---------------------------------------------------------------------------------------------------
// Argument and result conventions
// ---------------------------------------------------------------------------------------------------

namespace {

// The result's kind becomes real; its number is left as the caller set it up.
void KindOnly(Value* result)
{
    // The test and the release come before the kind is overwritten. Afterwards the value would
    // look like a plain real, and the string or array it held would never be released.
    if (Value_IsString(result) || Value_IsArray(result)) Value_Release(result);
    result->kind = VALUE_REAL;
}

// A null name is handled here, so the name getters can pass on the engine's answer untested. It
// takes the owned setter with no text instead of reaching Value_SetString, and both branches go
// through a string setter, never a numeric one.
void SetName(Value* result, const char* name)
{
    if (name != nullptr) Value_SetString(result, name);
    else Value_SetStringOwned(result, nullptr);
}


// ---------------------------------------------------------------------------------------------------
// Playing and controlling sounds
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioPlaySound)
{
    // The -1 is stored before the check, so a call with wrong argument types still returns a
    // definite number, and one that is not 0.
    Value_SetReal(result, -1.0);
    if (!Builtin_CheckArgTypes(argc, args, 3, "rrr")) return;
    // The second argument is read straight from the value's real field, which is sound only
    // because the check above has passed. It also keeps its fraction, while the first and third
    // are turned into whole numbers.
    Value_SetReal(result, Audio_PlaySimpleSound(Arg_NumberNearest(args, 0), args[1].real, Arg_NumberNearest(args, 2)));
}

// Unlike F_AudioPlaySound there is no type check and no -1 prepared in advance: the Arg_ accessors
// convert what they get, and the result is always the engine's answer.
BUILTIN(F_AudioPlaySoundOn)
{
    (void)argc;
    // The first three arguments are converted to whole numbers; only the fourth keeps its
    // fraction.
    Value_SetReal(result, Audio_PlaySound(Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1), Arg_NumberNearest(args, 2), Arg_Number(args, 3)));
}

BUILTIN(F_AudioPlaySoundAt)
{
    (void)argc;
    // The nine script arguments are passed on in script order. Only the first and the eighth
    // become whole numbers; the seven others keep their fractions. Reordering the engine's
    // parameters would mean reordering the indexes here, since most of them share a type and the
    // compiler would not notice a swap.
    Value_SetReal(result, Audio_PlaySoundAt(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3),
                                            Arg_Number(args, 4), Arg_Number(args, 5), Arg_Number(args, 6), Arg_NumberNearest(args, 7),
                                            Arg_Number(args, 8)));
}

// This and the following pause, resume and stop commands never write to the result, so the script
// sees whatever the caller set up beforehand.
BUILTIN(F_AudioStopSound) { Audio_StopSound(Arg_NumberNearest(args, 0)); }
BUILTIN(F_AudioPauseSound) { Audio_PauseSound(Arg_NumberNearest(args, 0)); }
BUILTIN(F_AudioResumeSound) { Audio_ResumeSound(Arg_NumberNearest(args, 0)); }
BUILTIN(F_AudioPauseAll) { Audio_PauseAll(); }
BUILTIN(F_AudioResumeAll) { Audio_ResumeAll(); }
// The flag is fixed here and cannot be chosen from a script.
BUILTIN(F_AudioStopAll) { Audio_StopAll(false); }
// The engine's yes or no is spelled out as 1 or 0, because scripts receive it as a real.
BUILTIN(F_AudioIsPlaying) { (void)argc; Value_SetReal(result, Audio_IsPlaying(Arg_NumberNearest(args, 0)) ? 1 : 0); }
BUILTIN(F_AudioIsPaused) { (void)argc; Value_SetReal(result, Audio_IsPaused(Arg_NumberNearest(args, 0)) ? 1 : 0); }
BUILTIN(F_AudioExists) { (void)argc; Value_SetReal(result, Audio_Exists(Arg_NumberNearest(args, 0)) ? 1 : 0); }
BUILTIN(F_AudioGetType) { (void)argc; Value_SetReal(result, Audio_GetType(Arg_NumberNearest(args, 0))); }
// Goes through SetName because the engine's pointer may be null.
BUILTIN(F_AudioGetName) { (void)argc; SetName(result, Audio_GetName(Arg_NumberNearest(args, 0))); }

BUILTIN(F_AudioSoundGain)
{
    // Only the gain keeps a fraction, and it is narrowed to float on the way. A script's 0.1
    // reaches the engine as about 0.1000000015, so a gain should not be compared for exact
    // equality.
    Audio_SoundGain(Arg_NumberNearest(args, 0), static_cast<float>(Arg_Number(args, 1)), Arg_NumberNearest(args, 2));
}

BUILTIN(F_AudioSoundPitch)
{
    Audio_SoundPitch(Arg_NumberNearest(args, 0), static_cast<float>(Arg_Number(args, 1)));
}

BUILTIN(F_AudioSoundGetGain) { (void)argc; Value_SetReal(result, Audio_SoundGetGain(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioSoundGetPitch) { (void)argc; Value_SetReal(result, Audio_SoundGetPitch(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioSoundLength) { (void)argc; Value_SetReal(result, Audio_SoundLength(Arg_NumberNearest(args, 0))); }

BUILTIN(F_AudioSoundSetTrackPosition)
{
    // The position is narrowed to float, which holds about seven significant digits. The further
    // into a long track the position lies, the coarser the step that can be asked for: near 10000
    // neighbouring floats are about 0.001 apart.
    Audio_SetTrackPosition(Arg_NumberNearest(args, 0), static_cast<float>(Arg_Number(args, 1)));
}

BUILTIN(F_AudioSoundGetTrackPosition) { (void)argc; Value_SetReal(result, Audio_GetTrackPos(Arg_NumberNearest(args, 0))); }
// The short form always addresses index 0, so audio_master_gain(0.5) makes the same engine call as
// audio_set_master_gain(0, 0.5). A change to one has to keep the other in step.
BUILTIN(F_AudioMasterGain) { Audio_SetMasterGain(0, Arg_Number(args, 0)); }
BUILTIN(F_AudioSetMasterGain) { Audio_SetMasterGain(Arg_NumberNearest(args, 0), Arg_Number(args, 1)); }
BUILTIN(F_AudioGetMasterGain) { (void)argc; Value_SetReal(result, Audio_GetMasterGain(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioChannelNum) { Audio_SetChannelCount(Arg_NumberNearest(args, 0)); }
// Reads no arguments, matching the count of 0 in the table.
BUILTIN(F_AudioSystem) { Value_SetReal(result, Audio_UsingNewSystem() ? 1 : 0); }

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioEmitterCreate) { Value_SetReal(result, Audio_EmitterCreate()); }
BUILTIN(F_AudioEmitterFree) { Audio_EmitterFree(Arg_NumberNearest(args, 0)); }
BUILTIN(F_AudioEmitterExists) { (void)argc; Value_SetReal(result, Audio_EmitterExists(Arg_NumberNearest(args, 0)) ? 1 : 0); }

BUILTIN(F_AudioEmitterPosition)
{
    // Argument 0 selects the emitter and is made a whole number; the three coordinates follow it
    // and keep their fractions. The velocity and falloff routines below use the same layout.
    Audio_EmitterSetPosition(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3));
}

BUILTIN(F_AudioEmitterVelocity)
{
    Audio_EmitterSetVelocity(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3));
}

BUILTIN(F_AudioEmitterFalloff)
{
    Audio_EmitterFalloff(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3));
}

// The gain is passed on without the cast to float that F_AudioSoundGain makes, so any narrowing is
// left to the engine's own parameter type.
BUILTIN(F_AudioEmitterGain) { Audio_EmitterSetGain(Arg_NumberNearest(args, 0), Arg_Number(args, 1)); }
BUILTIN(F_AudioEmitterPitch) { Audio_EmitterSetPitch(Arg_NumberNearest(args, 0), Arg_Number(args, 1)); }
BUILTIN(F_AudioEmitterGetGain) { (void)argc; Value_SetReal(result, Audio_EmitterGetGain(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioEmitterGetPitch) { (void)argc; Value_SetReal(result, Audio_EmitterGetPitch(Arg_NumberNearest(args, 0))); }

// One component of a position or velocity triple.
template <void (*Get)(int, float*, float*, float*), int Component>
BUILTIN(F_AudioEmitterComponent)
{
    (void)argc;
    float xyz[3];
    // The engine hands out the triple as a whole, so even a single coordinate fetches all three.
    // Get is a template parameter, which lets position and velocity share this body.
    Get(Arg_NumberNearest(args, 0), &xyz[0], &xyz[1], &xyz[2]);
    // Component is an index into xyz and must stay within 0 to 2. The table uses exactly those:
    // audio_emitter_get_vy, for example, is Audio_EmitterGetVelocity with Component 1 and returns
    // the second number.
    Value_SetReal(result, xyz[Component]);
}

// ---------------------------------------------------------------------------------------------------
// The listener, listener masks, the falloff model
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioListenerPosition) { Audio_ListenerSetPosition(0, Arg_Number(args, 0), Arg_Number(args, 1), Arg_Number(args, 2)); }
// The listener_ forms without "set" are fixed to listener 0, so their numbers start at argument 0.
// In the set_ forms argument 0 is the listener and everything moves up by one.
BUILTIN(F_AudioListenerVelocity) { Audio_ListenerSetVelocity(0, Arg_Number(args, 0), Arg_Number(args, 1), Arg_Number(args, 2)); }

BUILTIN(F_AudioListenerOrientation)
{
    // Six numbers for listener 0, passed on in script order; audio_listener_set_orientation with a
    // first argument of 0 makes the same call.
    Audio_ListenerSetOrientation(0, Arg_Number(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3), Arg_Number(args, 4),
                                 Arg_Number(args, 5));
}

BUILTIN(F_AudioListenerSetPosition)
{
    Audio_ListenerSetPosition(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3));
}

BUILTIN(F_AudioListenerSetVelocity)
{
    Audio_ListenerSetVelocity(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3));
}

BUILTIN(F_AudioListenerSetOrientation)
{
    // Seven arguments: the listener, then the same six numbers as the short form, each one index
    // higher.
    Audio_ListenerSetOrientation(Arg_NumberNearest(args, 0), Arg_Number(args, 1), Arg_Number(args, 2), Arg_Number(args, 3), Arg_Number(args, 4),
                                 Arg_Number(args, 5), Arg_Number(args, 6));
}

// The engine's answer is a number and is passed on unread, so whatever it refers to is governed by
// the engine, not by this routine.
BUILTIN(F_AudioListenerGetData) { (void)argc; Value_SetReal(result, Audio_ListenerGetData(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioFalloffSetModel) { Audio_SetFalloffModel(Arg_NumberNearest(args, 0)); }

BUILTIN(F_AudioSoundGetListenerMask)
{
    (void)argc;
    // The mask routines read their whole numbers with Arg_GetInt32, where most of this code uses
    // Arg_NumberNearest. The two are separate conversions, so do not swap them without comparing
    // how they treat fractions.
    Value_SetReal(result, Audio_SoundGetListenerMask(Arg_GetInt32(args, 0)));
}

BUILTIN(F_AudioSoundSetListenerMask)
{
    // The mask is read as a signed 32-bit number and then reinterpreted as unsigned, which keeps
    // its bits. A script's -1 becomes 0xFFFFFFFF, with all 32 bits set, and 5 becomes binary 101,
    // with bits 0 and 2 set.
    Audio_SoundSetListenerMask(Arg_GetInt32(args, 0), static_cast<uint32_t>(Arg_GetInt32(args, 1)));
}

BUILTIN(F_AudioEmitterGetListenerMask)
{
    (void)argc;
    Value_SetReal(result, Audio_EmitterGetListenerMask(Arg_GetInt32(args, 0)));
}

BUILTIN(F_AudioEmitterSetListenerMask)
{
    // Same conversion as for sounds: -2 arrives as 0xFFFFFFFE, every bit but the lowest.
    Audio_EmitterSetListenerMask(Arg_GetInt32(args, 0), static_cast<uint32_t>(Arg_GetInt32(args, 1)));
}

BUILTIN(F_AudioGetListenerMask) { Value_SetReal(result, Audio_GetListenerMask()); }
// Takes no sound or emitter, so the mask is argument 0 here rather than argument 1.
BUILTIN(F_AudioSetListenerMask) { Audio_SetListenerMask(static_cast<uint32_t>(Arg_GetInt32(args, 0))); }
BUILTIN(F_AudioGetListenerInfo) { (void)argc; Value_SetReal(result, Audio_GetListenerInfo(Arg_GetInt32(args, 0))); }
BUILTIN(F_AudioGetListenerCount) { Value_SetReal(result, Audio_GetListenerCount()); }

// ---------------------------------------------------------------------------------------------------
// Audio groups
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioGroupLoad) { (void)argc; Value_SetReal(result, CAudioGroupManager::LoadGroup(Arg_NumberNearest(args, 0)) ? 1 : 0); }
// The answer is the manager's own yes or no for this request, turned into 1 or 0.
BUILTIN(F_AudioGroupUnload) { (void)argc; Value_SetReal(result, CAudioGroupManager::UnloadGroup(Arg_NumberNearest(args, 0)) ? 1 : 0); }
BUILTIN(F_AudioGroupIsLoaded) { (void)argc; Value_SetReal(result, CAudioGroupManager::IsLoaded(Arg_NumberNearest(args, 0)) ? 1 : 0); }
// The progress is returned as the number the manager gives, not reduced to 1 or 0 like its
// neighbours.
BUILTIN(F_AudioGroupLoadProgress) { (void)argc; Value_SetReal(result, CAudioGroupManager::GetProgress(Arg_NumberNearest(args, 0))); }
// A null group name is covered by SetName.
BUILTIN(F_AudioGroupName) { (void)argc; SetName(result, CAudioGroupManager::GetName(Arg_NumberNearest(args, 0))); }
BUILTIN(F_AudioGroupStopAll) { Audio_GroupStopAll(Arg_NumberNearest(args, 0)); }

BUILTIN(F_AudioGroupSetGain)
{
    (void)result;
    // On a failed check the gain is left alone and the result is not touched; no kind is set,
    // unlike in the stream builtins below.
    if (!Builtin_CheckArgTypes(argc, args, 3, "rrr")) return;
    // Reads the gain directly from the real field, relying on the check above.
    Audio_GroupSetGain(Arg_NumberNearest(args, 0), static_cast<float>(args[1].real), Arg_NumberNearest(args, 2));
}

BUILTIN(F_AudioFreeBufferSound) { (void)argc; Value_SetReal(result, Audio_FreeBufferSound(Arg_NumberNearest(args, 0)) ? 1 : 0); }

// ---------------------------------------------------------------------------------------------------
// Music builtins of an earlier interface: one console line each
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioDeprecated)
{
    // One routine serves five table names, such as audio_play_music and audio_music_gain, so the
    // name printed has to be looked up at call time. The arguments are ignored and the result is
    // left alone.
    g_Console.Output("%s :: deprecated function\n", Builtin_CurrentName());
}

BUILTIN(F_AudioMusicIsPlaying)
{
    // Has its own routine because, unlike the other music builtins, it must return an answer. The
    // name can therefore be written out.
    g_Console.Output("audio_music_is_playing :: deprecated function\n");
    // Scripts that test for music get a plain 0, meaning not playing.
    Value_SetReal(result, 0);
}

BUILTIN(F_AudioCreateStream)
{
    // Requires a real string, since the engine needs text. On failure the result becomes a real
    // that keeps the number the caller put there; it is not set to -1 as in F_AudioPlaySound.
    if (!Builtin_CheckArgTypes(argc, args, 1, "s")) {
        KindOnly(result);
        return;
    }
    Value_SetReal(result, Audio_CreateStream(Arg_GetString(args, 0)));
}

BUILTIN(F_AudioDestroyStream)
{
    if (!Builtin_CheckArgTypes(argc, args, 1, "r")) {
        KindOnly(result);
        return;
    }
    // Reached only with a real argument; the engine's answer goes back as a number.
    Value_SetReal(result, Audio_DestroyStream(Arg_GetInt32(args, 0)));
}

// This constant only serves until InitSoundEngineFunctions runs: its table also lists
// audio_get_recorder_count, with a routine that asks the engine. It is the one entry replaced
// there that does not start out null.
BUILTIN(F_AudioGetRecorderCount) { Value_SetReal(result, 0); }


// The audio builtins in their registration order.
const SBuiltinRecord AUDIO_BUILTINS[] = {
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioDeprecated, 2},
    {"audio_stop_music", F_AudioDeprecated, 0},
    {"audio_pause_music", F_AudioDeprecated, 0},
    {"audio_resume_music", F_AudioDeprecated, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioDeprecated, 2},
    {"audio_sound_gain", F_AudioSoundGain, 3},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_x", F_AudioEmitterComponent<Audio_EmitterGetPosition, 0>, 1},
    {"audio_emitter_get_y", F_AudioEmitterComponent<Audio_EmitterGetPosition, 1>, 1},
    {"audio_emitter_get_z", F_AudioEmitterComponent<Audio_EmitterGetPosition, 2>, 1},
    {"audio_emitter_get_vx", F_AudioEmitterComponent<Audio_EmitterGetVelocity, 0>, 1},
    {"audio_emitter_get_vy", F_AudioEmitterComponent<Audio_EmitterGetVelocity, 1>, 1},
    {"audio_emitter_get_vz", F_AudioEmitterComponent<Audio_EmitterGetVelocity, 2>, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 3},
    {"audio_create_buffer_sound", nullptr, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", nullptr, 3},
    {"audio_free_play_queue", nullptr, 1},
    {"audio_queue_sound", nullptr, 4},
    {"audio_start_recording", nullptr, 1},
    {"audio_stop_recording", nullptr, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", nullptr, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_create_sync_group", nullptr, 1},
    {"audio_destroy_sync_group", nullptr, 1},
    {"audio_play_in_sync_group", nullptr, 2},
    {"audio_start_sync_group", nullptr, 1},
    {"audio_pause_sync_group", nullptr, 1},
    {"audio_resume_sync_group", nullptr, 1},
    {"audio_stop_sync_group", nullptr, 1},
    {"audio_sync_group_get_track_pos", nullptr, 1},
    {"audio_sync_group_debug", nullptr, 1},
    {"audio_sync_group_is_playing", nullptr, 1},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_debug", nullptr, 1},
};

}  // namespace

// Order matters in all three steps. The legacy builtins must be first to keep their places, and
// the names in AUDIO_BUILTINS must exist before the engine routines are attached to them.
void InitSoundFunctions()
{
    // The legacy sound builtins, the CD builtins and MCI_command come first, once the legacy sound
    // system is built.
    InitSoundLegacyFunctions();
    // Table order is registration order, so inserting or moving an entry shifts the ones after it.
    // An entry added with a null routine also needs a record of exactly the same name in
    // SOUND_ENGINE_ROUTINES, or it stays without one.
    Builtin_AddTable(AUDIO_BUILTINS);
    // Buffer sounds, play queues, recording, sync groups and the debug displays keep their places in the
    // table above, without a routine; their own routines are given to them here.
    InitSoundEngineFunctions();
}
