// The still scenery of the 3-D rooms: floors, paths, grass, walls, doors, windows, pictures, fences, the
// two-layer clubhouse floor and the trees. Every piece has the same three events (Create, user event 0,
// Draw); what sets the pieces apart is one row of the table below: its form, its background (or tree
// sprite) and the size, height and texture repeats of its quad.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

enum Form {
    FLOOR,      // a horizontal quad at height h, w x d from the corner
    GRASS,      // the same, its texture one of eight from the background by a random variant
    GRASS_AT_Z,   // grass drawn at the piece's own z instead of h
    WALL_X,      // a vertical quad w long along x, h high
    WALL_Y,      // the same along y
    TWO_LAYERS,  // the clubhouse floor: two squares 32 apart, the upper with a second texture
    TREE,       // an upright picture that turns with the camera
};

struct Piece {
    int object;
    Form form;
    int image;     // background (or, for trees, sprite) index
    double w, d;   // a floor's extent along x and y; a wall's length in w
    double h;      // a floor's height or a wall's height
    double r1, r2;  // texture repeats
};

constexpr double OWN = 0;  // the piece's own z (grass drawn at its z)

// clang-format off
const Piece PIECES[] = {
    // Floors: background, W x H, Z, R1 x R2.
    {OBJ_Abandoned_Floor_Object,                      FLOOR,     10,  256, 256, 0,    16, 16},
    {OBJ_Barrok_House_Floor_Object,                   FLOOR,     4,   256, 256, 0,    16, 16},
    {OBJ_Dirt_Path_Hor_Object,                        FLOOR,     5,   256, 256, 0,    1, 1},
    {OBJ_Dirt_Path_Ver_Object,                        FLOOR,     6,   256, 256, 0,    1, 1},
    {OBJ_Dirt_Path_Inter_1_Object,                    FLOOR,     7,   256, 256, 0,    1, 1},
    {OBJ_Dunhollow_Path_Object,                       FLOOR,     8,   256, 256, 0,    1, 1},
    {OBJ_Dunhollow_Dirt_Object,                       FLOOR,     9,   256, 256, 0,    1, 1},
    {OBJ_Dunhollow_Dirt_Object_X64,                   FLOOR,     9,   64,  64,  0,    1, 1},
    {OBJ_Dunhollow_Grass_Object,                      GRASS,     11,  64,  64,  0,    1, 1},
    {OBJ_Dunhollow_Grass_Object_X256,                 GRASS,     11,  256, 256, 0,    1, 1},
    {OBJ_Grass_Object,                                GRASS_AT_Z,  29,  256, 256, OWN,  1, 1},
    {OBJ_Orsolin_Floor_Object,                        FLOOR,     37,  256, 256, 0,    1, 1},
    {OBJ_Fireplace_Floor_Object,                      FLOOR,     28,  32,  64,  0,    1, 1},
    {OBJ_Wood_Plank_Hor_Object,                       FLOOR,     44,  256, 64,  1,    1, 1},
    {OBJ_Wood_Plank_Ver_Object,                       FLOOR,     43,  64,  256, 1,    1, 1},
    {OBJ_PTL_Doormat_Object,                          FLOOR,     39,  32,  16,  0.01, 1, 1},
    {OBJ_PTL_Ground_Target_Object,                    FLOOR,     38,  16,  16,  0.01, 1, 1},
    // Walls along x: background, L, Ht, R1 x R2.
    {OBJ_Abandoned_Wall_Hor,                          WALL_X,     61,  32,  0,   32,   3, 3},
    {OBJ_Fireplace_Wall_Hor,                          WALL_X,     62,  32,  0,   32,   8, 8},
    {OBJ_PTL_General_Wall_Hor,                        WALL_X,     65,  32,  0,   32,   1, 1},
    {OBJ_PTL_Clubhouse_Door_Object,                   WALL_X,     69,  32,  0,   32,   1, 1},
    {OBJ_PTL_Clubhouse_Tictactoereferance_Object,     WALL_X,     68,  32,  0,   32,   1, 1},
    {OBJ_Barrok_House_Wall_UpDown_Object,             WALL_X,     40,  32,  0,   32,   1, 1},
    {OBJ_Barrok_House_Door_Inside_Object,             WALL_X,     41,  32,  0,   32,   1, 1},
    {OBJ_Fence_Horizontal_Object,                     WALL_X,     50,  64,  0,   32,   1, 1},
    {OBJ_Dunhollow_Wall_UpDown_Object,                WALL_X,     45,  64,  0,   64,   1, 1},
    {OBJ_Dunhollow_Wall_UpDown_Object_X256,           WALL_X,     45,  256, 0,   64,   4, 1},
    {OBJ_House_Wall_Hor_Outside_Brightmoor_Object,    WALL_X,     53,  64,  0,   64,   1, 1},
    {OBJ_House_Door_Outside_Brightmoor_Object,        WALL_X,     41,  64,  0,   64,   1, 1},
    {OBJ_Regular_House_Door_Outside_Brightmoor_Object, WALL_X,    51,  64,  0,   64,   1, 1},
    {OBJ_Pasta_House_Door_Outside_Brightmoor_Object,  WALL_X,     52,  64,  0,   64,   1, 1},
    {OBJ_Orsolin_House_Wall_Hor_Object,               WALL_X,     63,  64,  0,   64,   1, 1},
    {OBJ_Light_Wall_Object,                           WALL_X,     49,  64,  0,   64,   1, 1},
    {OBJ_Wall_Invisible_Horizontal_Object,            WALL_X,     60,  64,  0,   64,   1, 1},
    {OBJ_Mirrathe_Hut_Wall,                           WALL_X,     48,  256, 0,   256,  1, 1},
    // Walls along y: background, L, Ht, R1 x R2.
    {OBJ_Abandoned_Wall_Ver,                          WALL_Y,     61,  32,  0,   32,   3, 3},
    {OBJ_Fireplace_Wall_Ver,                          WALL_Y,     62,  32,  0,   32,   8, 8},
    {OBJ_PTL_General_Wall_Ver,                        WALL_Y,     65,  32,  0,   32,   1, 1},
    {OBJ_PTL_Smallwindow_Object,                      WALL_Y,     66,  32,  0,   32,   1, 1},
    {OBJ_PTL_Pictureframe_Object,                     WALL_Y,     67,  32,  0,   32,   1, 1},
    {OBJ_PTL_Main_Window_Object,                      WALL_Y,     70,  32,  0,   32,   1, 1},
    {OBJ_Barrok_House_Wall_Side_Object,               WALL_Y,     40,  32,  0,   32,   1, 1},
    {OBJ_Fence_Vertical_Object,                       WALL_Y,     50,  64,  0,   32,   1, 1},
    {OBJ_Dunhollow_Wall_Side_Object,                  WALL_Y,     45,  64,  0,   64,   1, 1},
    {OBJ_Dunhollow_Wall_Side_Object_X256,             WALL_Y,     45,  256, 0,   64,   4, 1},
    {OBJ_House_Wall_Ver_Outside_Brightmoor_Object,    WALL_Y,     53,  64,  0,   64,   1, 1},
    {OBJ_Orsolin_House_Wall_Ver_Object,               WALL_Y,     63,  64,  0,   64,   1, 1},
    {OBJ_Wall_Invisible_Vertical_Object,              WALL_Y,     60,  64,  0,   64,   1, 1},
    // The clubhouse floor (backgrounds 64 and 129) and the trees (sprites).
    {OBJ_PTL_Clubhouse_Floor_Object,                  TWO_LAYERS, 64,  96,  96,  32,   6, 6},
    {OBJ_Apple_Tree_Object,                           TREE,      40,  0,   0,   0,    0, 0},
    {OBJ_Non_Dunhollow_Tree_Object,                   TREE,      38,  0,   0,   0,    0, 0},
    {OBJ_Tree_Dunhollow_Object,                       TREE,      39,  0,   0,   0,    0, 0},
};
// clang-format on

