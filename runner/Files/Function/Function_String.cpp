// Function_String: the string builtins of the math group and the text routines under them. Positions
// count characters from 1 over UTF-8 text; only the byte builtins count bytes.
#include "Files/Function/Function_String.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "Files/Base/Common.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

static const char* const FUNCTION_STRING = "Files/Function/Function_String";

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

// The text of a string argument; a value of any other kind, or without text, reads as "".
static const char* TextOf(const Value* v)
{
    return (Value_IsString(v) && v->str != nullptr) ? v->str : "";
}

static bool HasText(const Value* v)
{
    return Value_IsString(v) && v->str != nullptr;
}

static char* NewText(const char* bytes, size_t length)
{
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length + 1), FUNCTION_STRING, __LINE__, false));
    if (length > 0) std::memcpy(text, bytes, length);
    text[length] = 0;
    return text;
}

// A string result built from characters holds a text of its own, even when no character was taken.
static void SetText(Value* result, const char* bytes, size_t length)
{
    Value_SetStringOwned(result, NewText(bytes, length));
}

static void SetText(Value* result, const char* text)
{
    SetText(result, text, std::strlen(text));
}

// The empty string that the builtins give by default and on failure: a string value without text.
static void SetNoText(Value* result)
{
    Value_SetStringOwned(result, nullptr);
}

// A copy of a string argument: its text, or no text when it has none, is not a string or is missing.
static void SetCopy(Value* result, const Value* v)
{
    if (v != nullptr && HasText(v)) {
        SetText(result, v->str);
    } else {
        SetNoText(result);
    }
}

// ---------------------------------------------------------------------------------------------------
// Text routines
// ---------------------------------------------------------------------------------------------------

// An ASCII byte other than the terminator: a character of its own, decoded as itself.
static inline bool PlainAscii(char c)
{
    return static_cast<unsigned char>(c) - 1u < 0x7Fu;
}

// True when the bytes from text up to end are all plain ASCII (each a character of its own).
static bool PlainAsciiUpTo(const char* text, const char* end)
{
    for (; end - text >= 8; text += 8) {
        uint64_t word;
        std::memcpy(&word, text, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) return false;
    }
    for (; text < end; ++text) {
        if (!PlainAscii(*text)) return false;
    }
    return true;
}

int String_Pos(const char* needle, const char* haystack)
{
    if (needle == nullptr || haystack == nullptr || *needle == 0 || *haystack == 0) return -1;
    // A plain ASCII needle: the first byte match is the first character match when no other byte comes
    // before it (a longer character could decode to a plain one), and its byte offset is its position.
    const char* needleEnd = needle + std::strlen(needle);
    if (PlainAsciiUpTo(needle, needleEnd)) {
        const char* at = std::strstr(haystack, needle);
        if (at != nullptr && PlainAsciiUpTo(haystack, at)) return int(at - haystack);
        if (at == nullptr && PlainAsciiUpTo(haystack, haystack + std::strlen(haystack))) return -1;
    }
    int needleLength = UTF8_Length(needle);
    char first = needle[0];
    bool plainFirst = PlainAscii(first);
    const char* p = haystack;
    for (int index = 0; *p != 0; ++index) {
        // Two ASCII characters that differ: no match starts here.
        if (plainFirst && PlainAscii(*p) && *p != first) {
            ++p;
            continue;
        }
        if (UTF8_CompareN(needle, p, needleLength) == 0) return index;
        UTF8_DecodeChar(&p);
    }
    return -1;
}

void String_DeleteChars(Value* string, int index, int count)
{
    if (!HasText(string) || index < 0 || count <= 0) return;
    char* text = string->str;
    int length = UTF8_Length(text);
    if (index >= length) return;
    if (count > length - index) count = length - index;
    int from = UTF8_ByteOffset(text, index);
    int to = from + UTF8_ByteOffset(text + from, count);
    std::memmove(text + from, text + to, std::strlen(text + to) + 1);
}

// A growing text of the memory manager: base, used bytes and capacity.
struct STextBuilder {
    char* base = nullptr;
    size_t used = 0;
    size_t capacity = 0;

