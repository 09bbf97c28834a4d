// Common: the runner's text console and the small text utilities of its base library.
#include "Files/Base/Common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"

// Sends text to standard output or gathers it in a growing buffer, and supplies number, joining,
// formatting and Base64 helpers along with a random generator. Both consoles implement one
// interface, so code that reports through it can write to either, and ShowMessage falls back on
// this global one when no message box takes the text. Heap texts come from MemoryManager, and
// those returned by String_Concat and String_Printf belong to the caller. The random functions
// share one static state that is seeded during static initialisation, so each draw changes what
// later draws return.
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
    // vsnprintf cuts at the size of this stack buffer and still ends the text with a zero byte.
    // Longer texts have to go through Append directly.
    char piece[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    Append(piece);
}

// Null is ignored. The text may move when it grows, so a pointer taken from GetText should be
// fetched again after an append.
void TErrStreamConsole::Append(const char* text)
{
    if (text == nullptr) return;
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    // The extra 1 is room for the zero byte. With 102,000 characters stored, adding 500 needs
    // 102,501 bytes, more than the initial 102,400, so the capacity becomes 103,524.
    if (m_length + length + 1 > m_capacity) {
        m_capacity = m_length + length + 1024;
        m_text = static_cast<char*>(MemoryManager::ReAlloc(m_text, m_capacity, __FILE__, __LINE__));
    }
    // The zero byte is copied too but not counted in m_length, so the next piece overwrites it and
    // the text stays terminated between calls.
    std::memcpy(m_text + m_length, text, length + 1);
    m_length += length;
}

// ---------------------------------------------------------------------------------------------------
// Messages and text utilities
// ---------------------------------------------------------------------------------------------------

namespace {

TMessageBoxHook s_MessageBox = nullptr;

}  // namespace

void Common_SetMessageBoxHook(TMessageBoxHook hook)
{
    s_MessageBox = hook;
}

void ShowMessage(const char* text)
{
    if (text == nullptr) text = "";
    // The hook's answer decides: only true ends the call here, while false passes the text on to
    // the console.
    if (s_MessageBox != nullptr && s_MessageBox(text)) return;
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
    // The digits come out lowest first, and the body runs once even for 0, which gives "0". For
    // -255 in radix 16 both remainders are -15, index 20, the letter f.
    do {
        *p++ = DIGITS[35 + rest % radix];
        rest /= radix;
    } while (rest != 0);
    // The sign goes last because the reversal below moves it to the front: "ff-" becomes "-ff".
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
        // One copy serves every place where dest occurs among the texts, so it is made only the
        // first time.
        if (part == dest && kept == nullptr) {
            size_t size = std::strlen(dest) + 1;
            kept = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), "Files/Base/Common", __LINE__, false));
            std::memcpy(kept, dest, size);
        }
        taken[count++] = (part == dest) ? kept : part;
        total += std::strlen(part);
    }
    // Nothing has been resized or copied aside at this point, so the caller still owns dest and
    // must not overwrite its only pointer to it with this null.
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

char* String_Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first pass only measures. It uses up the argument list, which is why va_start is called
    // again before the pass that writes.
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error is treated as length 0, so the caller gets an empty text it can free like
    // any other.
    if (size < 0) size = 0;
    auto* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(size) + 1, "Files/Base/Common", __LINE__, false));
    text[0] = '\0';
    va_start(args, format);
    std::vsnprintf(text, size_t(size) + 1, format, args);
    va_end(args);
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Base64
// ---------------------------------------------------------------------------------------------------

