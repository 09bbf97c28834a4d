// Code_Phase2: the run-time compiler's symbol pass.
#include "Files/Code/Code_Phase2.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Files/Code/Code_Constant.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

double Code_Phase2_NumberValue(const char* text)
{
    double value = 0, scale = 1;
    bool hex = false, fraction = false;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '$') {
            hex = true;
        } else if (*c == '.') {
            fraction = true;
        } else if (hex) {
            if (*c >= 'A' && *c <= 'F') value = value * 16 + 10 + (*c - 'A');
            else if (*c >= 'a' && *c <= 'f') value = value * 16 + 10 + (*c - 'a');
            else value = value * 16 + (*c - '0');
        } else if (fraction) {
            scale /= 10;
            value = value + scale * (*c - '0');
        } else {
            value = value * 10 + (*c - '0');
        }
    }
    return value;
}

// Symbol i belongs to token i, so looking at the next token is the same as looking at the next
// symbol. The tokens are only read and remain the caller's to free.
bool Code_Phase2_MakeSymbols(CCode* code, SCodeTokenList* tokens, SCodeSymbolList* symbols)
{
    Code_ErrorHappened = false;
    Code_Phase2_FreeSymbols(symbols);
    symbols->count = tokens->count;
    symbols->symbols = static_cast<SCodeSymbol*>(
        MemoryManager::Alloc(uint32_t((tokens->count > 0 ? tokens->count : 1) * sizeof(SCodeSymbol)), __FILE__, __LINE__, true));
    // All symbols are constructed before any is filled: an error ends the next loop early, and
    // Code_Phase2_FreeSymbols still walks the full count.
    for (int32_t i = 0; i < tokens->count; ++i) new (&symbols->symbols[i]) SCodeSymbol{};
    for (int32_t i = 0; i < tokens->count && !Code_ErrorHappened; ++i) {
        const SCodeToken& token = tokens->tokens[i];
        SCodeSymbol& symbol = symbols->symbols[i];
        symbol.position = token.position;
        switch (token.kind) {
        case TOKEN_IDENTIFIER:
            // 106 is "(". A name directly before it is looked up as a function and nothing else,
            // so a constant or variable of that name is not considered.
            if (i + 1 < tokens->count && tokens->tokens[i + 1].kind == 106) {
                int id = -1;
                if (Function_FindId(token.text, &id)) {
                    symbol.kind = SYMBOL_FUNCTION;
                    symbol.id = id;
                } else {
                    char* message = String_Concat(nullptr, "Unknown function or script: ", token.text);
                    Code_SetCompileError(code, token.position, message);
                    MemoryManager::Free(message);
                    symbol.kind = -1;
                }
            } else if (Code_Constant_Lookup(token.text, &symbol.value)) {
                symbol.kind = SYMBOL_CONSTANT;
            } else {
                symbol.value = Value();
                symbol.kind = SYMBOL_VARIABLE;
                symbol.id = Variable_NameToId(token.text);
            }
            break;
        case TOKEN_NUMBER:
            symbol.kind = SYMBOL_CONSTANT;
            symbol.value = Value_MakeReal(Code_Phase2_NumberValue(token.text));
            break;
        case TOKEN_STRING:
            symbol.kind = SYMBOL_CONSTANT;
            symbol.value = Value_MakeString(token.text != nullptr ? token.text : "");
            break;
        // Keywords, operators and the end marker keep their token number. Those numbers do not
        // overlap the symbol kinds 5 to 7, so the parser can switch on both together.
        default: symbol.kind = token.kind; break;
        }
    }
    return !Code_ErrorHappened;
}

void Code_Phase2_FreeSymbols(SCodeSymbolList* symbols)
{
    for (int32_t i = 0; i < symbols->count; ++i) Value_Free(&symbols->symbols[i].value);
    MemoryManager::Free(symbols->symbols);
    symbols->symbols = nullptr;
    symbols->count = 0;
}