    void Append(const char* bytes, size_t length)
    {
        if (used + length + 1 > capacity) {
            size_t grown = capacity * 2 > used + length + 1 ? capacity * 2 : used + length + 1;
            MemoryManager::ReAllocTyped(&base, static_cast<uint32_t>(grown), FUNCTION_STRING, __LINE__);
            capacity = grown;
        }
        if (length > 0) std::memcpy(base + used, bytes, length);
        used += length;
        base[used] = 0;
    }
};

void String_Replace(Value* result, const char* text, const char* pattern, const char* replacement, bool all)
{
    if (text == nullptr) {
        SetNoText(result);
        return;
    }
    STextBuilder out;
    const char* rest = text;
    int patternLength = pattern != nullptr ? UTF8_Length(pattern) : 0;
    size_t replacementLength = replacement != nullptr ? std::strlen(replacement) : 0;
    while (*rest != 0) {
        int pos = String_Pos(pattern, rest);
        if (pos < 0) break;
        int before = UTF8_ByteOffset(rest, pos);
        out.Append(rest, static_cast<size_t>(before));
        out.Append(replacement, replacementLength);
        rest += before;
        rest += UTF8_ByteOffset(rest, patternLength);
        if (!all) break;
    }
    out.Append(rest, std::strlen(rest));
    Value_SetStringOwned(result, out.base);
}

// ---------------------------------------------------------------------------------------------------
// Length, search and character access
// ---------------------------------------------------------------------------------------------------

void F_StringLength(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, argc >= 1 ? UTF8_Length(TextOf(&args[0])) : 0);
}

void F_StringByteLength(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, argc >= 1 ? static_cast<double>(std::strlen(TextOf(&args[0]))) : 0);
}

void F_Ord(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, argc >= 1 ? UTF8_FirstChar(TextOf(&args[0])) : 0);
}

void F_StringPos(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, argc >= 2 ? String_Pos(TextOf(&args[0]), TextOf(&args[1])) + 1 : 0);
}

// Overlapping occurrences count: the search goes on one byte after the start of each.
void F_StringCount(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc < 2) return;
    const char* needle = TextOf(&args[0]);
    const char* haystack = TextOf(&args[1]);
    if (*needle == 0 || *haystack == 0) return;
    int count = 0;
    for (const char* p = std::strstr(haystack, needle); p != nullptr; p = std::strstr(p + 1, needle)) ++count;
    Value_SetReal(result, count);
}

void F_StringCopy(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 3 || !HasText(&args[0]) || !Value_IsReal(&args[1]) || !Value_IsReal(&args[2])) {
        SetNoText(result);
        return;
    }
    const char* text = args[0].str;
    int32_t index = Math_RoundInt32(Arg_Real(args, 1)), count = Math_RoundInt32(Arg_Real(args, 2));
    int64_t start = (index > 1 ? index : 1) - 1;
    int64_t n = count > 0 ? count : 0;
    // Over ASCII alone character positions are byte positions.
    int64_t ascii = UTF8_AsciiLength(text);
    int64_t length = ascii >= 0 ? ascii : UTF8_Length(text);
    if (start + n > length) n = length - start;
    if (n < 0) {
        char* message = String_Printf("string_copy(%s, %d, %d): Index is out of bounds", text, index, count);
        SetNoText(result);
        ShowErrorReport(message, false);
        MemoryManager::Free(message);
        return;
    }
    if (n == 0) {
        SetNoText(result);
        return;
    }
    if (ascii >= 0) {
        SetText(result, text + start, static_cast<size_t>(n));
        return;
    }
    int from = UTF8_ByteOffset(text, static_cast<int>(start));
    SetText(result, text + from, static_cast<size_t>(UTF8_ByteOffset(text + from, static_cast<int>(n))));
}

// The character position of a two-argument access; index 0 and below read the first character.
static bool CharAccess(int argc, const Value* args, const char** at)
{
    if (argc != 2 || !HasText(&args[0]) || !Value_IsReal(&args[1])) return false;
    int64_t pos = static_cast<int64_t>(Math_RoundInt32(Arg_Real(args, 1))) - 1;
    if (pos < 0) pos = 0;
    const char* text = args[0].str;
    int ascii = UTF8_AsciiLength(text);
    if (ascii >= 0) {
        // Over ASCII alone the character is the byte.
        if (pos >= ascii) return false;
        *at = text + pos;
        return true;
    }
    if (pos >= UTF8_Length(text)) return false;
    *at = text + UTF8_ByteOffset(text, static_cast<int>(pos));
    return true;
}

