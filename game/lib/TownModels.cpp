// TownModels: the model tables of five town characters, each a copy of its modelling tool's rows, and the
// talk of their story placements.
#include "TownModels.h"

#include <array>

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the source images (carried in column 4, read by nothing).
constexpr const char* MURKWELL_BODY = "models/murkwell/body.png";
constexpr const char* MURKWELL_FACE = "models/murkwell/face.png";
constexpr const char* MURKWELL_HAIR = "models/murkwell/hair.png";
constexpr const char* MURKWELL_MARK = "models/murkwell/mark.png";
constexpr const char* TOBRIN_BODY = "models/tobrin/body.png";
constexpr const char* TOBRIN_FACE = "models/tobrin/face.png";
constexpr const char* TOBRIN_HAIR = "models/tobrin/hair.png";
constexpr const char* ASHFELD_BODY = "models/ashfeld/body.png";
constexpr const char* ASHFELD_FACE = "models/ashfeld/face.png";
constexpr const char* ASHFELD_HAIR = "models/ashfeld/hair.png";
constexpr const char* NIVELLA_COAT = "models/nivella/coat.png";
constexpr const char* NIVELLA_FACE = "models/nivella/face.png";
constexpr const char* NIVELLA_MANE = "models/nivella/mane.png";
constexpr const char* WICKFERN_COAT = "models/wickfern/coat.png";
constexpr const char* WICKFERN_FACE = "models/wickfern/face.png";
constexpr const char* WICKFERN_MANE = "models/wickfern/mane.png";

// The numbers fit together when the x and y offsets are a shape's centre and zoffset its
// underside: a leg at x 1.25 and 1.5 wide ends at 2, half the body's width of 4, and its height of
// 3 meets the body's zoffset. The "hide other faces" block encloses the head except on one side:
// it reaches y -5.45 while the head reaches -5.5, so only that side of the head shows. Move both
// rows together, or the 0.05 margins are lost.
constexpr ShapeRow MURKWELL_ROWS[] = {
    // id type name                        image         texture variable                     bg   closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {6,  3, "pony neck",                   MURKWELL_BODY, SLOT_tex_pony_neck,                  120, 1, 1,  0,    -2.5,   6,     1,    1,    1.5,  0, 0},
    {22, 6, "pony horn",                   MURKWELL_BODY, SLOT_tex_pony_horn,                  120, 0, 1,  0,    -5.5,   10.9,  1.5,  1.5,  2.2,  0, 135},
    {7,  3, "pony head",                   MURKWELL_FACE, SLOT_tex_pony_head,                  118, 1, 1,  0,    -3.5,   7.5,   4,    4,    4,    0, 0},
    {8,  3, "pony head hide other faces",  MURKWELL_BODY, SLOT_tex_pony_head_hide_other_faces, 120, 1, 1,  0,    -3.45,  7.45,  4.05, 4,    4.1,  0, 0},
    {1,  3, "pony front right leg",        MURKWELL_BODY, SLOT_tex_pony_front_right_leg,       120, 1, 0, -1.25,  2.25,  0,     1.5,  1.5,  3,    0, 0},
    {2,  3, "pony front left leg",         MURKWELL_BODY, SLOT_tex_pony_front_left_leg,        120, 1, 0,  1.25,  2.25,  0,     1.5,  1.5,  3,    0, 0},
    {3,  3, "pony back left leg",          MURKWELL_BODY, SLOT_tex_pony_back_left_leg,         120, 1, 0,  1.25, -2.25,  0,     1.5,  1.5,  3,    0, 0},
    {4,  3, "pony back right leg",         MURKWELL_BODY, SLOT_tex_pony_back_right_leg,        120, 1, 0, -1.25, -2.25,  0,     1.5,  1.5,  3,    0, 0},
    {5,  3, "pony body",                   MURKWELL_BODY, SLOT_tex_pony_body,                  120, 1, 1,  0,     0,     3,     4,    6,    3,    0, 0},
    {18, 3, "pony hair 1",                 MURKWELL_HAIR, SLOT_tex_pony_hair_1,                119, 1, 1,  0.25, -2.9,   10.05, 5,    5,    2,    0, 0},
    {19, 3, "pony hair 2",                 MURKWELL_HAIR, SLOT_tex_pony_hair_2,                119, 1, 1,  1.75, -2.9,   7.05,  2,    5,    5,    0, 0},
    {20, 3, "pony hair 3",                 MURKWELL_HAIR, SLOT_tex_pony_hair_3,                119, 1, 1,  0.25, -1.4,   6.55,  5,    2,    5.5,  0, 0},
    {21, 6, "pony tail 1",                 MURKWELL_HAIR, SLOT_tex_pony_tail_1,                119, 1, 1,  0,     3.1,   3.15,  2,    2,    5,    0, 88},
    {23, 3, "pony cutie mark",             MURKWELL_MARK, SLOT_tex_pony_cutie_mark,            121, 1, 1,  0,    -2.3,   4.05,  1.5,  1.5,  1.5,  0, 0},
};

// Murkwell's idle figure: row 9, the body, takes background 119 in place of 120.
constexpr auto MURKWELL_IDLE_ROWS = [] {
    // A built-in array cannot be returned by value, so to_array makes a copy; the change below
    // leaves MURKWELL_ROWS as it is.
    std::array<ShapeRow, std::size(MURKWELL_ROWS)> rows = std::to_array(MURKWELL_ROWS);
    // Index 8 counts from 0 without the defaults row, which is why the body is row 9 of `shapes`.
    // It depends on the order of MURKWELL_ROWS: a row inserted ahead of the body would give
    // background 119 to a different shape.
    rows[8].background = 119;
    return rows;
}();

