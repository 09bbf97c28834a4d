// Audio_Ogg: whole-file Ogg Vorbis decoding over memory, the stream information, and the streaming
// player's seam.
#include "Files/Sound/Audio_Ogg.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

static const char* const AUDIO_OGG = "Files/Sound/Audio_Ogg";

COggAudio g_OggAudio;

// ---------------------------------------------------------------------------------------------------
// Reading Ogg data held in memory
// ---------------------------------------------------------------------------------------------------

namespace {

struct SMemoryReader {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};

size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    SMemoryReader* r = static_cast<SMemoryReader*>(source);
    if (size == 0) return 0;
    int64_t left = r->size - r->position;
    size_t items = left > 0 ? static_cast<size_t>(left) / size : 0;
    if (items > count) items = count;
    std::memcpy(out, r->data + r->position, items * size);
    r->position += static_cast<int64_t>(items * size);
    return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    SMemoryReader* r = static_cast<SMemoryReader*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->position : r->size;
    int64_t target = base + offset;
    if (target < 0 || target > r->size) return -1;
    r->position = target;
    return 0;
}

int MemoryClose(void*)
{
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<SMemoryReader*>(source)->position);
}

const ov_callbacks MEMORY_CALLBACKS = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

const char* SoundLabel(const CAudioSound* sound)
{
    return sound->fileName != nullptr ? sound->fileName : "<no file name>";
}

// Opens the data; false (nothing to clear) when it is not an Ogg Vorbis stream.
bool OpenMemory(OggVorbis_File* file, SMemoryReader* reader, const uint8_t* data, int32_t size)
{
    *reader = {data, size > 0 ? size : 0, 0};
    if (data == nullptr || size <= 0) return false;
    return ov_open_callbacks(reader, file, nullptr, 0, MEMORY_CALLBACKS) == 0;
}

}  // namespace

bool Ogg_ReadInfo(CAudioSound* sound, const uint8_t* data, int32_t size)
{
    OggVorbis_File file;
    SMemoryReader reader;
    if (!OpenMemory(&file, &reader, data, size)) return false;
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t total = ov_pcm_total(&file, -1);
    bool valid = info != nullptr && info->rate > 0 && info->channels > 0 && total >= 0;
    if (valid) {
        sound->sampleRate = static_cast<int32_t>(info->rate);
        sound->channels = info->channels;
        sound->sampleCount = total;
        sound->length = static_cast<float>(static_cast<double>(total) / static_cast<double>(info->rate));
    }
    ov_clear(&file);
    return valid;
}

uint32_t DecompressOgg(CAudioSound* sound)
{
    OggVorbis_File file;
    SMemoryReader reader;
    if (!OpenMemory(&file, &reader, sound->compressedData, sound->compressedSize)) {
        g_Console.Output("Audio: the Ogg Vorbis data of %s cannot be decoded\n", SoundLabel(sound));
        return 0;
    }
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t total = ov_pcm_total(&file, -1);
    // Only mono and stereo have OpenAL formats; the decoded size must fit one memory block.
    if (info == nullptr || info->rate <= 0 || (info->channels != 1 && info->channels != 2) || total < 0 ||
        total * info->channels * 2 > 0x7FFFFFFF) {
        g_Console.Output("Audio: the Ogg Vorbis stream of %s has an unsupported layout\n", SoundLabel(sound));
        ov_clear(&file);
        return 0;
    }
    uint32_t capacity = static_cast<uint32_t>(total * info->channels * 2);
    char* samples = static_cast<char*>(MemoryManager::Alloc(capacity + 1, AUDIO_OGG, __LINE__, false));
    uint32_t filled = 0;
    int section = 0;
    bool damaged = false;
    while (filled < capacity) {
        long got = ov_read(&file, samples + filled, static_cast<int>(capacity - filled), &section);
        if (got == 0) break;
        if (got < 0) {
            damaged = true;
            break;
        }
        filled += static_cast<uint32_t>(got);
    }
    if (damaged) g_Console.Output("Audio: the Ogg Vorbis data of %s is damaged; it is cut short\n", SoundLabel(sound));

    sound->sampleRate = static_cast<int32_t>(info->rate);
    sound->channels = info->channels;
    sound->sampleCount = filled / (2u * static_cast<uint32_t>(info->channels));
    sound->length = static_cast<float>(static_cast<double>(sound->sampleCount) / static_cast<double>(info->rate));
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, info->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                 static_cast<ALsizei>(filled), static_cast<ALsizei>(info->rate));
    ALenum error = alGetError();
    MemoryManager::Free(samples);
    ov_clear(&file);
    if (error != AL_NO_ERROR) {
        g_Console.Output("Audio: OpenAL refused the decoded samples of %s (%d)\n", SoundLabel(sound), error);
        if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// ---------------------------------------------------------------------------------------------------
// The streaming player's seam: no channel plays until the player is built
// ---------------------------------------------------------------------------------------------------

void COggAudio::Init(int, int) {}

void COggAudio::Shutdown() {}

int COggAudio::PlaySound(CAudioSound* sound, int, bool, float, int)
{
    g_Console.Output("Audio: %s is streamed, and streamed playing is not available in this build\n", SoundLabel(sound));
    return -1;
}

void COggAudio::StopSound(int) {}

void COggAudio::PauseSound(int) {}

void COggAudio::ResumeSound(int) {}

void COggAudio::SetTrackPosition(int, float) {}

void COggAudio::UpdateSoundInfo(CAudioSound* sound)
{
    if (sound->compressedData != nullptr) {
        Ogg_ReadInfo(sound, sound->compressedData, sound->compressedSize);
        return;
    }
    if (sound->path == nullptr) return;
    int size = 0;
    uint8_t* image = static_cast<uint8_t*>(LoadSave_ReadFile(sound->path, &size));
    if (image == nullptr) return;
    Ogg_ReadInfo(sound, image, size);
    MemoryManager::Free(image);
}

SOggChannel* COggAudio::GetChannel(int, int)
{
    return nullptr;
}

void COggAudio::Tick() {}
