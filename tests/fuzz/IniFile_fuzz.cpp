// IniFile_fuzz: libFuzzer target over the INI parser, its lookups and changes, and reading back its own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Base/IniFile.h"
#include "Platform/MemoryManager.h"

namespace {

std::string FlushText(IniFile& ini)
{
    char* flushed = ini.Flush();
    std::string result = flushed;
    MemoryManager::Free(flushed);
    return result;
}

std::string ParseAndFlush(const std::string& text)
{
    IniFile ini;
    ini.OpenFromString(text.c_str());
    return FlushText(ini);
}

// The n-th line of text (without its line end), or "" past the last one.
std::string Line(const std::string& text, int n)
{
    size_t start = 0;
    for (; n > 0 && start != std::string::npos; n--) {
        start = text.find('\n', start);
        if (start != std::string::npos) start++;
    }
    if (start == std::string::npos) return "";
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.OpenFromString(input.c_str());
    std::string first = FlushText(ini);

    // Lookups and changes with names taken from the input's first lines (the object has no file name, so
    // nothing is written anywhere).
    std::string section = Line(input, 0);
    std::string key = Line(input, 1);
    std::string value = Line(input, 2);
    const char* def = "default";
    const char* stored = ini.ReadString(section.c_str(), key.c_str(), def);
    if (stored != def) ini.WriteString(section.c_str(), key.c_str(), stored);
    ini.ReadInt(section.c_str(), key.c_str(), 0);
    ini.WriteString(section.c_str(), key.c_str(), value.c_str());
    ini.WriteString(key.c_str(), section.c_str(), nullptr);
    ini.DeleteKey(section.c_str(), value.c_str());
    ini.DeleteSection(value.c_str());
    FlushText(ini);
    ini.DeleteKey(section.c_str(), key.c_str());
    ini.DeleteSection(key.c_str());
    FlushText(ini);

    // Once read back, a flushed text is stable: each further read and flush only reverses the order, so two
    // rounds give the same text again. (The first round may still cut values at a double quote.)
    std::string second = ParseAndFlush(first);
    std::string fourth = ParseAndFlush(ParseAndFlush(second));
    if (second != fourth) __builtin_trap();
    return 0;
}
