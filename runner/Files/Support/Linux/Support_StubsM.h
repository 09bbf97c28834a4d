// Support_StubsM: small Linux-side helpers: the "#" line break of shown texts, 16-bit text length, the clock's waits.
#pragma once

#include <cstdint>

// In place: every "#" becomes a carriage return, a backslash before "#" becomes a plain "#".
// Returns the number of characters (not bytes) of the converted text; 0 for null.
int String_HashToNewline(char* text);

// Number of 16-bit units before the terminating 0.
int String16_Length(const uint16_t* text);

// Spins on the clock, without sleeping, until the time has passed; returns at once for 0 or less.
void Clock_BusyWait(int64_t microseconds);
// Sleeps until the time has passed, in one sleep to its deadline: it never ends early, and ends late only by
// how late the system wakes the thread; returns at once for 0 or less.
void Clock_SleepWait(int64_t microseconds);

// Videos are not played on this platform: nothing happens and the answer is true.
bool Video_Play(const char* file, bool loop);
// Opening files and addresses through the shell is not offered on this platform: always false.
bool Support_ShellExecute(const char* file, const char* parameters, const char* directory);
// Running other programs is not offered on this platform either: always false.
bool Support_ExecuteProgram(const char* program, const char* parameters, const char* directory, bool wait);
// There is no CD drive: present, never playing, and the commands do nothing.
void CD_Play(int first, int last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
bool CD_Present();
bool CD_Playing();
