// NightmareModel: the nightmare figure's rows, its writer and its renderer.
#include "NightmareModel.h"

#include <array>

#include "StorySupport.h"

namespace Game {

namespace {

// The modelling tool's paths of the two source images (carried in column 4, read by nothing).
constexpr const char* Body = "models\\nightmare\\body.png";
constexpr const char* Face = "models\\nightmare\\face.png";

constexpr double RestingTurn = 0.2;

// The figure's rows 1 .. 8 for a body texture B and a head texture H.
constexpr std::array<ShapeRow, 8> Rows(double B, double H)
{
    return {{
        // id type name                        image texture variable                     bg closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
        {6, 3, "pony neck",                    Body, SLOT_tex_pony_neck,                  B, 1, 1,  0,    -2.5,   7,     1,    1,    1.5, 0, 0},
        {7, 3, "pony head",                    Face, SLOT_tex_pony_head,                  H, 1, 1,  0,    -3.5,   8.5,   4,    4,    4,   0, 0},
        {8, 3, "pony head hide other faces",   Body, SLOT_tex_pony_head_hide_other_faces, B, 1, 1,  0,    -3.45,  8.45,  4.05, 4,    4.1, 0, 0},
        {1, 3, "pony front right leg",         Body, SLOT_tex_pony_front_right_leg,       B, 1, 0, -1.25,  2.25,  0,     1.5,  1.5,  4,   0, 0},
        {2, 3, "pony front left leg",          Body, SLOT_tex_pony_front_left_leg,        B, 1, 0,  1.25,  2.25,  0,     1.5,  1.5,  4,   0, 0},
        {3, 3, "pony back left leg",           Body, SLOT_tex_pony_back_left_leg,         B, 1, 0,  1.25, -2.25,  0,     1.5,  1.5,  4,   0, 0},
        {4, 3, "pony back right leg",          Body, SLOT_tex_pony_back_right_leg,        B, 1, 0, -1.25, -2.25,  0,     1.5,  1.5,  4,   0, 0},
        {5, 3, "pony body",                    Body, SLOT_tex_pony_body,                  B, 1, 1,  0,     0,     4,     4,    6,    3,   0, 0},
    }};
}

}  // namespace

void NightmareModel_Write(CInstance* self, double body, double head)
{
    const std::array<ShapeRow, 8> rows = Rows(body, head);
    ShapeModel_Write(self, {rows, {}});
}

void NightmareModel_Draw(CInstance* self, CInstance* other, double heading)
{
    ShapeModelRenderer(self, other, heading, NightmareStyle);
}

void RestingNightmare_Step(CInstance* self)
{
    ShapeModel_Animate(self);
    SetVar(self, VAR_direction, Var(self, VAR_direction) + RestingTurn);
}

double NightmareHeadingToPlayer(CInstance* self)
{
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) player = self;
    float direction = static_cast<float>(DirectionTo(self, Var(player, VAR_x), Var(player, VAR_y)));
    return static_cast<double>(direction - 90.0f);
}

}  // namespace Game