void F_StringCharAt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    const char* at = nullptr;
    if (!CharAccess(argc, args, &at)) {
        SetNoText(result);
        return;
    }
    const char* next = at;
    UTF8_DecodeChar(&next);
    SetText(result, at, static_cast<size_t>(next - at));
}

void F_StringOrdAt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    const char* at = nullptr;
    Value_SetReal(result, CharAccess(argc, args, &at) ? UTF8_DecodeChar(&at) : -1);
}

// Past the end reads the last byte.
void F_StringByteAt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc != 2 || !HasText(&args[0]) || !Value_IsReal(&args[1]) || *args[0].str == 0) return;
    const char* text = args[0].str;
    int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t pos = static_cast<int64_t>(Math_RoundInt32(Arg_Real(args, 1))) - 1;
    if (pos < 0) pos = 0;
    if (pos >= length) pos = length - 1;
    Value_SetReal(result, static_cast<int8_t>(text[pos]));
}

// Writing a zero byte shortens the text there.
void F_StringSetByteAt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetCopy(result, argc >= 1 ? &args[0] : nullptr);
    if (argc != 3 || !HasText(&args[0]) || !Value_IsReal(&args[1]) || !Value_IsReal(&args[2])) return;
    int64_t pos = static_cast<int64_t>(Math_RoundInt32(Arg_Real(args, 1))) - 1;
    if (pos < 0 || pos >= static_cast<int64_t>(std::strlen(result->str))) {
        ShowErrorReport("string_set_byte_at : index beyond end of string", false);
        return;
    }
    result->str[pos] = static_cast<char>(Real_ToInt64(args[2].real) & 0xFF);
}

// ---------------------------------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------------------------------

void F_StringDelete(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetCopy(result, argc >= 1 ? &args[0] : nullptr);
    if (argc < 3) return;
    // From a position counted from 1 to an index from 0 without overflow: a far-out one deletes nothing.
    int64_t index = int64_t(Math_RoundInt32(Arg_Real(args, 1))) - 1;
    if (index < 0) return;
    String_DeleteChars(result, int(index), Math_RoundInt32(Arg_Real(args, 2)));
}

void F_StringInsert(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc < 3 || !HasText(&args[0]) || !HasText(&args[1])) {
        SetNoText(result);
        return;
    }
    const char* insert = args[0].str;
    const char* text = args[1].str;
    int64_t length = UTF8_Length(text);
    int64_t pos = static_cast<int64_t>(Math_RoundInt32(Arg_Real(args, 2))) - 1;
    if (pos < 0) pos = 0;
    if (pos > length) pos = length;
    size_t at = static_cast<size_t>(UTF8_ByteOffset(text, static_cast<int>(pos)));
    STextBuilder out;
    out.Append(text, at);
    out.Append(insert, std::strlen(insert));
    out.Append(text + at, std::strlen(text + at));
    Value_SetStringOwned(result, out.base);
}

