// VirtualKeys_fuzz: libFuzzer target over the virtual key block of saved games and the layout of options.ini.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/IO_Main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO_Init();

    // The same bytes as a layout: whatever it holds, only free entries are filled.
    std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.OpenFromString(text.c_str());
    IO_ReadVirtualButtons(&ini);
    std::vector<SVirtualKey> before(IO_VirtualKeys, IO_VirtualKeys + IO_VirtualKeyCount);

    // As a saved block: refused blocks change nothing; a taken block is what saving writes again.
    std::vector<uint8_t> bytes(data, data + size);
    Buffer_Standard block(bytes.data(), int(bytes.size()), BUFFER_FIXED, 1, false);
    if (IO_LoadVirtualKeys(&block)) {
        int used = block.GetPosition();
        Buffer_Standard again(1, BUFFER_GROW, 1);
        IO_SaveVirtualKeys(&again);
        if (again.GetPosition() != used || std::memcmp(again.GetData(), bytes.data(), size_t(used)) != 0)
            __builtin_trap();
    } else if (int(before.size()) != IO_VirtualKeyCount ||
               std::memcmp(before.data(), IO_VirtualKeys, before.size() * sizeof(SVirtualKey)) != 0) {
        __builtin_trap();
    }

    IO_End();
    return 0;
}
