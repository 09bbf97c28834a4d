// UTF8: the runner's UTF-8 text routines: 16-bit code points in one to three bytes, counted, compared,
// cut and converted without validating the bytes.
#pragma once

#include <cstdint>

// Reads one character of one to three UTF-8 bytes and advances the cursor past it. The bytes are not
// validated, but a sequence never reaches past the text's terminating zero.
uint16_t UTF8_DecodeChar(const char** cursor);

// Writes one byte below 128, two below 2048, else three, and advances the cursor.
void UTF8_EncodeChar(char** cursor, uint16_t ch);

// The number of bytes UTF8_EncodeChar writes for ch.
int UTF8_CharLength(uint16_t ch);

// The number of characters before the terminating zero, counted as UTF8_DecodeChar steps over them.
int UTF8_Length(const char* text);

// The length of a text of ASCII alone, whose characters are its bytes; -1 for any other text.
int UTF8_AsciiLength(const char* text);

// Compares up to n characters: the difference of the first differing code points (the terminator
// counting as 0), or 0 when n characters matched. UTF8_Compare has no limit.
int UTF8_CompareN(const char* a, const char* b, int n);
int UTF8_Compare(const char* a, const char* b);

// Frees *destination and makes it a new text of min(count, length - start) characters from character
// start (0-based); the empty text when start is at or past the end.
void UTF8_Substring(char** destination, const char* source, int start, int count);

// The first character's code point; 0 for a missing text.
uint16_t UTF8_FirstChar(const char* text);

// A new text of only the characters below 128; null for a missing or empty text.
char* UTF8_ToASCII(const char* text);

// The byte offset of character index (0-based) in text, stopping at the terminator.
int UTF8_ByteOffset(const char* text, int index);