constexpr int CLUBHOUSE_UPPER_BACKGROUND = 129;
constexpr int GRASS_VARIANTS = 8;

const Piece& Row(int object)
{
    for (const Piece& p : PIECES) {
        if (p.object == object) return p;
    }
    return PIECES[0];  // every caller below names an object of the table
}

void Create(CInstance* self, CInstance* other, int object)
{
    const Piece& p = Row(object);
    switch (p.form) {
    case TREE:
        SetSlot(self, SLOT_my_sprite, p.image);
        SetSlot(self, SLOT_z, 0);
        UserEvent(self, other, 0);
        return;
    case GRASS:
    case GRASS_AT_Z: {
        double g = Call(self, other, BI_irandom, {GRASS_VARIANTS - 1});
        SetSlot(self, SLOT_g, g);
        for (int k = 0; k < GRASS_VARIANTS; ++k) {
            if (Equal(g, k)) SetTexture(self, other, SLOT_my_tex, p.image + k);
        }
        break;
    }
    case TWO_LAYERS:
        SetTexture(self, other, SLOT_my_tex, p.image);
        SetTexture(self, other, SLOT_my_tex2, CLUBHOUSE_UPPER_BACKGROUND);
        break;
    default:
        SetTexture(self, other, SLOT_my_tex, p.image);
        break;
    }
    SetSlot(self, SLOT_z, 0);
    UserEvent(self, other, 0);
    SetVar(self, VAR_depth, 0);
}

void Extent(CInstance* self, CInstance* other, int object)
{
    if (Row(object).form == TREE) PictureExtent(self, other);
    else FlatExtent(self);
}

