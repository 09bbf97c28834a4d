// Audio_Ogg: the streaming Ogg Vorbis player and its worker threads, whole-file decoding over memory and
// the stream information of a sound.
#include "Files/Sound/Audio_Ogg.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_SyncGroup.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

// Turns play, stop and seek requests from the main thread into OpenAL streaming done by worker
// threads. A request is stored as command bits in a channel slot under its worker's mutex. Once
// per period the worker copies and clears the commands, then opens, seeks or closes decoders and
// refills two OpenAL buffers per source with the lock released. When a stream ends the worker
// clears the slot's active flag, and the player's tick sees this and releases the voice. Sounds
// can also be decoded whole into one OpenAL buffer, or opened just to read rate, channels and
// length.
static const char* const AUDIO_OGG = "Files/Sound/Audio_Ogg";

COggAudio g_OggAudio;

// ---------------------------------------------------------------------------------------------------
// Reading Ogg data held in memory
// ---------------------------------------------------------------------------------------------------

namespace {

// Follows fread and hands out whole items: with 10 bytes left, size 4 and count 5 it copies 2
// items and moves the position by 8. The position never passes the size, so the unsigned
// subtraction for the bytes left cannot wrap.
size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    SOggMemory* r = static_cast<SOggMemory*>(source);
    if (size == 0) return 0;
    size_t left = r->size - r->position;
    size_t items = left / size;
    if (items > count) items = count;
    if (items > 0) std::memcpy(out, r->data + r->position, items * size);
    r->position += static_cast<uint32_t>(items * size);
    return items;
}

// As fseek: a position beyond the data clamps to its end and fails.
int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    SOggMemory* r = static_cast<SOggMemory*>(source);
    // Signed 64-bit arithmetic lets a negative target show up as such instead of wrapping to a
    // large position.
    int64_t base;
    if (whence == SEEK_SET) base = 0;
    else if (whence == SEEK_CUR) base = r->position;
    else if (whence == SEEK_END) base = r->size;
    else return -1;
    // A target before the start fails and leaves the position alone, while one past the end moves
    // it. With size 100 and position 90, SEEK_CUR by 20 gives 110, so the position becomes 100 and
    // the result is -1.
    int64_t target = base + offset;
    if (target < 0) return -1;
    if (target > static_cast<int64_t>(r->size)) {
        r->position = r->size;
        return -1;
    }
    r->position = static_cast<uint32_t>(target);
    return 0;
}

// Closing does nothing because the reader only borrows the data; whoever supplied the bytes keeps
// owning them after ov_clear.
int MemoryClose(void*)
{
    return 0;
}

long MemoryTell(void* source)
{
    return static_cast<long>(static_cast<SOggMemory*>(source)->position);
}

// The order is fixed by ov_callbacks: read, seek, close, tell. With a seek function present the
// decoder treats the stream as seekable, which ov_pcm_total and the rewind for looping need.
const ov_callbacks MEMORY_CALLBACKS = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

const char* SoundLabel(const CAudioSound* sound)
{
    return sound->fileName != nullptr ? sound->fileName : "<no file name>";
}

// Opens the data: 0 when it is an Ogg Vorbis stream (to be cleared), else the negative code.
int OpenMemory(OggVorbis_File* file, SOggMemory* reader, const uint8_t* data, int32_t size)
{
    // The decoder keeps the reader's address, so the reader and the data must both outlive the
    // opened file and must not move until ov_clear.
    reader->data = data;
    reader->size = size > 0 ? static_cast<uint32_t>(size) : 0;
    reader->position = 0;
    if (data == nullptr || size <= 0) return OV_EREAD;
    return ov_open_callbacks(reader, file, nullptr, 0, MEMORY_CALLBACKS);
}

}  // namespace

// Fills in the sound's fields only when rate, channels and total all make sense; otherwise it
// returns false and leaves them as they were. The decoder is cleared on both paths once it has
// been opened.
bool Ogg_ReadInfo(CAudioSound* sound, const uint8_t* data, int32_t size)
{
    OggVorbis_File file;
    SOggMemory reader;
    if (OpenMemory(&file, &reader, data, size) != 0) return false;
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t total = ov_pcm_total(&file, -1);
    bool valid = info != nullptr && info->rate > 0 && info->channels > 0 && total >= 0;
    if (valid) {
        sound->sampleRate = static_cast<int32_t>(info->rate);
        sound->channels = info->channels;
        sound->sampleCount = total;
        // The length is in seconds: 132300 samples per channel at 44100 Hz give 3.0. The division
        // is done in double so that large totals keep their precision until the final rounding.
        sound->length = static_cast<float>(static_cast<double>(total) / static_cast<double>(info->rate));
    }
    ov_clear(&file);
    return valid;
}

