// Support_StubsM: small Linux-side helpers: the "#" line break of shown texts, 16-bit text length, the clock's waits.
#include "Files/Support/Linux/Support_StubsM.h"

#include <sys/prctl.h>
#include <time.h>

#include "Files/Support/Linux/Support_FileM.h"

// "#" and the backslash are single bytes that never occur inside a multi-byte UTF-8 character, so the
// conversion works byte by byte and keeps every other byte as it is; characters are counted by their
// first bytes. The write cursor never passes the read cursor, which makes the conversion safe in place.
int String_HashToNewline(char* text)
{
    if (text == nullptr) return 0;
    const char* read = text;
    char* write = text;
    char previous = '\0';
    int count = 0;
    while (*read != '\0') {
        char c = *read++;
        if (c == '#' && write > text && previous == '\\') {
            write[-1] = '#';
            previous = '#';
            continue;
        }
        *write++ = (c == '#') ? '\r' : c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) count++;
        previous = c;
    }
    *write = '\0';
    return count;
}

int String16_Length(const uint16_t* text)
{
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != 0) length++;
    return length;
}

void Clock_BusyWait(int64_t microseconds)
{
    int64_t remaining = microseconds;
    int64_t start = Clock_GetMicroseconds();
    while (remaining > 0) {
        int64_t now = Clock_GetMicroseconds();
        remaining -= now - start;
        start = now;
    }
}

namespace {

// How late the frame wait's sleeps have woken of late, in microseconds: raised at once by a late wake,
// lowered by a sixteenth of the gap by each earlier one. It starts at the scheduler's usual lateness.
int64_t s_SleepLateness = 1000;

void SleepFor(int64_t microseconds)
{
    timespec span{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    while (nanosleep(&span, &span) != 0) {
    }
}

}  // namespace

void Clock_SleepWait(int64_t microseconds)
{
    // The waiting thread's timers wake it as close to their time as the system allows (the default slack
    // adds 50 microseconds to every sleep).
    static const bool s_TightTimers = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)s_TightTimers;
    // The sleep ends early by a margin above the lateness measured on this machine (which a loaded
    // machine raises), so that the wait still ends on time.
    constexpr int64_t MIN_MARGIN = 250, MAX_MARGIN = 4000;
    // What is left at the end is spun: less than a wake's usual lateness on a quiet machine.
    constexpr int64_t SPIN = 200;
    int64_t start = Clock_GetMicroseconds();
    int64_t end = start + microseconds;
    int64_t margin = s_SleepLateness + s_SleepLateness / 2 + 100;
    margin = margin < MIN_MARGIN ? MIN_MARGIN : (margin > MAX_MARGIN ? MAX_MARGIN : margin);
    int64_t sleep = microseconds - margin;
    if (sleep > 0) {
        SleepFor(sleep);
        int64_t late = Clock_GetMicroseconds() - (start + sleep);
        if (late < 0) late = 0;
        if (late > MAX_MARGIN) late = MAX_MARGIN;
        if (late > s_SleepLateness)
            s_SleepLateness = late;
        else
            s_SleepLateness -= (s_SleepLateness - late) / 16;
    }
    // The margin is slept too, half of what is left at a time: a wake must be later than that half to make
    // the wait late, and a loaded machine's margin of milliseconds costs a few wakes instead of a spin.
    int64_t remaining = end - Clock_GetMicroseconds();
    while (remaining > SPIN) {
        SleepFor(remaining / 2);
        remaining = end - Clock_GetMicroseconds();
    }
    if (remaining > 0) Clock_BusyWait(remaining);
}

bool Video_Play(const char*, bool) { return true; }

bool Support_ShellExecute(const char*, const char*, const char*) { return false; }

void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
bool CD_Present() { return true; }
bool CD_Playing() { return false; }
