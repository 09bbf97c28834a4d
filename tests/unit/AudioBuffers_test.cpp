// Audio buffers and more on OpenAL Soft's loopback device: buffer sounds and play queues play exactly the
// samples given and report each played buffer, sync groups keep their sounds in step through a pause and a
// silenced sound, the legacy sound system plays when the new-audio switch is off, its builtins and the CD
// stubs answer, the whole sound group is registered in its order, recording refuses devices it lacks, and the
// debug display draws one row per playing source.
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AudioFixture.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/Audio_SyncGroup.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// A pattern that never repeats within a few thousand samples: any shift or gap shows.
std::vector<int16_t> Pattern(int samples, int seed)
{
    std::vector<int16_t> pcm(static_cast<size_t>(samples));
    for (int i = 0; i < samples; i++) pcm[size_t(i)] = int16_t((((i + seed) * 7919) % 4001 - 2000) * 8);
    return pcm;
}

void WriteAll(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteAll(const std::string& name, const std::string& text)
{
    WriteAll(name, std::vector<uint8_t>(text.begin(), text.end()));
}

int MakeBuffer(const void* bytes, int size)
{
    int id = BufferPool_Create(size, BUFFER_GROW, 1);
    std::memcpy(BufferPool_Get(id)->GetData(), bytes, size_t(size));
    return id;
}

int MakeBuffer(const std::vector<int16_t>& pcm)
{
    return MakeBuffer(pcm.data(), int(pcm.size() * 2));
}

// The left channel of the output against the samples (as -1..1) at the gain that fits them best; the largest
// difference left over, and the gain.
struct SFit {
    double gain = 0, error = 0;
};

SFit Fit(const Output& out, int from, const std::vector<float>& expected)
{
    double xy = 0, xx = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        xy += out.frames[(size_t(from) + i) * 2] * expected[i];
        xx += double(expected[i]) * expected[i];
    }
    SFit fit;
    fit.gain = xx > 0 ? xy / xx : 0;
    for (size_t i = 0; i < expected.size(); i++)
        fit.error = std::max(fit.error, std::fabs(out.frames[(size_t(from) + i) * 2] - fit.gain * expected[i]));
    return fit;
}

std::vector<float> AsFloat(const std::vector<int16_t>& pcm)
{
    std::vector<float> f(pcm.size());
    for (size_t i = 0; i < pcm.size(); i++) f[i] = pcm[i] / 32768.0f;
    return f;
}

// The async events posted since the list head was `since`, in the order the async stage delivers them:
// from the head of the list, the request posted last first.
std::vector<SAsyncDsMapEvent> EventsSince(HTTP_REQ_CONTEXT* since)
{
    std::vector<SAsyncDsMapEvent> events;
    for (HTTP_REQ_CONTEXT* r = Async_RequestList; r != nullptr && r != since; r = r->next)
        events.push_back(*static_cast<SAsyncDsMapEvent*>(r->userData));
    return events;
}

double MapReal(int mapId, const char* key)
{
    CDS_Map* map = DsMapGet(mapId);
    if (map == nullptr) return -12345;
    Value k = Value_MakeString(key);
    SMapEntry* entry = map->Find(&k);
    Value_Free(&k);
    return entry != nullptr ? entry->value.real : -12345;
}

// The calls a display makes, one text line or rectangle each.
std::vector<std::string> s_Drawn;

float RecordPrint(float x, float y, uint32_t, uint32_t colour, const char* text)
{
    char line[600];
    std::snprintf(line, sizeof line, "text %g %g %08x %s", x, y, colour, text);
    s_Drawn.push_back(line);
    return x + 8.0f * float(std::strlen(text)) + 2;
}

void RecordRect(float x, float y, float w, float h, uint32_t colour)
{
    char line[200];
    std::snprintf(line, sizeof line, "rect %g %g %g %g %08x", x, y, w, h, colour);
    s_Drawn.push_back(line);
}

float RecordWidth(const char*, int maxChars)
{
    return 8.0f * float(maxChars);
}

// The overlay's line height: its built-in font's height plus 2.
const SAudioDebugCanvas RECORDING_CANVAS = {RecordPrint, RecordRect, RecordWidth, 17.0f};

class AudioBuffers : public Audio {
protected:
    void SetUp() override
    {
        Audio::SetUp();
        g_CommandLine.showErrors = false;
    }
    void TearDown() override
    {
        g_CommandLine.showErrors = true;
        Audio::TearDown();
        BufferPool_FreeAll();
    }
};

// ---------------------------------------------------------------------------------------------------
// Buffer sounds
// ---------------------------------------------------------------------------------------------------

TEST_F(AudioBuffers, ABufferSoundPlaysExactlyTheSamplesOfItsRange)
{
    Start(Sounds({441}));
    std::vector<int16_t> pcm = Pattern(6000, 0);
    int buffer = MakeBuffer(pcm);
    // 16-bit from byte 2000 on (sample 1000), 3000 samples.
    int s16 = int(CallBuiltin("audio_create_buffer_sound", {Real(buffer), Real(4), Real(44100), Real(2000), Real(6000), Real(0)}).Real());
    EXPECT_EQ(s16, 100000);
    CallBuiltin("audio_play_sound", {Real(s16), Real(10), Real(0)});
    Output out = Render(3200);
    std::vector<float> expected = AsFloat(std::vector<int16_t>(pcm.begin() + 1000, pcm.begin() + 4000));
    SFit fit = Fit(out, 0, expected);
    EXPECT_GT(fit.gain, 0.5);
    EXPECT_LT(fit.error, 1e-4) << "the mix at unit gain is the samples scaled by the centre pan";
    EXPECT_EQ(out.SilentFrom(), 3000);

    // The same bytes as unsigned 8-bit samples: each byte b plays as (b - 128) / 128.
    int u8 = int(CallBuiltin("audio_create_buffer_sound", {Real(buffer), Real(1), Real(44100), Real(0), Real(2000), Real(0)}).Real());
    EXPECT_EQ(u8, 100001);
    CallBuiltin("audio_play_sound", {Real(u8), Real(10), Real(0)});
    Output bytes = Render(2100);
    const uint8_t* raw = BufferPool_Get(buffer)->GetData();
    std::vector<float> expected8(2000);
    for (int i = 0; i < 2000; i++) expected8[size_t(i)] = (raw[i] - 128) / 128.0f;
    SFit fit8 = Fit(bytes, 0, expected8);
    EXPECT_NEAR(fit8.gain, fit.gain, 1e-3);
    EXPECT_LT(fit8.error, 1e-4);
    EXPECT_EQ(bytes.SilentFrom(), 2000);
}

