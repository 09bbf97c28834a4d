// Audio_Main: the audio engine over OpenAL: sound assets, voices drawn from a fixed pool of sources,
// playing and controlling sounds, the per-frame update, emitters, the listener and the falloff model.
#include "Files/Sound/Audio_Main.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/cARRAY.h"

// Plays sounds through OpenAL by pairing each voice with the source of the same index. A play call
// looks its sound up by id, takes a voice from Audio_AcquireVoice, sets up the source and starts
// it through Audio_StartVoice, which hands compressed sounds to g_OggAudio and plays the others
// from an OpenAL buffer. Sound ids and play ids share one number space split into bands, so many
// functions first test against AUDIO_PLAY_ID_BASE. Audio_Tick must run every frame, since it
// finishes delayed stops, moves gain fades and copies emitter and listener state to OpenAL.
// Loading comes first: the sound list, then the sound data, then Audio_Prepare.
static const char* const AUDIO_MAIN = "Files/Sound/Audio_Main";

// ---------------------------------------------------------------------------------------------------
// Engine state (main thread)
// ---------------------------------------------------------------------------------------------------

namespace {

// LoadFromChunk reads four bytes at offset 32 as its last field, so an entry needs 32 + 4 = 36
// bytes inside the file.
constexpr int32_t SOND_ENTRY_SIZE = 36;
constexpr float SIMPLE_MAX_DISTANCE = 100000.0f;
constexpr float PITCH_MIN = 0.0039f;
constexpr float PITCH_MAX = 256.0f;
constexpr int ROOMLESS_SPEED = 30;
// The byte size of one streaming buffer of 16-bit samples.
constexpr int STREAM_BUFFER_BYTES = 65536;

void* s_Hardware = nullptr;
bool s_Suspended = false;
// Audio_CreateSources sets this and s_VoiceLimit to the same number. Audio_AcquireVoice relies on
// that: a new voice takes its own slot number as its source index.
int32_t s_SourceCount = 128;
int32_t s_VoiceLimit = 127;
ALuint* s_Sources = nullptr;
int32_t s_VoiceCount = 0;
// Voices are added at the end and stay until DeleteVoices, so a voice's slot and source index do
// not change while the pool lives.
SAudioVoice** s_Voices = nullptr;
cARRAY_CLASS<CAudioSound> s_Assets;
cARRAY_CLASS<CAudioSound> s_BufferSounds;
cARRAY_CLASS<CAudioSound> s_PlayQueues;
cARRAY_CLASS<CAudioSound> s_Streams;
// Runs parallel to s_Assets: the name at index i belongs to the sound at index i. Buffer sounds,
// queues and streams have no entry here.
cARRAY_MEMORY<char*> s_SoundNames;
int32_t s_EmitterCount = 0;
SAudioEmitter** s_Emitters = nullptr;
SAudioListener* s_Listener = nullptr;
// Only counts up, so a voice that is reused gets a new number and the id of its earlier sound no
// longer finds it.
int32_t s_PlayIdCounter = AUDIO_PLAY_ID_BASE + 1;
uint32_t s_GlobalListenerMask = 1;

bool NoAudio()
{
    return g_CommandLine.noAudio;
}

bool NewAudio()
{
    return g_GameOptions.newAudio;
}

// Both switches allow the engine to work.
bool EngineOn()
{
    return !NoAudio() && NewAudio();
}

// Gives 0 when the voice has no valid source or the pool is gone, and callers test for 0 where a
// call on no source matters.
ALuint SourceOf(const SAudioVoice* v)
{
    return v->sourceIndex >= 0 && v->sourceIndex < s_SourceCount && s_Sources != nullptr ? s_Sources[v->sourceIndex] : 0;
}

// A voice without a source reads as stopped, because state keeps its initial value when the query
// is not made.
ALint SourceState(const SAudioVoice* v)
{
    ALint state = AL_STOPPED;
    ALuint source = SourceOf(v);
    if (source != 0) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// A voice's sound counts as streamed only while the sound exists.
bool VoiceStreamed(const SAudioVoice* v)
{
    // Asks the sound as it is now, unlike v->streamed, which Audio_StartVoice recorded when the
    // voice last started.
    CAudioSound* sound = Audio_GetSound(v->soundId);
    return sound != nullptr && sound->IsCompressed();
}

// A freed emitter is still returned, since its record stays in the table. Callers that need a live
// one test active themselves.
SAudioEmitter* GetEmitter(int index)
{
    if (index < 0 || index >= s_EmitterCount) return nullptr;
    return s_Emitters[index];
}

// Takes ownership of name, which must come from the MemoryManager because the next replacement
// frees it there. Null just clears the slot.
void ReplaceName(int index, char* name)
{
    char* old = s_SoundNames.Get(index);
    if (old != nullptr) MemoryManager::Free(old);
    s_SoundNames.Set(index, name);
}

// Frames of a timed change at the current room's speed.
int TimedFrames(int timeMs)
{
    // At speed 30 a frame counts as 1000 / 30 = 33 ms, so a change over 1000 ms takes 1000 / 33 =
    // 30 frames. At speed 60 it is 16 ms and 62 frames.
    int speed = Run_Room != nullptr ? Run_Room->GetSpeed() : ROOMLESS_SPEED;
    if (speed <= 0) speed = ROOMLESS_SPEED;
    int msPerFrame = 1000 / speed;
    // A speed above 1000 would make the integer division give 0, and the next line divides by it.
    if (msPerFrame < 1) msPerFrame = 1;
    int frames = timeMs / msPerFrame;
    // At least one frame, since callers divide the gain difference by this result. Times shorter
    // than a frame, and negative ones, therefore finish on the next tick.
    return frames < 1 ? 1 : frames;
}

float Clamp01(float value)
{
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

void DetachFromEmitter(SAudioVoice* v)
{
    if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CAudioSound
// ---------------------------------------------------------------------------------------------------

CAudioSound::~CAudioSound()
{
    MemoryManager::Free(fileName);
    MemoryManager::Free(path);
    FreeALBuffer();
    queueVoice = nullptr;
}

// Both 0 and 0xFFFFFFFF mean that there is no buffer. The context is tested first because OpenAL
// calls need a current one, and a sound may outlive it. Leaving the mark 0xFFFFFFFF makes a second
// call harmless.
void CAudioSound::FreeALBuffer()
{
    if (alBuffer != 0 && alBuffer != 0xFFFFFFFFu && alcGetCurrentContext() != nullptr && alIsBuffer(alBuffer))
        alDeleteBuffers(1, &alBuffer);
    alBuffer = 0xFFFFFFFFu;
}

// Fills the sound from one entry of the sound list and resets everything worked out later, such as
// length, path and buffer. The sound data is not attached here: audoIndex remembers which item of
// the data list to use once that list is walked.
bool CAudioSound::LoadFromChunk(const uint8_t* entry, const char* fileNameText)
{
    if (fileNameText == nullptr) {
        MemoryManager::Free(fileName);
        fileName = nullptr;
    } else {
        size_t need = std::strlen(fileNameText) + 1;
        // The old block is kept when the new name fits in it. MemoryManager::GetSize is asked only
        // when there is a block.
        if (fileName == nullptr || MemoryManager::GetSize(fileName) < need) {
            MemoryManager::Free(fileName);
            fileName = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(need), AUDIO_MAIN, __LINE__, false));
        }
        std::memcpy(fileName, fileNameText, need);
    }
    int32_t kind = static_cast<int32_t>(DataFile_U32(entry + 4));
    uint32_t volumeBits = DataFile_U32(entry + 20);
    float volume = 0.0f;
    // The volume is stored as the bits of a float, so they are copied over rather than converted
    // as an integer.
    std::memcpy(&volume, &volumeBits, sizeof volume);
    gain = volume;
    pitch = 1.0f;
    group = static_cast<int32_t>(DataFile_U32(entry + 28));
    audoIndex = static_cast<int32_t>(DataFile_U32(entry + 32));
    data = nullptr;
    alBuffer = 0;
    gainStep = 0.0f;
    gainStepsLeft = 0;
    compressedData = nullptr;
    compressedSize = 0;
    MemoryManager::Free(path);
    path = nullptr;
    sampleRate = 0;
    sampleCount = 0;
    startOffset = 0.0f;
    channels = 1;
    // A negative length means that it is not known yet, and Audio_SoundLength works it out on the
    // first query.
    length = -1.0f;
    // The kind decides how the sound is played. 1 to 100 is streamed and compressed, 102 is
    // compressed but kept in memory, 103 is decompressed once while preparing, and others such as
    // 0 or 101 become a plain OpenAL buffer.
    streamed = (kind >= 1 && kind <= 99) || kind == 100;
    compressed = streamed || kind == 102;
    decompressOnLoad = kind == 103;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Sound assets: SOND, AUDO, preparation, lookup
// ---------------------------------------------------------------------------------------------------

bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    g_Console.Output("Audio_Load()\n");
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    // The list is checked against the chunk before its count is used to size the tables.
    if (!Chunk_OffsetList(body, length, &count, &list, "sound list")) return false;
    s_Assets.SetLength(0);
    s_SoundNames.SetLength(0);
    s_Assets.SetLength(static_cast<int32_t>(count));
    s_SoundNames.SetLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; i++) {
        int32_t slot = static_cast<int32_t>(i);
        s_Assets.Set(slot, nullptr);
        s_SoundNames.Set(slot, nullptr);
        uint32_t offset = DataFile_U32(list + 4 * i);
        // An offset of 0 leaves an empty slot instead of closing the gap, so the sounds after it
        // keep the index that scripts use. Code that walks s_Assets must therefore expect null.
        if (offset == 0) continue;
        const uint8_t* entry = DataFile_At(offset, SOND_ENTRY_SIZE, "sound entry");
        if (entry == nullptr) return false;
        const char* name = DataFile_Text(DataFile_U32(entry), "sound name");
        const char* fileName = DataFile_Text(DataFile_U32(entry + 12), "sound file name");
        // Checked after both texts are read and before the sound is created, so a damaged entry
        // leaves its slot null.
        if (DataFile_HasFault()) return false;
        CAudioSound* sound = new CAudioSound();
        sound->LoadFromChunk(entry, fileName);
        s_Assets.Set(slot, sound);
        // The table gets its own copy of the name, because ReplaceName frees what it holds.
        ReplaceName(slot, String_Duplicate(name));
    }
    return true;
}

namespace {

// What keeps an AUDO chunk's sound data list from serving the sounds of a group.
enum class SoundDataFault { NONE, LIST_CUT_SHORT, LIST_TOO_LONG, DATA_OUTSIDE };

// Walks the sounds of the group through the chunk's sound data list, over an image of imageSize bytes, and
// with point sets each one's data to its entry: none for an offset of 0, an index past the list or an entry
// that does not lie inside the image. Gives the first fault found (*faultSound: the sound whose entry lies
// outside); a list that does not fit in its chunk is a fault before any sound is looked at.
SoundDataFault WalkSoundData(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize,
                             int group, bool point, int* faultSound)
{
    if (length < 4) return SoundDataFault::LIST_CUT_SHORT;
    uint32_t count = DataFile_U32(body);
    // Dividing the room in the chunk avoids the overflow that 4 * count could cause. A chunk of 12
    // bytes has room for (12 - 4) / 4 = 2 offsets, so a count of 3 is refused.
    if (count > (length - 4) / 4) return SoundDataFault::LIST_TOO_LONG;
    SoundDataFault fault = SoundDataFault::NONE;
    bool groups = CAudioGroupManager::HasGroups();
    for (int32_t i = 0; i < s_Assets.GetLength(); i++) {
        CAudioSound* sound = s_Assets.Get(i);
        if (sound == nullptr) continue;
        // Without audio groups every sound belongs to group 0, whatever its entry says. This is
        // written back only when pointing, so a mere check changes nothing.
        if (point && !groups) sound->group = 0;
        if ((groups ? sound->group : 0) != group) continue;
        const uint8_t* data = nullptr;
        uint32_t offset = 0;
        // A negative index is ruled out before the cast, which would turn it into a huge unsigned
        // number.
        if (sound->audoIndex >= 0 && static_cast<uint32_t>(sound->audoIndex) < count)
            offset = DataFile_U32(body + 4 + 4 * static_cast<uint32_t>(sound->audoIndex));
        if (offset != 0) {
            // Sums are made in 64 bits so that an offset near the top of the 32-bit range cannot
            // wrap round and pass the test.
            uint64_t end = uint64_t(offset) + 4;
            // The first half shows that the four size bytes lie inside the image, and only then
            // does the second half read them. With an image of 100 bytes and an offset of 80, the
            // data may have at most 100 - 84 = 16 bytes.
            if (end <= imageSize && end + DataFile_U32(image + offset) <= imageSize) {
                data = image + offset;
            } else if (fault == SoundDataFault::NONE) {
                fault = SoundDataFault::DATA_OUTSIDE;
                *faultSound = i;
            }
        }
        // A sound whose entry failed gets null, which replaces any pointer from an earlier walk.
        // Audio_PrepareSound skips sounds without data.
        if (point) sound->data = data;
    }
    return fault;
}

}  // namespace

// For the data file itself a fault is reported as damage and stops the load. For the file of an
// audio group the faults are passed over: the sounds concerned stay without data and the call
// still succeeds.
bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* fileBase, int group)
{
    g_Console.Output("Audio_WAVs()\n");
    int sound = -1;
    if (fileBase == Data_FileBase) {
        switch (WalkSoundData(body, length, fileBase, Data_FileSize, group, true, &sound)) {
        case SoundDataFault::NONE: return true;
        case SoundDataFault::LIST_CUT_SHORT: return DataFile_Damaged("the sound data list is cut short");
        case SoundDataFault::LIST_TOO_LONG:
            return DataFile_Damaged("the sound data list of %u entries does not fit in its chunk", DataFile_U32(body));
        case SoundDataFault::DATA_OUTSIDE: return DataFile_Damaged("the data of sound %d lies outside the file", sound);
        }
    }
    // An audio group's file image is as long as its record says; an image that is neither is not trusted.
    SAudioGroup* record = CAudioGroupManager::Get(group);
    // With a size of 0 no entry can lie inside the image, so each sound of the group ends up with
    // null data rather than a pointer into memory of unknown length.
    uint32_t size = record != nullptr && record->fileImage == fileBase ? record->fileImageSize : 0;
    WalkSoundData(body, length, fileBase, size, group, true, &sound);
    return true;
}

