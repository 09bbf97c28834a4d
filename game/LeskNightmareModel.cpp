// LeskNightmareModel: thirteen blocks standing on z = 0: four upright legs, the body, neck and head over the
// body's -y end, a shell that leaves only the face showing, three mane blocks and a two-piece tail.
#include "LeskNightmareModel.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* Body = "models\\nightmare_lesk\\body.png";
constexpr const char* Face = "models\\nightmare_lesk\\face.png";
constexpr const char* Hair = "models\\nightmare_lesk\\hair.png";

constexpr double BodyTex = 92, FaceTex = 97, HairTex = 95;

constexpr ShapeRow Rows[] = {
    // id type name                       image texture variable                      background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {6,  3, "pony neck",                  Body, SLOT_tex_pony_neck,                  BodyTex, 1, 1,  0,     -2.5,   7,     1,    1,    1.5, 0, 0},
    {7,  3, "pony head",                  Face, SLOT_tex_pony_head,                  FaceTex, 1, 1,  0,     -3.5,   8.5,   4,    4,    4,   0, 0},
    {8,  3, "pony head hide other faces", Body, SLOT_tex_pony_head_hide_other_faces, BodyTex, 1, 1,  0,     -3.45,  8.45,  4.05, 4,    4.1, 0, 0},
    {1,  3, "pony front right leg",       Body, SLOT_tex_pony_front_right_leg,       BodyTex, 1, 0, -1.25,   2.25,  0,     1.5,  1.5,  4,   0, 0},
    {2,  3, "pony front left leg",        Body, SLOT_tex_pony_front_left_leg,        BodyTex, 1, 0,  1.25,   2.25,  0,     1.5,  1.5,  4,   0, 0},
    {3,  3, "pony back left leg",         Body, SLOT_tex_pony_back_left_leg,         BodyTex, 1, 0,  1.25,  -2.25,  0,     1.5,  1.5,  4,   0, 0},
    {4,  3, "pony back right leg",        Body, SLOT_tex_pony_back_right_leg,        BodyTex, 1, 0, -1.25,  -2.25,  0,     1.5,  1.5,  4,   0, 0},
    {5,  3, "pony body",                  Body, SLOT_tex_pony_body,                  BodyTex, 1, 1,  0,      0,     4,     4,    6,    3,   0, 0},
    {18, 3, "pony hair 1",                Hair, SLOT_tex_pony_hair_1,                HairTex, 1, 1,  0.25,  -2.9,   11.05, 5,    5,    2,   0, 0},
    {19, 3, "pony hair 2",                Hair, SLOT_tex_pony_hair_2,                HairTex, 1, 1,  1.75,  -2.9,   8.05,  2,    5,    5,   0, 0},
    {20, 3, "pony hair 3",                Hair, SLOT_tex_pony_hair_3,                HairTex, 1, 1,  0.25,  -1.4,   7.55,  5,    2,    5.5, 0, 0},
    {21, 3, "pony tail 1",                Hair, SLOT_tex_pony_tail_1,                HairTex, 1, 1,  0,      3.1,   6.4,   1,    5,    1,   0, -22.5},
    {22, 3, "pony tail 2",                Hair, SLOT_tex_pony_tail_2,                HairTex, 1, 1,  0,      6.75,  1.35,  3,    3,    7,   0, 0},
};

}  // namespace

const ShapeModelData LeskNightmareModel{Rows, {}};

}  // namespace Game
