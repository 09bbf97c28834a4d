// ResourceStreams_fuzz: libFuzzer target over the stream forms of resources: the first byte picks the
// reader (a font, a sprite record, the sprite list, a path record, the path table) and the rest is the
// stream. Paths that would compute more points than one run may hold are not read (PathSize.h).
#include <cstddef>
#include <cstdint>

#include "Files/Font/Font_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Stream.h"
#include "PathSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000) return 0;
    const int reader = data[0] % 5;
    MemoryStream stream(0);
    stream.Write(data + 1, int(size - 1));
    stream.SetPosition(0);
    if (reader == 3 || reader == 4) {
        bool huge = reader == 3 ? StreamAsksForAHugePath(&stream) : StreamAsksForAHugePathTable(&stream);
        if (huge) return 0;
        stream.SetPosition(0);
    }
    switch (reader) {
    case 0: {
        CFontQV font;
        font.LoadFromStream(&stream);
        break;
    }
    case 1: {
        CSprite sprite;
        sprite.LoadFromStream(&stream);
        break;
    }
    case 2:
        Sprite_LoadStream(&stream);
        Sprite_FreeAll();
        break;
    case 3: {
        CPath path;
        path.LoadFromStream(&stream);
        break;
    }
    default:
        Path_LoadFromStream(&stream);
        Path_FreeAll();
        break;
    }
    return 0;
}
