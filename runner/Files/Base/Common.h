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
