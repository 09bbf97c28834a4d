// Sound_Main: the legacy sound system and the sound hardware under both systems: the OpenAL device and
// context for the whole process, the start and end of the audio engine, the per-frame sound tick, the
// legacy sound table, its hardware samples (one buffer played through four sources in turn) and music
// played by file name.
#include "Files/Sound/Sound_Main.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_OggStream.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/CSound.h"
#include "Platform/MemoryManager.h"
#include "Platform/cARRAY.h"

// Two tables work together here: the legacy sounds, indexed by sound id, and the hardware rows,
// indexed by the sample id a CSound obtains when it is prepared. Sound_Init fills the first and
// Wave_Init then links its sounds to their data; Sound_Prepare opens the device, and
// Sound_PrepareAll makes rows for the preloaded sounds. Playing goes by file name for music and by
// row for the rest. Volume changes are stored as steps that SoundTick carries out frame by frame.
// Sound_Quit takes things down in the reverse direction, with the device last.
static const char* const SOUND_MAIN = "Files/Sound/Sound_Main";

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int SOND_ENTRY_SIZE = 36;
constexpr int SOURCES_PER_SAMPLE = 4;
constexpr int KIND_MUSIC = 1;
constexpr int KIND_MULTIMEDIA = 3;

// The OpenAL side of one sample: a buffer played through four sources in turn.
struct SSoundSample {
    ALuint buffer = 0;
    ALuint sources[SOURCES_PER_SAMPLE] = {0, 0, 0, 0};
    // The source the next play will use; it runs 0, 1, 2, 3 and back to 0.
    int32_t nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t fadeFrames = 0;
};

// A row stays used until DeleteRows clears the table, so a sample id holds until then. The row
// owns its sample, which is null for music, for a sound without data, after a failed load and with
// audio off; the functions that play and stop accept that null.
struct SSoundSampleEntry {
    bool used = false;
    bool paused = false;
    int32_t kind = 0;
    SSoundSample* sample = nullptr;
};

// The hardware object: its only field is the master volume.
struct SoundHardware {
    float masterVolume = 1.0f;
};

// Sounds and names share one index, the sound id. A null sound is a gap, left by an empty entry of
// the data file or by a deletion, and s_Count includes the gaps.
cARRAY_CLASS<CSound> s_Sounds;
cARRAY_MEMORY<char*> s_Names;
int32_t s_Count = 0;

SSoundSampleEntry* s_Rows = nullptr;
int32_t s_RowCount = 0;

SoundHardware* s_Hardware = nullptr;
bool s_Initialised = false;

// Music: the name last started (empty after a stop), the name of the sound that is the music (a copy, so
// that deleting the sound leaves nothing dangling), its volume and fade.
std::string s_MusicName;
std::string s_CurrentMusic;
bool s_HasCurrentMusic = false;
float s_MusicVolume = 1.0f;
float s_MusicVolumeStep = 0.0f;
int32_t s_MusicFadeFrames = 0;

bool NoAudio()
{
    return Audio_IsOff();
}

bool OpenDefaultDevice()
{
    char empty[1] = "";
    char* argv[] = {empty, nullptr};
    int argc = 0;
    return alutInit(&argc, argv) != AL_FALSE;
}

void CloseDefaultDevice()
{
    alutExit();
}

SSoundDeviceHooks s_Hooks = {OpenDefaultDevice, CloseDefaultDevice};

// Reading an error also clears it in both libraries, so a report here belongs to calls made since
// the last read.
void CheckError()
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("AL Error : %08x(%d)\n", error, error);
    ALenum alutError = alutGetError();
    if (alutError != ALUT_ERROR_NO_ERROR) g_Console.Output("ALUT Error : %s\n", alutGetErrorString(alutError));
}

bool EndsWith(const char* text, const char* suffix)
{
    size_t length = std::strlen(text), n = std::strlen(suffix);
    return length >= n && std::memcmp(text + length - n, suffix, n) == 0;
}