// Same walk as Audio_WAVs, for a caller that knows the image size itself. Faults only cost the
// affected sounds their data.
bool Audio_WAVsInImage(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int group)
{
    g_Console.Output("Audio_WAVs()\n");
    int sound = -1;
    WalkSoundData(body, length, image, imageSize, group, true, &sound);
    return true;
}

// Runs the walk without setting any pointer, so a caller can test an image before
// Audio_WAVsInImage attaches it.
bool Audio_SoundDataFits(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int group)
{
    int sound = -1;
    return WalkSoundData(body, length, image, imageSize, group, false, &sound) == SoundDataFault::NONE;
}

// Turns a sound's raw data into what playback needs, according to its kind. It handles only sounds
// of the given group, so preparing one group leaves the others alone. Streamed sounds need no
// data, just a path that is looked up on first play.
void Audio_PrepareSound(CAudioSound* sound, int group)
{
    if (NoAudio() || sound == nullptr || sound->data == nullptr) return;
    if (!CAudioGroupManager::HasGroups()) sound->group = 0;
    else if (sound->group != group) return;
    if (sound->streamed) {
        // Dropping the path makes the next Audio_StartVoice look the file up again.
        MemoryManager::Free(sound->path);
        sound->path = nullptr;
        return;
    }
    // The data starts with its size in four bytes, and the sound image follows them.
    uint32_t bytes = DataFile_U32(sound->data);
    const uint8_t* image = sound->data + 4;
    // Sizes are passed on as signed 32-bit numbers, so one that would turn negative is taken as
    // empty.
    if (bytes > 0x7FFFFFFFu) bytes = 0;
    if (sound->decompressOnLoad) {
        // DecompressOgg takes its input from these two fields of the sound, so they must be set
        // before the call.
        sound->compressedData = image;
        sound->compressedSize = static_cast<int32_t>(bytes);
        uint32_t buffer = DecompressOgg(sound);
        sound->alBuffer = buffer != 0 ? buffer : 0xFFFFFFFFu;
        return;
    }
    if (sound->compressed) {
        // The sound only points into the file image and makes no copy. The image must stay in
        // memory for as long as the sound can be played.
        sound->compressedData = image;
        sound->compressedSize = static_cast<int32_t>(bytes);
        return;
    }
    // OpenAL and ALUT keep an error until it is read. Emptying both first makes sure that the
    // checks below see only what this buffer's creation caused.
    alGetError();
    alutGetError();
    ALuint buffer = alutCreateBufferFromFileImage(image, static_cast<ALsizei>(bytes));
    ALenum alutError = alutGetError();
    ALenum alError = alGetError();
    // Data that the loader or OpenAL refuses leaves the sound silent, without a word on the console.
    if (alutError == ALUT_ERROR_NO_ERROR && alError == AL_NO_ERROR && buffer != AL_NONE) sound->alBuffer = buffer;
}

namespace {

// The test hook of the end-to-end tests: RUNNER_TEST_PLAY_SOUND=n plays sound n once the sounds are
// prepared, as audio_play_sound (n, 10, false) would.
void PlayTestSound()
{
    const char* text = std::getenv("RUNNER_TEST_PLAY_SOUND");
    if (text == nullptr || text[0] == '\0') return;
    int id = std::atoi(text);
    int playId = Audio_PlaySimpleSound(id, 10.0, 0);
    g_Console.Output("Test hook: sound %d plays as %d\n", id, playId);
}

}  // namespace

void Audio_Prepare()
{
    if (NoAudio() || !NewAudio()) return;
    // Group membership has to be settled before the loop, which prepares the sounds of group 0
    // only. The other groups are prepared when they are loaded.
    CAudioGroupManager::AssignSounds();
    for (int32_t i = 0; i < s_Assets.GetLength(); i++) {
        CAudioSound* sound = s_Assets.Get(i);
        if (sound != nullptr) Audio_PrepareSound(sound, 0);
    }
    PlayTestSound();
}

int Audio_FindSound(const char* name)
{
    if (name == nullptr) return -1;
    // Searches from the end, so when two sounds share a name the one with the higher index is
    // found. The comparison is case-sensitive.
    for (int32_t i = s_SoundNames.GetLength() - 1; i >= 0; i--) {
        const char* candidate = s_SoundNames.Get(i);
        if (candidate != nullptr && std::strcmp(candidate, name) == 0) return i;
    }
    return -1;
}

int Audio_GetSoundCount()
{
    return s_Assets.GetLength();
}

// Each table owns a band of ids starting at its base, and the index in the table is the id minus
// that base. The fifth stream, for example, has the id AUDIO_STREAM_BASE + 4. The result is null
// for an id in no table and for an empty slot, so callers must test it.
CAudioSound* Audio_GetSound(int id)
{
    struct SBand {
        int32_t base;
        cARRAY_CLASS<CAudioSound>* table;
    };
    const SBand bands[] = {{0, &s_Assets},
                           {AUDIO_BUFFER_SOUND_BASE, &s_BufferSounds},
                           {AUDIO_PLAY_QUEUE_BASE, &s_PlayQueues},
                           {AUDIO_STREAM_BASE, &s_Streams}};
    for (const SBand& band : bands) {
        if (id >= band.base && id - band.base < band.table->GetLength()) return band.table->Get(id - band.base);
    }
    return nullptr;
}

