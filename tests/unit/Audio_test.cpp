// Audio: the audio engine on OpenAL Soft's loopback device, which renders exact sample counts without a
// clock: sounds read from SOND/AUDO chunks written by tools/datafile, plays that last their length, gain,
// pitch, pan by emitter position, the falloff models, fades over frames, stopping, audio groups with their
// async event, the builtins' conventions, and damaged sound data.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "BuiltinCall.h"
#include "Files/Base/Common.h"
#include "Files/Support/Support_Data_Structures.h"
#include "TempSaveArea.h"
#include "datafile/ChunkBuilder.h"
#include "datafile/DataFile.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_OggStream.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

// A device opener that fails as the real one does when no device exists: no context is made current.
bool FailToOpen()
{
    alcMakeContextCurrent(nullptr);
    return false;
}

void CloseNothing() {}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// ---------------------------------------------------------------------------------------------------

TEST_F(Audio, ASoundPlaysForExactlyItsLengthAndStops)
{
    Start(Sounds({4410}));
    EXPECT_EQ(CallBuiltin("audio_play_sound", {Real(0), Real(10), Real(0)}).Real(), 400001);
    EXPECT_EQ(CallBuiltin("audio_is_playing", {Real(0)}).Real(), 1);
    Output out = Render(8820);
    EXPECT_GT(out.Level(0, 4400), 0.2);
    EXPECT_NEAR(out.SilentFrom(), 4410, 2);
    EXPECT_EQ(CallBuiltin("audio_is_playing", {Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_is_playing", {Real(400001)}).Real(), 0);
    EXPECT_NEAR(CallBuiltin("audio_sound_length", {Real(0)}).Real(), 0.1, 1e-6);
    // The next play has the next id and reuses the ended voice.
    EXPECT_EQ(CallBuiltin("audio_play_sound", {Real(0), Real(10), Real(1)}).Real(), 400002);
    EXPECT_EQ(Audio_GetVoiceCount(), 1);
}

TEST_F(Audio, GainAndPitchScaleTheOutput)
{
    Start(Sounds({4410}));
    Audio_PlaySimpleSound(0, 10, 0);
    double full = Render(4410).Level(100, 4400);
    Render(100);

    Audio_SoundGain(0, 0.5f, 0);
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_NEAR(Render(4410).Level(100, 4400) / full, 0.5, 0.02);
    Render(100);

    int play = Audio_PlaySimpleSound(0, 10, 0);
    Audio_SoundGain(play, 0.5f, 0);  // the voice's own factor, times the sound's
    EXPECT_NEAR(Render(4410).Level(100, 4400) / full, 0.25, 0.02);
    Render(100);

    Audio_SoundGain(0, 1.0f, 0);
    Audio_SoundPitch(0, 2.0f);
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_NEAR(Render(8820).SilentFrom(), 2205, 64);

    Audio_SetMasterGain(0, 0.5);
    Audio_SoundPitch(0, 1.0f);
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_NEAR(Render(4410).Level(100, 4400) / full, 0.5, 0.02);
    EXPECT_FLOAT_EQ(Audio_GetMasterGain(0), 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetMasterGain(1), 0.0f);
}

TEST_F(Audio, AnEmitterPansByItsPositionAndTheFalloffModelsAttenuate)
{
    Start(Sounds({44100}));
    int e = Audio_EmitterCreate();
    ASSERT_EQ(e, 0);
    SoundTick();  // the listener reaches OpenAL: looking along +z with +y up, so +x lies to the left

    Audio_EmitterSetPosition(e, 50, 0, 0);
    Audio_PlaySound(e, 0, 1, 10);
    Output right = Frames(2);
    EXPECT_GT(right.Level(200, 2 * FRAME_SAMPLES, 0), 2 * right.Level(200, 2 * FRAME_SAMPLES, 1));
    Audio_EmitterSetPosition(e, -50, 0, 0);
    Output left = Frames(3);
    EXPECT_GT(left.Level(2 * FRAME_SAMPLES, 3 * FRAME_SAMPLES, 1), 2 * left.Level(2 * FRAME_SAMPLES, 3 * FRAME_SAMPLES, 0));
    Audio_StopAll(true);

    // Straight ahead at distance 200 with reference 100, maximum 1000 and factor 1.
    struct SCase {
        int model;
        double expected;
    };
    const SCase cases[] = {{0, 1.0}, {1, 0.5}, {2, 0.5}, {3, 1.0 - 100.0 / 900.0}, {4, 1.0 - 100.0 / 900.0},
                           {5, 0.5}, {6, 0.5}};
    Audio_EmitterSetPosition(e, 0, 0, 200);
    Audio_EmitterFalloff(e, 100, 1000, 1);
    double reference = 0;
    for (const SCase& c : cases) {
        Audio_SetFalloffModel(c.model);
        Audio_PlaySound(e, 0, 1, 10);
        double level = Frames(2).Level(FRAME_SAMPLES, 2 * FRAME_SAMPLES);
        if (c.model == 0) reference = level;
        EXPECT_NEAR(level / reference, c.expected, 0.02) << "model " << c.model;
        Audio_StopAll(true);
    }
    testing::internal::CaptureStdout();
    Audio_SetFalloffModel(7);
    Audio_SetFalloffModel(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to set audio falloff to unknown model\nAttempting to set audio falloff to unknown model\n");
}

TEST_F(Audio, AFadeReachesItsGainAtTheRightFrame)
{
    Start(Sounds({44100}));
    int play = Audio_PlaySimpleSound(0, 10, 1);
    Output before = Frames(1);
    double full = before.Level(0, FRAME_SAMPLES);
    // 300 ms at 33 ms per frame: 9 frames of -1/9 each.
    Audio_SoundGain(play, 0.0f, 300);
    Output fade = Frames(10);
    // OpenAL moves to each frame's gain over the frame's samples: the end of frame k has the gain 1 - k/9.
    for (int k = 1; k <= 9; k++) {
        double level = fade.Level(k * FRAME_SAMPLES - 100, k * FRAME_SAMPLES) / full;
        EXPECT_NEAR(level, 1.0 - k / 9.0, 0.02) << "frame " << k;
    }
    EXPECT_LT(fade.Level(9 * FRAME_SAMPLES, 10 * FRAME_SAMPLES), 1e-4);
    EXPECT_NEAR(Audio_SoundGetGain(play), 0.0f, 1e-6);
    EXPECT_TRUE(Audio_IsPlaying(play)) << "a fade to 0 does not stop the sound";
    // A timed change towards 1.5 stops at 1.0.
    Audio_SoundGain(play, 1.5f, 100);
    Frames(4);
    EXPECT_FLOAT_EQ(Audio_SoundGetGain(play), 1.0f);
}

TEST_F(Audio, StopAllSilencesEverythingAtOnceAndEndsTheVoicesInTheNextUpdate)
{
    Start(Sounds({44100, 22050}));
    int a = Audio_PlaySimpleSound(0, 10, 1);
    int b = Audio_PlaySimpleSound(1, 10, 1);
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_GT(Render(1000).Level(0, 1000), 0.2);
    CallBuiltin("audio_stop_all", {});
    // OpenAL fades a gain change over one mixing step of at most 2048 samples, so that nothing clicks.
    Render(2048);
    EXPECT_LT(Render(1000).Level(0, 1000), 1e-4);
    EXPECT_FALSE(Audio_IsPlaying(a)) << "a soft-stopping sound is not found by its play id";
    EXPECT_TRUE(Audio_IsPlaying(1)) << "it still counts for its sound id until the update";
    SoundTick();
    EXPECT_FALSE(Audio_IsPlaying(0));
    EXPECT_FALSE(Audio_IsPlaying(1));
    EXPECT_FALSE(Audio_IsPlaying(b));

    // audio_stop_sound by sound index, as the game stops its voice lines.
    Audio_PlaySimpleSound(1, 10, 1);
    CallBuiltin("audio_stop_sound", {Real(1)});
    SoundTick();
    EXPECT_EQ(CallBuiltin("audio_is_playing", {Real(1)}).Real(), 0);
}

TEST_F(Audio, APriorityBelowEveryVoiceIsRefusedAndAHigherOneSteals)
{
    Start(Sounds({44100}));
    Audio_SetChannelCount(2);
    int first = Audio_PlaySimpleSound(0, 5, 1);
    Audio_PlaySimpleSound(0, 5, 1);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 5, 1), -1);
    int stealer = Audio_PlaySimpleSound(0, 6, 1);
    EXPECT_GT(stealer, first);
    EXPECT_FALSE(Audio_IsPlaying(first));
    EXPECT_EQ(Audio_GetVoice(0)->playId, stealer);
}

TEST_F(Audio, AudioGroupsLoadOnTheirThreadAndUnloadWithTheirEvent)
{
    DataFile::Game game = Sounds({4410});
    game.audioGroups = {"audiogroup_default", "voices"};
    game.sounds.push_back(DataFile::Sound{"snd_voice", 0, ".wav", "voice.wav", 0, 1.0f, 0.0f, 1, 0});
    game.sounds.push_back(DataFile::Sound{"snd_voice2", 0, ".wav", "voice2.wav", 0, 1.0f, 0.0f, 1, 1});
    game.sounds.push_back(DataFile::Sound{"snd_voice3", 0, ".wav", "voice3.wav", 0, 1.0f, 0.0f, 1, 2});
    std::vector<uint8_t> file = DataFile::WriteAudioGroupFile({Tone(2205), Tone(2205), Tone(2205)});
    WriteRaw(root + "/assets/audiogroup1.dat", std::string(file.begin(), file.end()));
    Start(game);

    EXPECT_EQ(CallBuiltin("audio_group_name", {Real(1)}).Text(), "voices");
    EXPECT_EQ(CallBuiltin("audio_group_name", {Real(5)}).Text(), "<undefined>");
    EXPECT_EQ(CallBuiltin("audio_group_is_loaded", {Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("audio_group_load", {Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_group_load_progress", {Real(0)}).Real(), 100);
    EXPECT_EQ(CallBuiltin("audio_group_is_loaded", {Real(1)}).Real(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_PlaySimpleSound(1, 10, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "snd_voice: Audio Group 1 is not loaded\n");

    EXPECT_EQ(CallBuiltin("audio_group_load", {Real(1)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("audio_group_load", {Real(1)}).Real(), 0) << "a group that is loading";
    SAudioGroup* group = CAudioGroupManager::Get(1);
    for (int i = 0; i < 500 && group->loaderThread->IsRunning(); i++) CThread::Sleep(2);
    EXPECT_EQ(group->state, SAudioGroup::LOADING) << "the main thread notices the end in its update";
    EXPECT_EQ(group->progress, 100);
    HTTP_REQ_CONTEXT* before = Async_RequestList;
    SoundTick();
    EXPECT_EQ(CallBuiltin("audio_group_is_loaded", {Real(1)}).Real(), 1);
    ASSERT_NE(Async_RequestList, before) << "the load is reported by an async event";
    auto* event = static_cast<SAsyncDsMapEvent*>(Async_RequestList->userData);
    EXPECT_EQ(event->eventType, 72);
    CDS_Map* map = DsMapGet(event->mapId);
    ASSERT_NE(map, nullptr);
    HTTP_REQ_CONTEXT* after = Async_RequestList;
    SoundTick();
    EXPECT_EQ(Async_RequestList, after) << "one event per load";

    int play = Audio_PlaySimpleSound(2, 10, 0);
    EXPECT_GT(Render(1000).Level(0, 1000), 0.2) << "a sound of the loaded group plays";
    EXPECT_EQ(CallBuiltin("audio_group_unload", {Real(1)}).Real(), 1);
    EXPECT_EQ(group->state, SAudioGroup::UNLOADING);
    EXPECT_FALSE(Audio_IsPlaying(play));
    SoundTick();  // the soft stop is carried out
    SoundTick();  // the group is idle: its buffers go
    EXPECT_EQ(group->state, SAudioGroup::UNLOADED);
    EXPECT_EQ(Audio_PlaySimpleSound(2, 10, 0), -1);
}

// A group file that is missing, or whose chunk is damaged (a wrong tag, an entry of a sound past the end of
// the file, a list longer than its chunk), is refused with its one line: the group stays Unloaded, no
// load is reported, and a later load tries the file again.
TEST_F(Audio, AGroupFileThatIsMissingOrDamagedIsRefused)
{
    DataFile::Game game = Sounds({4410});
    game.audioGroups = {"audiogroup_default", "a", "b", "c", "d"};
    for (int g = 1; g <= 4; g++)
        game.sounds.push_back(DataFile::Sound{"snd_g" + std::to_string(g), 0, ".wav", "g.wav", 0, 1.0f, 0.0f, g, 0});
    std::vector<uint8_t> bad = DataFile::WriteAudioGroupFile({Tone(100)});
    bad[8] = 'X';
    WriteRaw(root + "/assets/audiogroup2.dat", std::string(bad.begin(), bad.end()));
    std::vector<uint8_t> cut = DataFile::WriteAudioGroupFile({Tone(100)});
    cut.resize(cut.size() - 40);
    PutWord(cut, 12, uint32_t(cut.size() - 16));
    WriteRaw(root + "/assets/audiogroup3.dat", std::string(cut.begin(), cut.end()));
    std::vector<uint8_t> longList = DataFile::WriteAudioGroupFile({Tone(100)});
    PutWord(longList, 16, 1000);
    WriteRaw(root + "/assets/audiogroup4.dat", std::string(longList.begin(), longList.end()));
    Start(game);

    HTTP_REQ_CONTEXT* before = Async_RequestList;
    const char* reports[] = {"Failed to load audiogroup1.dat\n", "Format error loading audiogroup2.dat\n",
                             "Format error loading audiogroup3.dat\n", "Format error loading audiogroup4.dat\n"};
    for (int g = 1; g <= 4; g++) {
        for (int attempt = 0; attempt < 2; attempt++) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(CallBuiltin("audio_group_load", {Real(g)}).Real(), 0) << g;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), reports[g - 1]) << g;
        }
        EXPECT_EQ(CAudioGroupManager::Get(g)->state, SAudioGroup::UNLOADED) << g;
        EXPECT_EQ(CAudioGroupManager::Get(g)->fileImage, nullptr) << g;
    }
    SoundTick();
    EXPECT_EQ(Async_RequestList, before);
    for (int g = 1; g <= 4; g++) {
        EXPECT_EQ(CallBuiltin("audio_group_is_loaded", {Real(g)}).Real(), 0) << g;
        EXPECT_EQ(CallBuiltin("audio_group_load_progress", {Real(g)}).Real(), 0) << g;
    }
}

TEST_F(Audio, DamagedSoundDataLeavesASilentSoundWithoutAWord)
{
    DataFile::Game game = Sounds({4410});
    game.sounds.push_back(DataFile::Sound{"snd_bad", 0, ".wav", "bad.wav", 0, 1.0f, 0.0f, 0, 1});
    game.sounds.push_back(DataFile::Sound{"snd_ogg", DataFile::SOUND_DECOMPRESS_ON_LOAD, ".ogg", "bad.ogg", 0, 1.0f, 0.0f, 0, 2});
    game.sounds.push_back(DataFile::Sound{"snd_nodata", 0, ".wav", "none.wav", 0, 1.0f, 0.0f, 0, 7});
    std::vector<uint8_t> truncated = Tone(4410);
    truncated.resize(30);
    game.soundData.push_back(truncated);
    game.soundData.push_back(std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 1, 2, 3});
    testing::internal::CaptureStdout();
    Start(game);
    std::string console = testing::internal::GetCapturedStdout();
    // Only the Ogg decoder tells of its failure; a WAV image that cannot be loaded and an index past the sound
    // data list leave their sounds silent without a line.
    EXPECT_EQ(console.find("bad.wav"), std::string::npos) << console;
    EXPECT_EQ(console.find("Audio:"), std::string::npos) << console;
    EXPECT_NE(console.find("Decoding ogg bad.ogg ...\n"), std::string::npos) << console;
    EXPECT_NE(console.find(" opening ogg stream for bad.ogg\n"), std::string::npos) << console;
    for (int id = 1; id <= 3; id++) {
        Audio_PlaySimpleSound(id, 10, 0);
        EXPECT_LT(Render(500).Level(0, 500), 1e-4) << id;
        EXPECT_FALSE(Audio_IsPlaying(id));
    }
    // The good sound still plays.
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_GT(Render(500).Level(0, 500), 0.2);
}

TEST_F(Audio, SoundEntriesOutsideTheFileAreADamagedFile)
{
    DataFile::Game game = Sounds({441});
    game.options.flags |= DataFile::OPTION_NEW_AUDIO;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(DataFile::Write(game, bytes, error));
    // The AUDO entry's byte length beyond the end of the file.
    size_t audo = 8;
    while (std::memcmp(&bytes[audo], "AUDO", 4) != 0) audo += 8 + DataFile::GetU32(bytes, audo + 4);
    std::vector<uint8_t> longData = bytes;
    PutWord(longData, DataFile::GetU32(bytes, audo + 12), 0x7FFFFFF0u);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadChunks(longData));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string(DataFile_FaultText()).find("the data of sound 0 lies outside the file"), std::string::npos)
        << DataFile_FaultText();
}

TEST_F(Audio, WithoutAudioEveryOperationGivesItsNeutralResult)
{
    g_CommandLine.noAudio = true;
    Start(Sounds({441}));
    EXPECT_EQ(CallBuiltin("audio_system", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_play_sound", {Real(0), Real(10), Real(0)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_is_playing", {Real(0)}).Real(), 0);
    CallBuiltin("audio_stop_all", {});
    CallBuiltin("audio_stop_sound", {Real(0)});
    EXPECT_EQ(CallBuiltin("audio_emitter_create", {}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_listener_get_data", {Real(0)}).Real(), -1);
    SoundTick();
}

// Without a device the start-up checks for errors right after the open, and the engine starts all the
// same: it plays with no context, and OpenAL's answer (AL_INVALID_OPERATION) is reported where the checks are.
TEST_F(Audio, ADeviceThatCannotBeOpenedIsCheckedAndTheEngineRunsOn)
{
    Sound_SetDeviceHooks({FailToOpen, CloseNothing});
    testing::internal::CaptureStdout();
    Start(Sounds({441}));
    EXPECT_EQ(CallBuiltin("audio_system", {}).Real(), 1);
    EXPECT_GE(Audio_PlaySimpleSound(0, 10, 0), 400001);
    SoundTick();
    std::string console = testing::internal::GetCapturedStdout();
    for (const char* line : {"AL Error : 0000a004(40964)\n", "Error creating audio sources 40964\n",
                             "OpenAL error: 40964 (SoundHardware::Tick)\n"})
        EXPECT_NE(console.find(line), std::string::npos) << line << console;
}

TEST_F(Audio, StrictAndTypedArgumentsFollowTheirConventions)
{
    Start(Sounds({441}));
    g_CommandLine.showErrors = false;
    testing::internal::CaptureStdout();
    Value two[2] = {Value_MakeReal(0), Value_MakeReal(10)};
    OwnedValue result;
    CallBuiltinOn("audio_play_sound", &result.v, 2, two);
    EXPECT_EQ(result.Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_play_sound", {Real(0), Text("10"), Real(0)}).Real(), -1);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Illegal argument count"), std::string::npos) << console;
    EXPECT_NE(console.find("Illegal argument type"), std::string::npos) << console;
    g_CommandLine.showErrors = true;
    EXPECT_EQ(CallBuiltin("audio_get_listener_count", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("audio_get_listener_info", {Real(1)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_get_name", {Real(0)}).Text(), "snd_0");
    EXPECT_EQ(CallBuiltin("audio_get_name", {Real(99)}).Text(), "<undefined>");
    int play = int(CallBuiltin("audio_play_sound", {Real(0), Real(10), Real(1)}).Real());
    CallBuiltin("audio_sound_set_listener_mask", {Real(play), Real(-2147483647.0 - 1)});
    EXPECT_EQ(CallBuiltin("audio_sound_get_listener_mask", {Real(play)}).Real(), 2147483648.0);
    EXPECT_EQ(CallBuiltin("audio_sound_get_listener_mask", {Real(0)}).Real(), 1);
    int data = int(CallBuiltin("audio_listener_get_data", {Real(0)}).Real());
    ASSERT_GE(data, 0);
    CDS_Map* map = DsMapGet(data);
    EXPECT_NE(map, nullptr);
}

TEST_F(Audio, EmittersAreReusedWithTheirSettings)
{
    Start(Sounds({441}));
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    Audio_EmitterSetPosition(0, 5, 0, 0);
    Audio_EmitterFree(0);
    EXPECT_FALSE(Audio_EmitterExists(0));
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    EXPECT_EQ(CallBuiltin("audio_emitter_get_x", {Real(0)}).Real(), 5);
    for (int i = 1; i < 9; i++) EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(Audio_GetEmitterCount(), 16);
    EXPECT_EQ(CallBuiltin("audio_emitter_get_x", {Real(12)}).Real(), 0);
    Audio_EmitterSetPitch(0, -1);
    EXPECT_FLOAT_EQ(Audio_EmitterGetPitch(0), 1.0f);
    // Only a gain below 0 is ignored.
    Audio_EmitterSetGain(0, -1);
    EXPECT_FLOAT_EQ(Audio_EmitterGetGain(0), 1.0f);
    Audio_EmitterSetGain(0, NAN);
    EXPECT_TRUE(std::isnan(Audio_EmitterGetGain(0)));
}

}  // namespace

namespace {

TEST_F(Audio, AnEmittersGainReachesItsSoundsInTheNextUpdateAndFreeingItStopsThem)
{
    Start(Sounds({44100}));
    int e = Audio_EmitterCreate();
    Audio_EmitterSetPosition(e, 0, 0, 0);
    int plays[3];
    for (int& play : plays) play = Audio_PlaySound(e, 0, 1, 10);
    double full = Frames(2).Level(FRAME_SAMPLES, 2 * FRAME_SAMPLES);
    Audio_EmitterSetGain(e, 0.5);
    EXPECT_NEAR(Render(FRAME_SAMPLES).Level(0, FRAME_SAMPLES) / full, 1.0, 0.02) << "not before the update";
    EXPECT_NEAR(Frames(2).Level(FRAME_SAMPLES, 2 * FRAME_SAMPLES) / full, 0.5, 0.02);

    Audio_EmitterFree(e);
    EXPECT_FALSE(Audio_EmitterExists(e));
    for (int play : plays) EXPECT_FALSE(Audio_IsPlaying(play));
    Output after = Frames(2);
    EXPECT_LT(after.Level(FRAME_SAMPLES, 2 * FRAME_SAMPLES), 1e-4);
    for (int i = 0; i < Audio_GetVoiceCount(); i++) {
        EXPECT_FALSE(Audio_GetVoice(i)->active) << i;
        EXPECT_EQ(Audio_GetVoice(i)->emitter, nullptr) << i;
    }
}

// An OpenAL error that an earlier call left behind (here a listener gain OpenAL refuses, AL_INVALID_VALUE) is
// reported by the next operation that checks for errors, with that operation's line.
TEST_F(Audio, AnOpenALErrorLeftPendingIsReportedByTheNextOperationThatChecks)
{
    Start(Sounds({44100}));
    // A gain set at once is stored unclamped, and OpenAL refuses it when a play writes it to the source.
    Audio_SoundGain(0, -1.0f, 0);
    testing::internal::CaptureStdout();
    int play = Audio_PlaySimpleSound(0, 10, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error setting sample buffer\n");
    Audio_SoundGain(0, 1.0f, 0);
    int e = Audio_EmitterCreate();
    Audio_PlaySound(e, 0, 1, 10);

    struct SCase {
        const char* what;
        std::function<void()> act;
        const char* console;
    };
    const SCase cases[] = {
        {"pause", [&] { Audio_PauseSound(play); }, "Error pausing sound 0 error code 40963\n"},
        {"resume", [&] { Audio_ResumeSound(play); }, "Error resuming sound 0 error code 40963\n"},
        {"falloff", [&] { Audio_EmitterFalloff(e, 100, 1000, 1); }, "Error updating emitter\n"},
        // The engine's update alone: the legacy system's tick before it checks for errors of its own.
        {"listener", [] { Audio_Tick(); }, "Error setting listener position 40963\n"},
        // The voice pass writes the refused gain again; the emitter pass that follows reports it.
        {"emitter pass",
         [] {
             Audio_SoundGain(0, -1.0f, 0);
             Audio_Tick();
             Audio_SoundGain(0, 1.0f, 0);
         },
         "Error setting listener position 40963\nError updating emitter\n"},
        {"stop", [] { Audio_StopAll(true); }, "Error stopping sound 0 error code 40963\n"},
        {"sources", [] { Audio_SetChannelCount(64); },
         "Audio setting channel count to 64\nError creating audio sources 40963\n"},
    };
    for (const SCase& c : cases) {
        alListenerf(AL_GAIN, -1.0f);
        testing::internal::CaptureStdout();
        c.act();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console) << c.what;
    }
}

// A further game in the same process keeps the listener: its velocity and its master gain, which reaches the
// new device's context; only position and orientation start again. A game without audio has none.
TEST_F(Audio, TheListenerOutlastsTheAudioSystemIntoTheNextGame)
{
    Start(Sounds({4410}));
    Audio_PlaySimpleSound(0, 10, 0);
    double full = Render(4410).Level(100, 4400);
    CallBuiltin("audio_listener_velocity", {Real(3), Real(0), Real(0)});
    CallBuiltin("audio_listener_position", {Real(7), Real(0), Real(0)});
    CallBuiltin("audio_master_gain", {Real(0.5)});

    Sound_Quit();
    FreeGameData();
    Start(Sounds({4410}));
    EXPECT_EQ(CallBuiltin("audio_get_master_gain", {Real(0)}).Real(), 0.5);
    SoundTick();
    ALfloat x = -1, y = -1, z = -1;
    alGetListener3f(AL_VELOCITY, &x, &y, &z);
    EXPECT_EQ(x, 3.0f);
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    Audio_PlaySimpleSound(0, 10, 0);
    EXPECT_NEAR(Render(4410).Level(100, 4400) / full, 0.5, 0.02);

    Sound_Quit();
    FreeGameData();
    // A later game without the engine still finds the listener the first one made.
    g_CommandLine.noAudio = true;
    Start(Sounds({4410}));
    EXPECT_EQ(CallBuiltin("audio_get_master_gain", {Real(0)}).Real(), 0.5);
    EXPECT_GE(CallBuiltin("audio_listener_get_data", {Real(0)}).Real(), 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Ogg Vorbis streams: fixtures encoded at test time from synthesised samples
// ---------------------------------------------------------------------------------------------------

namespace {

std::vector<uint8_t> ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; i++) {
        if (condition()) return true;
        CThread::Sleep(1);
    }
    return false;
}

ALint SourceInt(int playId, ALenum what)
{
    SAudioVoice* v = Audio_GetVoiceByPlayId(playId);
    ALint value = 0;
    if (v != nullptr) alGetSourcei(Audio_GetSource(v->sourceIndex), what, &value);
    return value;
}

// Waits until the worker has started the stream of the play id.
bool WaitStarted(int playId)
{
    return WaitFor([&] { return SourceInt(playId, AL_SOURCE_STATE) == AL_PLAYING; });
}

// Renders count frames in small steps, letting the workers refill every buffer that finished before the
// next step, as they would in real time.
Output RenderStreams(int count, const std::vector<int>& playIds)
{
    Output all;
    for (int done = 0; done < count;) {
        int step = std::min(2048, count - done);
        std::vector<ALint> queued;
        for (int id : playIds) queued.push_back(SourceInt(id, AL_BUFFERS_QUEUED));
        Output one = Render(step);
        all.frames.insert(all.frames.end(), one.frames.begin(), one.frames.end());
        done += step;
        // A worker unqueues a played buffer before it refills and queues it again: when a step played a
        // buffer out, the worker's whole pass must run, as no buffer left played can be seen in between.
        bool settled = true;
        for (size_t k = 0; k < playIds.size(); k++) {
            settled = settled && SourceInt(playIds[k], AL_BUFFERS_PROCESSED) == 0 &&
                      SourceInt(playIds[k], AL_BUFFERS_QUEUED) == queued[k];
        }
        if (!settled) g_OggAudio.WaitWholePass();
        for (int id : playIds) WaitFor([&] { return SourceInt(id, AL_BUFFERS_PROCESSED) == 0; });
    }
    return all;
}

// Largest difference of the left channel between a[from + k] and b[k] over count frames.
double Mismatch(const Output& a, int from, const Output& b, int count)
{
    double worst = 0;
    for (int k = 0; k < count; k++)
        worst = std::max(worst, double(std::fabs(a.frames[size_t(from + k) * 2] - b.frames[size_t(k) * 2])));
    return worst;
}

}  // namespace

TEST_F(Audio, StreamsTakeTheSaveAreaFileFirstAndReuseTheirIds)
{
    Start(Sounds({100}));
    std::filesystem::create_directories(SaveDir());
    WriteOgg("assets/theme.ogg", Sweep(4410));
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_create_stream", {Text("Missing.ogg")}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_create_stream", {Text("theme.ogg")}).Real(), 300000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("audio_create_stream : could not file file 'Missing.ogg'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("create stream 300000\n"), std::string::npos);
    EXPECT_NE(std::string(Audio_GetSound(300000)->path).find("assets/theme.ogg"), std::string::npos);
    EXPECT_EQ(CallBuiltin("audio_get_type", {Real(300000)}).Real(), 1);
    EXPECT_NEAR(CallBuiltin("audio_sound_length", {Real(300000)}).Real(), 0.1, 1e-6);

    std::filesystem::copy_file("assets/theme.ogg", SaveDir() + "theme.ogg");
    EXPECT_EQ(CallBuiltin("audio_create_stream", {Text("theme.ogg")}).Real(), 300001);
    EXPECT_EQ(std::string(Audio_GetSound(300001)->path), SaveDir() + "theme.ogg");

    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(299999)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(400000)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(300005)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(300000)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(300000)}).Real(), -1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("audio_destroy_stream : Invalid stream id: 299999\n"), std::string::npos) << out;
    EXPECT_NE(out.find("audio_destroy_stream : Invalid stream id: 400000\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("300005"), std::string::npos) << "a free slot of the band is refused silently";
    EXPECT_EQ(CallBuiltin("audio_create_stream", {Text("theme.ogg")}).Real(), 300000) << "the slot is reused";
    EXPECT_NE(CallBuiltin("audio_create_stream", {Real(1)}).Real(), 300001) << "a number is no file name";

}

// A far-out channel count is taken as the most sources any device mixes, with only the Part's own line.
TEST_F(Audio, AFarOutChannelCountIsHeldQuietly)
{
    Start(Sounds({100}));
    testing::internal::CaptureStdout();
    Audio_SetChannelCount(1000000000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Audio setting channel count to 4096\n");
    Audio_SetChannelCount(128);  // the count every other test starts from
}

TEST_F(Audio, ALoopingStreamLoopsSampleExactAndASeekLandsOnItsSample)
{
    Start(Sounds({100}));
    // 50000 samples: 100000 bytes, so the second buffer runs into the start of the sound.
    constexpr int N = 50000;
    WriteOgg("assets/loop.ogg", Sweep(N));
    int stream = int(CallBuiltin("audio_create_stream", {Text("loop.ogg")}).Real());
    int id = Audio_PlaySimpleSound(stream, 10, 1);
    ASSERT_TRUE(WaitStarted(id));
    Output out = RenderStreams(3 * N, {id});
    EXPECT_GT(out.Level(0, N), 0.2);
    EXPECT_LT(Mismatch(out, N, out, 2 * N), 1e-3) << "every pass repeats the first";
    EXPECT_GT(Mismatch(out, N + 1, out, 2 * N - 1), 1e-2) << "a gap or a lost sample would show here";
    EXPECT_GT(Mismatch(out, N - 1, out, 2 * N), 1e-2);
    EXPECT_TRUE(Audio_IsPlaying(id));

    // The same sound, restarted and moved to 0.5 s: the output goes on with sample 22050 of the first pass.
    Audio_StopSound(id);
    SoundTick();
    ASSERT_TRUE(WaitFor([&] { SoundTick(); return !Audio_IsPlaying(id); }));
    int again = Audio_PlaySimpleSound(stream, 10, 0);
    ASSERT_TRUE(WaitStarted(again));
    RenderStreams(4410, {again});
    Audio_SetTrackPosition(again, 0.5f);
    // The worker stops the source, refills it from the new position and plays it from offset 0.
    ASSERT_TRUE(WaitFor([&] {
        return SourceInt(again, AL_SAMPLE_OFFSET) == 0 && SourceInt(again, AL_BUFFERS_QUEUED) >= 1 &&
               SourceInt(again, AL_SOURCE_STATE) == AL_PLAYING;
    }));
    Output moved = RenderStreams(N / 2, {again});
    EXPECT_LT(Mismatch(out, 22050, moved, N / 2), 1e-3);
    EXPECT_GT(Mismatch(out, 22051, moved, N / 2), 1e-2);
    EXPECT_NEAR(Audio_GetTrackPos(again), 0.5 + 25000.0 / RATE, 0.01);

    // Moved while paused to 0.2 s: it stays paused and silent, and resumes with sample 8820.
    Audio_PauseSound(again);
    ASSERT_EQ(SourceInt(again, AL_SOURCE_STATE), AL_PAUSED);
    Audio_SetTrackPosition(again, 0.2f);
    ASSERT_TRUE(WaitFor([&] {
        return SourceInt(again, AL_SAMPLE_OFFSET) == 0 && SourceInt(again, AL_SOURCE_STATE) == AL_PAUSED;
    }));
    EXPECT_LT(RenderStreams(2048, {again}).Level(0, 2048), 1e-6);
    Audio_ResumeSound(again);
    Output resumed = RenderStreams(4410, {again});
    EXPECT_LT(Mismatch(out, 8820, resumed, 4410), 1e-3);
    EXPECT_GT(Mismatch(out, 8821, resumed, 4410), 1e-2);
    EXPECT_NEAR(Audio_GetTrackPos(again), 0.2 + 4410.0 / RATE, 0.01);

    // Not looping: it plays out and its voice is released by the update.
    RenderStreams(N, {again});
    EXPECT_TRUE(WaitFor([&] { SoundTick(); return !Audio_IsPlaying(again); }));
}

TEST_F(Audio, TenStreamsKeepPlayingWhileOneIsDestroyed)
{
    Start(Sounds({100}));
    WriteOgg("assets/a.ogg", Sweep(20000));
    std::vector<int> streams, ids;
    for (int i = 0; i < 10; i++) streams.push_back(int(CallBuiltin("audio_create_stream", {Text("a.ogg")}).Real()));
    for (int s : streams) ids.push_back(Audio_PlaySimpleSound(s, 10, 1));
    for (int id : ids) ASSERT_TRUE(WaitStarted(id));
    Output before = RenderStreams(4096, ids);
    // All ten play the same samples in step: the output is ten times one of them.
    EXPECT_EQ(CallBuiltin("audio_destroy_stream", {Real(streams[3])}).Real(), 1);
    EXPECT_FALSE(Audio_IsPlaying(ids[3]));
    std::vector<int> rest = ids;
    rest.erase(rest.begin() + 3);
    for (int round = 0; round < 5; round++) {
        SoundTick();
        RenderStreams(20000, rest);
    }
    for (int id : rest) EXPECT_TRUE(Audio_IsPlaying(id)) << id;
    EXPECT_GT(RenderStreams(4096, rest).Level(0, 4096), 0.2);
    EXPECT_EQ(Audio_GetSound(streams[3]), nullptr);
    EXPECT_EQ(CallBuiltin("audio_create_stream", {Text("a.ogg")}).Real(), streams[3]);
}

TEST_F(Audio, ADamagedStreamStopsAloneWithAMessage)
{
    Start(Sounds({100}));
    WriteOgg("assets/good.ogg", Sweep(200000));
    std::vector<uint8_t> bytes = ReadAll("assets/good.ogg");
    ASSERT_GT(bytes.size(), 6000u);
    std::vector<uint8_t> damaged = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200; i++) damaged[i] ^= 0x5A;
    WriteAll("assets/damaged.ogg", damaged);
    WriteAll("assets/cut.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3000));
    WriteAll("assets/text.ogg", std::vector<uint8_t>(5000, 'x'));

    int good = Audio_PlaySimpleSound(int(CallBuiltin("audio_create_stream", {Text("good.ogg")}).Real()), 10, 1);
    ASSERT_TRUE(WaitStarted(good));
    testing::internal::CaptureStdout();
    std::vector<int> bad;
    for (const char* name : {"damaged.ogg", "cut.ogg", "text.ogg"}) {
        int stream = int(CallBuiltin("audio_create_stream", {Text(name)}).Real());
        bad.push_back(Audio_PlaySimpleSound(stream, 10, 1));
        CallBuiltin("audio_sound_length", {Real(stream)});
    }
    for (int round = 0; round < 20; round++) {
        SoundTick();
        RenderStreams(4096, {good});
        CThread::Sleep(5);
    }
    std::string out = testing::internal::GetCapturedStdout();
    for (int id : bad) EXPECT_FALSE(Audio_IsPlaying(id)) << id;
    EXPECT_TRUE(Audio_IsPlaying(good));
    EXPECT_GT(RenderStreams(4096, {good}).Level(0, 4096), 0.1);
    EXPECT_NE(out.find("ov_read error: "), std::string::npos) << out;
    EXPECT_NE(out.find("ov_open error "), std::string::npos) << out;
    EXPECT_NE(out.find("): "), std::string::npos) << "a worker's lines carry its index";
}

TEST_F(Audio, TheMusicPlayerPlaysTheOggFileOfTheMusicNameAndLoopsIt)
{
    Start(Sounds({100}));
    // 8000 samples: less than one 32 KB buffer, so each buffer holds the piece repeated.
    constexpr int N = 8000;
    WriteOgg("assets/music.ogg", Sweep(N));
    std::filesystem::copy_file("assets/music.ogg", "Theme.ogg");
    testing::internal::CaptureStdout();
    OpenAL_PlayMP3("Music.MP3", true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("playing assets/music.ogg\n"), std::string::npos) << out;
    EXPECT_TRUE(OpenAL_IsMP3Playing());
    Output music;
    for (int frame = 0; frame < 40; frame++) {
        OpenAL_UpdateMP3();
        Output one = Render(FRAME_SAMPLES);
        music.frames.insert(music.frames.end(), one.frames.begin(), one.frames.end());
    }
    EXPECT_GT(music.Level(0, N), 0.1);
    EXPECT_LT(Mismatch(music, N, music, 4 * N), 1e-3) << "the piece repeats without a gap";
    EXPECT_GT(Mismatch(music, N + 1, music, 4 * N), 1e-2);

    // Without looping it ends: the update after the source ran out clears playing.
    std::string absolute = (std::filesystem::current_path() / "Theme.mp3").string();
    EXPECT_TRUE(g_OggStream.Play(absolute.c_str(), false));
    for (int frame = 0; frame < 20 && OpenAL_IsMP3Playing(); frame++) {
        OpenAL_UpdateMP3();
        Render(FRAME_SAMPLES);
    }
    EXPECT_FALSE(OpenAL_IsMP3Playing());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(g_OggStream.Play("missing.mp3", true)) << "a missing file is refused silently";
    WriteAll("assets/bad.ogg", std::vector<uint8_t>(4000, 'x'));
    EXPECT_FALSE(g_OggStream.Play("bad.mp3", true));
    EXPECT_FALSE(g_OggStream.Play(std::string(2000, 'a').c_str(), true)) << "too long a name is refused";
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not open Ogg stream: Error "), std::string::npos) << out;
    EXPECT_FALSE(OpenAL_IsMP3Playing());
    OpenAL_ReleaseMP3();
}

TEST_F(Audio, ACompressedSoundStreamsFromTheDataFile)
{
    WriteOgg("voice.ogg", Sweep(30000));
    DataFile::Game game;
    game.sounds.push_back(DataFile::Sound{"snd_voice", DataFile::SOUND_COMPRESSED, ".ogg", "voice.ogg", 0, 1.0f, 0.0f, 0, 0});
    game.soundData.push_back(ReadAll("voice.ogg"));
    Start(game);
    EXPECT_NEAR(Audio_SoundLength(0), 30000.0 / RATE, 1e-4);
    int id = Audio_PlaySimpleSound(0, 10, 0);
    ASSERT_TRUE(WaitStarted(id));
    Output out = RenderStreams(40000, {id});
    EXPECT_GT(out.Level(0, 29000), 0.2);
    EXPECT_NEAR(out.SilentFrom(), 30000, 2);
    EXPECT_TRUE(WaitFor([&] { SoundTick(); return !Audio_IsPlaying(id); }));
}

TEST_F(Audio, ADecompressOnLoadSoundIsDecodedWholeAtPreparationWithItsLines)
{
    WriteOgg("chime.ogg", Sweep(30000));
    WriteOgg("empty.ogg", {});
    WriteOgg("surround.ogg", Sweep(3000), 3);
    DataFile::Game game;
    game.sounds.push_back(
        DataFile::Sound{"snd_chime", DataFile::SOUND_DECOMPRESS_ON_LOAD, ".ogg", "chime.ogg", 0, 1.0f, 0.0f, 0, 0});
    game.sounds.push_back(
        DataFile::Sound{"snd_empty", DataFile::SOUND_DECOMPRESS_ON_LOAD, ".ogg", "empty.ogg", 0, 1.0f, 0.0f, 0, 1});
    game.sounds.push_back(
        DataFile::Sound{"snd_surround", DataFile::SOUND_DECOMPRESS_ON_LOAD, ".ogg", "surround.ogg", 0, 1.0f, 0.0f, 0, 2});
    game.soundData.push_back(ReadAll("chime.ogg"));
    game.soundData.push_back(ReadAll("empty.ogg"));
    game.soundData.push_back(ReadAll("surround.ogg"));
    testing::internal::CaptureStdout();
    Start(game);
    std::string console = testing::internal::GetCapturedStdout();
    // The chime decodes whole: its line is followed by the next sound's.
    EXPECT_NE(console.find("Decoding ogg chime.ogg ...\nDecoding ogg empty.ogg ...\n"), std::string::npos) << console;
    EXPECT_NEAR(Audio_SoundLength(0), 30000.0 / RATE, 1e-4);
    // A stream of no samples needs a block of 0 bytes, which cannot be had: the sound gets no buffer.
    EXPECT_NE(console.find("Decoding ogg empty.ogg ...\nERROR: failed to allocate buffer of 0 bytes for sound empty.ogg\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(Audio_SoundLength(1), -1.0f);
    // Three channels are loaded as stereo, 4 bytes a frame: 1000 frames ask for 4000 bytes, which the decoder
    // fills with whole frames of three channels (666 of 6 bytes). The sound gets a buffer of what was decoded.
    EXPECT_NE(console.find("Decoding ogg surround.ogg ...\nOgg unexpected decompressed size: 3996 (expected: 4000)\n"),
              std::string::npos)
        << console;
    EXPECT_GT(Audio_SoundLength(2), 0.0f);
    Audio_PlaySimpleSound(0, 10, 0);
    Output out = Render(40000);
    EXPECT_GT(out.Level(0, 29000), 0.2);
    EXPECT_NEAR(out.SilentFrom(), 30000, 2);
}