SSoundSampleEntry* Row(int sampleId)
{
    return sampleId >= 0 && sampleId < s_RowCount ? &s_Rows[sampleId] : nullptr;
}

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
// The hardware: samples, plays, fades, music
// ---------------------------------------------------------------------------------------------------

namespace {

// The first two reads discard older errors, so that those found after the load are its own. The
// four sources share one buffer, which lets a sample overlap itself without a second copy of its
// data.
SSoundSample* LoadSample(const uint8_t* data, int length, int rowIndex)
{
    alGetError();
    alutGetError();
    ALuint buffer = alutCreateBufferFromFileImage(data, length);
    ALenum error = alutGetError();
    if (error != ALUT_ERROR_NO_ERROR) {
        g_Console.Output("ALUT error on load %08x(%d) : %s\n", error, error, alutGetErrorString(error));
        return nullptr;
    }
    error = alGetError();
    if (error != AL_NO_ERROR) {
        g_Console.Output("AL error on load %08x(%d)\n", error, error);
        return nullptr;
    }
    (void)rowIndex;
    SSoundSample* sample = new SSoundSample();
    sample->buffer = buffer;
    alGenSources(SOURCES_PER_SAMPLE, sample->sources);
    CheckError();
    for (ALuint source : sample->sources) {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        CheckError();
    }
    return sample;
}

// The sources are stopped and deleted before the buffer, because OpenAL refuses to delete a buffer
// that a source still holds.
void DeleteSample(SSoundSample* sample)
{
    if (sample == nullptr) return;
    alSourceStopv(SOURCES_PER_SAMPLE, sample->sources);
    alDeleteSources(SOURCES_PER_SAMPLE, sample->sources);
    alDeleteBuffers(1, &sample->buffer);
    delete sample;
}

// Every row goes, with its OpenAL objects (before the device closes, or when the table is rebuilt).
void DeleteRows()
{
    for (int32_t i = 0; i < s_RowCount; i++) DeleteSample(s_Rows[i].sample);
    MemoryManager::Free(s_Rows);
    s_Rows = nullptr;
    s_RowCount = 0;
}

// Returns the first unused row or a new one at the end. Growing may move the table, so a row
// pointer must not be kept across this call; the index and the separately allocated sample stay
// good. The fields are set one by one because the new memory has not been through a constructor.
int AllocSample(int kind)
{
    int32_t index = 0;
    while (index < s_RowCount && s_Rows[index].used) index++;
    if (index == s_RowCount) {
        MemoryManager::ReAllocTyped(&s_Rows, static_cast<uint32_t>(s_RowCount + 1) * sizeof(SSoundSampleEntry),
                                    SOUND_MAIN, __LINE__);
        s_RowCount++;
    }
    SSoundSampleEntry& row = s_Rows[index];
    row.used = true;
    row.paused = false;
    // Both music kinds become one, so that later tests need to compare with KIND_MUSIC alone.
    row.kind = kind == KIND_MULTIMEDIA ? KIND_MUSIC : kind;
    row.sample = nullptr;
    return index;
}

// Up to four plays of a sample overlap; a fifth takes the first source again and cuts off what it
// was playing. The gain and the loop flag are written on each play because the source may still
// carry those of an earlier one.
void PlayHardware(SSoundSample* sample, bool loop)
{
    if (sample == nullptr) return;
    ALuint source = sample->sources[sample->nextSource];
    sample->nextSource = (sample->nextSource + 1) % SOURCES_PER_SAMPLE;
    float master = s_Hardware != nullptr ? s_Hardware->masterVolume : 1.0f;
    alSourcef(source, AL_GAIN, sample->volume * master);
    CheckError();
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    CheckError();
    alSourcePlay(source);
    CheckError();
}

void StopHardware(SSoundSample* sample)
{
    if (sample == nullptr) return;
    for (ALuint source : sample->sources) {
        alSourceStop(source);
        CheckError();
    }
}

bool PlayingHardware(const SSoundSample* sample)
{
    if (sample == nullptr) return false;
    for (ALuint source : sample->sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void StopMusic()
{
    s_MusicName.clear();
    OpenAL_StopMP3();
}

// Music plays the Ogg file of the same base name (the player swaps the last four characters).
void PlayMusic(const char* name, bool loop, bool midi)
{
    if (!s_MusicName.empty()) StopMusic();
    s_MusicName = name != nullptr ? name : "";
    // The player's swap of the last four characters needs an extension of that length: "theme.mid"
    // and "theme.midi" both become "theme.mp3" here. s_CurrentMusic keeps the name as the caller
    // gave it, so a later stop with the original name still matches.
    if (midi) {
        size_t dot = s_MusicName.rfind('.');
        if (dot != std::string::npos) s_MusicName.replace(dot, std::string::npos, ".mp3");
    }
    OpenAL_PlayMP3(s_MusicName.c_str(), loop);
}

void SetCurrentMusic(const char* fileName)
{
    s_CurrentMusic = fileName != nullptr ? fileName : "";
    s_HasCurrentMusic = true;
}

bool IsCurrentMusic(const char* fileName)
{
    return s_HasCurrentMusic && fileName != nullptr && s_CurrentMusic == fileName;
}

// Runs once per frame and moves each fade by one step. While the engine is suspended the fades
// stand still and go on from the same volume afterwards.
void HardwareTick()
{
    if (NoAudio() || Audio_IsSuspended() || !s_Initialised) return;
    Audio_CheckALError("SoundHardware::Tick");
    OpenAL_UpdateMP3();
    float master = s_Hardware != nullptr ? s_Hardware->masterVolume : 1.0f;
    for (int32_t i = 0; i < s_RowCount; i++) {
        SSoundSample* sample = s_Rows[i].used ? s_Rows[i].sample : nullptr;
        if (sample == nullptr || sample->fadeFrames <= 0) continue;
        // A fade from 1 to 0 in four frames has steps of -0.25 and passes 0.75, 0.5 and 0.25. The
        // limits catch targets outside 0 to 1 and rounding. Sources that are not playing are
        // passed over, as PlayHardware gives them the current gain when they start.
        float volume = sample->volume + sample->volumeStep;
        sample->volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
        sample->fadeFrames--;
        for (ALuint source : sample->sources) {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            CheckError();
            if (state != AL_PLAYING) continue;
            alSourcef(source, AL_GAIN, sample->volume * master);
            CheckError();
        }
    }
    if (s_MusicFadeFrames > 0) {
        s_MusicVolume += s_MusicVolumeStep;
        s_MusicFadeFrames--;
        OpenAL_SetMP3Volume(s_MusicVolume);
    }
}

}  // namespace

// The entry is a 32-bit length followed by that many bytes of a sound file, hence the data at
// entry + 4. A row is taken even if nothing is loaded into it, so the id returned is valid in each
// case, and music needs such a row for its volume.
int Sound_CreateSampleFromImage(const uint8_t* entry, int kind)
{
    int index = AllocSample(kind);
    if (s_Rows[index].kind != KIND_MUSIC && entry != nullptr && !NoAudio())
        s_Rows[index].sample = LoadSample(entry + 4, static_cast<int>(DataFile_U32(entry)), index);
    return index;
}

int Sound_CreateSampleFromStream(const uint8_t* bytes, int size, int kind)
{
    int index = AllocSample(kind);
    // An empty stream may have no bytes at all: ALUT is handed an empty image, never a null one, and
    // refuses it with its own report.
    static const uint8_t NO_BYTES[1] = {0};
    if (!NoAudio()) s_Rows[index].sample = LoadSample(bytes != nullptr ? bytes : NO_BYTES, bytes != nullptr ? size : 0, index);
    return index;
}

int Sound_GetSampleCount()
{
    return s_RowCount;
}

// The ending of the name is tested first and decides alone: a name ending in ".mp3", ".mid" or
// ".midi" plays as music whatever the id says. The test minds upper and lower case. Other names,
// or none, play the row, and an unknown id does nothing.
void Sound_PlaySample(const char* fileName, int sampleId, bool loop)
{
    if (NoAudio()) return;
    if (fileName != nullptr && EndsWith(fileName, ".mp3")) {
        SetCurrentMusic(fileName);
        PlayMusic(fileName, loop, false);
        return;
    }
    if (fileName != nullptr && (EndsWith(fileName, ".mid") || EndsWith(fileName, ".midi"))) {
        SetCurrentMusic(fileName);
        PlayMusic(fileName, loop, true);
        return;
    }
    SSoundSampleEntry* row = Row(sampleId);
    if (row != nullptr) PlayHardware(row->sample, loop);
}

// The name counts as music only if it is the one last started; an older piece has been replaced
// already. Other names go to the row, where a music row has no sample to stop.
void Sound_StopSample(const char* fileName, int sampleId)
{
    if (NoAudio()) return;
    if (IsCurrentMusic(fileName)) {
        StopMusic();
        s_HasCurrentMusic = false;
        return;
    }
    SSoundSampleEntry* row = Row(sampleId);
    if (row != nullptr) StopHardware(row->sample);
}

bool Sound_IsSamplePlaying(const char* fileName, int sampleId)
{
    if (NoAudio()) return false;
    if (IsCurrentMusic(fileName)) return OpenAL_IsMP3Playing();
    SSoundSampleEntry* row = Row(sampleId);
    return row != nullptr && PlayingHardware(row->sample);
}

void Sound_StopAllSamples()
{
    if (NoAudio()) return;
    for (int32_t i = 0; i < s_RowCount; i++) StopHardware(s_Rows[i].sample);
    StopMusic();
}

void Sound_SetSampleVolume(int sampleId, double volume, int ms)
{
    if (NoAudio()) return;
    SSoundSampleEntry* row = Row(sampleId);
    if (row == nullptr) return;
    int frames = Audio_TimedFrames(ms);
    float target = static_cast<float>(volume);
    if (row->kind == KIND_MUSIC) {
        s_MusicVolumeStep = (target - s_MusicVolume) / static_cast<float>(frames);
        s_MusicFadeFrames = frames;
        return;
    }
    SSoundSample* sample = row->sample;
    if (sample == nullptr) return;
    sample->volumeStep = (target - sample->volume) / static_cast<float>(frames);
    sample->fadeFrames = frames;
}

// Only stores the value. A source takes it up when it is next played or when a fade next sets its
// gain.
void Sound_SetMasterVolume(float volume)
{
    if (NoAudio() || s_Hardware == nullptr) return;
    s_Hardware->masterVolume = volume;
}

// ---------------------------------------------------------------------------------------------------
// The legacy sound table
// ---------------------------------------------------------------------------------------------------

void Sound_Clear()
{
    s_Sounds.SetLength(0);
    s_Names.SetLength(0);
    s_Count = 0;
}

namespace {

void SetCount(int32_t n)
{
    int32_t old = s_Count;
    s_Sounds.SetLength(n);
    s_Names.SetLength(n);
    // New places are cleared so that they read as gaps until a sound is put there.
    for (int32_t i = old; i < n; i++) {
        s_Sounds.Set(i, nullptr);
        s_Names.Set(i, nullptr);
    }
    s_Count = n;
}

// Takes over the name it is given and frees the one it replaces, so callers pass a fresh copy or
// null.
void ReplaceName(int32_t index, char* name)
{
    MemoryManager::Free(s_Names.Get(index));
    s_Names.Set(index, name);
}

}  // namespace

// The place in the file's list becomes the sound id, and an offset of 0 leaves a gap so that later
// ids do not shift. On damaged data it returns false at once, and the sounds read before that
// point stay in the table.
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t*)
{
    g_Console.Output("Sound_Init()\n");
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "sound list")) return false;
    Sound_Clear();
    SetCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        if (offset == 0) continue;
        const uint8_t* entry = DataFile_At(offset, SOND_ENTRY_SIZE, "sound entry");
        if (entry == nullptr) return false;
        const char* name = DataFile_Text(DataFile_U32(entry), "sound name");
        CSound* sound = new CSound();
        sound->LoadFromRecord(entry);
        // LoadFromRecord returns nothing, so a text outside the file shows up only in this flag.
        // The sound is deleted here because the table does not have it yet.
        if (DataFile_HasFault()) {
            delete sound;
            return false;
        }
        int32_t slot = static_cast<int32_t>(i);
        ReplaceName(slot, name != nullptr ? String_Duplicate(name) : nullptr);
        s_Sounds.Set(slot, sound);
    }
    return true;
}