// Decodes the whole compressed sound into a new OpenAL buffer and returns its name, which the
// caller then owns. It returns 0 when there is no data, the stream does not open or memory cannot
// be had.
uint32_t DecompressOgg(CAudioSound* sound)
{
    if (sound->compressedData == nullptr || sound->compressedSize <= 0) return 0;
    g_Console.Output("Decoding ogg %s ...\n", SoundLabel(sound));
    OggVorbis_File file;
    SOggMemory reader;
    int opened = OpenMemory(&file, &reader, sound->compressedData, sound->compressedSize);
    if (opened != 0) {
        g_Console.Output("Error %d opening ogg stream for %s\n", opened, SoundLabel(sound));
        return 0;
    }
    vorbis_info* info = ov_info(&file, -1);
    // An opened stream always has its information; without it there is nothing to decode.
    if (info == nullptr) {
        ov_clear(&file);
        return 0;
    }
    // One channel is mono; any other count is taken as stereo, 4 bytes a frame.
    ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    int64_t frameBytes = info->channels == 1 ? 2 : 4;
    ogg_int64_t total = ov_pcm_total(&file, -1);
    // Computed in 64 bits so that the range check below sees the true size. One minute of stereo
    // at 44100 Hz is 2646000 frames of 4 bytes, or 10584000 bytes. An error code from ov_pcm_total
    // is negative and becomes 0.
    int64_t size = total > 0 ? int64_t(total) * frameBytes : 0;
    // The decoded samples must fit one memory block; a stream of no samples asks for 0 bytes, which is refused.
    char* samples = size <= 0x7FFFFFFF
                        ? static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(size), AUDIO_OGG, __LINE__, true))
                        : nullptr;
    if (samples == nullptr) {
        g_Console.Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n", static_cast<long long>(size),
                         SoundLabel(sound));
        ov_clear(&file);
        return 0;
    }
    int64_t decoded = 0;
    // One ov_read call may give far less than was asked for, so reading goes on from where the
    // last one ended. An error or an early end stops the loop, and what was decoded up to then is
    // still used.
    while (decoded < size) {
        int section = 0;
        long got = ov_read(&file, samples + decoded, static_cast<int>(size - decoded), &section);
        if (got < 0) g_Console.Output("ov_read error: %ld\n", got);
        if (got <= 0) break;
        decoded += got;
    }
    if (decoded != size)
        g_Console.Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n", static_cast<long long>(decoded),
                         static_cast<long long>(size));

    sound->sampleRate = static_cast<int32_t>(info->rate);
    sound->channels = info->channels;
    // Counted from the bytes really decoded, not from the total the stream announced, so a stream
    // cut short gets a matching length. 400 stereo bytes count as 100 samples.
    sound->sampleCount = decoded / frameBytes;
    sound->length = static_cast<float>(static_cast<double>(sound->sampleCount) / static_cast<double>(info->rate));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, samples, static_cast<ALsizei>(decoded), static_cast<ALsizei>(info->rate));
    Audio_CheckALError("DecompressOgg: alBufferData");
    // alBufferData has copied the samples, so the block can go now. The decoder is cleared last
    // because info points into it and its rate was still needed above.
    MemoryManager::Free(samples);
    ov_clear(&file);
    return buffer;
}


// A sound held in memory is read in place. A streamed one needs a file path first, which is looked
// up once and kept in sound->path for later playing; if no file is found, the sound's fields stay
// unchanged.
void Ogg_ReadSoundInfo(CAudioSound* sound)
{
    if (!sound->streamed) {
        Ogg_ReadInfo(sound, sound->compressedData, sound->compressedSize);
        return;
    }
    if (sound->path == nullptr) {
        char bundled[1024];
        const char* name = sound->fileName != nullptr ? sound->fileName : "";
        if (!LoadSave_BundleFileName(bundled, sizeof bundled, name) || !LoadSave_BundleFileExists(name)) {
            g_Console.Output("can't find file for %s at %s\n", name, bundled);
            return;
        }
        sound->path = String_Duplicate(bundled);
    }
    // A temporary channel serves merely as a holder for the decoder. It is never given a source or
    // buffers, and the null owner means that a failed open is not logged.
    SOggChannel channel;
    channel.sound = sound;
    if (!channel.OpenFile(sound->path, nullptr)) return;
    vorbis_info* info = ov_info(&channel.decoder, -1);
    ogg_int64_t total = ov_pcm_total(&channel.decoder, -1);
    if (info != nullptr && info->rate > 0 && info->channels > 0) {
        // ov_pcm_total gives OV_EINVAL when the total cannot be told, and the length is then 0
        // instead of a negative time.
        sound->length = total != OV_EINVAL ? static_cast<float>(static_cast<double>(total) / static_cast<double>(info->rate)) : 0.0f;
        sound->sampleRate = static_cast<int32_t>(info->rate);
        sound->channels = info->channels;
        sound->sampleCount = total;
    }
    // The channel's destructor frees its buffers but not its decoder, so the decoder, and with it
    // the open file, must be released here.
    ov_clear(&channel.decoder);
}