TEST_F(AudioBuffers, LengthRateAndRangeFollowTheirRules)
{
    Start(Sounds({441}));
    std::vector<uint8_t> second(4 * 44100, 0x40);
    int buffer = MakeBuffer(second.data(), int(second.size()));
    struct SCase {
        int type, rate, offset, length, channels;
        float seconds;
        int frequency;
    };
    const SCase cases[] = {
        {4, 44100, 0, 0, 1, 1.0f, 44100},     // stereo 16-bit: 4 bytes a frame
        {1, 44100, 0, 0, 0, 4.0f, 44100},     // the same bytes as mono 8-bit
        {4, 500, 0, 4000, 0, 2.0f, 1000},     // a rate below 1000 plays at 1000
        {4, 96000, 0, 96000, 2, 1.0f, 48000}, // above 48000 at 48000; audio_3d is mono
        {1, 44100, -10, 0, 0, 4.0f, 44100},   // a negative offset is 0; length 0 takes the rest
        {1, 44100, 44100, 0, 0, 3.0f, 44100},
    };
    for (const SCase& c : cases) {
        int id = Audio_CreateBufferSound(buffer, c.type, c.rate, c.offset, c.length, c.channels);
        ASSERT_GE(id, 100000);
        EXPECT_NEAR(Audio_SoundLength(id), c.seconds, 1e-5) << c.type << " " << c.rate;
        ALint frequency = 0;
        alGetBufferi(Audio_GetSound(id)->alBuffer, AL_FREQUENCY, &frequency);
        EXPECT_EQ(frequency, c.frequency);
        EXPECT_TRUE(Audio_FreeBufferSound(id));
    }
}

TEST_F(AudioBuffers, BadRequestsAreRefusedWithTheirMessages)
{
    Start(Sounds({441}));
    int buffer = MakeBuffer(Pattern(100, 0));
    int empty = BufferPool_Create(0, BUFFER_GROW, 1);
    struct SCase {
        int buffer, type, offset, length, channels;
        const char* message;
    };
    const SCase cases[] = {
        {buffer, 5, 0, 0, 0, "ERROR!!! :: audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)\n"},
        {99, 4, 0, 0, 0, "audio_create_buffer_sound: Invalid buffer id: 99\n"},
        {empty, 4, 0, 0, 0, nullptr},
        {buffer, 4, 0, 0, 3,
         "ERROR!!! :: audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {buffer, 4, 0, 201, 0, "audio_create_buffer_sound: not enough data in buffer to create sound with offset 0 length 201"},
        {buffer, 4, 150, 51, 0, "audio_create_buffer_sound: not enough data in buffer to create sound with offset 150 length 51"},
    };
    for (const SCase& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Audio_CreateBufferSound(c.buffer, c.type, 44100, c.offset, c.length, c.channels), -1);
        std::string message = c.message != nullptr ? c.message
                                                   : "audio_create_buffer_sound: not queueing data, buffer " +
                                                         std::to_string(empty) + " is empty\n";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), message);
    }
    EXPECT_EQ(Audio_GetSound(100000), nullptr) << "nothing was made";
    // A negative length is within the data: OpenAL refuses the size, the error is reported, and the sound is
    // made all the same, without samples; playing it plays nothing.
    testing::internal::CaptureStdout();
    int negative = Audio_CreateBufferSound(buffer, 4, 44100, 0, -4, 0);
    EXPECT_EQ(negative, 100000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenAL error: 40963 (Audio_CreateBufferSound(2))\n");
    Audio_PlaySimpleSound(negative, 10, 0);
    Render(441);
    EXPECT_TRUE(Audio_FreeBufferSound(negative));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_CreatePlayQueue(4, 44100, 7), -1);
    EXPECT_EQ(Audio_CreatePlayQueue(2, 44100, 0), -1);
    EXPECT_EQ(CallBuiltin("audio_queue_sound", {Real(200000), Real(buffer), Real(0), Real(0)}).Real(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR!!! :: audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n"
              "ERROR!!! :: audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)\n"
              "audio_queue_buffer_sound : Invalid queue id: 200000\n");
    // Strict arguments: a string is refused before the worker runs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_create_buffer_sound", {Real(buffer), Text("4"), Real(1), Real(0), Real(0), Real(0)}).Real(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Illegal argument type"), std::string::npos);
}

TEST_F(AudioBuffers, IdsComeBackAndABufferInUseCannotBeDeleted)
{
    Start(Sounds({441}));
    int buffer = MakeBuffer(Pattern(100, 0));
    for (int i = 0; i < 17; i++) EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 44100, 0, 0, 0), 100000 + i);
    EXPECT_EQ(Audio_BufferSoundTable().GetLength(), 32) << "the table grows by 16 slots";
    EXPECT_TRUE(Audio_FreeBufferSound(100003));
    EXPECT_FALSE(Audio_FreeBufferSound(100003));
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 44100, 0, 0, 0), 100003);
    EXPECT_EQ(BufferPool_Get(buffer)->GetUseCount(), 17);

    testing::internal::CaptureStdout();
    BufferPool_Delete(buffer);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Cannot delete buffer, it's in use"), std::string::npos);
    ASSERT_NE(BufferPool_Get(buffer), nullptr);
    for (int i = 0; i < 17; i++) Audio_FreeBufferSound(100000 + i);
    BufferPool_Delete(buffer);
    EXPECT_EQ(BufferPool_Get(buffer), nullptr) << "freed sounds give their uses back";
}

// ---------------------------------------------------------------------------------------------------
// Play queues
// ---------------------------------------------------------------------------------------------------

