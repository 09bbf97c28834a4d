// Fuzz target: arbitrary bytes through the JPEG, GIF, PNG and bitmap-file decoders.
#include <cstddef>
#include <cstdint>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

// Every decoder must fail cleanly or give an image whose every pixel can be read.
static void Touch(const uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr) return;
    volatile uint8_t last = pixels[size_t(width) * size_t(height) * 4 - 1];
    (void)last;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    int length = int(size);
    int width = 0;
    int height = 0;

    uint8_t* pixels = LoadJPEGFromMemory(data, length, &width, &height, true);
    Touch(pixels, width, height);
    MemoryManager::Free(pixels);

    pixels = LoadGIFFromMemory(data, length, &width, &height, true);
    Touch(pixels, width, height);
    MemoryManager::Free(pixels);

    pixels = LoadPNGFromMemory(data, length, &width, &height, true);
    Touch(pixels, width, height);
    FreeLoadedPNG();
    GetPNGSize(data, length, &width, &height, true);
    PNG_ReadTextureInfo(data, length, &width, &height);

    MemoryStream stream(0);
    stream.Write(data, length);
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    return 0;
}