// Must follow Sound_Init, whose sounds it walks. Each link is cleared before it is set, so a sound
// without valid data keeps no old pointer. The sounds point straight into the data file, which
// must stay in memory for as long as samples can be prepared from it.
bool Wave_Init(const uint8_t* body, uint32_t length, const uint8_t*)
{
    g_Console.Output("Wave_Init()\n");
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "sound data list")) return false;
    for (int32_t i = 0; i < s_Count; i++) {
        CSound* sound = s_Sounds.Get(i);
        if (sound == nullptr) continue;
        sound->SetAudoEntry(nullptr);
        int32_t index = sound->GetAudoIndex();
        // An index beyond the list gives the sound no data.
        if (index < 0 || static_cast<uint32_t>(index) >= count) continue;
        uint32_t offset = DataFile_U32(list + 4 * static_cast<uint32_t>(index));
        if (offset == 0) continue;
        // The four bytes of the length are checked before they are read, then the whole range they
        // announce. Sound_CreateSampleFromImage later uses that length without checking it again.
        const uint8_t* entry = DataFile_At(offset, 4, "sound data");
        if (entry == nullptr || DataFile_At(offset + 4, DataFile_U32(entry), "sound data") == nullptr)
            return DataFile_Damaged("the data of sound %d lies outside the file", i);
        sound->SetAudoEntry(entry);
    }
    return true;
}