TEST_F(AudioBuffers, AQueuePlaysItsBuffersInOrderAndReportsEachOne)
{
    Start(Sounds({441}));
    std::vector<int16_t> a = Pattern(1500, 1), b = Pattern(2500, 2), c = Pattern(1000, 3);
    int ba = MakeBuffer(a), bb = MakeBuffer(b), bc = MakeBuffer(c);
    testing::internal::CaptureStdout();
    int queue = int(CallBuiltin("audio_create_play_queue", {Real(4), Real(44100), Real(0)}).Real());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "create queue 200000\n");
    ASSERT_EQ(queue, 200000);
    int play = int(CallBuiltin("audio_queue_sound", {Real(queue), Real(ba), Real(0), Real(0)}).Real());
    EXPECT_GT(play, 400000);
    EXPECT_EQ(CallBuiltin("audio_queue_sound", {Real(queue), Real(bb), Real(0), Real(0)}).Real(), play);
    EXPECT_EQ(CallBuiltin("audio_queue_sound", {Real(queue), Real(bc), Real(0), Real(0)}).Real(), play);
    EXPECT_LT(Render(500).Level(0, 500), 1e-6) << "queueing never starts the source";

    CallBuiltin("audio_play_sound", {Real(queue), Real(10), Real(0)});
    Output out = Render(5200);
    std::vector<int16_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    SFit fit = Fit(out, 0, AsFloat(all));
    EXPECT_GT(fit.gain, 0.5);
    EXPECT_LT(fit.error, 1e-4) << "the three buffers play back to back, sample for sample";
    EXPECT_EQ(out.SilentFrom(), 5000);

    // All three finished before this step: the game receives their events in the order they finished.
    HTTP_REQ_CONTEXT* before = Async_RequestList;
    SoundTick();
    std::vector<SAsyncDsMapEvent> played = EventsSince(before);
    ASSERT_EQ(played.size(), 3u);
    const int buffers[] = {ba, bb, bc};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(played[i].eventType, 74);
        EXPECT_EQ(MapReal(played[i].mapId, "queue_id"), 200000);
        EXPECT_EQ(MapReal(played[i].mapId, "buffer_id"), buffers[i]) << i;
        EXPECT_EQ(MapReal(played[i].mapId, "queue_shutdown"), 0);
    }
    EXPECT_EQ(Audio_GetSound(100000), nullptr) << "a played buffer sound is freed";

    // Two more, never played: freeing the queue reports both as shut down.
    CallBuiltin("audio_queue_sound", {Real(queue), Real(bb), Real(0), Real(0)});
    CallBuiltin("audio_queue_sound", {Real(queue), Real(ba), Real(0), Real(0)});
    before = Async_RequestList;
    EXPECT_EQ(CallBuiltin("audio_free_play_queue", {Real(queue)}).Real(), 1);
    std::vector<SAsyncDsMapEvent> shut = EventsSince(before);
    ASSERT_EQ(shut.size(), 2u);
    EXPECT_EQ(MapReal(shut[0].mapId, "buffer_id"), bb);
    EXPECT_EQ(MapReal(shut[1].mapId, "buffer_id"), ba);
    EXPECT_EQ(MapReal(shut[1].mapId, "queue_shutdown"), 1);
    EXPECT_EQ(BufferPool_Get(bb)->GetUseCount(), 0);
    EXPECT_EQ(CallBuiltin("audio_free_play_queue", {Real(queue)}).Real(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_queue_sound", {Real(queue), Real(ba), Real(0), Real(0)}).Real(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio_queue_buffer_sound : Invalid queue id: 200000\n");
}

TEST_F(AudioBuffers, BuffersQueuedOnAVoiceThatPlayedBeforeWaitForThePlay)
{
    Start(Sounds({441}));
    // Voice 0 plays a sound to its end: its source is left stopped.
    Audio_PlaySimpleSound(0, 10, 0);
    Render(1000);
    std::vector<int16_t> a = Pattern(1200, 4), b = Pattern(800, 5);
    int ba = MakeBuffer(a), bb = MakeBuffer(b);
    int queue = Audio_CreatePlayQueue(4, 44100, 0);
    Audio_QueueBufferSound(queue, ba, 0, 0);
    Audio_QueueBufferSound(queue, bb, 0, 0);
    HTTP_REQ_CONTEXT* before = Async_RequestList;
    SoundTick();
    EXPECT_TRUE(EventsSince(before).empty()) << "nothing was played yet";
    Audio_PlaySimpleSound(queue, 10, 0);
    Output out = Render(2100);
    std::vector<int16_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_LT(Fit(out, 0, AsFloat(all)).error, 1e-4);
    EXPECT_EQ(out.SilentFrom(), 2000);
    // Once the queue has run dry, a new buffer waits for the next play too.
    SoundTick();
    Audio_QueueBufferSound(queue, ba, 0, 0);
    before = Async_RequestList;
    SoundTick();
    EXPECT_TRUE(EventsSince(before).empty());
    Audio_PlaySimpleSound(queue, 10, 0);
    EXPECT_LT(Fit(Render(1300), 0, AsFloat(a)).error, 1e-4);
}

// ---------------------------------------------------------------------------------------------------
// Sync groups
// ---------------------------------------------------------------------------------------------------

// The Ogg file decoded to 16-bit samples, as the group's thread decodes it.
std::vector<int16_t> DecodeOgg(const std::string& name)
{
    std::vector<int16_t> pcm;
    FILE* f = std::fopen(name.c_str(), "rb");
    OggVorbis_File vf;
    if (f == nullptr || ov_open(f, &vf, nullptr, 0) != 0) return pcm;
    char block[4096];
    int section = 0;
    for (long got; (got = ov_read(&vf, block, sizeof block, &section)) > 0;)
        pcm.insert(pcm.end(), reinterpret_cast<int16_t*>(block), reinterpret_cast<int16_t*>(block + got));
    ov_clear(&vf);
    return pcm;
}

class AudioSyncGroup : public AudioBuffers {
protected:
    // Renders count frames in steps of a quarter block, letting the group's thread refill after each.
    Output Play(int group, int count)
    {
        ALuint source = g_OggAudio.GetSyncGroup(group)->GetSource();
        Output all;
        for (int done = 0; done < count; done += 8192) {
            Output part = Render(std::min(8192, count - done));
            all.frames.insert(all.frames.end(), part.frames.begin(), part.frames.end());
            // Refilled: nothing processed and both blocks queued again (a paused or stopped group waits not).
            EXPECT_TRUE(WaitUntil([&] {
                ALint processed = 0, queued = 0, state = 0;
                alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                alGetSourcei(source, AL_SOURCE_STATE, &state);
                return (processed == 0 && queued == 2) || state != AL_PLAYING;
            }));
        }
        return all;
    }

    static bool WaitUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000; i++) {
            if (condition()) return true;
            CThread::Sleep(1);
        }
        return false;
    }
};

