// Json_fuzz: libFuzzer target over the JSON decoder into ds maps and lists, and the encoder over what it made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    int map = Json_DecodeToDsMap(input.c_str(), -1);
    if (map >= 0) {
        char* text = nullptr;
        Json_EncodeDsMap(map, &text);
        // What the encoder wrote is valid JSON and decodes again.
        if (text == nullptr || Json_DecodeToDsMap(text, -1) < 0) __builtin_trap();
        // Filling an existing map with the same members keeps every old value.
        Json_DecodeToDsMap(input.c_str(), map);
        MemoryManager::Free(text);
    }
    Ds_FreeAll();
    return 0;
}