// ---------------------------------------------------------------------------------------------------
// Decoding channels
// ---------------------------------------------------------------------------------------------------

namespace {

// Holds both halves of a channel's decode memory, so it must stay at least twice OGG_BLOCK_BYTES;
// the second half starts HALF_BYTES into it.
constexpr uint32_t DECODE_BUFFER_BYTES = 0x20000;
constexpr int32_t HALF_BYTES = OGG_BLOCK_BYTES;
constexpr int32_t PERIOD_MS = 16;

// Set by the main thread while audio is suspended; every worker copies it at the top of its period.
std::atomic<bool> s_SuspendFlag{false};

}  // namespace

// The source must be stopped first: OpenAL lets go of processed buffers only, and stopping marks
// the whole queue as processed. The count starts at 0, so a failed query removes nothing.
void Ogg_UnqueueAll(uint32_t source)
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

int32_t Ogg_SourceState(uint32_t source)
{
    // The starting value is what callers get when the query fails, as for a slot without a real
    // source.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Fills dst, which must hold OGG_BLOCK_BYTES, and returns the bytes written. A looped stream
// shorter than a block is repeated inside it until the block is full. A short result means the end
// of an unlooped stream or a failed rewind. A read error gives 0, dropping what this call had
// already decoded.
int32_t Ogg_DecodeBlock(OggVorbis_File* decoder, char* dst, bool loop, long* readError, int* seekError)
{
    *readError = 0;
    *seekError = 0;
    int32_t filled = 0;
    bool rewound = false;
    while (filled < OGG_BLOCK_BYTES) {
        int section = 0;
        long r = ov_read(decoder, dst + filled, OGG_BLOCK_BYTES - filled, &section);
        if (r > 0) {
            filled += static_cast<int32_t>(r);
            // Decoded data proves that the last rewind was fruitful, so the next end of stream may
            // rewind again.
            rewound = false;
        } else if (r < 0) {
            *readError = r;
            return 0;
        } else {
            // A rewind that decodes nothing ends the block: a stream without samples never loops forever.
            if (!loop || rewound) break;
            int seek = ov_raw_seek(decoder, 0);
            if (seek != 0) {
                *seekError = seek;
                break;
            }
            rewound = true;
        }
    }
    return filled;
}

// Adds one formatted message to a log shared by two threads. Formatting is done before the lock is
// taken to keep it short, and messages are cut at 254 characters.
void Ogg_AppendLog(char* log, size_t logSize, bool* pending, CMutex* mutex, const char* format, va_list args)
{
    char text[255];
    std::vsnprintf(text, sizeof text, format, args);
    mutex->Lock();
    *pending = true;
    size_t used = std::strlen(log);
    // One byte is kept for the terminator. With a 256-byte log holding 250 characters, 5 more fit
    // and the rest of the message is dropped.
    size_t room = logSize - 1 - used;
    size_t length = std::strlen(text);
    if (length > room) length = room;
    std::memcpy(log + used, text, length);
    log[used + length] = '\0';
    mutex->Unlock();
}

bool Ogg_SuspendRequested()
{
    return s_SuspendFlag.load();
}

// OpenAL refuses to delete buffers that are still queued, so the source must have been emptied
// before this runs. Workers see to that through CloseAll before their thread ends.
SOggChannel::~SOggChannel()
{
    if (buffersCreated) {
        alDeleteBuffers(2, buffers);
        buffersCreated = false;
    }
    MemoryManager::Free(decodeBuffer);
    decodeBuffer = nullptr;
}

// Must be called with the worker's mutex held. It replaces whatever command was waiting, so an
// earlier stop or seek not yet taken is lost. A start of zero or less sends no seek, and the
// stream then plays from its beginning.
void SOggChannel::SetPlayCommand(CAudioSound* playSound, bool loop, float startSeconds)
{
    command = static_cast<uint8_t>(OGG_COMMAND_PLAY | (loop ? OGG_COMMAND_LOOP : 0));
    if (startSeconds > 0.0f) {
        seekSeconds = startSeconds;
        command |= OGG_COMMAND_SEEK;
    } else {
        seekSeconds = 0.0f;
    }
    pendingSound = playSound;
    // Set at once, not when the worker opens the stream; otherwise the next tick would see an
    // inactive channel and release the voice before it had begun.
    active = true;
    buffersPlayed = 0;
}

void SOggChannel::Init(uint32_t alSource)
{
    source = alSource;
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel alGenBuffers");
    buffersCreated = true;
    decodeBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(DECODE_BUFFER_BYTES, AUDIO_OGG, __LINE__, true));
    halves[0] = decodeBuffer;
    halves[1] = decodeBuffer + HALF_BYTES;
}

