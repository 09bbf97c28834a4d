// DsText_fuzz: libFuzzer target over the text forms of stacks, queues, lists, priority queues, grids and maps: any text is read
// without overrunning it, and what the containers then write reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

template <typename T>
void RoundTrip(const char* text, bool legacy)
{
    T first;
    first.ReadFromString(text, legacy);
    Value written = Value_MakeUndefined();
    first.WriteToString(&written);
    T second;
    second.ReadFromString(written.str, false);
    Value again = Value_MakeUndefined();
    second.WriteToString(&again);
    if (std::string(written.str) != again.str) __builtin_trap();
    Value_Free(&written);
    Value_Free(&again);
}

// Maps and grids write into a new text and read with their own names.
template <typename T>
void TextRoundTrip(T* first, T* second, const char* text, bool legacy)
{
    first->Read(text, legacy);
    char* written = nullptr;
    first->Write(&written);
    second->Read(written, false);
    char* again = nullptr;
    second->Write(&again);
    if (std::string(written) != again) __builtin_trap();
    MemoryManager::Free(written);
    MemoryManager::Free(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    const char* text = input.c_str();
    bool legacy = size > 0 && (data[0] & 1) != 0;
    RoundTrip<CDS_Stack>(text, legacy);
    RoundTrip<CDS_Queue>(text, legacy);
    RoundTrip<CDS_List>(text, legacy);
    RoundTrip<CDS_Priority>(text, legacy);
    {
        CDS_Map first;
        CDS_Map second;
        TextRoundTrip(&first, &second, text, false);
    }
    {
        CDS_Grid first(2, 2);
        CDS_Grid second(0, 0);
        TextRoundTrip(&first, &second, text, legacy);
    }
    Ds_FreeAll();
    return 0;
}
