// Audio_Record: recording from the machine's capture devices through OpenAL's capture interface; the
// per-frame step hands what was captured to the game in buffers, about ten times a second.
#include "Files/Sound/Audio_Record.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/cARRAY.h"

// ---------------------------------------------------------------------------------------------------
// Devices and recorders
// ---------------------------------------------------------------------------------------------------

namespace {

// The capture buffer OpenAL keeps for a recorder: two seconds.
constexpr int CAPTURE_BUFFER_SAMPLES = 32000;
// A recording event is due once more than this share of a second is waiting.
constexpr float EVENT_SECONDS = 0.1f;
// Buffer data types and channel constants as scripts know them.
constexpr int DATA_FORMAT_S16 = 4;
constexpr int CHANNELS_MONO = 0;

struct SAudioRecorderDevice {
    char* name = nullptr;
    ~SAudioRecorderDevice() { MemoryManager::Free(name); }
};

// Owns the copied device name but not the closing of the capture device: deleting a recorder
// without CloseRecorder would leave the device open.
struct SAudioRecorder {
    int32_t sampleRate = 0;
    int32_t format = 0;
    char* deviceName = nullptr;
    bool recording = false;
    ALCdevice* device = nullptr;
    ~SAudioRecorder() { MemoryManager::Free(deviceName); }
};

cARRAY_CLASS<SAudioRecorderDevice> s_Devices;
// The index is the recorder id given to the game. Stopped recorders leave a null slot, so the
// other ids keep their meaning and each loop must skip nulls.
cARRAY_CLASS<SAudioRecorder> s_Recorders;

void AddRecorderDevice(const char* name)
{
    SAudioRecorderDevice* device = new SAudioRecorderDevice();
    device->name = String_Duplicate(name);
    int32_t n = s_Devices.GetLength();
    s_Devices.SetLength(n + 1);
    s_Devices.Set(n, device);
}

// Rebuilds the list from scratch, so a device index holds only until the next enumeration.
void EnumerateRecorderDevices()
{
    s_Devices.SetLength(0);
    const ALCchar* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (list == nullptr) return;
    // OpenAL returns the names back to back, each with its own terminator, and an empty name ends
    // the list: "Mic", "Line", "" adds two devices.
    for (const char* name = list; *name != '\0'; name += std::strlen(name) + 1) AddRecorderDevice(name);
}

// Matches by name rather than index, because a new enumeration may give the same device another
// index while it records.
SAudioRecorder* FindRecorderForDevice(const char* name)
{
    for (int32_t i = 0; i < s_Recorders.GetLength(); i++) {
        SAudioRecorder* r = s_Recorders.Get(i);
        if (r != nullptr && r->deviceName != nullptr && std::strcmp(r->deviceName, name) == 0) return r;
    }
    return nullptr;
}

bool DeviceInRange(int device)
{
    return device >= 0 && device < s_Devices.GetLength();
}

// The slot must hold a recorder. Samples still waiting in the device are not delivered, and the
// slot is emptied rather than removed.
void CloseRecorder(int32_t slot)
{
    SAudioRecorder* r = s_Recorders.Get(slot);
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    delete r;
    s_Recorders.Set(slot, nullptr);
}

}  // namespace

// This is the one place that fills the device list, so until it is called every device index is
// out of range for the info and start functions.
int Audio_GetRecorderCount()
{
    EnumerateRecorderDevices();
    return s_Devices.GetLength();
}

