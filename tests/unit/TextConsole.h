// A console that keeps everything printed to it, for tests that compare printed text.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Files/Base/Common.h"

struct TextConsole : tagIConsole {
    std::string text;
    bool Check(uint32_t, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
};