// Tobrin and Ashfeld: the long-headed figure and its mane; they differ only in their images, their
// textures and the depth of hair 1.
constexpr auto TOBRIN_ROWS = JoinedRows(LongHeadFigureRows(TOBRIN_BODY, TOBRIN_FACE, 106, 104), LongManeRows(TOBRIN_HAIR, 105, 3));
// The last argument is the depth of hair 1, 2 here against 3 for Tobrin. An edit inside the shared
// row builders changes both figures, so a difference meant for one of them has to come in through
// an argument.
constexpr auto ASHFELD_ROWS = JoinedRows(LongHeadFigureRows(ASHFELD_BODY, ASHFELD_FACE, 103, 102), LongManeRows(ASHFELD_HAIR, 95, 2));

constexpr auto NIVELLA_ROWS = JoinedRows(PonyFigureRows(NIVELLA_COAT, NIVELLA_FACE, 112, 110), PonyManeRows(NIVELLA_MANE, 111));

// The body is tilted by 67.5 degrees about x, so the back legs are 6.65 high against 2.25 for the
// front ones, and neck, head and hair sit 1 higher than Murkwell's (head 8.5 against 7.5). Ids do
// not name the same shape in every model: 22 is a second tail block here but Murkwell's horn. Nor
// do positions, since without a horn the body is at index 7.
constexpr ShapeRow WICKFERN_ROWS[] = {
    // id type name                        image         texture variable                     bg   closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {6,  3, "pony neck",                   WICKFERN_COAT, SLOT_tex_pony_neck,                  101, 1, 1,  0,    -2.5,   7,     1,    1,    1.5,  0, 0},
    {7,  3, "pony head",                   WICKFERN_FACE, SLOT_tex_pony_head,                  99,  1, 1,  0,    -3.5,   8.5,   4,    4,    4,    0, 0},
    {8,  3, "pony head hide other faces",  WICKFERN_COAT, SLOT_tex_pony_head_hide_other_faces, 101, 1, 1,  0,    -3.45,  8.45,  4.05, 4,    4.1,  0, 0},
    {1,  3, "pony front right leg",        WICKFERN_COAT, SLOT_tex_pony_front_right_leg,       101, 1, 0, -1.25,  0.25,  0,     1.5,  2.75, 2.25, 0, 0},
    {2,  3, "pony front left leg",         WICKFERN_COAT, SLOT_tex_pony_front_left_leg,        101, 1, 0,  1.25,  0.25,  0,     1.5,  2.75, 2.25, 0, 0},
    {3,  3, "pony back left leg",          WICKFERN_COAT, SLOT_tex_pony_back_left_leg,         101, 1, 0,  1.25, -2.7,   0,     1.5,  1.5,  6.65, 0, 0},
    {4,  3, "pony back right leg",         WICKFERN_COAT, SLOT_tex_pony_back_right_leg,        101, 1, 0, -1.25, -2.7,   0,     1.5,  1.5,  6.65, 0, 0},
    {5,  3, "pony body",                   WICKFERN_COAT, SLOT_tex_pony_body,                  101, 1, 1,  0,    -0.9,   3,     4,    6,    3,    0, 67.5},
    {18, 3, "pony hair 1",                 WICKFERN_MANE, SLOT_tex_pony_hair_1,                100, 1, 1,  0.25, -2.9,   11.05, 5,    5,    2,    0, 0},
    {19, 3, "pony hair 2",                 WICKFERN_MANE, SLOT_tex_pony_hair_2,                100, 1, 1,  1.75, -2.9,   8.05,  2,    5,    5,    0, 0},
    {20, 3, "pony hair 3",                 WICKFERN_MANE, SLOT_tex_pony_hair_3,                100, 1, 1,  0.25, -1.4,   7.55,  5,    2,    5.5,  0, 0},
    {21, 3, "pony tail 1",                 WICKFERN_MANE, SLOT_tex_pony_tail_1,                100, 1, 1,  0,     3.1,   3,     1,    3.65, 1,    0, -22.5},
    {22, 3, "pony tail 2",                 WICKFERN_MANE, SLOT_tex_pony_tail_2,                100, 1, 1,  0,     6.05,  0,     3,    3,    4.6,  0, 0},
};

}  // namespace

// Each model holds a span, a view that copies no rows, so the table behind it must live as long as
// the model; the namespace-scope arrays above do. The empty braces take the ShapeRowShared
// defaults, such as 24 steps and opaque white, and the omitted members leave scale at 1 and z at
// 0. The extern declarations in the header give these const objects external linkage.
const ShapeModelData MURKWELL_MODEL{MURKWELL_ROWS, {}};
const ShapeModelData MURKWELL_IDLE_MODEL{MURKWELL_IDLE_ROWS, {}};
const ShapeModelData TOBRIN_MODEL{TOBRIN_ROWS, {}};
const ShapeModelData ASHFELD_MODEL{ASHFELD_ROWS, {}};
const ShapeModelData NIVELLA_MODEL{NIVELLA_ROWS, {}};
const ShapeModelData WICKFERN_MODEL{WICKFERN_ROWS, {}};

void OpenConversation(CInstance* self, CInstance* other, int chat, bool createFirst)
{
    // Leaving before anything is changed means that a repeated call neither opens a second
    // conversation nor stops the players again.
    if (Instance_Exists(self, other, chat)) return;
    // The create event runs inside Instance_Create, so the order matters if that event reads or
    // writes canmove: created first, it still finds the old value and the 0 below has the last
    // word; created afterwards, it finds 0 and its own write would stand.
    if (createFirst) Instance_Create(0, 0, chat);
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    if (!createFirst) Instance_Create(0, 0, chat);
}

}  // namespace Game
