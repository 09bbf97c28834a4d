// ObjectLoad_fuzz: libFuzzer target over the OBJT loader: the input is a whole data-file image whose
// first byte is the format version and whose OBJT chunk body starts at offset 4; small games also build
// their per-event lists.
#include <cstddef>
#include <cstdint>

#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > 0x100000) return 0;
    Data_FileBase = data;
    Data_FileSize = uint32_t(size);
    Data_FormatVersion = data[0] % 16;
    Object_Init();
    if (Object_Load(data + 4, uint32_t(size - 4), data) && Object_GetCount() <= 64) Object_BuildEventLists();
    Object_FreeEventLists();
    Object_FreeAll();
    return 0;
}