bool Audio_IsPlayQueueId(int id)
{
    return id >= AUDIO_PLAY_QUEUE_BASE && id < AUDIO_STREAM_BASE;
}

// ---------------------------------------------------------------------------------------------------
// The engine: start-up, the source pool, voices, shut-down
// ---------------------------------------------------------------------------------------------------

bool Audio_IsOff()
{
    return NoAudio();
}

bool Audio_UsingNewSystem()
{
    return NewAudio();
}

// Reading the error also clears it. A call placed before some work reports what was left over, so
// that it is not blamed on that work.
void Audio_CheckALError(const char* tag)
{
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    if (tag != nullptr) g_Console.Output("OpenAL error: %d (%s)\n", error, tag);
    else g_Console.Output("OpenAL error: %d\n", error);
}

void Audio_Init(void* hardware)
{
    s_Hardware = hardware;
    // Turning the option off here means that later tests of NewAudio alone also cover a run
    // without audio.
    if (NoAudio()) g_GameOptions.newAudio = false;
    // The listener is made by the first game with the engine and kept for the life of the process.
    if (!NewAudio()) return;
    bool kept = s_Listener != nullptr;
    if (!kept) s_Listener = new SAudioListener();
    Audio_CreateSources(s_VoiceLimit + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    // A listener kept from an earlier game meets a new context, whose gain is OpenAL's default: give it the
    // master gain the listener reports.
    if (kept) alListenerf(AL_GAIN, s_Listener->gain);
    s_Listener->position[0] = s_Listener->position[1] = s_Listener->position[2] = 0.0f;
    const float lookAt[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    std::memcpy(s_Listener->lookAt, lookAt, sizeof lookAt);
    std::memcpy(s_Listener->up, up, sizeof up);
    Audio_CheckALError("Audio_Init");
}

// Audio_Shutdown leaves the listener alone, so this is the call that ends it. Functions that use
// the listener test for null and may still be called afterwards.
void Audio_DropListener()
{
    delete s_Listener;
    s_Listener = nullptr;
}

// Makes the source pool and starts the stream player over the same number of sources. An old pool
// must be deleted before, since s_Sources is simply overwritten. Voices must be gone as well,
// because their indices refer to the old pool.
void Audio_CreateSources(int n)
{
    s_SourceCount = n;
    s_Sources = static_cast<ALuint*>(MemoryManager::Alloc(static_cast<uint32_t>(n) * sizeof(ALuint), AUDIO_MAIN, __LINE__, true));
    alGenSources(n, s_Sources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("Error creating audio sources %d\n", error);
    g_OggAudio.Init(4, n);
    s_VoiceLimit = n;
    Audio_CheckALError("Audio_CreateSources");
}

namespace {

void DeleteSources()
{
    if (s_Sources == nullptr) return;
    // Each source lets go of its buffer before it is deleted, so that the buffers can be deleted
    // afterwards. OpenAL refuses to delete a buffer that a source still uses.
    for (int32_t i = 0; i < s_SourceCount; i++) alSourcei(s_Sources[i], AL_BUFFER, 0);
    alDeleteSources(s_SourceCount, s_Sources);
    MemoryManager::Free(s_Sources);
    s_Sources = nullptr;
}

// Must run before DeleteVoices: SAudioEmitter::ClearVoices writes to each voice it still lists,
// and those records are about to be deleted.
void ClearEmitterVoices()
{
    for (int32_t i = 0; i < s_EmitterCount; i++)
        if (s_Emitters[i] != nullptr) s_Emitters[i]->ClearVoices();
}

void DeleteVoices()
{
    for (int32_t i = 0; i < s_VoiceCount; i++) delete s_Voices[i];
    MemoryManager::Free(s_Voices);
    s_Voices = nullptr;
    s_VoiceCount = 0;
}

}  // namespace

// More sources than any OpenAL device mixes: a count past it would only allocate tables for sources that
// cannot exist (a huge count took minutes and gigabytes), so it is taken as this many, silently.
constexpr int AUDIO_CHANNELS_MAX = 4096;

// Changing the count rebuilds the whole pool, so everything that plays is cut off. Requests are
// held between 2 and 4096: 1 becomes 2, and 5000 becomes 4096. Asking for the current count does
// nothing and leaves the playing sounds alone.
void Audio_SetChannelCount(int n)
{
    if (!NewAudio()) return;
    if (n < 2) n = 2;
    if (n > AUDIO_CHANNELS_MAX) n = AUDIO_CHANNELS_MAX;
    if (n == s_SourceCount) return;
    g_Console.Output("Audio setting channel count to %d\n", n);
    Audio_StopAll(true);
    // The stream player works on the sources, so it has to stop before they are deleted.
    // Audio_CreateSources starts it again.
    g_OggAudio.Shutdown();
    DeleteSources();
    ClearEmitterVoices();
    DeleteVoices();
    Audio_CreateSources(n);
}

// Takes the engine down from its users to its data: voices and streaming stop first, then sources
// let go of their buffers, and the sound tables follow. The listener stays for a later Audio_Init.
void Audio_Shutdown()
{
    if (!NewAudio()) return;
    Audio_StopAll(true);
    g_OggAudio.Shutdown();
    CAudioGroupManager::Release();
    ClearEmitterVoices();
    // Has to come before the sounds are dropped, since the destructor of a sound deletes its
    // buffer and OpenAL refuses that while a source holds it.
    DeleteSources();
    s_Assets.SetLength(0);
    DeleteVoices();
    s_SoundNames.SetLength(0);
    Audio_ReleaseBufferUses();
    s_BufferSounds.SetLength(0);
    s_PlayQueues.SetLength(0);
    s_Streams.SetLength(0);
}

int Audio_GetVoiceCount()
{
    return s_VoiceCount;
}

SAudioVoice* Audio_GetVoice(int index)
{
    return index >= 0 && index < s_VoiceCount ? s_Voices[index] : nullptr;
}

uint32_t Audio_GetSource(int index)
{
    return index >= 0 && index < s_SourceCount && s_Sources != nullptr ? s_Sources[index] : 0;
}

// Finds a voice for a sound in three steps: reuse one that has finished, add one while there are
// sources left, or take over the one with the lowest priority. Returns null when none of these
// works. The caller must then fill the voice in and start it, as the record may still carry values
// of its last sound.
SAudioVoice* Audio_AcquireVoice(int soundId, float priority)
{
    if (NoAudio()) return nullptr;
    CAudioSound* sound = Audio_GetSound(soundId);
    int32_t n = s_VoiceCount;
    bool newStreamed = sound != nullptr && sound->IsCompressed();
    // A queue sound goes back to the voice it already has, since its buffers are queued on that
    // voice's source.
    if (sound != nullptr && sound->isQueue) {
        SAudioVoice* own = Audio_FindVoiceBySound(soundId);
        if (own != nullptr) return own;
    }
    for (int32_t i = 0; i < n; i++) {
        SAudioVoice* v = s_Voices[i];
        if (Audio_IsPlayQueueId(v->soundId)) {
            ALint queued = 0;
            alGetSourcei(SourceOf(v), AL_BUFFERS_QUEUED, &queued);
            // A queue's voice with buffers still on its source is passed over even when it is not
            // active, or the waiting data would be lost to another sound.
            if (queued > 0) continue;
        }
        if (!v->active) return v;
        if (!v->streamed) {
            ALint state = SourceState(v);
            // Finished plain sounds are noticed here by their source state. A paused source is in
            // neither state, so its voice is kept.
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_ReleaseVoice(v);
                return v;
            }
            continue;
        }
        // A streamed voice goes only to another streamed sound, and only after its stop has been
        // requested and the countdown is over.
        if (v->stopRequested && newStreamed && v->stopCountdown == 0) {
            DetachFromEmitter(v);
            return v;
        }
    }
    if (n < s_VoiceLimit) {
        SAudioVoice* v = new SAudioVoice();
        v->listenerMask = s_GlobalListenerMask;
        // The slot number is also the source index, which is why the pool may not grow past
        // s_VoiceLimit.
        v->sourceIndex = n;
        MemoryManager::ReAllocTyped(&s_Voices, static_cast<uint32_t>(n + 1) * sizeof(SAudioVoice*), AUDIO_MAIN, __LINE__);
        s_Voices[n] = v;
        s_VoiceCount = n + 1;
        return v;
    }
    float lowest = priority;
    SAudioVoice* best = nullptr;
    for (int32_t i = 0; i < n; i++) {
        SAudioVoice* v = s_Voices[i];
        // Strictly lower, so a sound never pushes out one of equal priority. With voices at 5, 3
        // and 8 a request at 4 takes the voice at 3, while a request at 3 gets none. Because
        // lowest moves down with each find, the last match is the lowest. A streamed voice yields
        // only to a streamed sound.
        if (v->priority < lowest && (!v->streamed || newStreamed)) {
            lowest = v->priority;
            best = v;
        }
    }
    if (best == nullptr) return nullptr;
    // Stops at once rather than through the countdown, because the caller uses the voice right
    // away.
    Audio_StopVoice(best, true);
    DetachFromEmitter(best);
    return best;
}

// Makes a voice free for reuse. It clears the stop marks, leaves the emitter's list and takes the
// buffer off the source.
void Audio_ReleaseVoice(SAudioVoice* v)
{
    v->active = false;
    v->stopCountdown = 0;
    v->stopRequested = false;
    DetachFromEmitter(v);
    // Must come before the buffer is set to 0, which empties the whole queue of the source.
    Audio_ProcessQueueBuffers(v, v->soundId, true);
    ALuint source = SourceOf(v);
    if (source != 0) alSourcei(source, AL_BUFFER, 0);
}

// A stop that is not immediate mutes the source now and leaves the real stop to Audio_Tick. An
// immediate stop ends a plain sound and frees its voice here, while a streamed one is handed to
// the stream player.
void Audio_StopVoice(SAudioVoice* v, bool immediate)
{
    if (NoAudio() || v == nullptr) return;
    // The voice of a play queue may hold buffers while inactive, so it is let through.
    if (!v->active && !Audio_IsPlayQueueId(v->soundId)) return;
    ALuint source = SourceOf(v);
    if (!immediate) {
        // The countdown already runs. Starting it anew would put the stop off each time it is
        // asked for.
        if (v->stopCountdown != 0) return;
        // From here on Audio_GetVoiceByPlayId no longer finds the voice, so to scripts the sound
        // has stopped although the source still runs until the next tick.
        v->stopCountdown = 1;
        v->gain = 0.0f;
        v->priority = AUDIO_STOPPING_PRIORITY;
        if (source != 0) alSourcef(source, AL_GAIN, 0.0f);
        return;
    }
    v->stopRequested = true;
    if (VoiceStreamed(v)) {
        g_OggAudio.StopSound(v->sourceIndex);
        // Returns without Audio_ReleaseVoice: the voice stays marked with stopRequested, which is
        // what Audio_AcquireVoice looks for when it wants to reuse it.
        return;
    }
    if (source != 0) alSourceStop(source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("Error stopping sound %d error code %d\n", v->soundId, error);
    Audio_ReleaseVoice(v);
}

void Audio_StopAll(bool immediate)
{
    if (NoAudio() || !NewAudio()) return;
    for (int32_t i = 0; i < s_VoiceCount; i++) Audio_StopVoice(s_Voices[i], immediate);
}

// Gives null for a sound that has ended, is stopping or was replaced on its voice. Callers must
// accept null as the normal result for an old play id.
SAudioVoice* Audio_GetVoiceByPlayId(int playId)
{
    for (int32_t i = 0; i < s_VoiceCount; i++) {
        SAudioVoice* v = s_Voices[i];
        if (v->active && v->stopCountdown == 0 && v->playId == playId) return v;
    }
    return nullptr;
}

// Does not ask for an active voice, unlike the search by play id. A queue sound can thus find its
// voice again while nothing plays on it.
SAudioVoice* Audio_FindVoiceBySound(int soundId)
{
    for (int32_t i = 0; i < s_VoiceCount; i++) {
        SAudioVoice* v = s_Voices[i];
        if (v->stopCountdown == 0 && v->soundId == soundId) return v;
    }
    return nullptr;
}

int Audio_TimedFrames(int timeMs)
{
    return TimedFrames(timeMs);
}

int Audio_TakePlayId()
{
    return s_PlayIdCounter++;
}

cARRAY_CLASS<CAudioSound>& Audio_BufferSoundTable()
{
    return s_BufferSounds;
}

cARRAY_CLASS<CAudioSound>& Audio_PlayQueueTable()
{
    return s_PlayQueues;
}

// ---------------------------------------------------------------------------------------------------
// Playing sounds
// ---------------------------------------------------------------------------------------------------

namespace {

// Preconditions: sound is not null. The console message names the sound, so the id is passed along
// with it.
bool GroupLoaded(int soundId, CAudioSound* sound)
{
    if (CAudioGroupManager::IsLoaded(sound->group)) return true;
    g_Console.Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
    return false;
}

// The format must contain one %d for the error code. Reading the error also clears it for the
// calls that follow.
void ReportPending(const char* format)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output(format, error);
}

// Gives the voice a new play id, which cuts it off from the id of its previous sound. The voice's
// own gain goes back to 1 and a running fade ends, so the new sound starts at the gain of its
// asset.
void StartPlay(SAudioVoice* v, int soundId, int loop, double priority)
{
    v->playId = Audio_TakePlayId();
    v->soundId = soundId;
    v->loop = loop > 0;
    v->priority = static_cast<float>(priority);
    v->gain = 1.0f;
    v->gainStepsLeft = 0;
}

}  // namespace

// Starts the source in one of three ways: a queue plays what is already queued, a compressed sound
// goes to the stream player, and any other gets its buffer attached first. The voice becomes
// active only when this succeeds. The caller sets gain, pitch and position beforehand.
bool Audio_StartVoice(CAudioSound* sound, SAudioVoice* v)
{
    if (NoAudio()) return false;
    ALuint source = SourceOf(v);
    bool started = false;
    if (sound->isQueue) {
        alSourcePlay(source);
        started = true;
    } else if (sound->IsCompressed()) {
        // The file of a streamed sound is looked up on its first play and the path is kept for
        // later ones. Streams made by Audio_CreateStream already have a path and skip this.
        if (sound->streamed && sound->path == nullptr && sound->fileName != nullptr) {
            char path[LOADSAVE_PATH_SIZE];
            if (LoadSave_BundleFileName(path, 1024, sound->fileName) && LoadSave_BundleFileExists(sound->fileName))
                sound->path = String_Duplicate(path);
        }
        started = g_OggAudio.PlaySound(sound, v->sourceIndex, v->loop, sound->startOffset, -1) != -1;
    } else {
        // Covers sounds whose data was missing or refused while preparing. The voice is left as it
        // was.
        if (sound->alBuffer == 0 || sound->alBuffer == 0xFFFFFFFFu) return false;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sound->alBuffer));
        if (alGetError() != AL_NO_ERROR) g_Console.Output("Error setting sample buffer\n");
        alSourcei(source, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
        // The start offset set through Audio_SetTrackPosition is applied after the buffer is
        // attached, because it is a position within that buffer.
        if (sound->startOffset > 0.0f) {
            alSourcef(source, AL_SEC_OFFSET, sound->startOffset);
            Audio_CheckALError("set track position offset failed");
        }
        alSourcePlay(source);
        started = true;
    }
    if (started) {
        v->stopRequested = false;
        v->streamed = sound->IsCompressed();
        v->active = true;
    }
    return started;
}

// Plays a sound at the listener. Returns the play id, 0 when the sound does not exist, and -1 when
// audio is off, the group is not loaded or no voice is to be had.
int Audio_PlaySimpleSound(int soundId, double priority, int loop)
{
    if (NoAudio() || !NewAudio()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        g_Console.Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupLoaded(soundId, sound)) return -1;
    SAudioVoice* v = Audio_AcquireVoice(soundId, static_cast<float>(priority));
    if (v == nullptr) return -1;
    // A queue that is playing already keeps its voice and its play id. The test must stay before
    // StartPlay, which would replace that id.
    if (sound->isQueue && SourceState(v) == AL_PLAYING) return -1;
    ReportPending("Error before playing sample %d\n");
    StartPlay(v, soundId, loop, priority);
    v->listenerMask = s_GlobalListenerMask;
    ALuint source = SourceOf(v);
    alSourcef(source, AL_MAX_DISTANCE, SIMPLE_MAX_DISTANCE);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    // With a relative source the position is an offset from the listener. An offset of 0 keeps the
    // sound at the listener wherever it moves.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    Audio_StartVoice(sound, v);
    ReportPending("Error playing simple sound %d\n");
    return v->playId;
}

// Plays a sound at a fixed point with its own falloff. The position is set once here, as no
// emitter updates it later. A group that is not loaded gives 0 here, where Audio_PlaySimpleSound
// gives -1.
int Audio_PlaySoundAt(int soundId, double x, double y, double z, double falloffRef, double falloffMax,
                      double falloffFactor, int loop, double priority)
{
    if (NoAudio() || !NewAudio()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        g_Console.Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupLoaded(soundId, sound)) return 0;
    SAudioVoice* v = Audio_AcquireVoice(soundId, static_cast<float>(priority));
    if (v == nullptr) return -1;
    StartPlay(v, soundId, loop, priority);
    if (alGetError() != AL_NO_ERROR) g_Console.Output("Error prior to playing sample\n");
    ALuint source = SourceOf(v);
    // Must be set back explicitly, because the source may last have served a simple sound and
    // would still be relative to the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_GAIN, sound->gain);
    alSourcef(source, AL_PITCH, sound->pitch);
    if (alGetError() != AL_NO_ERROR) g_Console.Output("Error setting sample buffer\n");
    alSourcef(source, AL_MAX_DISTANCE, static_cast<float>(falloffMax));
    if (alGetError() != AL_NO_ERROR) g_Console.Output("Error playing sample\n");
    alSourcef(source, AL_REFERENCE_DISTANCE, static_cast<float>(falloffRef));
    alSourcef(source, AL_ROLLOFF_FACTOR, static_cast<float>(falloffFactor));
    alSource3f(source, AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    if (alGetError() != AL_NO_ERROR) g_Console.Output("Error updating sample position\n");
    Audio_StartVoice(sound, v);
    return v->playId;
}

// Plays a sound on an emitter, which supplies position, velocity, falloff and a factor for gain
// and pitch. Unlike the other two ways of playing, the voice stays linked to the emitter, so
// Audio_Tick moves the source along with it.
int Audio_PlaySound(int emitterIndex, int soundId, int loop, double priority)
{
    if (NoAudio() || !NewAudio()) return -1;
    ReportPending("Error prior to playing sample 2 %d\n");
    if (emitterIndex < 0 || emitterIndex >= s_EmitterCount) return -1;
    SAudioEmitter* emitter = s_Emitters[emitterIndex];
    if (emitter == nullptr || !emitter->active) {
        g_Console.Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        g_Console.Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!GroupLoaded(soundId, sound)) return 0;
    SAudioVoice* v = Audio_AcquireVoice(soundId, static_cast<float>(priority));
    if (v == nullptr) return -1;
    StartPlay(v, soundId, loop, priority);
    // Comes after StartPlay and before the start, so that the voice is linked when it begins and
    // takes over the emitter's listener mask.
    emitter->AddVoice(v);
    ReportPending("Error prior to playing sample %d\n");
    ALuint source = SourceOf(v);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMax);
    // A sound at 0.5 on an emitter at 0.8 starts at 0.4. The voice's own factor is left out
    // because StartPlay has just set it to 1, so the next Audio_ApplyVoiceGain comes to the same
    // value.
    alSourcef(source, AL_GAIN, sound->gain * emitter->gain);
    alSourcef(source, AL_PITCH, emitter->pitch * sound->pitch);
    alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffRef);
    alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
    alSourcefv(source, AL_POSITION, emitter->position);
    alSourcefv(source, AL_VELOCITY, emitter->velocity);
    Audio_StartVoice(sound, v);
    ReportPending("Error playing sample %d\n");
    return v->playId;
}