TEST_F(AudioSyncGroup, TwoStreamsStayInStepThroughAPauseAndASilencedStretch)
{
    Start(Sounds({441}));
    WriteOgg("assets/layer.ogg", Sweep(70000));
    std::vector<int16_t> x = DecodeOgg("assets/layer.ogg");
    ASSERT_GT(x.size(), 60000u);
    int s1 = int(CallBuiltin("audio_create_stream", {Text("layer.ogg")}).Real());
    int s2 = int(CallBuiltin("audio_create_stream", {Text("layer.ogg")}).Real());
    Audio_SoundGain(s1, 0.5f, 0);
    Audio_SoundGain(s2, 0.5f, 0);
    int buffer = Audio_CreateBufferSound(MakeBuffer(Pattern(100, 0)), 4, 44100, 0, 0, 0);

    int group = int(CallBuiltin("audio_create_sync_group", {Real(1)}).Real());
    EXPECT_EQ(group, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_play_in_sync_group", {Real(group), Real(buffer)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_play_in_sync_group", {Real(group), Real(777)}).Real(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: cannot play uncompressed sounds in a sync group\nError: no sound exists for soundid 777\n");
    EXPECT_EQ(CallBuiltin("audio_play_in_sync_group", {Real(group), Real(s1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_play_in_sync_group", {Real(group), Real(s2)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("audio_sync_group_is_playing", {Real(group)}).Real(), 0);
    CallBuiltin("audio_start_sync_group", {Real(group)});
    EXPECT_EQ(CallBuiltin("audio_sync_group_is_playing", {Real(group)}).Real(), 1);
    ASSERT_TRUE(WaitUntil([&] {
        ALint state = 0;
        alGetSourcei(g_OggAudio.GetSyncGroup(group)->GetSource(), AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }));

    // Two halves of the same sound, in step, add up to the sound itself.
    auto expectInStep = [&](const Output& out, int from, int64_t position, int count, const char* when) {
        std::vector<float> expected(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) expected[size_t(i)] = x[size_t((position + i) % int64_t(x.size()))] / 32768.0f;
        SFit fit = Fit(out, from, expected);
        EXPECT_GT(fit.gain, 0.5) << when;
        EXPECT_LT(fit.error, 1e-3) << when;
    };
    int64_t position = 0;
    Output first = Play(group, 40000);
    expectInStep(first, 0, position, 40000, "from the start");
    position += 40000;
    // The track position counts from the end of the blocks mixed so far: two blocks of 32768 ahead.
    EXPECT_NEAR(CallBuiltin("audio_sync_group_get_track_pos", {Real(group)}).Real(), (40000.0 + 65536) / 44100, 0.01);

    // The group's thread carries out a pause or a resume at its next pass: wait for the source to show it
    // (a fixed sleep was too short on a busy machine).
    auto sourceState = [&] {
        ALint state = 0;
        alGetSourcei(g_OggAudio.GetSyncGroup(group)->GetSource(), AL_SOURCE_STATE, &state);
        return state;
    };
    CallBuiltin("audio_pause_sync_group", {Real(group)});
    ASSERT_TRUE(WaitUntil([&] { return sourceState() == AL_PAUSED; })) << "the pause was carried out";
    EXPECT_LT(Render(4000).Level(0, 4000), 1e-6) << "a paused group is silent";
    CallBuiltin("audio_resume_sync_group", {Real(group)});
    ASSERT_TRUE(WaitUntil([&] { return sourceState() == AL_PLAYING; })) << "the resume was carried out";
    Output resumed = Play(group, 20000);
    expectInStep(resumed, 0, position, 20000, "after the pause");
    position += 20000;

    // Silenced below 0.01 the second sound is not decoded; back at 0.5 it is put back at the group's position.
    Audio_SoundGain(s2, 0.0f, 0);
    Output silenced = Play(group, 3 * 32768);
    position += 3 * 32768;
    Audio_SoundGain(s2, 0.5f, 0);
    Output back = Play(group, 3 * 32768);
    double half = silenced.Level(2 * 32768, 3 * 32768) / first.Level(0, 32768);
    EXPECT_NEAR(half, 0.5, 0.1) << "one of the two halves alone";
    expectInStep(back, 2 * 32768, position + 2 * 32768, 32768, "after the silenced stretch");

    CallBuiltin("audio_stop_sync_group", {Real(group)});
    EXPECT_EQ(CallBuiltin("audio_sync_group_is_playing", {Real(group)}).Real(), 0);
    Audio_SetSyncGroupDebug(group);
    CallBuiltin("audio_destroy_sync_group", {Real(group)});
    EXPECT_EQ(CallBuiltin("audio_sync_group_get_track_pos", {Real(group)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_create_sync_group", {Real(0)}).Real(), 0) << "the id is reused";
    // The debug display still names the id, so it shows the new group that took it.
    s_Drawn.clear();
    Audio_DrawSyncGroup(RECORDING_CANVAS);
    ASSERT_FALSE(s_Drawn.empty());
    EXPECT_EQ(s_Drawn[0], "text 10 100 ffffffff Audio Sync Debug 0, 0 channels, 0 fails");
    Audio_SetSyncGroupDebug(-1);
}

TEST_F(AudioSyncGroup, AGroupThatDoesNotLoopStillRepeatsAShortSoundThroughItsFirstBlock)
{
    Start(Sounds({441}));
    int group = Audio_CreateSyncGroup(false);
    WriteOgg("assets/short.ogg", Sweep(20000));
    std::vector<int16_t> x = DecodeOgg("assets/short.ogg");
    ASSERT_EQ(x.size(), 20000u);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, int(CallBuiltin("audio_create_stream", {Text("short.ogg")}).Real())), 0);
    Audio_StartSyncGroup(group);
    COggSyncGroup* g = g_OggAudio.GetSyncGroup(group);
    ASSERT_TRUE(WaitUntil([&] { return Ogg_SourceState(g->GetSource()) == AL_PLAYING; }));
    // Nothing rendered yet: the two mono blocks of 32768 samples just queued.
    EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(group), 65536.0f / 44100.0f);

    // Block 0 holds the sound and then its start again; block 1 goes on from the group's position and stops at
    // the sound's end, as the group does not loop.
    Output out = Play(group, 2 * 32768);
    std::vector<float> sound = AsFloat(x);
    std::vector<float> first(32768);
    for (size_t i = 0; i < first.size(); i++) first[i] = sound[i % sound.size()];
    SFit fit = Fit(out, 0, first);
    EXPECT_GT(fit.gain, 0.5);
    EXPECT_LT(fit.error, 1e-3);
    std::vector<float> rest(sound.begin() + 12768, sound.end());
    EXPECT_LT(Fit(out, 32768, rest).error, 1e-3);
    EXPECT_LT(out.Level(32768 + 7232, 2 * 32768), 1e-6);
    g_OggAudio.DestroySyncGroup(group);
}

// A group plays in the format of the stream in slot 0: three channels give blocks of 65536 / (2 x 3)
// samples. When slot 0 does not open, the group has no format and does not start, whatever the later slots
// hold.
TEST_F(AudioSyncGroup, TheStreamInSlotZeroAloneGivesTheFormatAndTheBlock)
{
    Start(Sounds({441}));
    WriteOgg("assets/surround.ogg", Sweep(30000), 3);
    WriteOgg("assets/short.ogg", Sweep(20000));
    WriteRaw("assets/broken.ogg", std::string(4096, 'x'));
    int group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, int(CallBuiltin("audio_create_stream", {Text("surround.ogg")}).Real())), 0);
    Audio_StartSyncGroup(group);
    COggSyncGroup* g = g_OggAudio.GetSyncGroup(group);
    ASSERT_TRUE(WaitUntil([&] { return Ogg_SourceState(g->GetSource()) == AL_PLAYING; }));
    EXPECT_FLOAT_EQ(Audio_GetSyncGroupTrackPos(group), 2 * 10922.0f / 44100.0f);
    g_OggAudio.DestroySyncGroup(group);

    group = Audio_CreateSyncGroup(true);
    g = g_OggAudio.GetSyncGroup(group);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, int(CallBuiltin("audio_create_stream", {Text("broken.ogg")}).Real())), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, int(CallBuiltin("audio_create_stream", {Text("short.ogg")}).Real())), 1);
    Audio_StartSyncGroup(group);
    ASSERT_NE(g_OggAudio.GetChannel(-1, group), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !g->IsChannelActive(0); })) << "slot 0 fails to open";
    CThread::Sleep(50);
    EXPECT_NE(Ogg_SourceState(g->GetSource()), AL_PLAYING);
    g_OggAudio.DestroySyncGroup(group);
}

