// Common: the runner's text console and the small text utilities of its base library.
#pragma once

#include <cstdarg>
#include <cstdint>

// The console interface; TConsole (standard output) and the interpreter's text accumulator implement it.
struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Check(uint32_t number, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Writes every line it is given to standard output, formatted by the printf rules; adds no line end.
struct TConsole : tagIConsole {
    ~TConsole() override = default;
    bool Check(uint32_t number, bool flag) override;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);
};

// The one console of the program.
extern TConsole g_Console;

// Collects everything it is given into one growing text (error reports, compiler messages). Each piece is
// formatted in one go and cut at 16,383 characters.
struct TErrStreamConsole : tagIConsole {
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Check(uint32_t number, bool flag) override;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Appends text as it is, whatever its length.
    void Append(const char* text);
    // The text so far; never null.
    const char* GetText() const { return m_text; }

private:
    uint32_t m_capacity;
    uint32_t m_length = 0;
    char* m_text;
};

// Shows the text in a message box titled with the window caption once the window's dialog support exists;
// before that, prints "ShowMessage: " and the text as one console line.
void ShowMessage(const char* text);
// The platform's message box, set by the platform at start-up: true when it showed the text. Without one,
// or when it declines, ShowMessage prints the text.
typedef bool (*TMessageBoxHook)(const char* text);
void Common_SetMessageBoxHook(TMessageBoxHook hook);

// The text of value in the radix (2 to 36, lower-case digits) written into buffer, which holds at least 34
// bytes; any other radix gives the empty text. Returns buffer.
char* IntToString(int value, char* buffer, int radix);

// Resizes dest (a memory-manager text, or null) to hold the non-empty texts among s1 to s10 joined in order
// and returns it; dest may itself be one of them. With no such text: null, and dest is left as it was.
char* String_Concat(char* dest, const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                    const char* s4 = nullptr, const char* s5 = nullptr, const char* s6 = nullptr,
                    const char* s7 = nullptr, const char* s8 = nullptr, const char* s9 = nullptr,
                    const char* s10 = nullptr);

// A memory-manager text of any length formatted by the printf rules; the caller frees it.
char* String_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Base64 in the standard alphabet with '=' padding and no line breaks.
// Writes the text of length bytes and a zero byte into out, which holds 4 * ceil(length / 3) + 1 bytes.
void Base64_Encode(const uint8_t* data, int length, char* out);
// Decodes text up to its first '=', its first byte outside the alphabet or its end, writing at most
// capacity - 1 bytes; with terminate, a zero byte follows the data when fewer than capacity - 1 were written.
void Base64_Decode(const char* text, int capacity, uint8_t* out, bool terminate);
// True for an ASCII letter or digit, '+' or '/'.
bool Base64_IsChar(uint8_t c);
// The position of c in the alphabet; -1 when absent.
int Base64_CharIndex(uint8_t c);

// The one pseudo-random generator of everything the game sees as random: WELL512 with its 16-word state
// filled from a 32-bit seed by a linear congruential sequence. Seeded with 0 at program start.
uint32_t Random_Seed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next();
// Random_Next() / 2^32, times x (untouched when x is exactly 1): [0, x) for positive x.
double Random_Real(double x);
// Random_Next() modulo |n|; n must not be 0 (0 gives 0).
uint32_t Random_Int(int n);
