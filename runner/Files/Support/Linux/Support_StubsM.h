// Support_StubsM: small Linux-side helpers: the "#" line break of shown texts, 16-bit text length, busy wait.
#pragma once

#include <cstdint>

// In place: every "#" becomes a carriage return, a backslash before "#" becomes a plain "#".
// Returns the number of characters (not bytes) of the converted text; 0 for null.
int String_HashToNewline(char* text);

// Number of 16-bit units before the terminating 0.
int String16_Length(const uint16_t* text);

// Spins on the clock, without sleeping, until the time has passed; returns at once for 0 or less.
void Clock_BusyWait(int64_t microseconds);