int Sound_GetCount()
{
    return s_Count;
}

bool Sound_Exists(int index)
{
    return index >= 0 && index < s_Count && s_Sounds.Get(index) != nullptr;
}

CSound* Sound_Get(int index)
{
    return index >= 0 && index < s_Count ? s_Sounds.Get(index) : nullptr;
}

// The caller receives a copy of its own, so the result outlives a rename or deletion. It is null
// for a sound that exists without a name.
char* Sound_GetName(int index)
{
    if (!Sound_Exists(index)) return String_Duplicate("<undefined>");
    const char* name = s_Names.Get(index);
    return name != nullptr ? String_Duplicate(name) : nullptr;
}

int Sound_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < s_Count; i++) {
        const char* candidate = s_Names.Get(i);
        if (s_Sounds.Get(i) != nullptr && candidate != nullptr && std::strcmp(candidate, name) == 0) return i;
    }
    return -1;
}

// Appends at the end even if there are gaps, so the id of a deleted sound is not given to a new
// one. The file name serves as the sound's name. When the file cannot be loaded the result is -1,
// though the new place remains in the table.
int Sound_Add(const char* fileName, int kind, bool preload)
{
    int32_t index = s_Count;
    SetCount(index + 1);
    ReplaceName(index, String_Duplicate(fileName != nullptr ? fileName : ""));
    CSound* sound = new CSound();
    s_Sounds.Set(index, sound);
    return sound->LoadFromFile(fileName, kind, preload) ? index : -1;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (index < 0 || index >= s_Count) return false;
    delete s_Sounds.Get(index);
    CSound* sound = new CSound();
    s_Sounds.Set(index, sound);
    return sound->LoadFromFile(fileName, kind, preload);
}

