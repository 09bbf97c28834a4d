// Function_Tile: the tile builtins of the graphics group: adding, finding, inspecting, changing and removing
// the current room's tiles one by one or a whole depth layer at a time.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"

namespace {


// The index of the tile with the id in the current room; -1 after the report when there is none.
int TileIndex(int id)
{
    // Having no current room counts as a missing tile. An index of 0 or more therefore also proves
    // that Run_Room is set, which is why GetField, SetField and F_TileDelete use it without a test
    // of their own.
    int index = Run_Room != nullptr ? Run_Room->FindTile(id) : -1;
    if (index < 0) ShowErrorReport("Tile does not exist.", false);
    return index;
}

// A getter always leaves a real: the field, or 0 when the tile does not exist.
template <typename Field>
void GetField(Value* result, int id, Field field)
{
    // Written first, so the failing path needs no further work after the report.
    Value_SetReal(result, 0.0);
    int index = TileIndex(id);
    if (index >= 0) Value_SetReal(result, field(*Run_Room->GetTile(index)));
}

// A setter changes a copy of the record and writes it back.
template <typename Change>
void SetField(const Value* a, Change change)
{
    int index = TileIndex(Arg_Nearest(a, 0));
    if (index < 0) return;
    // The change runs on this copy, so the room receives all altered fields together in one
    // SetTile call. The index stays good because the change functions only read arguments and
    // touch the copy.
    STile tile = *Run_Room->GetTile(index);
    change(tile);
    Run_Room->SetTile(index, tile);
}

// tile_get_x finds only ids that are exact in single precision: its id goes through a float.
void F_TileGetX(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Id 16777217 has no single-precision form and turns into 16777216, so the search is for that
    // id instead.
    GetField(r, Arg_SingleNearest(a, 0), [](const STile& t) { return double(t.x); });
}
// From here on the getters read the id with Arg_Nearest, without the single-precision step of
// tile_get_x. They differ only in the field their lambda picks.
void F_TileGetY(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.y); });
}
void F_TileGetLeft(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.left); });
}
void F_TileGetTop(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.top); });
}
void F_TileGetWidth(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.width); });
}
void F_TileGetHeight(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.height); });
}
void F_TileGetDepth(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.depth); });
}
void F_TileGetVisible(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Scripts get the flag as a number, 1 or 0.
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return t.visible ? 1.0 : 0.0; });
}
void F_TileGetXScale(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.xscale); });
}
void F_TileGetYScale(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.yscale); });
}
void F_TileGetBlend(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // The colour comes back as one plain number; a tile fresh from tile_add gives 16777215, which
    // is 0xFFFFFF.
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.blend); });
}
void F_TileGetAlpha(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.alpha); });
}
void F_TileGetBackground(Value* r, CInstance*, CInstance*, int, Value* a)
{
    GetField(r, Arg_Nearest(a, 0), [](const STile& t) { return double(t.background); });
}

void F_TileSetVisible(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The lambda keeps only the pointer to the arguments. That is enough because SetField runs it
    // before returning, and for a missing tile it is not run at all.
    SetField(a, [a](STile& t) { t.visible = Arg_SingleBool(a, 1); });
}
void F_TileSetBackground(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The index is stored without asking Background_Exists, whereas F_TileAdd refuses an unknown
    // background.
    SetField(a, [a](STile& t) { t.background = Arg_Nearest(a, 1); });
}
void F_TileSetRegion(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The arguments after the id are left, top, width and height. They are stored without a check
    // against the background's size.
    SetField(a, [a](STile& t) {
        t.left = Arg_Nearest(a, 1);
        t.top = Arg_Nearest(a, 2);
        t.width = Arg_Nearest(a, 3);
        t.height = Arg_Nearest(a, 4);
    });
}
void F_TileSetPosition(Value*, CInstance*, CInstance*, int, Value* a)
{
    SetField(a, [a](STile& t) {
        t.x = Arg_Single(a, 1);
        t.y = Arg_Single(a, 2);
    });
}
void F_TileSetDepth(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Depth is what makes tiles a layer, so this also moves the tile from one layer to another.
    SetField(a, [a](STile& t) { t.depth = Arg_Single(a, 1); });
}
void F_TileSetScale(Value*, CInstance*, CInstance*, int, Value* a)
{
    SetField(a, [a](STile& t) {
        t.xscale = Arg_Single(a, 1);
        t.yscale = Arg_Single(a, 2);
    });
}
void F_TileSetBlend(Value*, CInstance*, CInstance*, int, Value* a)
{
    SetField(a, [a](STile& t) { t.blend = Arg_Colour(a, 1); });
}
void F_TileSetAlpha(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Alpha is stored as given, with no clamping to the range 0 to 1 here.
    SetField(a, [a](STile& t) { t.alpha = Arg_Single(a, 1); });
}

void F_TileAdd(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // This -1 is the answer for both early exits below: an unknown background, which is reported,
    // and no current room, which is not.
    Value_SetReal(result, -1.0);
    int background = Arg_Nearest(a, 0);
    if (!Background_Exists(background)) {
        ShowErrorReport("Background does not exist.", false);
        return;
    }
    if (Run_Room == nullptr) return;
    STile tile{};
    tile.background = background;
    tile.left = Arg_Nearest(a, 1);
    tile.top = Arg_Nearest(a, 2);
    tile.width = Arg_Nearest(a, 3);
    tile.height = Arg_Nearest(a, 4);
    tile.x = Arg_Single(a, 5);
    tile.y = Arg_Single(a, 6);
    tile.depth = Arg_Single(a, 7);
    // The script supplies no look for the tile, so it starts at natural size, with white blend,
    // fully opaque and visible.
    tile.xscale = tile.yscale = 1.0f;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1.0f;
    tile.visible = true;
    int index = Run_Room->AddTile(&tile);
    // The script receives the tile's id, not its index: the other handlers find tiles again
    // through FindTile, which takes an id.
    Value_SetReal(result, Run_Room->GetTile(index)->id);
}

