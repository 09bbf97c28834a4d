// Function_SoundEngine: the routines of the audio builtins over buffer sounds, play queues, recording, sync
// groups and the audio debug displays. Every one of them is strict: its arguments must be reals.
#include "Files/Function/Function_SoundEngine.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/Audio_SyncGroup.h"

// ---------------------------------------------------------------------------------------------------
// Conventions
// ---------------------------------------------------------------------------------------------------

namespace {

// The result's kind becomes real; its number is left as the caller set it up.
void KindOnly(Value* result)
{
    // Has to happen while the kind still tells what the value holds; once it reads real, a string
    // or array could no longer be recognised and released.
    if (Value_IsString(result) || Value_IsArray(result)) Value_Release(result);
    result->kind = VALUE_REAL;
}

// Gate for the builtins with one argument. On true the caller goes on to write the result; on
// false the result has already been made a real and the caller must simply return, without calling
// the engine.
bool Strict1(Value* result, int argc, const Value* args)
{
    if (Builtin_CheckArgTypes(argc, args, 1, "r")) return true;
    KindOnly(result);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Buffer sounds and play queues
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioCreateBufferSound)
{
    (void)self, (void)other;
    // Set ahead of the check so that a rejected call yields -1, which a script can tell from the
    // number left in place by the Strict1 builtins.
    Value_SetReal(result, -1.0);
    if (!Builtin_CheckArgTypes(argc, args, 6, "rrrrrr")) return;
    // All six arguments are known to be reals here, so each is read directly and rounded to a
    // 32-bit integer; fractions do not reach the engine.
    Value_SetReal(result, Audio_CreateBufferSound(Math_RoundInt32(Arg_Real(args, 0)), Math_RoundInt32(Arg_Real(args, 1)), Math_RoundInt32(Arg_Real(args, 2)), Math_RoundInt32(Arg_Real(args, 3)),
                                                  Math_RoundInt32(Arg_Real(args, 4)), Math_RoundInt32(Arg_Real(args, 5))));
}

BUILTIN(F_AudioCreatePlayQueue)
{
    (void)self, (void)other;
    // Same pattern as for buffer sounds: -1 stands unless the check passes and the engine's answer
    // replaces it.
    Value_SetReal(result, -1.0);
    if (!Builtin_CheckArgTypes(argc, args, 3, "rrr")) return;
    Value_SetReal(result, Audio_CreatePlayQueue(Math_RoundInt32(Arg_Real(args, 0)), Math_RoundInt32(Arg_Real(args, 1)), Math_RoundInt32(Arg_Real(args, 2))));
}

BUILTIN(F_AudioFreePlayQueue)
{
    (void)self, (void)other;
    // When the gate refuses, nothing is freed and the result is not a 0: it keeps its earlier
    // number.
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_FreePlayQueue(Math_RoundInt32(Arg_Real(args, 0))) ? 1 : 0);
}

BUILTIN(F_AudioQueueSound)
{
    (void)self, (void)other;
    // With four arguments Strict1 does not fit, so its failure path is written out here. No -1 is
    // returned, unlike in the two create builtins above.
    if (!Builtin_CheckArgTypes(argc, args, 4, "rrrr")) {
        KindOnly(result);
        return;
    }
    Value_SetReal(result, Audio_QueueBufferSound(Math_RoundInt32(Arg_Real(args, 0)), Math_RoundInt32(Arg_Real(args, 1)), Math_RoundInt32(Arg_Real(args, 2)), Math_RoundInt32(Arg_Real(args, 3))));
}

// ---------------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioStartRecording)
{
    (void)self, (void)other;
    // The engine's number is passed back unchanged, so its meaning, failure included, is set by
    // Audio_StartRecording.
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_StartRecording(Math_RoundInt32(Arg_Real(args, 0))));
}

BUILTIN(F_AudioStopRecording)
{
    (void)self, (void)other;
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_StopRecording(Math_RoundInt32(Arg_Real(args, 0))));
}

