// Json_fuzz: libFuzzer target over the JSON decoder into ds maps and lists (the raw text, the text as a
// member value so that any JSON value reaches the containers, and the json_decode builtin's own wrapping),
// and the encoder over what the decoder made.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Value.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// What the encoder writes for a decoded map is valid JSON and decodes again; filling the map once more
// with the same text keeps it whole.
void RoundTrip(const std::string& text)
{
    int map = Json_DecodeToDsMap(text.c_str(), -1);
    if (map < 0) return;
    char* encoded = nullptr;
    Json_EncodeDsMap(map, &encoded);
    if (encoded == nullptr || Json_DecodeToDsMap(encoded, -1) < 0) __builtin_trap();
    Json_DecodeToDsMap(text.c_str(), map);
    MemoryManager::Free(encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    RoundTrip(input);
    RoundTrip("{\"k\":" + input + "}");

    Value result = Value_MakeReal(0);
    Value argument = Value_MakeString(input.c_str());
    F_JsonDecode(&result, nullptr, nullptr, 1, &argument);
    Value_Free(&argument);
    Value_Free(&result);
    Ds_FreeAll();
    return 0;
}
