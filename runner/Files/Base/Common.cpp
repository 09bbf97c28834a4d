// Common: the runner's text console and the small text utilities of its base library.
#include "Files/Base/Common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Code/Value.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Platform/MemoryManager.h"

TConsole g_Console;

bool TConsole::Check(uint32_t, bool)
{
    return true;
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

// Each line is flushed at once so that nothing is lost when the process ends abruptly after it.
void TConsole::OutputV(const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------------
// The text accumulator
// ---------------------------------------------------------------------------------------------------

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400)
{
    m_text = static_cast<char*>(MemoryManager::Alloc(m_capacity, __FILE__, __LINE__, true));
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(m_text);
}

bool TErrStreamConsole::Check(uint32_t, bool)
{
    return true;
}

void TErrStreamConsole::Output(const char* format, ...)
{
    char piece[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    Append(piece);
}

void TErrStreamConsole::Append(const char* text)
{
    if (text == nullptr) return;
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (m_length + length + 1 > m_capacity) {
        m_capacity = m_length + length + 1024;
        m_text = static_cast<char*>(MemoryManager::ReAlloc(m_text, m_capacity, __FILE__, __LINE__));
    }
    std::memcpy(m_text + m_length, text, length + 1);
    m_length += length;
}

// ---------------------------------------------------------------------------------------------------
// Messages and text utilities
// ---------------------------------------------------------------------------------------------------

void ShowMessage(const char* text)
{
    if (text == nullptr) text = "";
    if (TFormM_ShowMessageBox(text)) return;
    g_Console.Output("ShowMessage: %s\n", text);
}

// The digit of a remainder r (-35 to 35) is the character at 35 + r, so negative values need no negation
// and the most negative integer converts as well.
char* IntToString(int value, char* buffer, int radix)
{
    static const char DIGITS[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char* p = buffer;
    int rest = value;
    do {
        *p++ = DIGITS[35 + rest % radix];
        rest /= radix;
    } while (rest != 0);
    if (value < 0) *p++ = '-';
    *p = '\0';
    std::reverse(buffer, p);
    return buffer;
}

char* String_Concat(char* dest, const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                    const char* s6, const char* s7, const char* s8, const char* s9, const char* s10)
{
    // The texts taken, decided before dest is resized: dest may be one of them and may move when it grows,
    // so its text is kept aside until the copy.
    const char* parts[10] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    const char* taken[10];
    int count = 0;
    size_t total = 0;
    char* kept = nullptr;
    for (const char* part : parts) {
        if (part == nullptr || *part == '\0') continue;
        if (part == dest && kept == nullptr) kept = String_Duplicate(dest);
        taken[count++] = (part == dest) ? kept : part;
        total += std::strlen(part);
    }
    if (total == 0) return nullptr;
    dest = static_cast<char*>(MemoryManager::ReAlloc(dest, static_cast<uint32_t>(total + 1), "Files/Base/Common", __LINE__));
    char* cursor = dest;
    for (int i = 0; i < count; ++i) {
        size_t length = std::strlen(taken[i]);
        std::memcpy(cursor, taken[i], length);
        cursor += length;
    }
    *cursor = '\0';
    MemoryManager::Free(kept);
    return dest;
}

// A xorshift sequence from a fixed start, so that runs repeat; stands in for the runner's generator.
uint32_t Random_Int(int n)
{
    static uint32_t state = 2463534242u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    uint32_t range = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    return range == 0 ? 0 : state % range;
}
