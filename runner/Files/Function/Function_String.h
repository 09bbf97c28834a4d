// Function_String: the string builtins of the math group and the text routines under them. Positions
// count characters from 1 over UTF-8 text; only the byte builtins count bytes.
#pragma once

#include "Files/Code/Code_Function.h"

// 0-based character index of the first place in haystack that matches needle; -1 when absent or when
// either text is missing or empty.
int String_Pos(const char* needle, const char* haystack);
// Deletes count characters from character index (0-based) of the string value, in place.
void String_DeleteChars(Value* string, int index, int count);
// The text with the first (all: every) occurrence of pattern replaced; replacements are never searched.
void String_Replace(Value* result, const char* text, const char* pattern, const char* replacement, bool all);
// Makes the case mapping's locale and its table of ASCII characters, which the first case change would
// otherwise make.
void String_PrepareCase();

void F_StringFormat(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_Chr(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_AnsiChar(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_Ord(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringLength(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringPos(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringCopy(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringCharAt(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringOrdAt(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringByteLength(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringByteAt(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringSetByteAt(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringDelete(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringInsert(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringLower(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringUpper(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringRepeat(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringLetters(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringDigits(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringLettersDigits(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringReplace(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringReplaceAll(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_StringCount(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
