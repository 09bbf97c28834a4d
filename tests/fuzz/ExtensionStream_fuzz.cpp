// ExtensionStream_fuzz: libFuzzer target over the two outside forms of extension packages: the package
// stream form with its compressed, scrambled file contents and script texts (first byte even), and the
// EXTN chunk with its absolute record offsets, read as a whole data file (first byte odd).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000) return 0;
    bool chunk = (data[0] & 1) != 0;
    ++data;
    --size;
    if (!chunk) {
        MemoryStream stream(0);
        stream.Write(data, int(size));
        stream.SetPosition(0);
        CExtensionPackage package;
        package.LoadFromStream(&stream);
        // The same bytes as the text of a script file.
        CExtensionFile file;
        file.SetKind(EXTENSION_FILE_SCRIPT);
        file.Functions().SetCount(2);
        file.Functions().Get(0)->SetExternalName("a");
        file.Functions().Get(1)->SetExternalName("");
        stream.SetPosition(0);
        file.LoadScriptCode(&stream);
        return 0;
    }
    if (size < 4) return 0;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    memcpy(copy, data, size);
    Runner_SetGameData(copy, uint32_t(size));
    DataFile_ClearFault();
    Extension_Load(copy, uint32_t(size), copy);
    Extension_Reset();
    DataFile_ClearFault();
    return 0;
}