void Draw(CInstance* self, CInstance* other, int object)
{
    const Piece& p = Row(object);
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    switch (p.form) {
    case TREE:
        DrawPicture(self, other);
        return;
    case FLOOR:
    case GRASS:
    case GRASS_AT_Z: {
        // Floors lie at their table height; only grass of the last form draws at the piece's own z.
        double z = p.form == GRASS_AT_Z ? Slot(self, SLOT_z) : p.h;
        DrawTextured(self, other, BI_d3d_draw_floor, x, y, z, x + p.w, y + p.d, z, SLOT_my_tex, p.r1, p.r2);
        break;
    }
    case WALL_X:
    case WALL_Y: {
        double x2 = p.form == WALL_X ? x + p.w : x, y2 = p.form == WALL_Y ? y + p.w : y;
        DrawTextured(self, other, BI_d3d_draw_wall, x, y, 0, x2, y2, p.h, SLOT_my_tex, p.r1, p.r2);
        break;
    }
    case TWO_LAYERS:
        DrawTextured(self, other, BI_d3d_draw_floor, x, y, 0, x + p.w, y + p.d, 0, SLOT_my_tex, p.r1, p.r2);
        DrawTextured(self, other, BI_d3d_draw_floor, x, y, p.h, x + p.w, y + p.d, p.h, SLOT_my_tex2, p.r1, p.r2);
        break;
    }
    Draw_SetColour(c_white);
}

}  // namespace

// The three events of each piece, bound by name.
#define SCENERY_PIECE(name)                                                                                      \
    void qvl_Object_##name##_Create_0(CInstance* self, CInstance* other) { Create(self, other, OBJ_##name); }   \
    void qvl_Object_##name##_Other_10(CInstance* self, CInstance* other) { Extent(self, other, OBJ_##name); }   \
    void qvl_Object_##name##_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, OBJ_##name); }

SCENERY_PIECE(Abandoned_Floor_Object)
SCENERY_PIECE(Barrok_House_Floor_Object)
SCENERY_PIECE(Dirt_Path_Hor_Object)
SCENERY_PIECE(Dirt_Path_Ver_Object)
SCENERY_PIECE(Dirt_Path_Inter_1_Object)
SCENERY_PIECE(Dunhollow_Path_Object)
SCENERY_PIECE(Dunhollow_Dirt_Object)
SCENERY_PIECE(Dunhollow_Dirt_Object_X64)
SCENERY_PIECE(Dunhollow_Grass_Object)
SCENERY_PIECE(Dunhollow_Grass_Object_X256)
SCENERY_PIECE(Grass_Object)
SCENERY_PIECE(Orsolin_Floor_Object)
SCENERY_PIECE(Fireplace_Floor_Object)
SCENERY_PIECE(Wood_Plank_Hor_Object)
SCENERY_PIECE(Wood_Plank_Ver_Object)
SCENERY_PIECE(PTL_Doormat_Object)
SCENERY_PIECE(PTL_Ground_Target_Object)
SCENERY_PIECE(Abandoned_Wall_Hor)
SCENERY_PIECE(Fireplace_Wall_Hor)
SCENERY_PIECE(PTL_General_Wall_Hor)
SCENERY_PIECE(PTL_Clubhouse_Door_Object)
SCENERY_PIECE(PTL_Clubhouse_Tictactoereferance_Object)
SCENERY_PIECE(Barrok_House_Wall_UpDown_Object)
SCENERY_PIECE(Barrok_House_Door_Inside_Object)
SCENERY_PIECE(Fence_Horizontal_Object)
SCENERY_PIECE(Dunhollow_Wall_UpDown_Object)
SCENERY_PIECE(Dunhollow_Wall_UpDown_Object_X256)
SCENERY_PIECE(House_Wall_Hor_Outside_Brightmoor_Object)
SCENERY_PIECE(House_Door_Outside_Brightmoor_Object)
SCENERY_PIECE(Regular_House_Door_Outside_Brightmoor_Object)
SCENERY_PIECE(Pasta_House_Door_Outside_Brightmoor_Object)
SCENERY_PIECE(Orsolin_House_Wall_Hor_Object)
SCENERY_PIECE(Light_Wall_Object)
SCENERY_PIECE(Wall_Invisible_Horizontal_Object)
SCENERY_PIECE(Mirrathe_Hut_Wall)
SCENERY_PIECE(Abandoned_Wall_Ver)
SCENERY_PIECE(Fireplace_Wall_Ver)
SCENERY_PIECE(PTL_General_Wall_Ver)
SCENERY_PIECE(PTL_Smallwindow_Object)
SCENERY_PIECE(PTL_Pictureframe_Object)
SCENERY_PIECE(PTL_Main_Window_Object)
SCENERY_PIECE(Barrok_House_Wall_Side_Object)
SCENERY_PIECE(Fence_Vertical_Object)
SCENERY_PIECE(Dunhollow_Wall_Side_Object)
SCENERY_PIECE(Dunhollow_Wall_Side_Object_X256)
SCENERY_PIECE(House_Wall_Ver_Outside_Brightmoor_Object)
SCENERY_PIECE(Orsolin_House_Wall_Ver_Object)
SCENERY_PIECE(Wall_Invisible_Vertical_Object)
SCENERY_PIECE(PTL_Clubhouse_Floor_Object)
SCENERY_PIECE(Apple_Tree_Object)
SCENERY_PIECE(Non_Dunhollow_Tree_Object)
SCENERY_PIECE(Tree_Dunhollow_Object)