bool SOggChannel::OpenMemory(COggThread* owner)
{
    // The reader is the channel's own member, so it stays in place for as long as the decoder uses
    // it.
    int result = ::OpenMemory(&decoder, &memory, sound->compressedData, sound->compressedSize);
    if (result == 0) return true;
    if (owner != nullptr) owner->Log("ov_open_callbacks error %d\n", result);
    return false;
}

bool SOggChannel::OpenFile(const char* filePath, COggThread* owner)
{
    FILE* file = filePath != nullptr ? std::fopen(filePath, "rb") : nullptr;
    if (file == nullptr) {
        if (owner != nullptr) owner->Log("Could not open Ogg file %s\n", filePath != nullptr ? filePath : "");
        return false;
    }
    int result = ov_open(file, &decoder, nullptr, 0);
    if (result == 0) return true;
    // On success the decoder takes over the file and ov_clear closes it; after a failed ov_open it
    // still belongs to this method.
    std::fclose(file);
    if (owner != nullptr) owner->Log("ov_open error %d\n", result);
    return false;
}

// Stops the source before unqueuing, then closes the decoder. The state doubles as the mark of an
// open decoder, so an idle channel is left untouched and repeated calls do no harm.
void SOggChannel::Close()
{
    if (state == OGG_IDLE) return;
    alSourceStop(source);
    Ogg_UnqueueAll(source);
    CloseDecoder();
}

void SOggChannel::CloseDecoder()
{
    if (state == OGG_IDLE) return;
    ov_clear(&decoder);
    info = nullptr;
    state = OGG_IDLE;
    buffersPlayed = 0;
}

// ---------------------------------------------------------------------------------------------------
// Workers
// ---------------------------------------------------------------------------------------------------

COggThread::COggThread()
{
    log[0] = '\0';
    thread = new CThread();
}

COggThread::~COggThread()
{
    Quit();
    delete thread;
}

bool COggThread::Init(int32_t index, int32_t stride, int32_t count)
{
    channelCount = count;
    channels = new SOggChannel[static_cast<size_t>(count)];
    logPending = false;
    quit = false;
    suspended = false;
    threadIndex = index;
    for (int32_t i = 0; i < count; i++) {
        // Workers take channels in turn. With 3 workers, worker 1 gets channels 1, 4 and 7 for its
        // slots 0, 1 and 2. GetThreadForChannel reverses this: 7 % 3 is worker 1 and 7 / 3 is slot
        // 2.
        int32_t c = i * stride + index;
        // Audio_GetSource gives 0 for a channel beyond the sources: that slot gets no source.
        uint32_t source = Audio_GetSource(c);
        channels[i].Init(source != 0 ? source : 0xFFFFFFFFu);
        channels[i].channelIndex = c;
    }
    commands = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(count) + 1, AUDIO_OGG, __LINE__, true));
    mutex = new CMutex("OggMutex");
    // The thread starts last because its function uses the channels, the command array and the
    // mutex straight away. If it cannot start, all of these are freed and the worker stays
    // uninitialised, so a later request tries again.
    if (!StartThread()) {
        Release();
        return false;
    }
    initialised = true;
    return true;
}

bool COggThread::StartThread()
{
    if (thread->Start(ThreadFunc, this)) return true;
    g_Console.Output("Error %d creating ogg thread\n", thread->GetError());
    return false;
}

// Frees what the thread function works with, so the thread must have ended or never have started.
void COggThread::Release()
{
    delete mutex;
    mutex = nullptr;
    delete[] channels;
    channels = nullptr;
    channelCount = 0;
    MemoryManager::Free(commands);
    commands = nullptr;
    initialised = false;
}

// The order matters: the request is set under the lock, the worker closes its channels and
// returns, and only after the join are the mutex and channels freed. A worker that was never
// started is skipped.
void COggThread::Quit()
{
    if (!initialised) return;
    mutex->Lock();
    quit = true;
    mutex->Unlock();
    Join();
    Release();
}

void COggThread::Join()
{
    thread->Join();
}

// Polls until the worker has copied the suspend flag at the top of a period. A worker that is not
// running would never do so and is passed over.
void COggThread::WaitSuspended()
{
    if (!initialised) return;
    while (!suspended.load()) CThread::Sleep(1);
    g_Console.Output("Ogg thread %d suspended\n", threadIndex);
}

