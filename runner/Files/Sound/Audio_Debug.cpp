// Audio_Debug: the audio debug displays drawn by the debug overlay: a live table of the playing sources of
// the audio engine's pool, and the state of one sync group.
#include "Files/Sound/Audio_Debug.h"

#include <AL/al.h>

#include <cstdarg>
#include <cstdio>

#include "Files/Run/Run_CommandLine.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_SyncGroup.h"

namespace {

// Only the pointer is kept, so the canvas has to stay alive for as long as either display may be
// drawn, or be replaced by null first.
const SAudioDebugCanvas* s_Canvas = nullptr;

constexpr uint32_t SOURCE_OUTLINE = 0x0FF00000;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t MARKER = 0xFF0000FF;
constexpr float BAR_WIDTH = 100.0f;
// A step of 105 leaves a gap of 5 between bars that are 100 wide, so neighbouring buffers can be
// told apart.
constexpr float BAR_STEP = 105.0f;
constexpr float TOP = 100.0f;
constexpr float LEFT = 10.0f;
// The number of bytes a full bar stands for in the sync-group display, which does not ask OpenAL
// for the real buffer size.
constexpr int32_t BLOCK_BYTES = 65536;
// The sync-group display keeps its own line height, whatever the overlay's font gives.
constexpr float SYNC_LINE = 14.0f;

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments from the seventh on against the format.
float Print(const SAudioDebugCanvas& canvas, float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

float Print(const SAudioDebugCanvas& canvas, float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    // Longer text, such as a row with a very long file name, is cut to 511 characters and still
    // ends in a null.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return canvas.print(x, y, outline, colour, text);
}

// One source's OpenAL values, each at its start value when its query fails.
struct SSourceFacts {
    // The start value -1 is no OpenAL state, so a source whose state query fails counts as not
    // playing.
    ALint state = -1, queued = 0, processed = 0, buffer = -1, size = 0, offset = 0, bits = 0, channels = 0;
    ALfloat gain = 0.0f;
};

SSourceFacts ReadSource(ALuint source)
{
    SSourceFacts f;
    alGetSourcei(source, AL_SOURCE_STATE, &f.state);
    // The table shows playing sources alone, so the others cost a single query and keep the
    // remaining start values.
    if (f.state != AL_PLAYING) return f;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &f.queued);
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &f.processed);
    alGetSourcei(source, AL_BUFFER, &f.buffer);
    alGetSourcef(source, AL_GAIN, &f.gain);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &f.offset);
    // 0 means no buffer is attached and -1 that the query failed; neither is a buffer whose
    // properties can be asked for.
    if (f.buffer > 0) {
        ALuint buffer = static_cast<ALuint>(f.buffer);
        alGetBufferi(buffer, AL_SIZE, &f.size);
        alGetBufferi(buffer, AL_BITS, &f.bits);
        alGetBufferi(buffer, AL_CHANNELS, &f.channels);
    }
    // OpenAL holds an error until it is fetched. Fetching it here keeps a failed query from being
    // blamed on a later, unrelated call.
    alGetError();
    return f;
}

}  // namespace

void Audio_SetDebugCanvas(const SAudioDebugCanvas* canvas)
{
    s_Canvas = canvas;
}

void Audio_SetDebug(bool enable)
{
    // The whole word is overwritten, so either value also switches the sync-group display off.
    g_CommandLine.debugFlags = enable ? AUDIO_DEBUG_SOURCES : 0;
}

void Audio_SetSyncGroupDebug(int group)
{
    // -1 is handed on as well: Audio_DrawSyncGroup takes that id as nothing to show.
    g_CommandLine.debugFlags = group != -1 ? AUDIO_DEBUG_SYNC_GROUP : 0;
    g_OggAudio.SetSyncGroupDebug(group);
}

// ---------------------------------------------------------------------------------------------------
// The playing sources
// ---------------------------------------------------------------------------------------------------

void DebugOverlay_DrawAudioSources()
{
    if (s_Canvas != nullptr) Audio_DrawSources(*s_Canvas);
}

// Walks the pool by index and gives each playing source one row: source, buffer, processed and
// queued counts, gain, offset, then one bar per queued buffer.
void Audio_DrawSources(const SAudioDebugCanvas& canvas)
{
    // With the legacy system or without audio the pool does not exist.
    if (Audio_IsOff() || !Audio_UsingNewSystem()) return;
    // The columns advance by these measured widths and not by the x that Print returns, so they
    // line up whatever the length of the numbers.
    float w3 = canvas.textWidth("MMM", 3);
    float w5 = canvas.textWidth("MMMMM", 5);
    float w8 = canvas.textWidth("MMMMMMMM", 8);
    float line = canvas.lineHeight;
    float y = TOP;
    for (int i = 0;; i++) {
        ALuint source = Audio_GetSource(i);
        // A source of 0 marks the end of the pool and is the only way out of this loop.
        if (source == 0) break;
        SSourceFacts f = ReadSource(source);
        // Skipped before y moves on, so silent sources leave no empty rows.
        if (f.state != AL_PLAYING) continue;
        float x = LEFT;
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%d", static_cast<int>(source));
        x += w8;
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%d", f.buffer);
        x += w8;
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%d", f.processed);
        x += w3;
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%d", f.queued);
        x += w3;
        // The gain is shown as a whole number with 65536 for full volume: 0.5 prints 32768.
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%d", static_cast<int>(f.gain * 65536.0f));
        x += w5;
        Print(canvas, x, y, SOURCE_OUTLINE, WHITE, "%08x", static_cast<unsigned>(f.offset));
        x += w8;
        for (ALint j = 0; j < f.queued; j++) {
            canvas.fillRect(x, y, BAR_WIDTH, line, WHITE);
            Print(canvas, x + 40.0f, y, SOURCE_OUTLINE, MARKER, "%d", static_cast<int>(j));
            // The marker needs the buffer's size; a buffer without bytes has no position to show.
            if (j == 0 && f.size > 0) {
                // The offset counts sample frames, so it is turned into bytes before it is
                // compared with the size. At frame 44100 of a 16-bit stereo buffer of 352800
                // bytes, 44100 * 2 * 2 = 176400 bytes, which is half, and the marker stands 50
                // into the bar.
                double at = BAR_WIDTH * double(f.offset) * double(f.bits / 8) * double(f.channels) / double(f.size);
                canvas.fillRect(x + static_cast<float>(at), y, 1.0f, line, MARKER);
            }
            x += BAR_STEP;
        }
        y += line;
    }
}