// Leaves a gap instead of closing up, so other ids keep their meaning. The hardware row is not
// touched: a sample that is sounding plays on.
bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    delete s_Sounds.Get(index);
    s_Sounds.Set(index, nullptr);
    ReplaceName(index, nullptr);
    return true;
}

void Sound_FreeAll()
{
    for (int32_t i = 0; i < s_Count; i++) {
        delete s_Sounds.Get(i);
        s_Sounds.Set(i, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------------
// Start, end and the tick
// ---------------------------------------------------------------------------------------------------

void Sound_Prepare()
{
    // The device is opened before Audio_Init, which also receives the object that holds the master
    // volume. With audio off the device is left out but the rest still runs, so the tables work
    // and the loads give rows without samples.
    delete s_Hardware;
    s_Hardware = new SoundHardware();
    if (!g_CommandLine.noAudio) {
        s_Initialised = true;
        s_MusicName.clear();
        // A device that does not open is reported by the check (ALUT's words); the engine starts all the
        // same, and OpenAL reports what it cannot do without a context.
        s_Hooks.open();
        CheckError();
    }
    DeleteRows();
    Audio_Init(s_Hardware);
}

namespace {

// The test hook of the end-to-end tests: RUNNER_TEST_PLAY_SOUND=n plays legacy sound n once the sounds are
// prepared, as sound_play (n) would (the audio engine has its own hook for games that select it).
void PlayTestSound()
{
    const char* text = std::getenv("RUNNER_TEST_PLAY_SOUND");
    if (text == nullptr || text[0] == '\0' || Audio_UsingNewSystem()) return;
    int index = std::atoi(text);
    CSound* sound = Sound_Get(index);
    if (sound == nullptr) return;
    int sampleId = sound->GetSampleId();
    Sound_PlaySample(sound->GetFileName(), sampleId, false);
    Sound_SetSampleVolume(sampleId, sound->GetVolume(), 1);
    g_Console.Output("Test hook: legacy sound %d plays\n", index);
}

}  // namespace

bool Sound_PrepareAll()
{
    // Needs the device and the links made by Wave_Init, since preparing reads the sound data.
    // Sounds without the preload flag wait until GetSampleId first asks for them.
    for (int32_t i = 0; i < s_Count; i++) {
        CSound* sound = s_Sounds.Get(i);
        if (sound != nullptr && sound->GetPreload()) sound->PrepareSample();
    }
    PlayTestSound();
    return true;
}

bool Sound_Quit()
{
    // The music, the recorders and the engine end while the device is still open. The flag makes a
    // second call skip this part, so the device is closed once.
    if (!g_CommandLine.noAudio && s_Initialised) {
        OpenAL_ReleaseMP3();
        Audio_CloseRecorders();
        Audio_Shutdown();
        // The rows' sources and buffers belong to the device that closes now.
        DeleteRows();
        // The rows are gone, so the sounds must forget their sample ids; otherwise an old id could
        // point to another sound's row after a new start. With the link at -1, GetSampleId
        // prepares the sample again.
        for (int32_t i = 0; i < s_Count; i++)
            if (s_Sounds.Get(i) != nullptr) s_Sounds.Get(i)->FreeSample();
        s_Hooks.close();
        s_Initialised = false;
    }
    delete s_Hardware;
    s_Hardware = nullptr;
    return true;
}

// HardwareTick checks for suspension itself, so Audio_Tick is still called while the engine is
// suspended.
void SoundTick()
{
    if (g_CommandLine.noAudio) return;
    ProfileScope section(PROFILE_SECTION_SOUND_TICK);
    HardwareTick();
    Audio_Tick();
}