void COggThread::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Ogg_AppendLog(log, sizeof log, &logPending, mutex, format, args);
    va_end(args);
}

void COggThread::PrintLog()
{
    mutex->Lock();
    if (logPending) {
        g_Console.Output("(%d): ", threadIndex);
        // Printed through "%s" so that a percent sign in a logged file name is not read as a
        // format.
        g_Console.Output("%s", log);
        log[0] = '\0';
        logPending = false;
    }
    mutex->Unlock();
}

void COggThread::Play(int32_t slot, CAudioSound* sound, bool loop, float startSeconds)
{
    mutex->Lock();
    channels[slot].SetPlayCommand(sound, loop, startSeconds);
    mutex->Unlock();
}

void COggThread::Stop(int32_t slot)
{
    mutex->Lock();
    // Assigned, not added, so a play still waiting is dropped and its stream is never opened.
    channels[slot].command = OGG_COMMAND_STOP;
    mutex->Unlock();
}

void COggThread::Seek(int32_t slot, float seconds)
{
    mutex->Lock();
    // Added to what is waiting: together with a play not yet taken, it makes the stream start at
    // this position.
    channels[slot].command |= OGG_COMMAND_SEEK;
    channels[slot].seekSeconds = seconds;
    mutex->Unlock();
}

void COggThread::SetPaused(int32_t slot, bool paused)
{
    mutex->Lock();
    uint8_t& command = channels[slot].command;
    if ((command & OGG_COMMAND_PLAY) != 0)
        command = static_cast<uint8_t>(paused ? command | OGG_COMMAND_PAUSE : command & ~OGG_COMMAND_PAUSE);
    mutex->Unlock();
}

bool COggThread::IsActive(int32_t slot)
{
    mutex->Lock();
    bool active = channels[slot].active;
    mutex->Unlock();
    return active;
}

// Clears the sound from every slot still naming it and returns the pass count at that moment, to
// be handed to WaitPasses.
uint32_t COggThread::ForgetSound(const CAudioSound* sound)
{
    if (!initialised) return 0;
    mutex->Lock();
    for (int32_t i = 0; i < channelCount; i++)
        if (channels[i].pendingSound == sound) channels[i].pendingSound = nullptr;
    mutex->Unlock();
    return passes.load();
}

// Two passes are needed because the first to finish may have begun, and copied its pointers,
// before the caller's change; the second began after it. The unsigned difference survives
// wrapping: from 0xFFFFFFFF to 1 counts as 2. Calling this from the worker itself would never
// return, as it could not finish a pass.
void COggThread::WaitPasses(uint32_t start)
{
    if (!initialised) return;
    while (passes.load() - start < 2) CThread::Sleep(1);
}

void COggThread::ClearActive(SOggChannel* ch)
{
    mutex->Lock();
    ch->active = false;
    mutex->Unlock();
}

// Runs on the worker's thread as its last act. It already holds the mutex, so it writes the active
// flags directly instead of through ClearActive, which would lock again.
void COggThread::CloseAll()
{
    mutex->Lock();
    for (int32_t i = 0; i < channelCount; i++) {
        channels[i].Close();
        channels[i].active = false;
    }
    mutex->Unlock();
}

int COggThread::ThreadFunc(CThread* thread)
{
    COggThread* self = static_cast<COggThread*>(thread->GetArgument());
    for (;;) {
        int64_t t0 = Clock_GetMicroseconds();
        self->suspended = s_SuspendFlag.load();
        if (!self->suspended) {
            // The lock covers just this copying. Opening files and decoding happen after it is
            // released, so the main thread is not held up by them.
            self->mutex->Lock();
            bool quitting = self->quit;
            for (int32_t i = 0; i < self->channelCount; i++) {
                SOggChannel& ch = self->channels[i];
                self->commands[i] = ch.command;
                // Refreshed from pendingSound in every running pass, which is how a forgotten
                // sound leaves the worker's hands.
                ch.sound = ch.pendingSound;
                ch.seekMs = static_cast<int32_t>(ch.seekSeconds * 1000.0f);
                // Cleared under the same lock as the copy, so a command is carried out once and
                // one arriving later waits for the next period.
                ch.command = 0;
            }
            self->mutex->Unlock();
            if (quitting) {
                self->CloseAll();
                return 0;
            }
            for (int32_t i = 0; i < self->channelCount; i++) {
                uint8_t c = self->commands[i];
                SOggChannel* ch = &self->channels[i];
                if (c == 0 && ch->state == OGG_IDLE) continue;
                // A play on a busy channel closes the old stream first, because the new one is
                // opened into the same decoder and source.
                if (((c & OGG_COMMAND_PLAY) != 0 || c == OGG_COMMAND_STOP) && ch->state != OGG_IDLE) ch->Close();
                if (c == OGG_COMMAND_STOP) self->ClearActive(ch);
                if ((c & OGG_COMMAND_PLAY) != 0)
                    self->StartChannel(ch, (c & OGG_COMMAND_LOOP) != 0, (c & OGG_COMMAND_SEEK) != 0 ? ch->seekMs : 0);
                else if ((c & OGG_COMMAND_SEEK) != 0)
                    self->SeekChannel(ch, ch->seekMs);
                if (ch->state != OGG_IDLE) self->UpdateChannel(ch, ch->state == OGG_LOOPING);
            }
        } else {
            // A quit request is still honoured while suspended, so that shut-down never hangs.
            self->mutex->Lock();
            bool quitting = self->quit;
            self->mutex->Unlock();
            if (quitting) {
                self->CloseAll();
                return 0;
            }
        }
        // Counted at the end of a period, and also while suspended, so that callers of WaitPasses
        // are not left hanging then.
        self->passes++;
        int64_t elapsed = (Clock_GetMicroseconds() - t0) / 1000;
        // Sleeps for the rest of the period: after 5 ms of work it waits 11 ms, and after 16 ms or
        // more it goes straight on.
        if (PERIOD_MS - elapsed > 0) CThread::Sleep(static_cast<int32_t>(PERIOD_MS - elapsed));
    }
}