// Case mapping follows the environment's locale. The locale is made once and passed to the mapping
// calls, so that the process's own locale stays "C" and a call costs no locale switch.
static locale_t CaseLocale()
{
    static locale_t locale = [] {
        locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        return made != static_cast<locale_t>(0) ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

static uint16_t MapChar(uint16_t ch, bool upper, locale_t locale)
{
    if (upper ? iswlower_l(ch, locale) : iswupper_l(ch, locale)) {
        ch = static_cast<uint16_t>(upper ? towupper_l(ch, locale) : towlower_l(ch, locale));
    }
    return ch;
}

// The mapping of each ASCII character in the case locale, or 0 where it maps outside ASCII, made once.
struct SAsciiCase {
    char map[2][128];
    // The mapping is the plain one (a to z and A to Z change places, nothing else changes), which the
    // word-at-a-time form computes.
    bool plain[2];
    SAsciiCase()
    {
        for (int upper = 0; upper < 2; ++upper) {
            map[upper][0] = 0;
            plain[upper] = true;
            for (uint16_t ch = 1; ch < 128; ++ch) {
                uint16_t mapped = MapChar(ch, upper != 0, CaseLocale());
                map[upper][ch] = mapped < 128 ? static_cast<char>(mapped) : 0;
                char from = upper ? 'a' : 'A', to = upper ? 'A' : 'a';
                bool letter = ch >= uint16_t(from) && ch <= uint16_t(from + 25);
                if (mapped != (letter ? ch - from + to : ch)) plain[upper] = false;
            }
        }
    }
};

static const SAsciiCase& AsciiCase()
{
    static const SAsciiCase table;
    return table;
}

// Loading the environment's locale takes about a millisecond (its files are read and mapped): done while
// the builtins are registered, the first case change a game makes does not stall its frame.
void String_PrepareCase()
{
    AsciiCase();
}

// Eight ASCII bytes with their letters of one case changed to the other: each byte at least first and at
// most first + 25 has its 0x20 bit flipped. The sums cannot carry out of a byte below 0x80.
static inline uint64_t FlipCase(uint64_t word, unsigned first)
{
    const uint64_t ones = 0x0101010101010101ull;
    uint64_t atLeast = word + ones * (0x80 - first);
    uint64_t beyond = word + ones * (0x80 - first - 26);
    return word ^ (((atLeast & ~beyond) & (ones * 0x80)) >> 2);
}

// The plain case mapping of a text of length bytes, all of them ASCII, a word at a time; null when a byte
// is not ASCII (nothing is allocated then).
static char* FlipCaseText(const char* text, size_t length, bool upper)
{
    if (length < 8) return nullptr;
    uint64_t seen = 0;
    for (size_t i = 0; i < length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + (i + 8 <= length ? i : length - 8), sizeof word);
        seen |= word;
    }
    if ((seen & 0x8080808080808080ull) != 0) return nullptr;
    char* mapped = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length + 1), FUNCTION_STRING, __LINE__, false));
    unsigned first = upper ? 'a' : 'A';
    // The last word overlaps the one before it; its bytes map the same either time.
    for (size_t i = 0; i < length; i += 8) {
        size_t at = i + 8 <= length ? i : length - 8;
        uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        word = FlipCase(word, first);
        std::memcpy(mapped + at, &word, sizeof word);
    }
    mapped[length] = 0;
    return mapped;
}

static void MapCase(Value* result, int argc, Value* args, bool upper)
{
    if (argc < 1 || !HasText(&args[0])) {
        SetNoText(result);
        return;
    }
    const char* text = args[0].str;
    // A text of ASCII characters that map within ASCII maps byte for byte.
    const SAsciiCase& ascii = AsciiCase();
    const char* table = ascii.map[upper ? 1 : 0];
    if (ascii.plain[upper ? 1 : 0]) {
        if (char* mapped = FlipCaseText(text, std::strlen(text), upper)) {
            Value_SetStringOwned(result, mapped);
            return;
        }
    }
    size_t plain = 0;
    while (PlainAscii(text[plain]) && table[static_cast<unsigned char>(text[plain])] != 0) ++plain;
    if (text[plain] == 0) {
        char* mapped = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(plain + 1), FUNCTION_STRING, __LINE__, false));
        for (size_t i = 0; i < plain; ++i) mapped[i] = table[static_cast<unsigned char>(text[i])];
        mapped[plain] = 0;
        Value_SetStringOwned(result, mapped);
        return;
    }
    locale_t locale = CaseLocale();
    size_t size = 1;
    for (const char* p = text; *p != 0;) {
        uint16_t ch = MapChar(UTF8_DecodeChar(&p), upper, locale);
        size += static_cast<size_t>(UTF8_CharLength(ch));
    }
    char* mapped = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(size), FUNCTION_STRING, __LINE__, false));
    char* out = mapped;
    for (const char* p = text; *p != 0;) UTF8_EncodeChar(&out, MapChar(UTF8_DecodeChar(&p), upper, locale));
    *out = 0;
    Value_SetStringOwned(result, mapped);
}

void F_StringLower(Value* result, CInstance*, CInstance*, int argc, Value* args) { MapCase(result, argc, args, false); }
void F_StringUpper(Value* result, CInstance*, CInstance*, int argc, Value* args) { MapCase(result, argc, args, true); }

void F_StringRepeat(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetNoText(result);
    if (argc < 2 || !HasText(&args[0]) || *args[0].str == 0) return;
    int32_t count = Math_RoundInt32(Arg_Real(args, 1));
    if (count < 1) return;
    const char* text = args[0].str;
    size_t length = std::strlen(text);
    // A result past what one block of the memory manager holds would wrap its size.
    if (length > STRING_RESULT_LIMIT / static_cast<size_t>(count)) return;
    char* repeated = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length * count + 1), FUNCTION_STRING, __LINE__, false));
    for (int32_t i = 0; i < count; ++i) std::memcpy(repeated + length * i, text, length);
    repeated[length * count] = 0;
    Value_SetStringOwned(result, repeated);
}

