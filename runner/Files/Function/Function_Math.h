// Function_Math: the math group's registrar, its type-test, random, numeric, conversion and epsilon
// builtins, the math entries of compiled game code, the comparison epsilon and the shared UTF-8 routines.
#pragma once

#include "Files/Code/Code_GameLink.h"

#include <cstdint>

class CInstance;
struct Value;

// g_MathEpsilon (declared in Code_GameLink.h): two reals are equal when their difference is strictly
// below it; only math_set_epsilon changes it.

// Registers the 106 builtins of the math group (numbers, strings, arrays, geometry) in their fixed order.
void InitMathFunctions();

// ---------------------------------------------------------------------------------------------------
// Entries of compiled game code
// ---------------------------------------------------------------------------------------------------

double Math_Abs(double x);
int Math_IRandom(int n);
double Math_Random(double x);
double Math_RandomRange(double a, double b);
// A 64-bit integer with magnitude below |n| and the sign of n; n must not be 0 (0 gives 0).
int64_t Math_RandomInt64(int64_t n);
double Math_Sign(double x);
double Math_Sin(double x);
double Math_Cos(double x);
double Math_DegToRad(double x);
// The chosen argument copied into result; any kinds are compared as numbers.
Value* Math_Min(Value* result, int count, Value** arguments);
Value* Math_Max(Value* result, int count, Value** arguments);
Value* Math_Choose(Value* result, int count, Value** arguments);
// Degrees 0 to 360, counter-clockwise on the y-down screen, 0 pointing right.
// Math_PointDirection, Math_LengthdirX, Math_LengthdirY: direct entries declared in Code_GameLink.h.

// The value's text as a new memory-manager text (the text form of the string builtin).
char* String_FromValue(const Value* v);

// ---------------------------------------------------------------------------------------------------
// UTF-8 routines (16-bit code points in one to three bytes)
// ---------------------------------------------------------------------------------------------------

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

// A real rounded to nearest with ties to even into 32 bits; NaN and values outside the range give
// INT32_MIN. The rounding of round() and of every index argument of the string builtins.
int32_t Math_RoundInt32(double x);
