// Audio_OggStream: the music player over Tremor, with a 32 KB staging buffer that each update fills ahead
// by about as many bytes as played since the previous update.
#include "Files/Sound/Audio_OggStream.h"

#include <AL/al.h>

#include <cctype>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Linux/VorrimakM.h"

// Plays one music file by keeping two OpenAL buffers queued on one source, all driven by calls
// from a single thread. Starting music closes the previous piece, opens the decoder, fills up to
// two buffers and starts the source. From then on the music needs regular Update calls, which
// decode ahead, refill the buffers that have finished and release the stream once nothing is left.
// The source and buffers are created on the first open and outlive each piece until Destroy, while
// the decoder is open only as long as a piece plays.
OggStream g_OggStream;

namespace {

// Both the staging size and the largest upload to one OpenAL buffer. At 44100 Hz stereo a full
// block lasts 32768 / 176400 = about 0.186 seconds, so an update gap beyond about two blocks lets
// the source run dry.
constexpr int32_t STAGING_BYTES = 32768;
constexpr size_t PATH_SIZE = 1024;

// The staging buffer beside the one player (main thread only).
char s_Staging[STAGING_BYTES];

}  // namespace

void OggStream::CheckALError()
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) g_Console.Output("OpenAL error: %d\n", error);
}

// The old piece is closed before the name is looked at, so a null name or a refused path still
// stops the music.
bool OggStream::Play(const char* name, bool loopIt)
{
    Close();
    if (name == nullptr) return false;
    char path[PATH_SIZE];
    size_t length = std::strlen(name);
    // A path with a leading slash is used as given, case included; other names are lowercased
    // behind the asset prefix, so "Theme.MP3" becomes prefix plus "theme.ogg".
    if (name[0] == '\\' || name[0] == '/') {
        if (length >= PATH_SIZE) return false;
        std::memcpy(path, name, length + 1);
    } else {
        const char* prefix = Platform_GetAssetsPrePend();
        size_t prefixLength = std::strlen(prefix);
        // A path that does not fit the buffer is refused rather than cut.
        if (prefixLength + length >= PATH_SIZE) return false;
        std::memcpy(path, prefix, prefixLength);
        for (size_t i = 0; i <= length; i++) path[prefixLength + i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    size_t total = std::strlen(path);
    // Five bytes are copied so that the terminator goes with the extension. A path under four
    // characters keeps its name.
    if (total >= 4) std::memcpy(path + total - 4, ".ogg", 5);
    return Open(path, loopIt);
}

bool OggStream::Open(const char* path, bool loopIt)
{
    if (!created) {
        alGenBuffers(2, buffers);
        CheckALError();
        alGenSources(1, &source);
        CheckALError();
        alSourcef(source, AL_GAIN, gain);
        created = true;
    }
    file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    int result = ov_open(file, &decoder, nullptr, 0);
    if (result < 0) {
        // A failed ov_open leaves the file with the caller. After a successful one the decoder
        // owns it and ov_clear closes it.
        std::fclose(file);
        file = nullptr;
        g_Console.Output("Could not open Ogg stream: Error %d\n", result);
        return false;
    }
    info = ov_info(&decoder, -1);
    // An opened stream always has its information; without it there is nothing to decode.
    if (info == nullptr) {
        ov_clear(&decoder);
        return false;
    }
    format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    loop = loopIt;
    if (!Start()) return false;
    playing = true;
    g_Console.Output("playing %s\n", path);
    return true;
}

// Expects an open decoder and clears it again when no data comes out, so a false return leaves no
// stream open.
bool OggStream::Start()
{
    if (IsSourcePlaying()) return true;
    prefetched = 0;
    int n = 0;
    if (FillBuffer(buffers[0])) n++;
    // Indexing by n keeps the filled buffers at the front of the array: if the first fill fails,
    // the second try goes to buffers[0] again, and queueing the first n is right for one or two.
    if (FillBuffer(buffers[n])) n++;
    if (n == 0) {
        ov_clear(&decoder);
        return false;
    }
    alSourceQueueBuffers(source, n, buffers);
    alSourcePlay(source);
    streaming = true;
    return true;
}

// Completes the block that Prefetch began and uploads it. At the end of an unlooped stream the
// last block is shorter; false means nothing was uploaded and the buffer must not be queued.
bool OggStream::FillBuffer(uint32_t buffer)
{
    int32_t filled = prefetched;
    bool rewound = false;
    while (filled < STAGING_BYTES) {
        int section = 0;
        long r = ov_read(&decoder, s_Staging + filled, STAGING_BYTES - filled, &section);
        if (r > 0) {
            filled += static_cast<int32_t>(r);
            rewound = false;
        } else if (r < 0) {
            g_Console.Output("ov_read error: %ld\n", r);
            // The bytes decoded before the error stay in staging and lead the next fill.
            prefetched = filled;
            return false;
        } else {
            // A rewind that decodes nothing ends the fill: a file without samples never loops forever.
            if (!loop || rewound) break;
            int seek = ov_raw_seek(&decoder, 0);
            if (seek != 0) {
                g_Console.Output("ov_raw_seek error %d\n", seek);
                break;
            }
            rewound = true;
        }
    }
    if (filled <= 0) return false;
    alBufferData(buffer, format, s_Staging, filled, static_cast<ALsizei>(info->rate));
    // alBufferData has copied the samples, so staging can be reused at once.
    prefetched = 0;
    CheckALError();
    return true;
}

// Spreads decoding over the updates, so that a refill finds most of its block ready. The amount is
// rounded to the nearest 256 bytes: 16 ms at 44100 Hz stereo is 2822 bytes, which becomes 2816.
void OggStream::Prefetch(int32_t bytes)
{
    int32_t amount = (bytes + 128) & ~0xFF;
    int32_t target = prefetched + amount;
    if (target > STAGING_BYTES) target = STAGING_BYTES;
    while (prefetched < target) {
        int section = 0;
        long r = ov_read(&decoder, s_Staging + prefetched, target - prefetched, &section);
        // The end of the stream is left to FillBuffer, which decides whether to rewind.
        if (r < 1) break;
        prefetched += static_cast<int32_t>(r);
    }
}

void OggStream::Refill(int32_t elapsedMs)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    double perSecond = static_cast<double>(info->rate) * info->channels * 2;
    Prefetch(static_cast<int32_t>(perSecond * elapsedMs * 0.001));
    for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        CheckALError();
        // A buffer that gets no data stays off the queue, so the source plays out what remains and
        // then stops.
        streaming = FillBuffer(buffer);
        if (streaming) {
            alSourceQueueBuffers(source, 1, &buffer);
            CheckALError();
        }
    }
}

