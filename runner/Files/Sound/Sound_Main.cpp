// Sound_Main: the sound hardware (the OpenAL device and context for the whole process, the start and
// end of the audio engine, the per-frame sound tick) and the legacy sound registry's seam.
#include "Files/Sound/Sound_Main.h"

#include <AL/al.h>
#include <AL/alut.h>

#include "Files/Base/Common.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Sound/Audio_Main.h"

namespace {

// The hardware object: its only field is the legacy master volume.
struct SoundHardware {
    float masterVolume = 1.0f;
};

SoundHardware* s_Hardware = nullptr;
bool s_Initialised = false;

bool OpenDefaultDevice()
{
    char empty[1] = "";
    char* argv[] = {empty, nullptr};
    int argc = 0;
    if (alutInit(&argc, argv)) return true;
    g_Console.Output("ALUT Error : %s\n", alutGetErrorString(alutGetError()));
    return false;
}

void CloseDefaultDevice()
{
    alutExit();
}

SSoundDeviceHooks s_Hooks = {OpenDefaultDevice, CloseDefaultDevice};

}  // namespace

SSoundDeviceHooks Sound_DefaultDeviceHooks()
{
    return {OpenDefaultDevice, CloseDefaultDevice};
}

void Sound_SetDeviceHooks(const SSoundDeviceHooks& hooks)
{
    s_Hooks = hooks;
}

// ---------------------------------------------------------------------------------------------------
// The legacy sound registry (seam)
// ---------------------------------------------------------------------------------------------------

void Sound_Clear()
{
}

// Seam: the chunk is accepted and nothing is loaded until this registry is built.
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Sound_PrepareAll()
{
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The hardware: start, end, tick
// ---------------------------------------------------------------------------------------------------

void Sound_Prepare()
{
    delete s_Hardware;
    s_Hardware = new SoundHardware();
    Audio_SetNoDevice(false);
    if (!g_CommandLine.noAudio) {
        s_Initialised = true;
        if (!s_Hooks.open()) {
            // The game goes on without sound; every audio operation then gives its audio-off result.
            s_Initialised = false;
            Audio_SetNoDevice(true);
            g_Console.Output("Audio: no sound device could be opened; the game runs without sound\n");
        }
    }
    Audio_Init(s_Hardware);
}

bool Sound_Quit()
{
    if (!g_CommandLine.noAudio && s_Initialised) {
        Audio_Shutdown();
        s_Hooks.close();
        s_Initialised = false;
    }
    delete s_Hardware;
    s_Hardware = nullptr;
    return true;
}

void SoundTick()
{
    if (g_CommandLine.noAudio) return;
    if (s_Hardware != nullptr && s_Initialised) Audio_CheckALError("SoundHardware::Tick");
    Audio_Tick();
}

// ---- Seam until the legacy sound system is built.
CSound* Sound_Get(int) { return nullptr; }
void Sound_PlaySample(const char*, int, bool) {}
void Sound_StopSample(const char*, int) {}
bool Sound_IsSamplePlaying(const char*, int) { return false; }
bool Sound_Replace(int, const char*, int, bool) { return false; }
// ---- end of seam