BUILTIN(F_AudioGetRecorderCount)
{
    (void)self, (void)other, (void)argc, (void)args;
    // Takes the place of the constant 0 that the registrar's table first gives this name. There
    // are no arguments, so there is nothing to check.
    Value_SetReal(result, Audio_GetRecorderCount());
}

BUILTIN(F_AudioGetRecorderInfo)
{
    (void)self, (void)other;
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_GetRecorderInfo(Math_RoundInt32(Arg_Real(args, 0))));
}

// ---------------------------------------------------------------------------------------------------
// Sync groups and the debug displays
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_AudioCreateSyncGroup)
{
    (void)self, (void)other;
    // The argument is rounded before it is compared with 0, so 0.3 counts as false and 0.8 as
    // true; any other whole number, -1 included, is true.
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_CreateSyncGroup(Math_RoundInt32(Arg_Real(args, 0)) != 0));
}

BUILTIN(F_AudioPlayInSyncGroup)
{
    (void)self, (void)other;
    if (!Builtin_CheckArgTypes(argc, args, 2, "rr")) {
        KindOnly(result);
        return;
    }
    // The order of the two arguments is the engine's own, and both are plain integers, so a swap
    // would compile unnoticed.
    Value_SetReal(result, Audio_PlayInSyncGroup(Math_RoundInt32(Arg_Real(args, 0)), Math_RoundInt32(Arg_Real(args, 1))));
}

BUILTIN(F_AudioSyncGroupGetTrackPos)
{
    (void)self, (void)other;
    // The position comes back as the engine's number, not reduced to 1 or 0 as in the builtin
    // below.
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_GetSyncGroupTrackPos(Math_RoundInt32(Arg_Real(args, 0))));
}

BUILTIN(F_AudioSyncGroupIsPlaying)
{
    (void)self, (void)other;
    if (Strict1(result, argc, args)) Value_SetReal(result, Audio_IsSyncGroupPlaying(Math_RoundInt32(Arg_Real(args, 0))) ? 1 : 0);
}

// The operations without an answer touch only the kind of the result.
template <void (*Operation)(int)>
BUILTIN(F_AudioSyncGroupCommand)
{
    (void)self, (void)other;
    // No else is needed: on a refused argument Strict1 has already made the result a real, so both
    // paths end with the same kind.
    if (Strict1(result, argc, args)) {
        // Operation is fixed at compile time by the table, so one body serves destroy, start,
        // pause, resume, stop and the debug switches. A new command fits only if it takes a single
        // int and returns nothing.
        Operation(Math_RoundInt32(Arg_Real(args, 0)));
        KindOnly(result);
    }
}

// Adapter that gives Audio_SetDebug the void(int) shape F_AudioSyncGroupCommand requires. The
// value arrives already rounded: 0.4 has become 0 and switches off, while 2 switches on.
void SetDebug(int enable)
{
    Audio_SetDebug(enable != 0);
}

// Names must match the registrar's table letter for letter, because they are the only link between
// the two. The order here does not affect the builtins' places.
const SBuiltinRecord SOUND_ENGINE_ROUTINES[] = {
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioSyncGroupCommand<Audio_DestroySyncGroup>, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 2},
    {"audio_start_sync_group", F_AudioSyncGroupCommand<Audio_StartSyncGroup>, 1},
    {"audio_pause_sync_group", F_AudioSyncGroupCommand<Audio_PauseSyncGroup>, 1},
    {"audio_resume_sync_group", F_AudioSyncGroupCommand<Audio_ResumeSyncGroup>, 1},
    {"audio_stop_sync_group", F_AudioSyncGroupCommand<Audio_StopSyncGroup>, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupCommand<Audio_SetSyncGroupDebug>, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_debug", F_AudioSyncGroupCommand<SetDebug>, 1},
};

}  // namespace

// The registrar's table names these builtins in their places; their routines are given here, by name.
void InitSoundEngineFunctions()
{
    // Only the name and the routine are handed over; the argument count in these records is not. A
    // changed count therefore has to be made in the registrar's table, and here as well to keep
    // the two in agreement. The names must already be registered when this loop runs.
    for (const SBuiltinRecord& record : SOUND_ENGINE_ROUTINES) Builtin_Replace(record.name, record.routine);
}
