// Code_Phase1: the run-time compiler's first phase, turning script text into tokens.
#pragma once

#include <cstdint>

class CCode;

// Token kinds besides the keyword and operator kinds (which are the numbers the parser stores).
constexpr int32_t TOKEN_END = -2;
constexpr int32_t TOKEN_BAD = -1;
constexpr int32_t TOKEN_IDENTIFIER = 0;
constexpr int32_t TOKEN_NUMBER = 1;
constexpr int32_t TOKEN_STRING = 2;

struct SCodeToken {
    int32_t kind;
    char* text;  // owned: an identifier's name, a number's or string's source characters; else null
    int32_t position;
};

struct SCodeTokenList {
    int32_t count = 0;
    int32_t capacity = 0;
    SCodeToken* tokens = nullptr;
};

// Scans the code's whole text into the list (emptied first); false at a character that starts no token,
// with "Unexpected symbol." recorded on the code.
bool Code_Phase1_Tokenize(CCode* code, SCodeTokenList* tokens);
void Code_Phase1_FreeTokens(SCodeTokenList* tokens);