// ---------------------------------------------------------------------------------------------------
// One sync group
// ---------------------------------------------------------------------------------------------------

void Audio_DrawSyncGroupDebug()
{
    g_OggAudio.DrawSyncGroupDebug();
}

void COggAudio::DrawSyncGroupDebug()
{
    if (s_Canvas != nullptr) Audio_DrawSyncGroup(*s_Canvas);
}

// Draws a heading, the group source's queue as bars, and one row per sound. The group is looked up
// again on each call, so one that has gone simply stops being drawn.
void Audio_DrawSyncGroup(const SAudioDebugCanvas& canvas)
{
    int id = g_OggAudio.GetSyncGroupDebug();
    COggSyncGroup* group = g_OggAudio.GetSyncGroup(id);
    if (id == -1 || group == nullptr || !group->IsInitialised()) return;
    const float line = SYNC_LINE;
    Print(canvas, LEFT, TOP, BLACK, WHITE, "Audio Sync Debug %d, %d channels, %d fails", id, group->GetAddedCount(),
          group->GetFails());
    float y = TOP + 2 * line;

    ALuint source = group->GetSource();
    // With these start values a failed query shows an empty queue and a source that has not
    // started.
    ALint queued = 0, offset = 0, state = AL_INITIAL;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // The first sound's channel count stands for the whole group when the offset is turned into
    // bytes.
    CAudioSound* first = group->GetSound(0);
    int channels = first != nullptr ? first->channels : 1;
    for (ALint k = 0; k < queued; k++) {
        canvas.fillRect(LEFT + BAR_STEP * float(k), y, BAR_WIDTH, line, WHITE);
        // Each sample takes 2 bytes: at frame 8192 in stereo, 8192 * 2 * 2 = 32768 of 65536 bytes
        // puts the marker 50 into the first bar.
        if (k == 0) canvas.fillRect(LEFT + BAR_WIDTH * float(offset) * 2.0f * float(channels) / float(BLOCK_BYTES), y, 1.0f,
                                    line, MARKER);
    }
    // Printed at the same height as the bars and after them, so the text lies on top.
    Print(canvas, LEFT, y, BLACK, WHITE, "%d buffers queued", static_cast<int>(queued));
    y += 2 * line;

    // Read once, so that every row is worked out from the same position.
    int64_t mixPosition = group->GetMixPosition();
    for (int32_t i = 0; i < group->GetAddedCount(); i++) {
        CAudioSound* sound = group->GetSound(i);
        int soundChannels = 1, rate = 44100;
        if (sound != nullptr) {
            // A rate of 0 or less means the sound's details are not filled in yet; the update has
            // to come before the channels and rate are read.
            if (sound->sampleRate <= 0) g_OggAudio.UpdateSoundInfo(sound);
            soundChannels = sound->channels;
            rate = sound->sampleRate;
        }
        int64_t count = group->GetSampleCount(i);
        bool audible = sound != nullptr && sound->gain > 0.01f;
        uint32_t colour = audible ? 0xFF00FF00u : 0xFF0000FFu;
        // The audible and inaudible colours last only while the source plays; these three states
        // replace them for every row.
        if (state == AL_INITIAL) colour = 0xFF00FFFFu;
        else if (state == AL_PAUSED) colour = 0xFFFF0000u;
        else if (state == AL_STOPPED) colour = 0xFFFF00FFu;
        // The stream's total while the source has played: the decoder's, that is the length taken when the stream
        // was opened, and the decoder's answer without a stream (OV_EINVAL, -131) before it was opened (the length
        // is still the largest number) or once it failed or ended. The decoder itself belongs to the group's thread.
        long long total = 0;
        if (state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED)
            total = group->IsChannelActive(i) && count != INT64_MAX ? count : -131;
        // Passing a null pointer to %s is undefined, so a missing name gets a text of its own.
        const char* name = sound != nullptr && sound->fileName != nullptr ? sound->fileName : "NULL";
        // The last number is the mix position wrapped into this sound's length: position 2500 with
        // length 1000 shows 500. A length of 0 or less shows 0, which avoids a division by zero.
        Print(canvas, LEFT, y, BLACK, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", i, name,
              total, soundChannels, rate, static_cast<long long>(count),
              static_cast<long long>(count > 0 ? mixPosition % count : 0));
        y += line;
    }
}