// ---------------------------------------------------------------------------------------------------
// Stopping, pausing and the queries
// ---------------------------------------------------------------------------------------------------

void Audio_StopSound(int id)
{
    if (NoAudio() || !NewAudio()) return;
    if (id >= AUDIO_PLAY_ID_BASE) {
        Audio_StopVoice(Audio_GetVoiceByPlayId(id), false);
        return;
    }
    for (int32_t i = 0; i < s_VoiceCount; i++) {
        SAudioVoice* v = s_Voices[i];
        // Voices whose stop has already been carried out are passed over.
        if (v->soundId == id && !v->stopRequested) Audio_StopVoice(v, false);
    }
}

// Accepts null, because the play id lookup hands its result straight on.
void Audio_PauseVoice(SAudioVoice* v)
{
    if (NoAudio() || v == nullptr || !v->active || Audio_GetSound(v->soundId) == nullptr) return;
    if (VoiceStreamed(v)) {
        g_OggAudio.PauseSound(v->sourceIndex);
        return;
    }
    // Only a playing source is paused, so one that has ended is not turned into something that
    // could be resumed.
    if (SourceState(v) != AL_PLAYING) return;
    alSourcePause(SourceOf(v));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("Error pausing sound %d error code %d\n", v->soundId, error);
}

void Audio_ResumeVoice(SAudioVoice* v)
{
    if (NoAudio() || v == nullptr || !v->active || Audio_GetSound(v->soundId) == nullptr) return;
    if (VoiceStreamed(v)) {
        g_OggAudio.ResumeSound(v->sourceIndex);
        return;
    }
    // alSourcePlay on a source that is already playing starts it again from the beginning, so only
    // a paused one is touched.
    if (SourceState(v) != AL_PAUSED) return;
    alSourcePlay(SourceOf(v));
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("Error resuming sound %d error code %d\n", v->soundId, error);
}

