// Nightmare_Freeze: the trigger that ends the forest chase. A follower that touches it stops and hides;
// the player touching it in the haunted forest turns the forest to one texture, removes every chaser
// and every such trigger, and walks the player to the finale point.
#include "lib/StorySupport.h"

using namespace Game;

namespace {
constexpr int STILL_SCENERY = 95;
constexpr double FINALE_X = 5344, FINALE_Y = 1696;
// The forest's ground and walls, in the order in which they are re-textured.
constexpr int FOREST[] = {OBJ_Dunhollow_Grass_Object_X256,   OBJ_Dunhollow_Grass_Object,
                          OBJ_Dunhollow_Wall_Side_Object,    OBJ_Dunhollow_Wall_UpDown_Object,
                          OBJ_Dunhollow_Wall_Side_Object_X256, OBJ_Dunhollow_Wall_UpDown_Object_X256};
}  // namespace

void qvl_Object_Nightmare_Freeze_Collision_46(CInstance*, CInstance* other)
{
    SetSlot(other, SLOT_follow, 0);
    SetVar(other, VAR_speed, 0);
    SetSlot(other, SLOT_active, 0);
    SetVar(other, VAR_visible, 0);
}

void qvl_Object_Nightmare_Freeze_Collision_5(CInstance* self, CInstance* other)
{
    if (!Equal(Var(self, VAR_room), ROOM_Evil_Dunhollow)) return;
    for (int piece : FOREST) {
        With(self, other, piece, [](CInstance* scenery, CInstance* trigger) {
            SetTextureSlot(scenery, trigger, SLOT_my_tex, STILL_SCENERY);
        });
    }
    DestroyAll(self, other, OBJ_Generic_Nightmare);
    WalkPlayerTo(other, FINALE_X, FINALE_Y);
    DestroyAll(self, other, OBJ_Nightmare_Freeze);
    Instance_Destroy(self);
}
