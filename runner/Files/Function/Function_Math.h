// Function_Math: the math and string builtins, the comparison epsilon of reals and the UTF-8 routines the rest of the runner shares.
#pragma once

#include <cstdint>

// Two reals are equal when their difference is strictly below it; only math_set_epsilon changes it.
extern double g_MathEpsilon;

// Reads one character of one to three UTF-8 bytes and advances the cursor past it. The bytes are not
// validated, but a sequence never reaches past the text's terminating zero.
uint16_t UTF8_DecodeChar(const char** cursor);

// Writes one byte below 128, two below 2048, else three, and advances the cursor.
void UTF8_EncodeChar(char** cursor, uint16_t ch);

// The number of characters before the terminating zero, counted as UTF8_DecodeChar steps over them.
int UTF8_Length(const char* text);
