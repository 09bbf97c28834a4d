// VectorPayload_fuzz: libFuzzer target over the vector-sprite payload reader: the input is a payload;
// what reads is asked for its masks and gradient colours.
#include <cstddef>
#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CSprite sprite;
    const char* error = "";
    if (sprite.LoadVector(data, uint32_t(size), 0, 0, &error)) {
        for (int i = 0; i < sprite.GetMaskCount(); i++) sprite.GetMask(i);
        const SVectorTimeline* timeline = sprite.GetVectorTimeline();
        if (timeline != nullptr && timeline->frameCount > 0) (void)timeline->frames[0].placementCount;
    }
    return 0;
}