namespace {

// A play id acts on its voice, a sound id on every voice of that sound.
void ForVoicesOf(int id, void (*action)(SAudioVoice*))
{
    if (NoAudio() || !NewAudio()) return;
    if (id >= AUDIO_PLAY_ID_BASE) {
        action(Audio_GetVoiceByPlayId(id));
        return;
    }
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (s_Voices[i]->soundId == id) action(s_Voices[i]);
}

// The test must accept null for the same reason as in ForVoicesOf. For a sound id, one matching
// voice is enough.
bool AnyVoiceOf(int id, bool (*test)(const SAudioVoice*))
{
    if (NoAudio() || !NewAudio()) return false;
    if (id >= AUDIO_PLAY_ID_BASE) return test(Audio_GetVoiceByPlayId(id));
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (s_Voices[i]->soundId == id && test(s_Voices[i])) return true;
    return false;
}

void ForActiveVoices(void (*action)(SAudioVoice*))
{
    if (NoAudio() || !NewAudio()) return;
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (s_Voices[i]->active) action(s_Voices[i]);
}

}  // namespace

void Audio_PauseSound(int id)
{
    ForVoicesOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int id)
{
    ForVoicesOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll()
{
    ForActiveVoices(Audio_PauseVoice);
}

void Audio_ResumeAll()
{
    ForActiveVoices(Audio_ResumeVoice);
}

// A paused voice counts as playing too. For a streamed voice the source state is not asked,
// because a source also stops when its queue runs dry while the stream goes on.
bool Audio_IsVoicePlaying(const SAudioVoice* v)
{
    if (v == nullptr || !v->active) return false;
    CAudioSound* sound = Audio_GetSound(v->soundId);
    if (v->streamed) return sound != nullptr;
    ALint state = SourceState(v);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsVoicePaused(const SAudioVoice* v)
{
    return v != nullptr && v->active && SourceState(v) == AL_PAUSED;
}

bool Audio_IsPlaying(int id)
{
    return AnyVoiceOf(id, Audio_IsVoicePlaying);
}

bool Audio_IsPaused(int id)
{
    return AnyVoiceOf(id, Audio_IsVoicePaused);
}

// A play id exists while its voice plays or is paused. Other ids are looked up in the asset table
// alone.
bool Audio_Exists(int id)
{
    if (NoAudio()) return false;
    if (id >= AUDIO_PLAY_ID_BASE) return Audio_IsVoicePlaying(Audio_GetVoiceByPlayId(id));
    return id >= 0 && id < s_Assets.GetLength() && s_Assets.Get(id) != nullptr;
}

// Gives 1 for a sound streamed from a file and 0 for others, including compressed sounds kept in
// memory. An unknown id gives -1.
int Audio_GetType(int id)
{
    if (NoAudio()) return -1;
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1;
    return sound->streamed ? 1 : 0;
}

const char* Audio_GetName(int id)
{
    if (!NewAudio()) return "<undefined>";
    if (id >= AUDIO_PLAY_ID_BASE) {
        SAudioVoice* v = Audio_GetVoiceByPlayId(id);
        // A play id is turned into the id of its sound first. When the voice is gone, -1 leads to
        // the undefined name below.
        id = v != nullptr ? v->soundId : -1;
    }
    if (id < 0 || id >= s_SoundNames.GetLength()) return "<undefined>";
    return s_SoundNames.Get(id);
}

// ---------------------------------------------------------------------------------------------------
// Gain and pitch
// ---------------------------------------------------------------------------------------------------

float Audio_GetSoundBaseGain(int id)
{
    if (NoAudio()) return 1.0f;
    CAudioSound* sound = Audio_GetSound(id);
    // The gain is an atomic, hence the explicit load. An unknown sound gives 1, which leaves a
    // product unchanged.
    return sound != nullptr ? sound->gain.load() : 1.0f;
}

void Audio_ApplyVoiceGain(SAudioVoice* v)
{
    // A voice that is stopping has been muted by Audio_StopVoice, and setting its gain again would
    // make it audible for its last moments.
    if (!v->active || v->stopCountdown != 0 || v->sourceIndex < 0) return;
    float gain = Audio_GetSoundBaseGain(v->soundId) * v->gain;
    if (v->emitter != nullptr) gain *= v->emitter->gain;
    alSourcef(SourceOf(v), AL_GAIN, gain);
}

void Audio_ApplySoundGain(int id)
{
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (s_Voices[i]->soundId == id) Audio_ApplyVoiceGain(s_Voices[i]);
}

// Without a time the gain changes at once and any running fade ends. With a time only the step is
// stored, and Audio_Tick adds it frame by frame.
void Audio_VoiceSetGain(SAudioVoice* v, float gain, int timeMs)
{
    if (NoAudio() || v == nullptr) return;
    if (timeMs == 0) {
        if (v->gain == gain && v->gainStepsLeft == 0) return;
        v->gain = gain;
        v->gainStepsLeft = 0;
        Audio_ApplyVoiceGain(v);
        return;
    }
    int frames = TimedFrames(timeMs);
    // Going from 1 to 0 over 1000 ms at speed 30 takes 30 frames with a step of -1/30. The step
    // starts from the current gain, so a new fade takes over smoothly from an unfinished one.
    v->gainStep = (gain - v->gain) / static_cast<float>(frames);
    v->gainStepsLeft = frames;
}

// A play id changes one voice. A sound id changes the sound itself, which reaches each of its
// playing voices and also later plays.
void Audio_SoundGain(int id, float gain, int timeMs)
{
    if (NoAudio() || !NewAudio()) return;
    if (id >= AUDIO_PLAY_ID_BASE) {
        Audio_VoiceSetGain(Audio_GetVoiceByPlayId(id), gain, timeMs);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return;
    if (timeMs == 0) {
        if (sound->gain == gain && sound->gainStepsLeft == 0) return;
        sound->gain = gain;
        sound->gainStepsLeft = 0;
        // Sends the new gain to the playing voices now. A timed change needs no such call, as the
        // tick applies gains anyway.
        Audio_ApplySoundGain(id);
        return;
    }
    int frames = TimedFrames(timeMs);
    sound->gainStep = (gain - sound->gain) / static_cast<float>(frames);
    sound->gainStepsLeft = frames;
}

namespace {

// A field of the voice of a play id, or of the sound of a sound id; none when neither is found.
template <typename SoundField>
float VoiceOrSoundField(int id, float SAudioVoice::*voiceField, SoundField CAudioSound::*soundField, float none)
{
    if (!NewAudio()) return none;
    if (id >= AUDIO_PLAY_ID_BASE) {
        SAudioVoice* v = Audio_GetVoiceByPlayId(id);
        return v != nullptr ? v->*voiceField : none;
    }
    CAudioSound* sound = Audio_GetSound(id);
    return sound != nullptr ? static_cast<float>(sound->*soundField) : none;
}

}  // namespace

float Audio_SoundGetGain(int id)
{
    return VoiceOrSoundField(id, &SAudioVoice::gain, &CAudioSound::gain, 0.0f);
}

void Audio_SoundPitch(int id, float pitch)
{
    if (NoAudio() || !NewAudio()) return;
    // Keeps the pitch above 0, as OpenAL requires: 0 or a negative pitch becomes 0.0039, and 300
    // becomes 256.
    float p = pitch < PITCH_MIN ? PITCH_MIN : pitch > PITCH_MAX ? PITCH_MAX : pitch;
    if (id >= AUDIO_PLAY_ID_BASE) {
        SAudioVoice* v = Audio_GetVoiceByPlayId(id);
        if (v == nullptr) return;
        v->pitch = p;
        if (v->sourceIndex >= 0) alSourcef(SourceOf(v), AL_PITCH, p);
        return;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound != nullptr) sound->pitch = p;
    for (int32_t i = 0; i < s_VoiceCount; i++) {
        SAudioVoice* v = s_Voices[i];
        if (v->soundId != id || !v->active || v->stopCountdown != 0) continue;
        // Playing voices get the new value now, since the tick does not refresh pitch. An
        // emitter's pitch multiplies it: 1.5 on an emitter at 2 gives 3.
        alSourcef(SourceOf(v), AL_PITCH, v->emitter != nullptr ? p * v->emitter->pitch : p);
    }
}

float Audio_SoundGetPitch(int id)
{
    return VoiceOrSoundField(id, &SAudioVoice::pitch, &CAudioSound::pitch, 1.0f);
}

void Audio_SetMasterGain(int listener, double gain)
{
    if (NoAudio() || !NewAudio()) return;
    if (gain < 0.0) gain = 0.0;
    // There is only listener 0, and other numbers are ignored.
    if (listener != 0 || s_Listener == nullptr) return;
    s_Listener->SetGain(static_cast<float>(gain));
}

float Audio_GetMasterGain(int listener)
{
    return listener == 0 && s_Listener != nullptr ? s_Listener->GetGain() : 0.0f;
}

// ---------------------------------------------------------------------------------------------------
// Length and track position
// ---------------------------------------------------------------------------------------------------

float Audio_SoundLength(int id)
{
    if (NoAudio() || !NewAudio()) return -1.0f;
    if (id >= AUDIO_PLAY_ID_BASE) {
        SAudioVoice* v = Audio_GetVoiceByPlayId(id);
        if (v == nullptr) return -1.0f;
        id = v->soundId;
    }
    CAudioSound* sound = Audio_GetSound(id);
    if (sound == nullptr) return -1.0f;
    if (sound->length >= 0.0f) return sound->length;
    if (sound->IsCompressed()) {
        g_OggAudio.UpdateSoundInfo(sound);
        return sound->length;
    }
    if (sound->alBuffer == 0xFFFFFFFFu || sound->alBuffer == 0) return sound->length;
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    // Drops earlier errors, so that the one test below covers exactly the four queries.
    alGetError();
    alGetBufferi(sound->alBuffer, AL_SIZE, &size);
    alGetBufferi(sound->alBuffer, AL_BITS, &bits);
    alGetBufferi(sound->alBuffer, AL_CHANNELS, &channels);
    alGetBufferi(sound->alBuffer, AL_FREQUENCY, &frequency);
    if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // A buffer of 176400 bytes with 2 channels of 16 bits holds 176400 / 2 / 2 = 44100 samples per
    // channel, which at 44100 Hz is 1 second. The test above keeps each divisor from being 0.
    int samples = size / channels / (bits / 8);
    sound->length = static_cast<float>(samples) / static_cast<float>(frequency);
    return sound->length;
}

// For a play id the voice jumps to the position now. For a sound id only the starting point of
// later plays changes, and what already plays goes on. Negative positions count as 0.
void Audio_SetTrackPosition(int id, float seconds)
{
    float pos = seconds > 0.0f ? seconds : 0.0f;
    if (id >= AUDIO_PLAY_ID_BASE) {
        SAudioVoice* v = Audio_GetVoiceByPlayId(id);
        if (v == nullptr) return;
        if (VoiceStreamed(v)) {
            g_OggAudio.SetTrackPosition(v->sourceIndex, pos);
        } else if (Audio_IsVoicePlaying(v)) {
            alSourcef(SourceOf(v), AL_SEC_OFFSET, pos);
            Audio_CheckALError("Set track position failed");
        }
        return;
    }
    if (Audio_IsPlayQueueId(id)) {
        g_Console.Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    CAudioSound* sound = id >= 0 ? Audio_GetSound(id) : nullptr;
    if (sound == nullptr) return;
    // A position at or past the end is ignored. So is each position of a sound whose length is
    // unknown, because -1 is below any of them.
    if (pos < Audio_SoundLength(id)) sound->startOffset = pos;
}

// For a sound id this is the stored starting point. For a play id or a queue it is the live
// position of the voice.
float Audio_GetTrackPos(int id)
{
    SAudioVoice* v = nullptr;
    if (Audio_IsPlayQueueId(id)) {
        v = Audio_FindVoiceBySound(id);
    } else if (id >= AUDIO_PLAY_ID_BASE) {
        v = Audio_GetVoiceByPlayId(id);
    } else if (id >= 0) {
        CAudioSound* sound = Audio_GetSound(id);
        return sound != nullptr ? sound->startOffset : 0.0f;
    }
    if (v == nullptr) return 0.0f;
    CAudioSound* sound = Audio_GetSound(v->soundId);
    if (sound == nullptr) return 0.0f;
    ALuint source = SourceOf(v);
    if (!sound->IsCompressed()) {
        float offset = 0.0f;
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        return offset;
    }
    if (v->stopRequested) return 0.0f;
    // The sample rate and channel count divide below, and for a compressed sound they may not be
    // known until its header is read.
    if (sound->sampleRate < 1) g_OggAudio.UpdateSoundInfo(sound);
    ALint samples = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &samples);
    Audio_CheckALError("Audio_GetTrackPos");
    SOggChannel* channel = g_OggAudio.GetChannel(v->sourceIndex, v->syncGroup);
    if (channel == nullptr || sound->sampleRate < 1 || sound->channels < 1) return 0.0f;
    // Samples per channel in one full streaming buffer: 65536 / (2 * 2) = 16384 for stereo and
    // 32768 for mono.
    int perBuffer = STREAM_BUFFER_BYTES / (sound->channels * 2);
    // The source knows only its offset within the buffers still queued, so the buffers already
    // played are added. With 3 stereo buffers played, an offset of 1000 and 44100 Hz this is
    // (49152 + 1000) / 44100, about 1.14 seconds, plus the point from which the stream started.
    float pos = static_cast<float>(perBuffer * channel->buffersPlayed + samples) / static_cast<float>(sound->sampleRate) +
                channel->seekSeconds;
    // A looping sound without length has no position to wrap to (fmod by 0 is NaN): it gives the length too.
    if (pos > sound->length) pos = v->loop && sound->length > 0.0f ? std::fmod(pos, sound->length) : sound->length;
    return pos;
}

// ---------------------------------------------------------------------------------------------------
// Audio groups
// ---------------------------------------------------------------------------------------------------

namespace {

bool VoicePlaysGroup(const SAudioVoice* v, int group)
{
    if (!v->active) return false;
    CAudioSound* sound = Audio_GetSound(v->soundId);
    return sound != nullptr && sound->group == group;
}

}  // namespace

void Audio_GroupStopAll(int group)
{
    if (NoAudio() || !NewAudio()) return;
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (VoicePlaysGroup(s_Voices[i], group)) Audio_StopVoice(s_Voices[i], false);
}

// A voice in its stop countdown is still active, so a group is not idle right after
// Audio_GroupStopAll. A caller that waits for it has to let ticks pass.
bool Audio_GroupIsIdle(int group)
{
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (VoicePlaysGroup(s_Voices[i], group)) return false;
    return true;
}

// Changes the gain of each asset sound in the group, not of the voices, so sounds started later
// are affected as well.
void Audio_GroupSetGain(int group, float gain, int timeMs)
{
    for (int32_t i = 0; i < s_Assets.GetLength(); i++) {
        CAudioSound* sound = s_Assets.Get(i);
        if (sound != nullptr && sound->group == group) Audio_SoundGain(i, gain, timeMs);
    }
}


// ---------------------------------------------------------------------------------------------------
// Streams and suspension
// ---------------------------------------------------------------------------------------------------

bool Audio_IsStreamId(int id)
{
    return id >= AUDIO_STREAM_BASE && id < AUDIO_PLAY_ID_BASE;
}

namespace {

// The save-area copy of a file comes before the game's own.
bool FindStreamFile(const char* name, char* path, int size)
{
    if (name == nullptr) return false;
    if (LoadSave_SaveFileExists(name)) return LoadSave_SaveFileName(path, size, name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_BundleFileName(path, size, name);
    return false;
}

}  // namespace

int Audio_CreateStream(const char* name)
{
    char path[2048];
    if (!FindStreamFile(name, path, sizeof path)) {
        g_Console.Output("audio_create_stream : could not file file '%s'\n", name != nullptr ? name : "");
        return -1;
    }
    // Takes the first free slot, so the id of a destroyed stream can come back for a new one.
    int32_t slot = 0;
    while (slot < s_Streams.GetLength() && s_Streams.Get(slot) != nullptr) slot++;
    if (slot == s_Streams.GetLength()) {
        // A stream id past its band would be a playing sound's id.
        if (slot >= AUDIO_PLAY_ID_BASE - AUDIO_STREAM_BASE) return -1;
        s_Streams.SetLength(slot + 1);
        s_Streams.Set(slot, nullptr);
    }
    CAudioSound* sound = new CAudioSound();
    // Two separate copies, because the destructor of the sound frees fileName and path each on its
    // own.
    sound->fileName = String_Duplicate(path);
    sound->path = String_Duplicate(path);
    sound->streamed = true;
    sound->compressed = true;
    sound->alBuffer = 0;
    sound->channels = 1;
    // Not worked out yet: the first length query reads the stream information.
    sound->length = -1.0f;
    sound->group = 0;
    s_Streams.Set(slot, sound);
    int id = AUDIO_STREAM_BASE + slot;
    g_Console.Output("create stream %d\n", id);
    return id;
}

// The voices must stop first, then the stream player has to let go of the sound, and only then may
// it be deleted. The slot is emptied rather than removed, so the ids of the other streams stay
// valid.
int Audio_DestroyStream(int id)
{
    if (!Audio_IsStreamId(id)) {
        g_Console.Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    int32_t slot = id - AUDIO_STREAM_BASE;
    if (slot >= s_Streams.GetLength() || s_Streams.Get(slot) == nullptr) return -1;
    CAudioSound* sound = s_Streams.Get(slot);
    for (int32_t i = 0; i < s_VoiceCount; i++)
        if (s_Voices[i]->soundId == id) Audio_StopVoice(s_Voices[i], true);
    // The workers may still hold the record from a play command: wait until they have let it go.
    g_OggAudio.ForgetSound(sound);
    delete sound;
    s_Streams.Set(slot, nullptr);
    return 1;
}

// While suspended Audio_Tick does nothing, so fades and delayed stops wait until Audio_Resume.
void Audio_Suspend()
{
    g_Console.Output("Suspending Audio...\n");
    s_Suspended = true;
    g_OggAudio.SuspendThreads();
    g_Console.Output("Audio Suspended\n");
}

void Audio_Resume()
{
    // The stream threads are resumed only after an actual suspension, so an extra call has no
    // effect.
    if (!s_Suspended) return;
    s_Suspended = false;
    g_OggAudio.ResumeThreads();
}

bool Audio_IsSuspended()
{
    return s_Suspended;
}

const char* Audio_GetDeviceName()
{
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) return "";
    const ALCchar* name = alcGetString(alcGetContextsDevice(context), ALC_DEVICE_SPECIFIER);
    return name != nullptr ? name : "";
}

// ---------------------------------------------------------------------------------------------------
// The per-frame update
// ---------------------------------------------------------------------------------------------------

namespace {

// Moves each running fade of a sound by one frame and keeps the gain within 0 and 1. It only
// changes the stored value; Audio_ApplyVoiceGain carries it to the sources later in the same tick.
void AdvanceSoundGains(cARRAY_CLASS<CAudioSound>& table)
{
    for (int32_t i = 0; i < table.GetLength(); i++) {
        CAudioSound* sound = table.Get(i);
        if (sound == nullptr || sound->gainStepsLeft < 1) continue;
        sound->gain = Clamp01(sound->gain + sound->gainStep);
        sound->gainStepsLeft--;
    }
}

}  // namespace

// One step per frame on the main thread. The gains of sounds advance before the voices are
// handled, so a voice is set from this frame's values. The emitters follow the voices and let go
// of those that have ended.
void Audio_Tick()
{
    if (!NewAudio() || s_Suspended || NoAudio()) return;
    CAudioGroupManager::Tick();
    if (s_Listener != nullptr) s_Listener->Apply();
    Audio_CheckALError("Audio_Tick Start");
    g_OggAudio.Tick();
    AdvanceSoundGains(s_Assets);
    AdvanceSoundGains(s_BufferSounds);
    AdvanceSoundGains(s_PlayQueues);

    int32_t n = s_VoiceCount;
    for (int32_t i = 0; i < n; i++) {
        SAudioVoice* v = s_Voices[i];
        if (!v->active) continue;
        if (v->stopCountdown != 0) {
            v->stopCountdown++;
            // Audio_StopVoice sets 1, and the next tick makes it 2 and stops the voice for real. A
            // plain voice is released by that. A streamed one stays active, so the tick after it
            // counts to 3 and resets to 0, which lets Audio_AcquireVoice reuse it.
            if (v->stopCountdown > 2) v->stopCountdown = 0;
            else if (v->stopCountdown == 2) Audio_StopVoice(v, true);
            continue;
        }
        if (v->gainStepsLeft > 0) {
            v->gain = Clamp01(v->gain + v->gainStep);
            v->gainStepsLeft--;
        }
        Audio_ApplyVoiceGain(v);
    }

    int32_t emitters = s_EmitterCount;
    for (int32_t e = 0; e < emitters; e++) {
        SAudioEmitter* emitter = s_Emitters[e];
        if (emitter == nullptr || !emitter->active) continue;
        int32_t slots = emitter->voiceCount;
        for (int32_t k = 0; k < slots; k++) {
            SAudioVoice* v = emitter->voices[k];
            if (v == nullptr) continue;
            // Position and velocity are sent each frame, so the setters of an emitter need only
            // store them.
            if (Audio_IsVoicePlaying(v)) {
                ALuint source = SourceOf(v);
                alSourcefv(source, AL_POSITION, emitter->position);
                alSourcefv(source, AL_VELOCITY, emitter->velocity);
                if (alGetError() != AL_NO_ERROR) g_Console.Output("Error updating emitter\n");
                continue;
            }
            // The sound has ended: the voice is marked free and both sides of the link are cut, or
            // a later sound on this voice would follow the emitter.
            v->active = false;
            v->stopCountdown = 0;
            v->stopRequested = false;
            v->emitter = nullptr;
            emitter->voices[k] = nullptr;
        }
    }
    Audio_RecordingStep();
    Audio_QueueStep();
    Audio_CheckALError("Audio_Tick End");
}

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

void SAudioEmitter::Reset()
{
    *this = SAudioEmitter();
    listenerMask = s_GlobalListenerMask;
}

// Links both ways and hands the emitter's listener mask to the voice. A slot that is empty or
// whose voice has ended is used again, so the list grows only when all its voices are active.
void SAudioEmitter::AddVoice(SAudioVoice* v)
{
    v->emitter = this;
    v->listenerMask = listenerMask;
    for (int32_t i = 0; i < voiceCount; i++) {
        if (voices[i] == nullptr || !voices[i]->active) {
            voices[i] = v;
            return;
        }
    }
    MemoryManager::ReAllocTyped(&voices, static_cast<uint32_t>(voiceCount + 1) * sizeof(SAudioVoice*), AUDIO_MAIN, __LINE__);
    voices[voiceCount++] = v;
}

void SAudioEmitter::RemoveVoice(SAudioVoice* v)
{
    for (int32_t i = 0; i < voiceCount; i++) {
        if (voices[i] == v) {
            // The slot is emptied and the list keeps its length. Loops over voices must therefore
            // expect null.
            voices[i] = nullptr;
            v->emitter = nullptr;
            return;
        }
    }
}

// Only cuts the links and stops nothing. The voices must still exist, since each is written to.
void SAudioEmitter::ClearVoices()
{
    for (int32_t i = 0; i < voiceCount; i++) {
        if (voices[i] != nullptr) voices[i]->emitter = nullptr;
        voices[i] = nullptr;
    }
}

// The index in the table is the emitter's id, so entries never move. The first slot that is empty
// or not active is taken, and the table grows by 8 when there is none: with 8 emitters in use it
// becomes 16 long and the new id is 8.
int Audio_EmitterCreate()
{
    if (!NewAudio()) return -1;
    for (int32_t i = 0; i < s_EmitterCount; i++) {
        if (s_Emitters[i] == nullptr) {
            s_Emitters[i] = new SAudioEmitter();
            s_Emitters[i]->Reset();
        }
        if (!s_Emitters[i]->active) {
            s_Emitters[i]->active = true;
            return i;
        }
    }
    int32_t old = s_EmitterCount;
    MemoryManager::ReAllocTyped(&s_Emitters, static_cast<uint32_t>(old + 8) * sizeof(SAudioEmitter*), AUDIO_MAIN, __LINE__);
    for (int32_t i = old; i < old + 8; i++) s_Emitters[i] = nullptr;
    s_EmitterCount = old + 8;
    // Only the first of the new slots gets a record. The others stay null until the loop above
    // reaches them.
    s_Emitters[old] = new SAudioEmitter();
    s_Emitters[old]->Reset();
    s_Emitters[old]->active = true;
    return old;
}

// Stops the emitter's sounds and marks it free without deleting the record. Its voices keep
// pointing to it until their delayed stop is done.
void Audio_EmitterFree(int index)
{
    if (!NewAudio()) return;
    SAudioEmitter* emitter = GetEmitter(index);
    if (emitter == nullptr) return;
    for (int32_t k = 0; k < emitter->voiceCount; k++) {
        SAudioVoice* v = emitter->voices[k];
        if (v != nullptr && v->active && v->stopCountdown == 0 && v->sourceIndex >= 0) Audio_StopSound(v->playId);
    }
    emitter->active = false;
}

bool Audio_EmitterExists(int index)
{
    if (NoAudio()) return false;
    SAudioEmitter* emitter = GetEmitter(index);
    return emitter != nullptr && emitter->active;
}

namespace {

// Works on the engine option alone, while EmitterIfOn also asks that audio is not switched off.
// Both give null for an index outside the table.
SAudioEmitter* EmitterIfNew(int index)
{
    return NewAudio() ? GetEmitter(index) : nullptr;
}

SAudioEmitter* EmitterIfOn(int index)
{
    return EngineOn() ? GetEmitter(index) : nullptr;
}

void Store3(float* out, double x, double y, double z)
{
    out[0] = static_cast<float>(x);
    out[1] = static_cast<float>(y);
    out[2] = static_cast<float>(z);
}

}  // namespace

// Takes effect at the next Audio_Tick, which copies the position to the sources of the emitter's
// voices.
void Audio_EmitterSetPosition(int index, double x, double y, double z)
{
    if (SAudioEmitter* emitter = EmitterIfNew(index)) Store3(emitter->position, x, y, z);
}

void Audio_EmitterGetPosition(int index, float* x, float* y, float* z)
{
    SAudioEmitter* emitter = EmitterIfNew(index);
    *x = emitter != nullptr ? emitter->position[0] : 0.0f;
    *y = emitter != nullptr ? emitter->position[1] : 0.0f;
    *z = emitter != nullptr ? emitter->position[2] : 0.0f;
}

void Audio_EmitterSetVelocity(int index, double vx, double vy, double vz)
{
    if (SAudioEmitter* emitter = EmitterIfNew(index)) Store3(emitter->velocity, vx, vy, vz);
}

void Audio_EmitterGetVelocity(int index, float* vx, float* vy, float* vz)
{
    SAudioEmitter* emitter = EmitterIfNew(index);
    *vx = emitter != nullptr ? emitter->velocity[0] : 0.0f;
    *vy = emitter != nullptr ? emitter->velocity[1] : 0.0f;
    *vz = emitter != nullptr ? emitter->velocity[2] : 0.0f;
}

void Audio_EmitterFalloff(int index, double falloffRef, double falloffMax, double falloffFactor)
{
    SAudioEmitter* emitter = EmitterIfNew(index);
    if (emitter == nullptr) return;
    emitter->falloffRef = static_cast<float>(falloffRef);
    emitter->falloffMax = static_cast<float>(falloffMax);
    emitter->falloffFactor = static_cast<float>(falloffFactor);
    // Voices that already play are updated here, because the tick refreshes only position,
    // velocity and gain. Audio_IsVoicePlaying also sorts out the empty slots.
    for (int32_t k = 0; k < emitter->voiceCount; k++) {
        SAudioVoice* v = emitter->voices[k];
        if (!Audio_IsVoicePlaying(v)) continue;
        ALuint source = SourceOf(v);
        alSourcef(source, AL_MAX_DISTANCE, emitter->falloffMax);
        alSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffRef);
        alSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
        if (alGetError() != AL_NO_ERROR) g_Console.Output("Error updating emitter\n");
    }
}

// Nothing is sent to OpenAL here, as the tick works out the gain of each voice with this factor. A
// negative gain is ignored and the old one stays.
void Audio_EmitterSetGain(int index, double gain)
{
    SAudioEmitter* emitter = EmitterIfOn(index);
    if (emitter == nullptr || gain < 0.0) return;
    emitter->gain = static_cast<float>(gain);
}

float Audio_EmitterGetGain(int index)
{
    SAudioEmitter* emitter = EmitterIfOn(index);
    return emitter != nullptr ? emitter->gain : 0.0f;
}

void Audio_EmitterSetPitch(int index, double pitch)
{
    SAudioEmitter* emitter = EmitterIfOn(index);
    if (emitter == nullptr || pitch < 0.0) return;
    emitter->pitch = static_cast<float>(pitch);
    // Pitch is not refreshed by the tick, so the playing voices are updated now. Voices that are
    // stopping are left alone.
    for (int32_t k = 0; k < emitter->voiceCount; k++) {
        SAudioVoice* v = emitter->voices[k];
        if (v == nullptr || !v->active || v->stopCountdown != 0 || v->sourceIndex < 0) continue;
        CAudioSound* sound = Audio_GetSound(v->soundId);
        if (sound != nullptr) alSourcef(SourceOf(v), AL_PITCH, sound->pitch * emitter->pitch);
    }
}

float Audio_EmitterGetPitch(int index)
{
    SAudioEmitter* emitter = EmitterIfOn(index);
    return emitter != nullptr ? emitter->pitch : 1.0f;
}

// Only voices added later take this mask over. Those already playing keep the one they got from
// AddVoice.
void Audio_EmitterSetListenerMask(int index, uint32_t mask)
{
    if (SAudioEmitter* emitter = EmitterIfOn(index)) emitter->listenerMask = mask;
}

uint32_t Audio_EmitterGetListenerMask(int index)
{
    SAudioEmitter* emitter = EmitterIfOn(index);
    return emitter != nullptr ? emitter->listenerMask : 1u;
}

int Audio_GetEmitterCount()
{
    return s_EmitterCount;
}

// ---------------------------------------------------------------------------------------------------
// The listener, the falloff model and the listener masks
// ---------------------------------------------------------------------------------------------------

void SAudioListener::Apply() const
{
    if (alcGetCurrentContext() == nullptr) return;
    ALenum error;
    alListenerfv(AL_POSITION, position);
    if ((error = alGetError()) != AL_NO_ERROR) g_Console.Output("Error setting listener position %d\n", error);
    alListenerfv(AL_VELOCITY, velocity);
    if ((error = alGetError()) != AL_NO_ERROR) g_Console.Output("Error setting listener velocity %d\n", error);
    // OpenAL expects the direction of view first and the up vector after it, in one array of six
    // floats.
    const float orientation[6] = {lookAt[0], lookAt[1], lookAt[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    if ((error = alGetError()) != AL_NO_ERROR) g_Console.Output("Error setting listener orientation %d\n", error);
}

// Sent at once and not repeated by Apply, which is why Audio_Init sends it again to a new context.
void SAudioListener::SetGain(float value)
{
    gain = value;
    alListenerf(AL_GAIN, value);
}

namespace {

// Only listener 0 exists, and it is null until Audio_Init has made it. Callers treat both cases
// alike.
SAudioListener* ListenerOf(int index)
{
    return index == 0 ? s_Listener : nullptr;
}

}  // namespace

void Audio_ListenerSetPosition(int listener, double x, double y, double z)
{
    if (SAudioListener* l = ListenerOf(listener)) Store3(l->position, x, y, z);
}

void Audio_ListenerSetVelocity(int listener, double vx, double vy, double vz)
{
    if (SAudioListener* l = ListenerOf(listener)) Store3(l->velocity, vx, vy, vz);
}

void Audio_ListenerSetOrientation(int listener, double lookAtX, double lookAtY, double lookAtZ, double upX,
                                  double upY, double upZ)
{
    SAudioListener* l = ListenerOf(listener);
    if (l == nullptr) return;
    Store3(l->lookAt, lookAtX, lookAtY, lookAtZ);
    Store3(l->up, upX, upY, upZ);
}

int Audio_ListenerGetData(int listener)
{
    SAudioListener* l = ListenerOf(listener);
    if (l == nullptr) return -1;
    // The 12 counts the groups of three that follow: key, number and text, with a null text for a
    // numeric entry. Adding a key means raising the count too.
    return BuildDsMap(12, "x", double(l->position[0]), nullptr, "y", double(l->position[1]), nullptr, "z",
                      double(l->position[2]), nullptr, "vx", double(l->velocity[0]), nullptr, "vy",
                      double(l->velocity[1]), nullptr, "vz", double(l->velocity[2]), nullptr, "lookat_x",
                      double(l->lookAt[0]), nullptr, "lookat_y", double(l->lookAt[1]), nullptr, "lookat_z",
                      double(l->lookAt[2]), nullptr, "up_x", double(l->up[0]), nullptr, "up_y", double(l->up[1]),
                      nullptr, "up_z", double(l->up[2]), nullptr);
}

// The position in the table is the number scripts use, so its order must not change: 0 turns
// falloff off and 4 is the clamped linear model. The model belongs to the OpenAL context and so
// applies to all sources at once.
void Audio_SetFalloffModel(int model)
{
    if (NoAudio()) return;
    static const ALenum MODELS[] = {AL_NONE,
                                    AL_INVERSE_DISTANCE,
                                    AL_INVERSE_DISTANCE_CLAMPED,
                                    AL_LINEAR_DISTANCE,
                                    AL_LINEAR_DISTANCE_CLAMPED,
                                    AL_EXPONENT_DISTANCE,
                                    AL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) {
        g_Console.Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(MODELS[model]);
}

uint32_t Audio_GetListenerMask()
{
    return s_GlobalListenerMask;
}

// Playing voices and existing emitters keep their masks. The new value is taken by emitters when
// they are reset and by voices started with Audio_PlaySimpleSound.
void Audio_SetListenerMask(uint32_t mask)
{
    s_GlobalListenerMask = mask;
}

// Only play ids have a mask of their own. A sound id, or a play id whose voice is gone, gives the
// default of 1.
uint32_t Audio_SoundGetListenerMask(int id)
{
    if (!EngineOn()) return 1u;
    SAudioVoice* v = id >= AUDIO_PLAY_ID_BASE ? Audio_GetVoiceByPlayId(id) : nullptr;
    return v != nullptr ? v->listenerMask : 1u;
}

void Audio_SoundSetListenerMask(int playId, uint32_t mask)
{
    if (!EngineOn() || playId < AUDIO_PLAY_ID_BASE) return;
    if (SAudioVoice* v = Audio_GetVoiceByPlayId(playId)) v->listenerMask = mask;
}

// Describes the single listener with fixed values. Here the name entry uses the text and leaves
// its number at 0, while the other two do the reverse.
int Audio_GetListenerInfo(int index)
{
    if (index != 0) return -1;
    return BuildDsMap(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}

int Audio_GetListenerCount()
{
    return 1;
}