void COggThread::StartChannel(SOggChannel* ch, bool loop, int32_t seekMs)
{
    bool opened = ch->sound != nullptr && (ch->sound->streamed ? ch->OpenFile(ch->sound->path, this) : ch->OpenMemory(this));
    if (!opened) {
        ClearActive(ch);
        return;
    }
    ch->info = ov_info(&ch->decoder, -1);
    // Set before the check of info, since Close does nothing on an idle channel and would leave
    // the decoder open.
    ch->state = loop ? OGG_LOOPING : OGG_PLAYING;
    ch->buffersPlayed = 0;
    // An opened stream always has its information; without it there is nothing to decode.
    if (ch->info == nullptr) {
        ch->Close();
        ClearActive(ch);
        return;
    }
    // Drops any older error so that the checks below report these calls alone.
    alGetError();
    // OpenAL rejects queuing on a source that holds a single static buffer, so any such buffer is
    // detached first.
    alSourcei(ch->source, AL_BUFFER, 0);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) Log("AL Error %x detaching buffer", error);
    // Looping is done by the decoder rewinding. A looping source would repeat its queue and not
    // report buffers as processed, so no new data would get in.
    alSourcei(ch->source, AL_LOOPING, AL_FALSE);
    error = alGetError();
    if (error != AL_NO_ERROR) Log("AL Error %x set looping to false", error);
    // Tremor takes the time in milliseconds, unlike the seconds used elsewhere in the player.
    if (seekMs > 0) ov_time_seek(&ch->decoder, seekMs);
    QueueFilled(ch, loop);
}

// Expects a stopped source with an empty queue. A sound that fits in one block queues a single
// buffer; if even the first fill gives nothing, the channel is closed and false tells the caller
// not to touch the source further.
bool COggThread::QueueFilled(SOggChannel* ch, bool loop)
{
    ch->currentHalf = 0;
    int32_t n = 0;
    if (FillBuffer(ch, ch->buffers[0], loop) > 0) {
        n = 1;
        if (FillBuffer(ch, ch->buffers[1], loop) > 0) n = 2;
    }
    if (n == 0) {
        ch->Close();
        ClearActive(ch);
        return false;
    }
    alSourceQueueBuffers(ch->source, n, ch->buffers);
    alSourcePlay(ch->source);
    return true;
}

void COggThread::SeekChannel(SOggChannel* ch, int32_t seekMs)
{
    if (ch->state == OGG_IDLE) return;
    // Read before the stop, which would overwrite the paused state.
    bool wasPaused = Ogg_SourceState(ch->source) == AL_PAUSED;
    alSourceStop(ch->source);
    Ogg_UnqueueAll(ch->source);
    ch->buffersPlayed = 0;
    ov_time_seek(&ch->decoder, seekMs);
    // The stopped source was emptied and refilled, so it plays from the first new sample. Its offset is reset
    // only once it is paused again: on a playing source the mixer may already have played on, and the reset
    // would play that stretch twice.
    if (!QueueFilled(ch, ch->state == OGG_LOOPING)) return;
    if (wasPaused) {
        alSourcePause(ch->source);
        alSourcef(ch->source, AL_SAMPLE_OFFSET, 0.0f);
    }
}