int Audio_GetRecorderInfo(int device)
{
    if (!DeviceInRange(device)) {
        g_Console.Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    // Each entry is a key, a number and a string: text passes 0.0 as its number, and numbers pass
    // null as their string.
    return BuildDsMap(5, "name", 0.0, s_Devices.Get(device)->name, "index", double(device), nullptr, "data_format",
                      double(DATA_FORMAT_S16), nullptr, "sample_rate", double(AUDIO_RECORDING_RATE), nullptr, "channels",
                      double(CHANNELS_MONO), nullptr);
}

// Returns a recorder id, which is separate from the device index: device 3 started first gets
// recorder 0. A device can have one recorder at a time.
int Audio_StartRecording(int device)
{
    if (!DeviceInRange(device)) {
        g_Console.Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const char* name = s_Devices.Get(device)->name;
    if (FindRecorderForDevice(name) != nullptr) {
        g_Console.Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    // The lowest free slot is reused: with recorders 0 and 1 running, stopping 0 makes the next
    // start return 0 again.
    int32_t slot = 0;
    while (slot < s_Recorders.GetLength() && s_Recorders.Get(slot) != nullptr) slot++;
    if (slot == s_Recorders.GetLength()) {
        s_Recorders.SetLength(slot + 1);
        // The new slot is null until the device has opened, so a failed open leaves an ordinary
        // free slot behind.
        s_Recorders.Set(slot, nullptr);
    }
    ALCdevice* capture = alcCaptureOpenDevice(name, AUDIO_RECORDING_RATE, AL_FORMAT_MONO16, CAPTURE_BUFFER_SAMPLES);
    Audio_CheckALError("alcCaptureOpenDevice");
    if (capture == nullptr) {
        g_Console.Output("audio_start_recording : Unable to open recording device '%s'\n", name);
        return -1;
    }
    SAudioRecorder* r = new SAudioRecorder();
    r->device = capture;
    r->sampleRate = AUDIO_RECORDING_RATE;
    r->format = AL_FORMAT_MONO16;
    // The recorder keeps its own copy because the device list can be rebuilt while it records.
    r->deviceName = String_Duplicate(name);
    s_Recorders.Set(slot, r);
    alcCaptureStart(capture);
    Audio_CheckALError("alcCaptureStart");
    r->recording = true;
    return slot;
}

// Takes the id from Audio_StartRecording, not a device index. Returns 0 when stopped and -1 when
// that slot is not recording.
int Audio_StopRecording(int recorder)
{
    if (recorder < 0 || recorder >= s_Recorders.GetLength() || s_Recorders.Get(recorder) == nullptr ||
        !s_Recorders.Get(recorder)->recording) {
        g_Console.Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
        return -1;
    }
    CloseRecorder(recorder);
    return 0;
}

// Must be called often enough that the capture buffer does not fill up between calls, since each
// call takes out only what is waiting.
void Audio_RecordingStep()
{
    for (int32_t i = 0; i < s_Recorders.GetLength(); i++) {
        SAudioRecorder* r = s_Recorders.Get(i);
        if (r == nullptr || !r->recording) continue;
        ALCint waiting = 0;
        alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &waiting);
        // The comparison is strict: at 16000 samples a second, 1600 waiting samples are left for a
        // later step, while 1601 are delivered as 3202 bytes.
        if (static_cast<float>(waiting) / static_cast<float>(r->sampleRate) <= EVENT_SECONDS) continue;
        // OpenAL never holds more than its capture buffer, so 2n stays far below the int range.
        if (waiting > CAPTURE_BUFFER_SAMPLES) waiting = CAPTURE_BUFFER_SAMPLES;
        int bytes = 2 * waiting;
        int bufferId = BufferPool_Create(bytes, BUFFER_FAST, 0);
        IBuffer* buffer = BufferPool_Get(bufferId);
        // Nothing has been read from the device yet, so the samples stay there for the next step.
        if (buffer == nullptr) continue;
        // The count is in samples, not bytes; 16-bit mono takes two bytes for each, which is how
        // the buffer was sized.
        alcCaptureSamples(r->device, buffer->GetData(), waiting);
        buffer->UpdateUsedSize(bytes, true);
        // The channel index is the recorder id, which lets the game tell several recorders apart.
        int map = BuildDsMap(3, "buffer_id", double(bufferId), nullptr, "channel_index", double(i), nullptr, "data_len",
                             double(bytes), nullptr);
        Async_PostDsMapBufferEvent(map, bufferId, AUDIO_RECORDING_EVENT);
    }
}

void Audio_CloseRecorders()
{
    for (int32_t i = 0; i < s_Recorders.GetLength(); i++)
        if (s_Recorders.Get(i) != nullptr) CloseRecorder(i);
    // Emptied only after each device is closed, since the slots hold the sole pointers to them.
    // Ids handed out earlier are invalid from here on.
    s_Recorders.SetLength(0);
}