TEST_F(AudioSyncGroup, AFullGroupRefusesAndAStreamGoneFromItsSlotFallsSilent)
{
    Start(Sounds({441}));
    WriteOgg("assets/short.ogg", Sweep(20000));
    int stream = int(CallBuiltin("audio_create_stream", {Text("short.ogg")}).Real());
    int group = Audio_CreateSyncGroup(true);
    COggSyncGroup* g = g_OggAudio.GetSyncGroup(group);
    // A slot per source of one worker: 32 of the first pool's 128 sources (a later start-up makes one more).
    int capacity = g_OggAudio.GetChannelTotal() / 4;
    ASSERT_EQ(g->GetCapacity(), capacity);
    EXPECT_GE(capacity, 32);
    // A group's channels belong to no engine channel (-1): asked for -1, the group gives the slot of its first
    // added sound, none before a sound was added; other channels and other ids give none.
    EXPECT_EQ(g_OggAudio.GetChannel(-1, group), nullptr);
    for (int i = 0; i < capacity; i++) EXPECT_EQ(Audio_PlayInSyncGroup(group, stream), i);
    SOggChannel* first = g_OggAudio.GetChannel(-1, group);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->channelIndex, -1);
    EXPECT_EQ(g_OggAudio.GetChannel(0, group), nullptr);
    EXPECT_EQ(g_OggAudio.GetChannel(-1, group + 1), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_PlayInSyncGroup(group, stream), capacity);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many sounds added to sync group, not adding this one.\n");
    Audio_SoundGain(stream, 1.0f / 64, 0);
    // Before the first start no stream is open: a slot's length is the largest 64-bit number.
    Audio_SetSyncGroupDebug(group);
    s_Drawn.clear();
    Audio_DrawSyncGroup(RECORDING_CANVAS);
    ASSERT_GT(s_Drawn.size(), size_t(2));
    EXPECT_EQ(s_Drawn[1], "text 10 128 ffffffff 0 buffers queued");
    EXPECT_NE(s_Drawn[2].find("short.ogg : 0 bytes 1 channels 44100 hz synclen 9223372036854775807 (0)"),
              std::string::npos)
        << s_Drawn[2];
    Audio_SetSyncGroupDebug(-1);
    Audio_StartSyncGroup(group);
    ASSERT_TRUE(WaitUntil([&] { return Ogg_SourceState(g->GetSource()) == AL_PLAYING; }));
    Play(group, 16384);
    // The debug display: a head line, the two queued blocks with the play head, a line per slot.
    Audio_SetSyncGroupDebug(group);
    s_Drawn.clear();
    Audio_DrawSyncGroup(RECORDING_CANVAS);
    ASSERT_EQ(s_Drawn.size(), size_t(5 + capacity));
    EXPECT_EQ(s_Drawn[0].rfind("text 10 100 ffffffff Audio Sync Debug 0, " + std::to_string(capacity) + " channels, ", 0), 0u)
        << s_Drawn[0];
    // Its lines are 14 apart, whatever the overlay's line height.
    EXPECT_EQ(s_Drawn[1], "rect 10 128 100 14 ffffffff");
    // The play head: 16384 mono samples into the first block of 32768.
    EXPECT_EQ(s_Drawn[2], "rect 60 128 1 14 ff0000ff");
    EXPECT_EQ(s_Drawn[3], "rect 115 128 100 14 ffffffff");
    EXPECT_EQ(s_Drawn[4], "text 10 128 ffffffff 2 buffers queued");
    EXPECT_NE(s_Drawn[5].find("Channel 0 : "), std::string::npos) << s_Drawn[5];
    EXPECT_NE(s_Drawn[5].find("short.ogg : 20000 bytes 1 channels 44100 hz synclen 20000 (5536)"), std::string::npos)
        << s_Drawn[5];
    Audio_SetSyncGroupDebug(-1);
    // Destroying the stream takes it out of every slot before its record goes.
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    Play(group, 3 * 32768);
    EXPECT_LT(Render(2000).Level(0, 2000), 1e-6);
    // A slot whose stream ended shows the decoder's answer without a stream.
    Audio_SetSyncGroupDebug(group);
    s_Drawn.clear();
    Audio_DrawSyncGroup(RECORDING_CANVAS);
    ASSERT_GT(s_Drawn.size(), size_t(5));
    EXPECT_NE(s_Drawn[5].find("Channel 0 : NULL : -131 bytes 1 channels 44100 hz synclen 20000 ("), std::string::npos)
        << s_Drawn[5];
    Audio_SetSyncGroupDebug(-1);
    g_OggAudio.DestroySyncGroup(group);
}