// Refills played buffers in turn until the decoder gives no more, then lets the queue run out. An
// unlooped stream of two and a half blocks starts with two full buffers. The first comes back and
// takes the half block, the second finds nothing and sets draining, and the channel closes once
// the source stops.
void COggThread::UpdateChannel(SOggChannel* ch, bool loop)
{
    ALint processed = 0;
    alGetSourcei(ch->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(ch->source, 1, &buffer);
        ch->buffersPlayed++;
        if (ch->state != OGG_DRAINING && FillBuffer(ch, buffer, loop) > 0) alSourceQueueBuffers(ch->source, 1, &buffer);
        else ch->state = OGG_DRAINING;
    }
    // Playing and paused sources both leave here, so a paused channel keeps its decoder and queue.
    if (Ogg_SourceState(ch->source) != AL_STOPPED) return;
    if (ch->state == OGG_DRAINING) {
        ch->Close();
        ClearActive(ch);
    } else {
        // Stopped without draining means that the source played all it had before the refill came;
        // it has new buffers by now and must be started again.
        alSourcePlay(ch->source);
    }
}

// The buffer must not be queued at this point, as its contents are replaced. A result of 0 leaves
// it unchanged and means that it should not be queued.
int32_t COggThread::FillBuffer(SOggChannel* ch, uint32_t buffer, bool loop)
{
    char* dst = reinterpret_cast<char*>(ch->halves[ch->currentHalf]);
    long readError = 0;
    int seekError = 0;
    int32_t filled = Ogg_DecodeBlock(&ch->decoder, dst, loop, &readError, &seekError);
    if (readError != 0) Log("ov_read error: %ld\n", readError);
    if (seekError != 0) Log("ov_raw_seek error %d\n", seekError);
    if (filled > 0)
        alBufferData(buffer, ch->info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, dst, filled,
                     static_cast<ALsizei>(ch->info->rate));
    // The halves take turns, 0, 1, 0 and so on. OpenAL has its own copy by now, so reusing a half
    // does not disturb queued sound.
    ch->currentHalf ^= 1;
    return filled;
}

// ---------------------------------------------------------------------------------------------------
// The player (main thread)
// ---------------------------------------------------------------------------------------------------

COggAudio::~COggAudio()
{
    Shutdown();
}

void COggAudio::Init(int count, int channels)
{
    Shutdown();
    if (count < 1) return;
    threadCount = count;
    // Rounded up so that all workers have equally many slots: 10 channels on 4 workers become 12,
    // or 3 each. No thread starts here; that waits for the first request.
    channelTotal = ((channels + count - 1) / count) * count;
    threads = new COggThread[static_cast<size_t>(count)];
}

// Ends each running worker before the array is deleted. Pointer and counts are reset, so a second
// call, from the destructor for instance, finds no workers.
void COggAudio::Shutdown()
{
    DestroySyncGroups();
    for (int32_t i = 0; i < threadCount; i++) threads[i].Quit();
    delete[] threads;
    threads = nullptr;
    threadCount = 0;
    channelTotal = 0;
}

// Finds the worker and slot of a channel and starts the worker if it is not yet running. It
// returns null for a channel out of range or a failed start, and callers then do nothing or report
// failure.
COggThread* COggAudio::GetThreadForChannel(int channel, int32_t* slot)
{
    if (threadCount < 1 || channel < 0 || channel >= channelTotal) return nullptr;
    COggThread* worker = &threads[channel % threadCount];
    *slot = channel / threadCount;
    if (!worker->IsInitialised() && !worker->Init(channel % threadCount, threadCount, channelTotal / threadCount))
        return nullptr;
    return worker;
}

// Returns -1 on failure, otherwise the slot within the worker and not the channel: channel 7 on 3
// workers gives 2. For a sync group only the sound and the group are passed on.
int COggAudio::PlaySound(CAudioSound* sound, int channel, bool loop, float startOffset, int syncGroup)
{
    if (sound->streamed && sound->path == nullptr) {
        g_Console.Output("COggAudio::PlaySound- could not find audio file for sound %s\n", SoundLabel(sound));
        return -1;
    }
    if (syncGroup != -1) return PlayInSyncGroup(sound, syncGroup);
    int32_t slot = 0;
    COggThread* worker = GetThreadForChannel(channel, &slot);
    if (worker == nullptr) return -1;
    worker->Play(slot, sound, loop, startOffset);
    return slot;
}

void COggAudio::StopSound(int channel)
{
    int32_t slot = 0;
    COggThread* worker = GetThreadForChannel(channel, &slot);
    if (worker != nullptr) worker->Stop(slot);
}

void COggAudio::SetTrackPosition(int channel, float seconds)
{
    int32_t slot = 0;
    COggThread* worker = GetThreadForChannel(channel, &slot);
    if (worker != nullptr) worker->Seek(slot, seconds);
}