// Keeps the ASCII letters and/or digits; every other character, non-ASCII letters too, is dropped.
static void KeepClass(Value* result, int argc, Value* args, bool letters, bool digits)
{
    const char* text = argc >= 1 ? TextOf(&args[0]) : "";
    if (*text == 0) {
        SetNoText(result);
        return;
    }
    char* kept = NewText(text, std::strlen(text));
    char* out = kept;
    for (const char* p = text; *p != 0;) {
        uint16_t ch = UTF8_DecodeChar(&p);
        bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        bool digit = ch >= '0' && ch <= '9';
        if ((letters && letter) || (digits && digit)) *out++ = static_cast<char>(ch);
    }
    *out = 0;
    Value_SetStringOwned(result, kept);
}

void F_StringLetters(Value* result, CInstance*, CInstance*, int argc, Value* args) { KeepClass(result, argc, args, true, false); }
void F_StringLettersDigits(Value* result, CInstance*, CInstance*, int argc, Value* args) { KeepClass(result, argc, args, true, true); }
void F_StringDigits(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 1) {
        SetNoText(result);
        return;
    }
    KeepClass(result, argc, args, false, true);
}

void F_StringReplace(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc < 3 || !HasText(&args[0])) {
        SetNoText(result);
        return;
    }
    String_Replace(result, args[0].str, TextOf(&args[1]), TextOf(&args[2]), false);
}

void F_StringReplaceAll(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc < 3 || !HasText(&args[0])) {
        SetNoText(result);
        return;
    }
    String_Replace(result, args[0].str, TextOf(&args[1]), TextOf(&args[2]), true);
}

// ---------------------------------------------------------------------------------------------------
// Numbers and character codes
// ---------------------------------------------------------------------------------------------------

// The width is total + decimals; both are bounded so that the format stays valid and the text fits the
// 256-byte area (anything longer is cut).
void F_StringFormat(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc >= 1 && Value_IsString(&args[0])) {
        SetCopy(result, &args[0]);
        return;
    }
    if (argc < 3) {
        SetNoText(result);
        return;
    }
    double x = Arg_GetReal(args, 0);
    int64_t total = Arg_GetInt32(args, 1);
    int64_t decimals = Arg_GetInt32(args, 2);
    if (decimals < 0) decimals = 0;
    if (decimals > 255) decimals = 255;
    int64_t width = total + decimals;
    if (width > 255) width = 255;
    if (width < -255) width = -255;
    char format[32];
    std::snprintf(format, sizeof format, "%%%d.%df", static_cast<int>(width), static_cast<int>(decimals));
    char text[256];
    std::snprintf(text, sizeof text, format, x);
    SetText(result, text);
}

// Below 128 (negative codes too) one byte of the low 7 bits; above 2047 three bytes; else two. Bits above
// the low 16 are lost.
void F_Chr(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    char bytes[4] = {0, 0, 0, 0};
    int32_t c = argc >= 1 ? static_cast<int32_t>(Real_ToInt64(args[0].real)) : 0;
    if (c < 128) {
        bytes[0] = static_cast<char>(c & 127);
    } else if (c > 2047) {
        bytes[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes[0] = static_cast<char>(0xC0 | ((c >> 6) & 0x1F));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // The bytes up to the first zero, written in place; code 0 gives the empty string.
    size_t length = bytes[0] == 0 ? 0 : bytes[1] == 0 ? 1 : bytes[2] == 0 ? 2 : 3;
    if (length == 0) {
        SetNoText(result);
        return;
    }
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length + 1), FUNCTION_STRING, __LINE__, false));
    text[0] = bytes[0];
    if (length > 1) text[1] = bytes[1];
    if (length > 2) text[2] = bytes[2];
    text[length] = 0;
    Value_SetStringOwned(result, text);
}

void F_AnsiChar(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    char bytes[2] = {0, 0};
    if (argc >= 1) bytes[0] = static_cast<char>(Math_RoundInt32(args[0].real) & 0xFF);
    if (bytes[0] == 0) {
        SetNoText(result);
        return;
    }
    SetText(result, bytes);
}