TEST_F(AudioSyncGroup, WithoutTheAudioEngineSyncGroupsGiveTheirNeutralResults)
{
    g_CommandLine.noAudio = true;
    Start(Sounds({441}));
    EXPECT_EQ(CallBuiltin("audio_create_sync_group", {Real(0)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_play_in_sync_group", {Real(0), Real(0)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_sync_group_is_playing", {Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_sync_group_get_track_pos", {Real(0)}).Real(), -1);
    // A buffer sound is made without OpenAL and cannot be queued.
    testing::internal::CaptureStdout();
    int buffer = MakeBuffer(Pattern(100, 0));
    EXPECT_EQ(Audio_CreateBufferSound(buffer, 4, 44100, 0, 0, 0), 100000);
    int queue = Audio_CreatePlayQueue(4, 44100, 0);
    EXPECT_EQ(Audio_QueueBufferSound(queue, buffer, 0, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "create queue 200000\n");
}

// ---------------------------------------------------------------------------------------------------
// Recording, the debug displays
// ---------------------------------------------------------------------------------------------------

TEST_F(AudioBuffers, RecordingRefusesDevicesThatAreNotListed)
{
    Start(Sounds({441}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Audio_GetRecorderInfo(0), -1) << "no list before the count";
    EXPECT_EQ(Audio_StartRecording(0), -1);
    int count = int(CallBuiltin("audio_get_recorder_count", {}).Real());
    EXPECT_EQ(Audio_GetRecorderInfo(count), -1);
    EXPECT_EQ(CallBuiltin("audio_start_recording", {Real(count)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("audio_stop_recording", {Real(0)}).Real(), -1);
    std::string expected = "audio_get_recorder_info: device 0 not available\naudio_start_recording: device 0 out of range\n" +
                           ("audio_get_recorder_info: device " + std::to_string(count) + " not available\n") +
                           ("audio_start_recording: device " + std::to_string(count) + " out of range\n") +
                           "audio_stop_recording : recorder 0 is not currently recording\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    if (count > 0) {
        int info = Audio_GetRecorderInfo(0);
        EXPECT_EQ(MapReal(info, "index"), 0);
        EXPECT_EQ(MapReal(info, "data_format"), 4);
        EXPECT_EQ(MapReal(info, "sample_rate"), 16000);
        EXPECT_EQ(MapReal(info, "channels"), 0);
    }
}


// A capture device of the test's own: OpenAL's ALSA back end records from an ALSA device, defined in the test's
// HOME, that reads a 500 Hz tone from a file (ALSA's file plugin over its null device, which delivers at once
// whatever is asked, so the events' pace cannot be checked here). OpenAL reads its configuration once per process, so the test
// needs a process of its own (as ctest runs it); in a process where OpenAL already started it is skipped.
TEST_F(AudioBuffers, ARecordingDeliversTheCapturedToneInItsEvents)
{
    std::string root = std::filesystem::current_path().string();
    std::vector<int16_t> tone(16000 * 4);
    for (size_t i = 0; i < tone.size(); i++) tone[i] = int16_t(8000 * std::sin(2 * M_PI * 500.0 * double(i) / 16000));
    WriteAll("tone.raw", std::vector<uint8_t>(reinterpret_cast<uint8_t*>(tone.data()),
                                              reinterpret_cast<uint8_t*>(tone.data() + tone.size())));
    WriteAll("home/.asoundrc", "pcm.tonein {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \"" + root +
                                   "/tone.raw\"\n format \"raw\"\n}\n");
    WriteAll("alsoft.conf", "[alsa]\ncapture = tonein\n");
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    std::string savedDrivers = drivers != nullptr ? drivers : "";
    setenv("ALSOFT_CONF", (root + "/alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "alsa", 1);
    Start(Sounds({441}));
    unsetenv("ALSOFT_CONF");
    if (drivers != nullptr) setenv("ALSOFT_DRIVERS", savedDrivers.c_str(), 1);
    else unsetenv("ALSOFT_DRIVERS");

    int count = int(CallBuiltin("audio_get_recorder_count", {}).Real());
    int device = -1;
    for (int i = 0; i < count; i++) {
        int info = Audio_GetRecorderInfo(i);
        OwnedValue key = Text("name");
        SMapEntry* entry = DsMapGet(info)->Find(&key.v);
        if (entry != nullptr && Value_IsString(&entry->value) && std::string(entry->value.str) == "ALSA Default") device = i;
    }
    if (device < 0) GTEST_SKIP() << "OpenAL lists no ALSA capture device here";
    testing::internal::CaptureStdout();
    int recorder = int(CallBuiltin("audio_start_recording", {Real(device)}).Real());
    std::string console = testing::internal::GetCapturedStdout();
    if (recorder == -1) GTEST_SKIP() << "the test's capture device could not be opened: " << console;
    EXPECT_EQ(recorder, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_start_recording", {Real(device)}).Real(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "audio_start_recording: device " + std::to_string(device) + " already recording\n");

    HTTP_REQ_CONTEXT* before = Async_RequestList;
    CThread::Sleep(150);
    SoundTick();
    std::vector<SAsyncDsMapEvent> events = EventsSince(before);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, 73);
    EXPECT_EQ(MapReal(events[0].mapId, "channel_index"), 0);
    int bytes = int(MapReal(events[0].mapId, "data_len"));
    EXPECT_GT(bytes, 3200) << "more than a tenth of a second";
    EXPECT_EQ(bytes % 2, 0);
    EXPECT_EQ(MapReal(events[0].mapId, "buffer_id"), events[0].bufferId);
    IBuffer* buffer = BufferPool_Get(events[0].bufferId);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetUsedSize(), bytes);
    // The captured signal is the tone: 500 Hz is 1000 sign changes a second.
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer->GetData());
    int n = bytes / 2, changes = 0;
    for (int i = 1; i < n; i++) changes += (samples[i - 1] < 0) != (samples[i] < 0);
    EXPECT_NEAR(changes * 16000.0 / n / 2, 500.0, 5.0);
    int16_t peak = *std::max_element(samples, samples + n);
    EXPECT_NEAR(peak, 8000, 10);

    EXPECT_EQ(CallBuiltin("audio_stop_recording", {Real(recorder)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_start_recording", {Real(device)}).Real(), 0) << "the slot is used again";

    // The end of the game closes the recorder; the next game of the process still has the device list.
    Sound_Quit();
    FreeGameData();
    Start(Sounds({441}));
    EXPECT_EQ(CallBuiltin("audio_start_recording", {Real(device)}).Real(), 0);
    Audio_StopRecording(0);
}

TEST_F(AudioBuffers, TheDebugDisplayDrawsARowPerPlayingSourceWithItsPosition)
{
    Start(Sounds({441}));
    s_Drawn.clear();
    Audio_DrawSources(RECORDING_CANVAS);
    EXPECT_TRUE(s_Drawn.empty()) << "nothing plays";

    int sound = Audio_CreateBufferSound(MakeBuffer(Pattern(4000, 0)), 4, 44100, 0, 0, 0);
    int play = Audio_PlaySimpleSound(sound, 10, 1);
    Audio_SoundGain(play, 0.5f, 0);
    Render(2000);  // half-way through the buffer
    Audio_DrawSources(RECORDING_CANVAS);
    ASSERT_EQ(s_Drawn.size(), 9u);
    ALuint source = Audio_GetSource(0);
    EXPECT_EQ(s_Drawn[0], "text 10 100 ffffffff " + std::to_string(source));
    EXPECT_EQ(s_Drawn[2], "text 138 100 ffffffff 0") << "processed, after two 8-letter columns";
    EXPECT_EQ(s_Drawn[4], "text 186 100 ffffffff 32768") << "a gain of 0.5";
    EXPECT_EQ(s_Drawn[5], "text 226 100 ffffffff 000007d0") << "the offset in sample frames";
    EXPECT_EQ(s_Drawn[6], "rect 290 100 100 17 ffffffff");
    EXPECT_EQ(s_Drawn[8], "rect 340 100 1 17 ff0000ff") << "the marker half-way along the bar";

    CallBuiltin("audio_debug", {Real(1)});
    EXPECT_EQ(g_CommandLine.debugFlags, 16u);
    CallBuiltin("audio_sync_group_debug", {Real(0)});
    EXPECT_EQ(g_CommandLine.debugFlags, 32u) << "one display replaces the other";
    CallBuiltin("audio_sync_group_debug", {Real(-1)});
    EXPECT_EQ(g_CommandLine.debugFlags, 0u);
}

// ---------------------------------------------------------------------------------------------------
// The legacy sound system
// ---------------------------------------------------------------------------------------------------

class SoundLegacy : public AudioBuffers {
protected:
    // The sound resource builtins belong to the resource group.
    void SetUp() override
    {
        AudioBuffers::SetUp();
        int id = -1;
        if (!Function_FindId("sound_add", &id)) InitResourceFunctions();
    }

    // The game without the new-audio switch: its sounds go to the legacy table.
    void StartLegacy(const DataFile::Game& game)
    {
        g_GameOptions.newAudio = false;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(DataFile::Write(game, bytes, error)) << error;
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()) + 1, __FILE__, __LINE__, true));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        DataFile_ClearFault();
        Sound_Clear();
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t length;
            std::memcpy(&length, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], "SOND", 4) == 0) {
                ASSERT_TRUE(Sound_Init(data + at + 8, length, data));
            }
            if (std::memcmp(&bytes[at], "AUDO", 4) == 0) {
                ASSERT_TRUE(Wave_Init(data + at + 8, length, data));
            }
            at += 8 + length;
        }
        Sound_Prepare();
        Sound_PrepareAll();
    }

    void TearDown() override
    {
        Sound_Clear();
        AudioBuffers::TearDown();
    }

    // Sounds with the preload flag (the group field) set, and one music sound named ".mp3".
    static DataFile::Game Game()
    {
        DataFile::Game game = Sounds({4410, 4410, 4410});
        for (auto& sound : game.sounds) sound->group = 1;
        game.sounds.push_back(DataFile::Sound{"snd_theme", 1, ".mp3", "theme.mp3", 0, 1.0f, 0.0f, 0, -1});
        return game;
    }
};

TEST_F(SoundLegacy, AGameWithoutTheNewAudioSwitchPlaysThroughTheLegacySystem)
{
    StartLegacy(Game());
    EXPECT_EQ(Sound_GetCount(), 4);
    EXPECT_EQ(Sound_Find("snd_1"), 1);
    EXPECT_EQ(CallBuiltin("audio_system", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("audio_play_sound", {Real(0), Real(10), Real(0)}).Real(), -1);

    CallBuiltin("sound_play", {Real(0)});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(0)}).Real(), 1);
    Output out = Render(8820);
    EXPECT_GT(out.Level(0, 4400), 0.2);
    EXPECT_NEAR(out.SilentFrom(), 4410, 2);
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(0)}).Real(), 0);

    // Volume: the stored volume reaches the playing sources in the next frame.
    CallBuiltin("sound_loop", {Real(1)});
    double full = Frames(1).Level(0, FRAME_SAMPLES);
    CallBuiltin("sound_volume", {Real(1), Real(0.5)});
    Frames(1);
    EXPECT_NEAR(Frames(1).Level(0, FRAME_SAMPLES) / full, 0.5, 0.02);
    CallBuiltin("sound_stop", {Real(1)});
    EXPECT_LT(Render(3000).Level(2048, 3000), 1e-4);
    // The master volume scales every new play: 0.5 of the stored 0.5.
    CallBuiltin("sound_global_volume", {Real(0.5)});
    CallBuiltin("sound_play", {Real(1)});
    EXPECT_NEAR(Render(2000).Level(100, 2000) / full, 0.25, 0.02);
    CallBuiltin("sound_global_volume", {Real(1)});

    // Halves to even: 2.5 plays sound 2.
    CallBuiltin("sound_play", {Real(2.5)});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(2)}).Real(), 1);
    // A sample plays four copies at once; a fifth restarts the oldest.
    for (int i = 0; i < 4; i++) CallBuiltin("sound_play", {Real(2)});
    CallBuiltin("sound_stop_all", {});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(2)}).Real(), 0);
}

