// Code_Phase2: the run-time compiler's symbol pass: one symbol per token, with functions, resources,
// named constants and variables resolved.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

class CCode;
struct SCodeTokenList;

constexpr int32_t SYMBOL_CONSTANT = 5;
constexpr int32_t SYMBOL_FUNCTION = 6;
constexpr int32_t SYMBOL_VARIABLE = 7;

struct SCodeSymbol {
    int32_t kind;
    int32_t id;     // function id (kind 6) or variable id (kind 7)
    Value value;    // the constant of kind 5, owned
    int32_t position;
};

struct SCodeSymbolList {
    int32_t count = 0;
    SCodeSymbol* symbols = nullptr;
};

bool Code_Phase2_MakeSymbols(CCode* code, SCodeTokenList* tokens, SCodeSymbolList* symbols);
void Code_Phase2_FreeSymbols(SCodeSymbolList* symbols);
// The value of a number token's characters ("$" starts hexadecimal, "." a fraction).
double Code_Phase2_NumberValue(const char* text);
