// obj_deco1: an upright decoration picture that turns toward the view.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {
constexpr int DECO_SPRITE = 11;
}

void qvl_Object_obj_deco1_Create_0(CInstance* self, CInstance* other)
{
    SetSlot(self, SLOT_my_sprite, DECO_SPRITE);
    SetSlot(self, SLOT_z, 0);
    UserEvent(self, other, 0);
}

void qvl_Object_obj_deco1_Other_10(CInstance* self, CInstance* other) { PictureExtent(self, other); }
void qvl_Object_obj_deco1_Draw_0(CInstance* self, CInstance* other) { DrawPicture(self, other); }