// Only the extension of a sound of another kind than 0 makes it music: a kind-0 sound whose extension reads
// ".mp3" but whose file name is not music loads and plays its sample.
TEST_F(SoundLegacy, AKindZeroSoundPlaysItsSampleWhateverItsExtension)
{
    DataFile::Game game = Game();
    game.sounds[0]->extension = ".mp3";
    StartLegacy(game);
    CallBuiltin("sound_play", {Real(0)});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(0)}).Real(), 1);
    EXPECT_GT(Render(4000).Level(0, 4000), 0.2);
}

TEST_F(SoundLegacy, BuiltinsReportMissingSoundsAndTheCdStubsAnswer)
{
    StartLegacy(Game());
    testing::internal::CaptureStdout();
    CallBuiltin("sound_play", {Real(9)});
    CallBuiltin("sound_effect_echo", {Real(9), Real(0), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(9)}).Real(), 0);
    std::string console = testing::internal::GetCapturedStdout();
    size_t first = console.find("Sound does not exist.");
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_NE(console.find("Sound does not exist.", first + 1), std::string::npos) << "once per builtin with an index";
    // The music sound plays through the music player, by name.
    testing::internal::CaptureStdout();
    CallBuiltin("sound_play", {Real(3)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("OpenAL_PlayMP3: theme.mp3\n"), std::string::npos);
    // A music name of any length goes to the player whole.
    const std::string longName = std::string(1500, 'm') + ".mp3";
    testing::internal::CaptureStdout();
    Sound_PlaySample(longName.c_str(), -1, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("OpenAL_PlayMP3: " + longName + "\n"), std::string::npos);

    struct SCase {
        const char* name;
        int argc;
        double result;
    };
    const SCase cases[] = {{"cd_present", 0, 1}, {"cd_number", 0, 0}, {"cd_playing", 0, 0}, {"cd_track_length", 1, 0},
                           {"cd_init", 0, -7}, {"cd_play", 2, -7}, {"cd_open_door", 0, -7}};
    for (const SCase& c : cases) {
        std::vector<Value> args(size_t(c.argc), Value_MakeReal(1));
        OwnedValue result;
        result.v = Value_MakeReal(-7);
        CallBuiltinOn(c.name, &result.v, c.argc, args.data());
        EXPECT_EQ(result.Real(), c.result) << c.name;
    }
    OwnedValue text;
    Value command = Value_MakeString("play cdaudio");
    CallBuiltinOn("MCI_command", &text.v, 1, &command);
    Value_Free(&command);
    EXPECT_EQ(text.Text(), "");
}

