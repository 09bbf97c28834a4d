// AudioFixture: the audio engine on OpenAL Soft's loopback device, which renders exact sample counts without a
// clock: the fixture that writes a game's sounds with tools/datafile, loads its audio chunks and starts the
// engine, the rendered output and its levels, and Ogg Vorbis fixtures encoded at test time.
#pragma once

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "TempSaveArea.h"
#include "datafile/DataFile.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int RATE = 44100;
// One frame of the per-frame update at the room-less speed of 30.
constexpr int FRAME_SAMPLES = RATE / 30;

ALCdevice* s_Device = nullptr;
ALCcontext* s_Context = nullptr;

bool OpenLoopback()
{
    if (!alutInitWithoutContext(nullptr, nullptr)) return false;
    s_Device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (s_Device == nullptr) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, RATE, ALC_HRTF_SOFT, ALC_FALSE, 0};
    s_Context = alcCreateContext(s_Device, attributes);
    return s_Context != nullptr && alcMakeContextCurrent(s_Context);
}

void CloseLoopback()
{
    alcMakeContextCurrent(nullptr);
    if (s_Context != nullptr) alcDestroyContext(s_Context);
    if (s_Device != nullptr) alcCloseDevice(s_Device);
    s_Context = nullptr;
    s_Device = nullptr;
    alutExit();
}

// A tone of the given length: a square wave of amplitude 0.5 at 441 Hz, mono.
std::vector<uint8_t> Tone(int samples)
{
    std::vector<int16_t> pcm(static_cast<size_t>(samples));
    for (int i = 0; i < samples; i++) pcm[size_t(i)] = (i / 50) % 2 == 0 ? 16384 : -16384;
    return DataFile::WaveFile(pcm, RATE, 1);
}

// Rendered stereo output.
struct Output {
    std::vector<float> frames;  // interleaved left, right

    // Root mean square of one channel (0 left, 1 right, -1 both) over [from, to) frames.
    double Level(int from, int to, int channel = -1) const
    {
        double sum = 0;
        int count = 0;
        for (int f = from; f < to; f++) {
            for (int c = 0; c < 2; c++) {
                if (channel >= 0 && c != channel) continue;
                double s = frames[size_t(f) * 2 + size_t(c)];
                sum += s * s;
                count++;
            }
        }
        return count > 0 ? std::sqrt(sum / count) : 0.0;
    }
    // The first frame from which on everything is silent.
    int SilentFrom() const
    {
        int last = -1;
        for (size_t i = 0; i < frames.size(); i++)
            if (std::fabs(frames[i]) > 1e-4f) last = int(i / 2);
        return last + 1;
    }
};

Output Render(int count)
{
    Output out;
    out.frames.resize(size_t(count) * 2);
    alcRenderSamplesSOFT(s_Device, out.frames.data(), count);
    return out;
}

class Audio : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        g_CommandLine.noAudio = false;
        g_GameOptions.newAudio = true;
        Sound_SetDeviceHooks({OpenLoopback, CloseLoopback});
        if (Builtin_Count() == 0) InitSoundFunctions();
    }

    void TearDown() override
    {
        for (int e = 0; e < Audio_GetEmitterCount(); e++) Audio_EmitterFree(e);
        Sound_Quit();
        // Each test is a program of its own: the listener that the audio system keeps for a later game of
        // the same process goes.
        g_GameOptions.newAudio = false;
        Audio_Init(nullptr);
        Audio_DropListener();
        Sound_SetDeviceHooks(Sound_DefaultDeviceHooks());
        FreeGameData();
        g_GameOptions.newAudio = false;
        g_CommandLine.noAudio = false;
        TempSaveArea::TearDown();
    }

    // Writes the game, loads its audio chunks as the data-file reader does, and starts the engine.
    void Start(const DataFile::Game& game)
    {
        DataFile::Game withAudio = game;
        withAudio.options.flags |= DataFile::OPTION_NEW_AUDIO;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(DataFile::Write(withAudio, bytes, error)) << error;
        ASSERT_TRUE(LoadChunks(bytes)) << DataFile_FaultText();
        Sound_Prepare();
        Audio_Prepare();
    }

    static bool LoadChunks(const std::vector<uint8_t>& bytes)
    {
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()) + 1, __FILE__, __LINE__, true));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        DataFile_ClearFault();
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t length;
            std::memcpy(&length, &bytes[at + 4], 4);
            const uint8_t* body = data + at + 8;
            if (std::memcmp(&bytes[at], "SOND", 4) == 0) Audio_Load(body, length, data);
            if (std::memcmp(&bytes[at], "AGRP", 4) == 0) AudioGroup_Load(body, length, data);
            if (std::memcmp(&bytes[at], "AUDO", 4) == 0) Audio_WAVs(body, length, data, 0);
            if (DataFile_HasFault()) return false;
            at += 8 + length;
        }
        return true;
    }

    // One sound per tone length, all in group 0.
    static DataFile::Game Sounds(std::initializer_list<int> lengths)
    {
        DataFile::Game game;
        for (int length : lengths) {
            int index = int(game.sounds.size());
            game.sounds.push_back(DataFile::Sound{"snd_" + std::to_string(index), 0, ".wav", "snd.wav", 0, 1.0f, 0.0f,
                                                  0, index});
            game.soundData.push_back(Tone(length));
        }
        return game;
    }

    // The per-frame update with the frame's samples rendered after it.
    static Output Frames(int count)
    {
        Output all;
        for (int i = 0; i < count; i++) {
            SoundTick();
            Output one = Render(FRAME_SAMPLES);
            all.frames.insert(all.frames.end(), one.frames.begin(), one.frames.end());
        }
        return all;
    }
};

// A rising sweep from 200 Hz to 2 kHz at amplitude 0.5: no two stretches of it look alike, so output that
// matches it at one shift matches nowhere near.
std::vector<int16_t> Sweep(int samples)
{
    std::vector<int16_t> pcm(size_t(samples), 0);
    double phase = 0;
    for (int i = 0; i < samples; i++) {
        double frequency = 200.0 + 1800.0 * i / samples;
        phase += 2 * M_PI * frequency / RATE;
        pcm[size_t(i)] = int16_t(16384 * std::sin(phase));
    }
    return pcm;
}

// Encodes samples at RATE (interleaved when there are more channels than one) with the command-line Vorbis
// encoder into the file name (relative to the test's folder).
void WriteOgg(const std::string& name, const std::vector<int16_t>& pcm, int channels = 1)
{
    std::vector<uint8_t> wave = DataFile::WaveFile(pcm, RATE, channels);
    std::string wavName = name + ".wav";
    FILE* f = std::fopen(wavName.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wave.data(), 1, wave.size(), f);
    std::fclose(f);
    std::string command = "oggenc -Q -o '" + name + "' '" + wavName + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "oggenc (vorbis-tools) is needed to make the Ogg fixtures";
}

}  // namespace
