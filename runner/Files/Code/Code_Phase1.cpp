// Code_Phase1: the run-time compiler's first phase, turning script text into tokens.
#include "Files/Code/Code_Phase1.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The work buffer: the text and three blanks, so that one character of look-ahead stays inside it.
char* s_Buffer = nullptr;
// Size in bytes of s_Buffer, which is kept between scans and replaced when a longer text arrives.
// The scanner's state is file-wide, so one scan has to finish before another starts.
int32_t s_Capacity = 0;
// Counts the three padding blanks too, so the script's own text ends at s_Length - 3.
int32_t s_Length = 0;
int32_t s_Position = 0;

struct SWord {
    const char* text;
    int32_t kind;
};

// Word forms share their numbers with the symbol forms below: begin is 11 like "{", and is 201
// like "&&", mod is 215 like "%". Later phases therefore cannot tell the spellings apart.
const SWord KEYWORDS[] = {
    {"begin", 11}, {"end", 12},    {"if", 13},       {"then", 14},     {"else", 15},      {"while", 16},
    {"do", 17},    {"for", 18},    {"until", 19},    {"repeat", 20},   {"exit", 21},      {"break", 22},
    {"continue", 23}, {"with", 24}, {"return", 25},  {"switch", 26},   {"case", 27},      {"default", 28},
    {"var", 29},   {"globalvar", 30}, {"and", 201},  {"or", 202},      {"not", 203},      {"div", 214},
    {"mod", 215},  {"xor", 216},
};

const SWord TWO_CHARACTER[] = {
    {":=", 101}, {"+=", 102}, {"-=", 103}, {"*=", 104}, {"/=", 105}, {"&&", 201}, {"||", 202},
    {"<=", 205}, {"==", 206}, {"!=", 207}, {"<>", 207}, {">=", 208}, {"|=", 114}, {"&=", 115},
    {"^=", 116}, {"<<", 221}, {">>", 222}, {"^^", 216},
};

// "=" gets 101, the same as ":=", so the scanner does not separate assignment from comparison; the
// parser decides by where the symbol stands. "==" has its own number, 206.
const SWord ONE_CHARACTER[] = {
    {"{", 11},   {"}", 12},   {"(", 106},  {")", 107},  {";", 108},  {",", 109},  {"[", 110},  {"]", 111},
    {".", 112},  {":", 113},  {"=", 101},  {"!", 203},  {"<", 204},  {">", 209},  {"+", 210},  {"-", 211},
    {"*", 212},  {"/", 213},  {"%", 215},  {"|", 217},  {"&", 218},  {"^", 219},  {"~", 220},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Copies the half-open range [from, to). The extra byte is the terminator, which nothing here
// writes, so the memory has to come back zeroed. An empty range gives an empty string, not null.
char* CopyRange(int32_t from, int32_t to)
{
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(to - from + 1), __FILE__, __LINE__, true));
    std::memcpy(text, s_Buffer + from, size_t(to - from));
    return text;
}

// The list takes over the token's text pointer; Code_Phase1_FreeTokens releases it.
void Append(SCodeTokenList* list, const SCodeToken& token)
{
    if (list->count == list->capacity) {
        // Capacity runs 3, 6, 12 and so on, starting from the zero of an emptied list.
        list->capacity = list->capacity < 3 ? 3 : list->capacity * 2;
        list->tokens = static_cast<SCodeToken*>(
            MemoryManager::ReAlloc(list->tokens, uint32_t(list->capacity * sizeof(SCodeToken)), __FILE__, __LINE__));
    }
    list->tokens[list->count++] = token;
}

// A decimal number from the current position: digits and at most one full stop.
void ScanDecimal(SCodeToken* token)
{
    int32_t start = s_Position;
    bool stop = false;
    while (s_Position < s_Length) {
        char c = s_Buffer[s_Position];
        if (c == '.') {
            // A second full stop ends the number: "1.2.3" gives "1.2" here, and the next call
            // starts at ".3", which is a number again.
            if (stop) break;
            stop = true;
        } else if (!IsDigit(c)) {
            break;
        }
        s_Position++;
    }
    token->kind = TOKEN_NUMBER;
    token->text = CopyRange(start, s_Position);
}

}  // namespace