void F_TileDelete(Value*, CInstance*, CInstance*, int, Value* a)
{
    // A missing tile is reported by TileIndex, and then nothing is deleted.
    int index = TileIndex(Arg_Nearest(a, 0));
    if (index >= 0) Run_Room->DeleteTile(index);
}

void F_TileExists(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Asks FindTile directly, since TileIndex would raise an error report where the right answer
    // is simply 0.
    Value_SetReal(result, Run_Room != nullptr && Run_Room->FindTile(Arg_Nearest(a, 0)) >= 0 ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Layers: every tile whose depth equals the argument in single precision
// ---------------------------------------------------------------------------------------------------

void F_TileLayerHide(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Like the other layer handlers, this does nothing and reports nothing when there is no
    // current room.
    if (Run_Room != nullptr) Run_Room->HideTileLayer(Arg_Single(a, 0));
}

void F_TileLayerShow(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (Run_Room != nullptr) Run_Room->ShowTileLayer(Arg_Single(a, 0));
}

void F_TileLayerDelete(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (Run_Room != nullptr) Run_Room->DeleteTileLayer(Arg_Single(a, 0));
}

void F_TileLayerShift(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The first argument picks the layer by depth; the other two are the shift amounts, handed on
    // in script order.
    if (Run_Room != nullptr) Run_Room->ShiftTileLayer(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_TileLayerFind(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, -1.0);
    if (Run_Room == nullptr) return;
    // The search result goes straight into GetTile, so a miss depends on GetTile returning null
    // for the index FindTileAt gives then. The -1 set above stays in that case.
    const STile* tile = Run_Room->GetTile(Run_Room->FindTileAt(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2)));
    if (tile != nullptr) Value_SetReal(result, tile->id);
}

// A point that is not a number contains no tile: it removes nothing.
void F_TileLayerDeleteAt(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Only the point is tested for NaN; the depth is handed on as it came.
    float x = Arg_Single(a, 1), y = Arg_Single(a, 2);
    if (Run_Room != nullptr && !std::isnan(x) && !std::isnan(y)) Run_Room->DeleteTilesAt(Arg_Single(a, 0), x, y);
}

void F_TileLayerDepth(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The first argument names the layer by its present depth, the second is the new depth. Layers
    // are nothing but equal depths, so tiles moved from 100 to an occupied 50 can no longer be
    // told apart by layer.
    if (Run_Room != nullptr) Run_Room->SetTileLayerDepth(Arg_Single(a, 0), Arg_Single(a, 1));
}

// ---------------------------------------------------------------------------------------------------
// Counting and listing
// ---------------------------------------------------------------------------------------------------

int TileCount() { return Run_Room != nullptr ? Run_Room->GetTileCount() : 0; }

// Without a current room the count is 0, not an error.
void F_TileGetCount(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, TileCount()); }

void F_TileGetId(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    // Checks its own argument count and type; on failure result is left as it came.
    if (argc != 1 || !Value_IsReal(&a[0])) {
        ShowErrorReport("Incorrect argument type", false);
        return;
    }
    // The argument is a position in the room's tile list, not an id. A position without a tile
    // gives -1, provided GetTile returns null for it.
    const STile* tile = Run_Room != nullptr ? Run_Room->GetTile(Arg_Trunc(a, 0)) : nullptr;
    Value_SetReal(result, tile != nullptr ? tile->id : -1);
}

// The ids of the tiles that pass the test, in index order, as a one-row array.
template <typename Test>
void ListIds(Value* result, Test test)
{
    std::vector<double> ids;
    // TileCount is 0 without a room, so the body never uses a null Run_Room.
    for (int i = 0; i < TileCount(); i++) {
        const STile* tile = Run_Room->GetTile(i);
        if (test(*tile)) ids.push_back(tile->id);
    }
    // No match still gives the one-element array [0].
    if (ids.empty()) ids.push_back(0.0);
    // The values are copied into the new row, so the local vector may go away on return.
    Value_CreateRealArrayFrom(result, static_cast<int>(ids.size()), ids.data());
}

// A room without tiles leaves the result as it came.
void F_TileGetIds(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    // This test comes before the argument check, so in a room without tiles even a wrong call
    // passes without a report.
    if (TileCount() == 0) return;
    if (argc != 0) {
        ShowErrorReport("Incorrect argument count", false);
        return;
    }
    ListIds(result, [](const STile&) { return true; });
}

void F_TileGetIdsAtDepth(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (TileCount() == 0) return;
    if (argc != 1 || !Value_IsReal(&a[0])) {
        ShowErrorReport("Incorrect arguments", false);
        return;
    }
    // Narrowed to single precision because tile depths are stored from Arg_Single too: 0.1 as a
    // double would not equal 0.1 as a float.
    float depth = Arg_Single(a, 0);
    // The match is exact, so 100 and 100.5 are separate layers. A NaN depth equals nothing and
    // ends in the array [0].
    ListIds(result, [depth](const STile& t) { return t.depth == depth; });
}

// The number in each record agrees with the arguments its handler reads: tile_add has 8 and uses
// a[0] to a[7]. Change both together when a handler gains or loses an argument.
const SBuiltinRecord TILE_BUILTINS[] = {
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXScale, 1},
    {"tile_get_yscale", F_TileGetYScale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_add", F_TileAdd, 8},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};

}  // namespace

// The table and its handlers are private to this source file, so this call is what makes them
// reachable by name.
void GraphicsFamily_AddTiles()
{
    Builtin_AddTable(TILE_BUILTINS);
}
