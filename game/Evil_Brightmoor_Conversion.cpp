// Evil_Brightmoor_Conversion: turns the town haunted: house walls, large grass, forest walls and
// fences take their haunted textures. It lives for its Create event only.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
struct Retexture {
    int object;
    int background;
};
// In the order the pieces are visited.
constexpr Retexture TARGETS[] = {
    {OBJ_House_Wall_Ver_Outside_Brightmoor_Object, 56},
    {OBJ_House_Wall_Hor_Outside_Brightmoor_Object, 56},
    {OBJ_Dunhollow_Grass_Object_X256, 19},
    {OBJ_Dunhollow_Wall_Side_Object, 46},
    {OBJ_Dunhollow_Wall_UpDown_Object, 46},
    {OBJ_Fence_Vertical_Object, 58},
    {OBJ_Fence_Horizontal_Object, 58},
};
}  // namespace

void qvl_Object_Evil_Brightmoor_Conversion_Create_0(CInstance* self, CInstance* other)
{
    for (const Retexture& target : TARGETS) {
        With(self, other, target.object, [&target](CInstance* piece, CInstance* conversion) {
            SetTextureSlot(piece, conversion, SLOT_my_tex, target.background);
        });
    }
    Instance_Destroy(self);
}