void OggStream::Update()
{
    int32_t elapsed = 16;
    int64_t now = Clock_GetMicroseconds() / 1000;
    if (lastUpdate != 0) elapsed = static_cast<int32_t>(now - lastUpdate);
    // Advanced even when idle or paused, so that time spent silent is not counted as played when
    // the music goes on.
    lastUpdate = now;
    if (!playing) return;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) return;
    // The state was read before this refill: a source that had run dry now has fresh buffers and
    // needs a new play call, unless the stream has ended.
    Refill(elapsed);
    if (state != AL_STOPPED) return;
    if (streaming) {
        alSourcePlay(source);
    } else {
        Release();
        playing = false;
    }
}

void OggStream::Release()
{
    // Stopping marks every queued buffer as processed, and OpenAL unqueues only processed ones.
    alSourceStop(source);
    UnqueueAll();
    ov_clear(&decoder);
    file = nullptr;
}

void OggStream::UnqueueAll()
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        CheckALError();
    }
}

void OggStream::Close()
{
    if (playing) Release();
    playing = false;
    streaming = false;
    loop = false;
}

void OggStream::Pause()
{
    if (playing) alSourcePause(source);
}

void OggStream::Resume()
{
    if (!playing) return;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // Only a paused source is resumed, because alSourcePlay on a playing source would restart it
    // from the first queued buffer.
    if (state == AL_PAUSED) alSourcePlay(source);
}

void OggStream::SetGain(float value)
{
    // Remembered so that a volume set before the source exists is applied when Open creates it.
    gain = value;
    if (created) alSourcef(source, AL_GAIN, gain);
}

bool OggStream::IsSourcePlaying() const
{
    if (!created) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OggStream::Destroy()
{
    Close();
    if (!created) return;
    // The source goes first, since OpenAL refuses to delete a buffer still attached to one.
    alDeleteSources(1, &source);
    alDeleteBuffers(2, buffers);
    created = false;
}

// ---------------------------------------------------------------------------------------------------
// The music wrappers
// ---------------------------------------------------------------------------------------------------

void OpenAL_PlayMP3(const char* name, bool loop)
{
    g_Console.Output("OpenAL_PlayMP3: %s\n", name != nullptr ? name : "");
    // The result is dropped, so a caller learns of a failed start only through
    // OpenAL_IsMP3Playing.
    g_OggStream.Play(name, loop);
}

void OpenAL_PauseMP3()
{
    g_OggStream.Pause();
}

void OpenAL_ResumeMP3()
{
    g_OggStream.Resume();
}

void OpenAL_StopMP3()
{
    g_OggStream.Close();
}

void OpenAL_SetMP3Volume(float volume)
{
    g_OggStream.SetGain(volume);
}

bool OpenAL_IsMP3Playing()
{
    // Stays true while the music is paused.
    return g_OggStream.IsPlaying();
}

void OpenAL_UpdateMP3()
{
    g_OggStream.Update();
}

void OpenAL_ReleaseMP3()
{
    g_OggStream.Destroy();
}