// The sound resource builtins on the legacy table: a sound added from a file plays, is replaced in its
// slot under the name it was added with, and is deleted; a file that does not load and an index that names
// nothing give -1, 0 and the reports.
TEST_F(SoundLegacy, SoundsAreAddedReplacedAndDeletedInTheLegacyTable)
{
    StartLegacy(Game());
    // Two files of 2000 samples of one value each, above and below the middle.
    for (int16_t value : {8000, -8000}) {
        std::vector<uint8_t> wave = DataFile::WaveFile(std::vector<int16_t>(2000, value), 44100, 1);
        WriteRaw(SaveDir() + (value > 0 ? "high.wav" : "low.wav"), std::string(wave.begin(), wave.end()));
    }
    // The sign of what the next 3000 frames play, 0 for silence, and where the silence starts.
    auto played = [](int index) {
        CallBuiltin("sound_play", {Real(index)});
        Output out = Render(3000);
        float middle = out.frames[1000 * 2];
        return std::make_pair(middle > 0.01f ? 1 : middle < -0.01f ? -1 : 0, out.SilentFrom());
    };

    EXPECT_EQ(CallBuiltin("sound_add", {Text("high.wav"), Real(0), Real(1)}).Real(), 4);
    EXPECT_EQ(CallBuiltin("sound_get_name", {Real(4)}).Text(), "high.wav");
    EXPECT_EQ(CallBuiltin("sound_get_kind", {Real(4)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sound_get_preload", {Real(4)}).Real(), 1);
    EXPECT_EQ(played(4), std::make_pair(1, 2000));

    EXPECT_EQ(CallBuiltin("sound_replace", {Real(4), Text("low.wav"), Real(0), Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_get_name", {Real(4)}).Text(), "high.wav") << "the slot keeps its name";
    EXPECT_EQ(CallBuiltin("sound_get_preload", {Real(4)}).Real(), 0);
    EXPECT_EQ(played(4), std::make_pair(-1, 2000)) << "prepared at its first play";
    // Discarded, the sample is made again at the next play; restored, at once.
    CallBuiltin("sound_discard", {Real(4)});
    EXPECT_EQ(played(4), std::make_pair(-1, 2000));
    CallBuiltin("sound_restore", {Real(4)});
    EXPECT_EQ(played(4), std::make_pair(-1, 2000));

    // A file that does not load: -1 and an empty sound at the new index; 0 for a replacement, no report.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("sound_add", {Text("missing.wav"), Real(0), Real(1)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("sound_exists", {Real(5)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_replace", {Real(5), Text("missing.wav"), Real(0), Real(1)}).Real(), 0);
    EXPECT_EQ(played(5).first, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(CallBuiltin("sound_delete", {Real(4)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("sound_exists", {Real(4)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sound_get_name", {Real(4)}).Text(), "<undefined>");
    EXPECT_EQ(CallBuiltin("sound_get_kind", {Real(4)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("sound_exists", {Real(5)}).Real(), 1) << "indices never shift";
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("sound_delete", {Real(4)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("sound_replace", {Real(4), Text("low.wav"), Real(0), Real(1)}).Real(), 0);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Trying to delete non-existing sound."), std::string::npos) << console;
    EXPECT_NE(console.find("Trying to replace non-existing sound."), std::string::npos) << console;
    EXPECT_EQ(Sound_GetCount(), 6);
}

// An empty file loads as a sound whose data ALUT refuses: the add succeeds, the row is made with ALUT's
// report, and plays of it are silent.
TEST_F(SoundLegacy, AnEmptyFileIsAddedAndItsSampleIsRefusedWithALUTsReport)
{
    StartLegacy(Game());
    WriteRaw(SaveDir() + "empty.wav", "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("sound_add", {Text("empty.wav"), Real(0), Real(1)}).Real(), 4);
    CallBuiltin("sound_play", {Real(4)});
    std::string console = testing::internal::GetCapturedStdout();
    const std::string line = "ALUT error on load 00000211(529) : The sound data was corrupt or truncated\n";
    size_t at = console.find(line);
    ASSERT_NE(at, std::string::npos) << console;
    EXPECT_EQ(console.substr(at), line) << "one report, when the row is made";
    EXPECT_EQ(CallBuiltin("sound_isplaying", {Real(4)}).Real(), 0);
    EXPECT_LT(Render(2000).Level(0, 2000), 1e-6);
}

TEST_F(SoundLegacy, WithTheAudioEngineTheGuardedBuiltinsDoNothing)
{
    Start(Sounds({441}));
    testing::internal::CaptureStdout();
    OwnedValue result;
    result.v = Value_MakeReal(-7);
    Value index = Value_MakeReal(0);
    CallBuiltinOn("sound_isplaying", &result.v, 1, &index);
    CallBuiltin("sound_play", {Real(0)});
    Value add[3] = {Value_MakeString("a.wav"), Value_MakeReal(0), Value_MakeReal(1)};
    CallBuiltinOn("sound_add", &result.v, 3, add);
    Value_Free(&add[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no report with the engine selected";
    EXPECT_EQ(result.Real(), -7) << "no result written";
    EXPECT_EQ(Sound_GetCount(), 0) << "nothing added to the legacy table";
    testing::internal::CaptureStdout();
    CallBuiltin("sound_3d_set_sound_cone", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Sound does not exist."), std::string::npos);
}

// The legacy system has a device but never starts the streaming player: no sync group can be made, and an
// OpenAL error left pending is still reported under the request's tag.
TEST_F(SoundLegacy, ASyncGroupRequestReportsAPendingOpenALError)
{
    StartLegacy(Game());
    alListenerf(AL_GAIN, -1.0f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("audio_create_sync_group", {Real(1)}).Real(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenAL error: 40963 (Audio_CreateSyncGroup)\n");
}

TEST_F(SoundLegacy, TheSoundGroupRegistersAllItsNamesInOrder)
{
    int first = -1, last = -1;
    ASSERT_TRUE(Function_FindId("sound_play", &first));
    ASSERT_TRUE(Function_FindId("audio_debug", &last));
    EXPECT_EQ(last - first + 1, 135);
    struct SCase {
        int offset;
        const char* name;
    };
    const SCase cases[] = {{22, "sound_3d_set_sound_cone"}, {23, "cd_init"}, {41, "MCI_command"},
                           {42, "audio_listener_position"}, {105, "audio_create_buffer_sound"}, {112, "audio_get_recorder_count"}};
    for (const SCase& c : cases) EXPECT_STREQ(Builtin_GetFunction(first + c.offset)->name, c.name);
    // Every name of the group has its routine once the group is registered.
    for (int i = first; i <= last; i++) EXPECT_NE(Builtin_GetFunction(i)->routine, nullptr) << Builtin_GetFunction(i)->name;
}

}  // namespace