// Fills one token from the current position and moves past it.
void Code_Phase1_NextToken(SCodeToken* token)
{
    token->text = nullptr;
    // Blanks and comments may alternate, so the loop repeats until something else is found. The
    // blank test is on a signed char, so bytes from 128 up are negative and are skipped as blanks
    // too.
    for (;;) {
        while (s_Position < s_Length && static_cast<signed char>(s_Buffer[s_Position]) <= 32) s_Position++;
        // The comment branches below can step one or two places past s_Length when a comment runs
        // to the end, hence >= and not ==.
        if (s_Position >= s_Length) {
            token->kind = TOKEN_END;
            token->position = s_Position;
            return;
        }
        // The look-ahead at the last position reads the terminator behind the padding, which is
        // still inside the buffer.
        char c = s_Buffer[s_Position], next = s_Buffer[s_Position + 1];
        if (c == '/' && next == '/') {
            while (s_Position < s_Length && s_Buffer[s_Position] != '\r' && s_Buffer[s_Position] != '\n') s_Position++;
            s_Position++;
            continue;
        }
        if (c == '/' && next == '*') {
            while (s_Position < s_Length && !(s_Buffer[s_Position] == '*' && s_Buffer[s_Position + 1] == '/')) s_Position++;
            s_Position += 2;
            continue;
        }
        break;
    }
    token->position = s_Position;
    char c = s_Buffer[s_Position], next = s_Buffer[s_Position + 1];
    if (IsLetter(c)) {
        int32_t start = s_Position;
        while (s_Position < s_Length && (IsLetter(s_Buffer[s_Position]) || IsDigit(s_Buffer[s_Position]))) s_Position++;
        token->text = CopyRange(start, s_Position);
        token->kind = TOKEN_IDENTIFIER;
        // The comparison is case-sensitive, so "If" stays an identifier. A keyword's token keeps
        // its copied text as well, and it is freed with the list.
        for (const SWord& word : KEYWORDS) {
            if (std::strcmp(word.text, token->text) == 0) token->kind = word.kind;
        }
        return;
    }
    // A full stop counts as a number only with a digit behind it; otherwise it falls through to
    // the tables as the member operator 112.
    if (IsDigit(c) || (c == '.' && IsDigit(next))) {
        ScanDecimal(token);
        return;
    }
    if (c == '$') {
        // The "$" stays in the copied text, because Code_Phase2_NumberValue needs it to switch to
        // hexadecimal.
        int32_t start = s_Position++;
        while (s_Position < s_Length && IsHexDigit(s_Buffer[s_Position])) s_Position++;
        token->kind = TOKEN_NUMBER;
        token->text = CopyRange(start, s_Position);
        return;
    }
    if (c == '"' || c == '\'') {
        int32_t start = ++s_Position;
        // The string runs to the closing quote; an unclosed one ends with the text (not its padding).
        int32_t textEnd = s_Length - 3;
        while (s_Position < textEnd && s_Buffer[s_Position] != c) s_Position++;
        token->kind = TOKEN_STRING;
        token->text = CopyRange(start, s_Position);
        // Errors about a string point at its first character, not at the opening quote.
        token->position = start;
        if (s_Position < textEnd) s_Position++;
        else s_Position = s_Length;
        return;
    }
    // Pairs are tried before single characters; the other way round, "<=" would become "<" and
    // "=".
    for (const SWord& word : TWO_CHARACTER) {
        if (word.text[0] == c && word.text[1] == next) {
            token->kind = word.kind;
            s_Position += 2;
            return;
        }
    }
    for (const SWord& word : ONE_CHARACTER) {
        if (word.text[0] == c) {
            token->kind = word.kind;
            s_Position += 1;
            return;
        }
    }
    token->kind = TOKEN_BAD;
    s_Position += 1;
}

bool Code_Phase1_Tokenize(CCode* code, SCodeTokenList* tokens)
{
    Code_ErrorHappened = false;
    Code_Phase1_FreeTokens(tokens);
    const char* text = code->GetText() != nullptr ? code->GetText() : "";
    int32_t length = int32_t(std::strlen(text));
    // Three blanks and the terminator.
    int32_t needed = length + 4;
    if (needed > s_Capacity) {
        MemoryManager::Free(s_Buffer);
        s_Buffer = static_cast<char*>(MemoryManager::Alloc(uint32_t(needed), __FILE__, __LINE__, false));
        s_Capacity = needed;
    }
    std::memcpy(s_Buffer, text, size_t(length));
    std::memcpy(s_Buffer + length, "   ", 4);
    s_Length = length + 3;
    s_Position = 0;
    for (;;) {
        SCodeToken token{};
        Code_Phase1_NextToken(&token);
        // Appended before the kind is tested, so a successful list ends with a TOKEN_END entry.
        // The parser relies on that when it looks past the last symbol.
        Append(tokens, token);
        if (token.kind == TOKEN_END) return true;
        if (token.kind == TOKEN_BAD) {
            Code_SetCompileError(code, token.position, "Unexpected symbol.");
            return false;
        }
    }
}

void Code_Phase1_FreeTokens(SCodeTokenList* tokens)
{
    // Covers a list left by a failed scan as well, since a bad token is appended like the others.
    // Afterwards the list is empty and can be filled again.
    for (int32_t i = 0; i < tokens->count; ++i) MemoryManager::Free(tokens->tokens[i].text);
    MemoryManager::Free(tokens->tokens);
    tokens->tokens = nullptr;
    tokens->count = 0;
    tokens->capacity = 0;
}