static const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool Base64_IsChar(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Searched from the alphabet's terminator down, so the zero byte maps to 64 rather than -1.
int Base64_CharIndex(uint8_t c)
{
    for (int i = 64; i >= 0; --i)
        if ((uint8_t)BASE64_ALPHABET[i] == c) return i;
    return -1;
}

void Base64_Encode(const uint8_t* data, int length, char* out)
{
    int i = 0;
    // Three bytes become four 6-bit digits: "Man" gives "TWFu". The condition leaves one or two
    // final bytes for the padded group below.
    for (; i + 3 <= length; i += 3) {
        uint8_t b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        *out++ = BASE64_ALPHABET[b0 >> 2];
        *out++ = BASE64_ALPHABET[((b0 & 3) << 4) + (b1 >> 4)];
        *out++ = BASE64_ALPHABET[((b1 & 15) << 2) + (b2 >> 6)];
        *out++ = BASE64_ALPHABET[b2 & 63];
    }
    int rest = length - i;
    if (rest > 0) {
        // A missing second byte counts as 0. "M" alone gives "TQ==" and "Ma" gives "TWE=".
        uint8_t b0 = data[i], b1 = rest > 1 ? data[i + 1] : 0;
        *out++ = BASE64_ALPHABET[b0 >> 2];
        *out++ = BASE64_ALPHABET[((b0 & 3) << 4) + (b1 >> 4)];
        *out++ = rest > 1 ? BASE64_ALPHABET[(b1 & 15) << 2] : '=';
        *out++ = '=';
    }
    *out = '\0';
}

void Base64_Decode(const char* text, int capacity, uint8_t* out, bool terminate)
{
    if (capacity < 1) return;
    // The last byte of the buffer is held back even when no terminator is asked for, so a capacity
    // of 1 stores no data.
    const int limit = capacity - 1;
    int written = 0;
    int c[4];
    int have = 0;
    const uint8_t* p = (const uint8_t*)text;
    auto put = [&](int byte) {
        if (written < limit) out[written++] = (uint8_t)byte;
    };
    // Turns the collected digits into three bytes and stores the first few of them. Missing digits
    // are set to 0 first, as c may still hold values from the group before.
    auto flush = [&](int bytes) {
        for (int k = have; k < 4; ++k) c[k] = 0;
        int b[3] = {(c[0] << 2) + ((c[1] & 0x30) >> 4), ((c[1] & 15) << 4) + ((c[2] & 0x3C) >> 2),
                    ((c[2] & 3) << 6) + c[3]};
        for (int k = 0; k < bytes; ++k) put(b[k] & 0xFF);
    };
    if (p != nullptr) {
        for (; *p != 0 && *p != '=' && Base64_IsChar(*p); ++p) {
            c[have++] = Base64_CharIndex(*p);
            if (have == 4) {
                flush(3);
                have = 0;
            }
        }
        // A partial group of n digits holds n - 1 whole bytes: "TWE" yields two, and a single
        // leftover digit yields none.
        if (have > 0) flush(have - 1);
    }
    if (terminate && written < limit) out[written] = 0;
}

// ---------------------------------------------------------------------------------------------------
// Random generator
// ---------------------------------------------------------------------------------------------------

static uint32_t s_RandomState[16];
static uint32_t s_RandomIndex = 0;
static uint32_t s_RandomSeed = 0;

// The state depends on the seed alone and the index goes back to 0, so the same seed replays the
// same sequence.
uint32_t Random_Seed(uint32_t seed)
{
    s_RandomSeed = seed;
    uint32_t x = seed;
    for (int i = 0; i < 16; ++i) {
        // The shift keeps the sign, so a step with bit 31 set fills bits 16 to 30 before the mask.
        int32_t step = static_cast<int32_t>(x * 214013u + 2531011u);
        // The masked word is both stored and fed into the next step. Seed 0 makes the first step
        // 2531011, so the first state word is 38.
        x = static_cast<uint32_t>(step >> 16) & 0x7FFFFFFFu;
        s_RandomState[i] = x;
    }
    s_RandomIndex = 0;
    return seed;
}

// Exists for the side effect of its initialiser. Without it the state would stay all zero, from
// which Random_Next returns nothing but zeros.
[[maybe_unused]] static const uint32_t s_RandomStartSeed = Random_Seed(0);

uint32_t Random_GetSeed()
{
    return s_RandomSeed;
}

// Each call rewrites two words of the circular state, the one at the index and the one before it,
// and returns the second.
uint32_t Random_Next()
{
    uint32_t* state = s_RandomState;
    uint32_t a = state[s_RandomIndex];
    uint32_t c = state[(s_RandomIndex + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(s_RandomIndex + 9) & 15];
    c ^= c >> 11;
    a = state[s_RandomIndex] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D20u);
    // Adding 15 modulo 16 steps the index back by one, so 0 is followed by 15.
    s_RandomIndex = (s_RandomIndex + 15) & 15;
    a = state[s_RandomIndex];
    state[s_RandomIndex] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[s_RandomIndex];
}

double Random_Real(double x)
{
    // The divisor is 2^32, so the largest draw still gives a quotient below 1.
    double r = static_cast<double>(Random_Next()) / 4294967296.0;
    return x == 1.0 ? r : r * x;
}

uint32_t Random_Int(int n)
{
    // Negating as unsigned also handles the most negative int, whose magnitude 2^31 does not fit
    // an int.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    // Drawn before the zero check, so a call with n = 0 still moves the sequence on by one step.
    uint32_t r = Random_Next();
    return magnitude == 0 ? 0 : r % magnitude;
}
