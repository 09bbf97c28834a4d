// UTF8: the runner's UTF-8 text routines: 16-bit code points in one to three bytes, counted, compared,
// cut and converted without validating the bytes.
#include "Files/Base/UTF8.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/MemoryManager.h"

static const char* const UTF8_FILE = "Files/Base/UTF8";

uint16_t UTF8_DecodeChar(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned b0 = p[0];
    if (b0 < 0x80) {
        *cursor += 1;
        return static_cast<uint16_t>(b0);
    }
    // A continuation byte that is the terminator ends the character there, so the next read sees it.
    int length = (b0 & 0x20) ? 3 : 2;
    unsigned value = (length == 3) ? (b0 & 0x0F) : (b0 & 0x1F);
    int used = 1;
    for (; used < length && p[used] != 0; ++used) value = (value << 6) | (p[used] & 0x3F);
    value <<= 6 * (length - used);
    *cursor += used;
    return static_cast<uint16_t>(value);
}

void UTF8_EncodeChar(char** cursor, uint16_t ch)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    if (ch < 0x80) {
        p[0] = static_cast<unsigned char>(ch);
        *cursor += 1;
    } else if (ch < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        *cursor += 2;
    } else {
        p[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        *cursor += 3;
    }
}

// True for an ASCII byte other than the terminator: a character of its own, decoded as itself.
static inline bool PlainAscii(char c)
{
    return static_cast<unsigned char>(c) - 1u < 0x7Fu;
}

// Eight bytes that hold no byte with the top bit set: plain ASCII, given that they lie before the end.
static inline bool EightAscii(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// True when the n bytes at p, all before the terminator, hold no byte with the top bit set. Eight bytes at a
// time, the last word overlapping the one before it rather than running past the end.
static inline bool AllAscii(const char* p, size_t n)
{
    if (n < 8) {
        unsigned bits = 0;
        for (size_t i = 0; i < n; ++i) bits |= static_cast<unsigned char>(p[i]);
        return bits < 0x80;
    }
    uint64_t bits = 0;
    const char* last = p + n - 8;
    for (; p < last; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        bits |= word;
    }
    uint64_t word;
    std::memcpy(&word, last, sizeof word);
    bits |= word;
    return (bits & 0x8080808080808080ull) == 0;
}

int UTF8_AsciiLength(const char* text)
{
    size_t bytes = std::strlen(text);
    return AllAscii(text, bytes) ? static_cast<int>(bytes) : -1;
}

// A text of ASCII alone is counted by its length; in any other, runs of plain ASCII before the terminator go
// eight bytes at a time, the rest character by character.
int UTF8_Length(const char* text)
{
    if (text == nullptr) return 0;
    size_t bytes = std::strlen(text);
    // A text of ASCII alone has a character for each byte.
    if (AllAscii(text, bytes)) return static_cast<int>(bytes);
    const char* end = text + bytes;
    int count = 0;
    for (;;) {
        while (end - text >= 8 && EightAscii(text)) {
            text += 8;
            count += 8;
        }
        if (PlainAscii(*text)) {
            ++text;
        } else {
            if (*text == 0) break;
            UTF8_DecodeChar(&text);
        }
        ++count;
    }
    return count;
}

int UTF8_CharLength(uint16_t ch)
{
    return ch < 0x80 ? 1 : (ch < 0x800 ? 2 : 3);
}

int UTF8_CompareN(const char* a, const char* b, int n)
{
    while (n > 0) {
        if (PlainAscii(*a) && PlainAscii(*b)) {
            if (*a != *b) return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
            ++a;
            ++b;
            --n;
            continue;
        }
        uint16_t ca = UTF8_DecodeChar(&a);
        uint16_t cb = UTF8_DecodeChar(&b);
        if (ca != cb || ca == 0) return int(ca) - int(cb);
        --n;
    }
    return 0;
}

int UTF8_Compare(const char* a, const char* b)
{
    return UTF8_CompareN(a, b, INT32_MAX);
}

int UTF8_ByteOffset(const char* text, int index)
{
    if (index <= 0) return 0;
    // Over ASCII alone the offset is the index, or the text's length when the index is past its end.
    if (index < 8) {
        int i = 0;
        while (i < index && PlainAscii(text[i])) ++i;
        if (i == index || text[i] == 0) return i;
    } else {
        size_t bytes = std::strlen(text);
        size_t n = size_t(index) < bytes ? size_t(index) : bytes;
        if (AllAscii(text, n)) return static_cast<int>(n);
    }
    const char* p = text;
    const char* end = index >= 8 ? text + std::strlen(text) : text;
    for (int i = 0; i < index && *p != 0; ++i) {
        if (index - i >= 8 && end - p >= 8 && EightAscii(p)) {
            p += 8;
            i += 7;
            continue;
        }
        if (PlainAscii(*p)) ++p; else UTF8_DecodeChar(&p);
    }
    return static_cast<int>(p - text);
}

void UTF8_Substring(char** destination, const char* source, int start, int count)
{
    MemoryManager::Free(*destination);
    *destination = nullptr;
    if (source == nullptr) source = "";
    int length = UTF8_Length(source);
    if (start < 0) start = 0;
    int n = start >= length ? 0 : std::min(count, length - start);
    if (n < 0) n = 0;
    int from = UTF8_ByteOffset(source, start);
    int bytes = UTF8_ByteOffset(source + from, n);
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes) + 1, UTF8_FILE, __LINE__, false));
    std::memcpy(text, source + from, static_cast<size_t>(bytes));
    text[bytes] = 0;
    *destination = text;
}

uint16_t UTF8_FirstChar(const char* text)
{
    if (text == nullptr) return 0;
    return UTF8_DecodeChar(&text);
}

char* UTF8_ToASCII(const char* text)
{
    if (text == nullptr || *text == 0) return nullptr;
    char* copy = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(std::strlen(text)) + 1, UTF8_FILE, __LINE__, false));
    char* out = copy;
    while (*text != 0) {
        uint16_t ch = UTF8_DecodeChar(&text);
        if (ch < 128) *out++ = static_cast<char>(ch);
    }
    *out = 0;
    return copy;
}