void COggAudio::PauseSound(int channel)
{
    int32_t slot = 0;
    COggThread* worker = GetThreadForChannel(channel, &slot);
    if (worker == nullptr) return;
    ALuint source = worker->GetChannel(slot)->source;
    ALint state = Ogg_SourceState(source);
    // A playing source is paused directly from the calling thread, with no command and no wait for
    // the worker's next period.
    if (state == AL_PLAYING) alSourcePause(source);
    else if (state != AL_PAUSED) worker->SetPaused(slot, true);
}

void COggAudio::ResumeSound(int channel)
{
    int32_t slot = 0;
    COggThread* worker = GetThreadForChannel(channel, &slot);
    if (worker == nullptr) return;
    ALuint source = worker->GetChannel(slot)->source;
    ALint state = Ogg_SourceState(source);
    if (state == AL_PAUSED) alSourcePlay(source);
    else if (state != AL_PLAYING) worker->SetPaused(slot, false);
}

void COggAudio::UpdateSoundInfo(CAudioSound* sound)
{
    if (sound->streamed && sound->path == nullptr && sound->fileName != nullptr) {
        char bundled[1024];
        if (LoadSave_BundleFileName(bundled, sizeof bundled, sound->fileName) && LoadSave_BundleFileExists(sound->fileName)) {
            size_t length = std::strlen(bundled);
            sound->path = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length) + 1, AUDIO_OGG, __LINE__, true));
            std::memcpy(sound->path, bundled, length);
        }
    }
    Ogg_ReadSoundInfo(sound);
}

// Unlike GetThreadForChannel this starts no worker, so asking about a channel whose worker is not
// running gives null.
SOggChannel* COggAudio::GetChannel(int channel, int syncGroup)
{
    if (syncGroup != -1) {
        COggSyncGroup* group = GetSyncGroup(syncGroup);
        return group != nullptr ? group->FindChannel(channel) : nullptr;
    }
    if (threadCount < 1 || channel < 0 || channel >= channelTotal) return nullptr;
    COggThread* worker = &threads[channel % threadCount];
    return worker->IsInitialised() ? worker->GetChannel(channel / threadCount) : nullptr;
}

void COggAudio::Tick()
{
    int32_t voices = Audio_GetVoiceCount();
    for (int32_t w = 0; w < threadCount; w++) {
        COggThread* worker = &threads[w];
        if (!worker->IsInitialised()) continue;
        worker->PrintLog();
        for (int32_t slot = 0; slot < worker->GetChannelCount(); slot++) {
            int32_t c = worker->GetChannel(slot)->channelIndex;
            // Channel indices rise with the slot, so all later slots lie beyond the voices too.
            if (c >= voices) break;
            SAudioVoice* v = Audio_GetVoice(c);
            if (v == nullptr || !v->active || !v->streamed) continue;
            // The worker only clears its flag; the voice itself is given back here, on the thread
            // that runs the tick.
            if (!worker->IsActive(slot)) Audio_ReleaseVoice(v);
        }
    }
}

void COggAudio::ForgetSound(const CAudioSound* sound)
{
    // The first four workers are all told before any is waited for, so their waits overlap instead
    // of adding up. Workers beyond the fourth are handled one after another.
    uint32_t starts[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < threadCount && i < 4; i++) starts[i] = threads[i].ForgetSound(sound);
    for (int32_t i = 0; i < threadCount && i < 4; i++) threads[i].WaitPasses(starts[i]);
    for (int32_t i = 4; i < threadCount; i++) threads[i].WaitPasses(threads[i].ForgetSound(sound));
    ForgetSyncGroupSound(sound);
}

// Waits as ForgetSound does but changes nothing, so a caller can be sure that each running worker
// has begun and ended a pass since the call.
void COggAudio::WaitWholePass()
{
    uint32_t starts[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < threadCount && i < 4; i++) starts[i] = threads[i].Passes();
    for (int32_t i = 0; i < threadCount && i < 4; i++) threads[i].WaitPasses(starts[i]);
    for (int32_t i = 4; i < threadCount; i++) threads[i].WaitPasses(threads[i].Passes());
}

void COggAudio::SuspendThreads()
{
    if (threadCount < 1) return;
    // The flag is raised for all before the first wait, so the workers halt side by side. It is
    // shared, so a worker started later obeys it as well.
    s_SuspendFlag = true;
    for (int32_t i = 0; i < threadCount; i++) threads[i].WaitSuspended();
}

// Does not wait: each worker sees the change at the top of its next period and then takes up the
// commands stored meanwhile.
void COggAudio::ResumeThreads()
{
    s_SuspendFlag = false;
}
