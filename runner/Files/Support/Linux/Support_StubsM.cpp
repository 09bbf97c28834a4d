// Support_StubsM: small Linux-side helpers: the "#" line break of shown texts, 16-bit text length, the clock's waits.
#include "Files/Support/Linux/Support_StubsM.h"

#include <sys/prctl.h>

#include <cerrno>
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

void Clock_SleepWait(int64_t microseconds)
{
    // The waiting thread's timers wake it as close to their time as the system allows (the default slack
    // adds 50 microseconds to every sleep).
    static const bool s_TightTimers = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)s_TightTimers;
    if (microseconds <= 0) return;
    // One sleep to a deadline on the clock that Clock_GetMicroseconds reads: it never ends early, and a
    // signal that interrupts it sleeps on to the same deadline. A wake that comes late (by the scheduler's
    // lateness, larger on a loaded machine) is not made up here: the frame loop measures the next frame
    // from the wait's planned end, so the next wait is that much shorter and the rate holds, without a
    // spin or a second wake in every frame.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t end = Clock_GetMicroseconds() + microseconds;
    int64_t nanoseconds = now.tv_nsec + (microseconds % 1000000) * 1000;
    timespec deadline{static_cast<time_t>(now.tv_sec + microseconds / 1000000 + nanoseconds / 1000000000),
                      static_cast<long>(nanoseconds % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    // The microsecond clock rounds down; what its rounding leaves (at most a microsecond) is spun.
    int64_t remaining = end - Clock_GetMicroseconds();
    if (remaining > 0) Clock_BusyWait(remaining);
}

bool Video_Play(const char*, bool) { return true; }

bool Support_ShellExecute(const char*, const char*, const char*) { return false; }

bool Support_ExecuteProgram(const char*, const char*, const char*, bool) { return false; }

void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
bool CD_Present() { return true; }
bool CD_Playing() { return false; }
