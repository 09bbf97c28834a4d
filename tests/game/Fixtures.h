// Fixtures: what the game tests share beyond the harness. The builtin calls of a draw as text, cut into
// one group per drawn shape, and the group that a shape row quoted from a model's table is expected to
// make; a fixture that makes instances by code and reads the cells of their `shapes`; the placement
// fixture (room 0, the player held still where the test puts it); and the model fixture (one run of a
// draw event checked against quoted rows).
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_GameLink.h"
#include "GameHarness.h"

namespace ModelDraws {

inline std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A call as text: name(arg,arg,...).
inline std::string Joined(const std::string& name, const std::vector<std::string>& args)
{
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) text += (i ? "," : "") + args[i];
    return text + ")";
}

inline std::string CallText(const GameHarness::BuiltinCall& call) { return Joined(call.name, call.args); }

// A row of a model table: its background, offset, size, turn about z, tilts about x and y; a cone
// (type 6) also has its closed flag.
struct Row {
    double background;
    double x, y, z, xsize, ysize, zsize;
    double zrot = 0, xrot = 0, yrot = 0;
    int type = 3;
    double closed = 1;
};

// How a draw event poses each shape.
struct Form {
    bool turn = true;    // the shape's own turn about z
    bool tiltX = true;   // the tilt about x about the shape's mid-height
    bool tiltY = false;  // the tilt about y after the tilt about x
    double z = 0;        // the height at which the figure stands
};

// The calls of a draw, from the first background_get_texture on, cut at each background_get_texture:
// one group per drawn shape. The saved colour and alpha before them are dropped.
inline std::vector<std::vector<std::string>> Groups(const std::vector<std::string>& calls)
{
    std::vector<std::vector<std::string>> groups;
    for (const std::string& call : calls) {
        if (call.rfind("background_get_texture(", 0) == 0) groups.emplace_back();
        if (!groups.empty()) groups.back().push_back(call);
    }
    return groups;
}

// The calls of one shape drawn at (x, y, form.z) with the figure's facing turn; tex is the texture
// argument of the block or cone call.
inline std::vector<std::string> Expected(const Row& r, Form form, double facing, double x, double y,
                                         const std::string& tex = "<tex>")
{
    std::vector<std::string> calls = {"background_get_texture(" + Num(r.background) + ")",
                                      "d3d_transform_set_identity()"};
    if (form.tiltX || form.tiltY) {
        calls.push_back("d3d_transform_add_translation(0,0," + Num(-0.5 * r.zsize) + ")");
        if (form.tiltX) calls.push_back("d3d_transform_add_rotation_x(" + Num(r.xrot) + ")");
        if (form.tiltY) calls.push_back("d3d_transform_add_rotation_y(" + Num(r.yrot) + ")");
        calls.push_back("d3d_transform_add_translation(0,0," + Num(0.5 * r.zsize) + ")");
    }
    if (form.turn) calls.push_back("d3d_transform_add_rotation_z(" + Num(r.zrot) + ")");
    calls.push_back("d3d_transform_add_translation(" + Num(r.x) + "," + Num(r.y) + "," + Num(r.z) + ")");
    calls.push_back("d3d_transform_add_rotation_z(" + Num(facing) + ")");
    calls.push_back("d3d_transform_add_translation(" + Num(x) + "," + Num(y) + "," + Num(form.z) + ")");
    std::vector<std::string> box = {Num(-0.5 * r.xsize), Num(-0.5 * r.ysize), Num(r.zsize), Num(0.5 * r.xsize),
                                    Num(0.5 * r.ysize), "0", tex, "1", "1"};
    if (r.type == 6) {
        box.push_back(Num(r.closed));
        box.push_back("24");
    }
    calls.push_back(Joined(r.type == 6 ? "d3d_draw_cone" : "d3d_draw_block", box));
    calls.push_back("d3d_transform_set_identity()");
    return calls;
}

// The texture handle ("ptr <n>") of a block or cone call, or the empty text.
inline std::string Handle(const std::string& call)
{
    size_t at = call.find("ptr ");
    if (at == std::string::npos) return "";
    return call.substr(at, call.find(',', at) - at);
}

// A drawn group with the texture handle of its block call replaced by <tex>.
inline std::vector<std::string> WithoutHandle(std::vector<std::string> group)
{
    for (std::string& call : group) {
        if (call.rfind("d3d_draw_block(", 0) != 0) continue;
        size_t at = call.find("ptr ");
        if (at == std::string::npos) continue;
        size_t end = call.find(',', at);
        call.replace(at, end - at, "<tex>");
    }
    return group;
}

// Every shape of one background draws with one texture handle, and no two backgrounds share one.
class HandleCheck {
public:
    void Add(double background, const std::string& handle, size_t row)
    {
        handles.emplace(background, handle);
        backgrounds.emplace(handle, background);
        EXPECT_EQ(handles[background], handle) << "row " << row;
        EXPECT_EQ(backgrounds[handle], background) << "row " << row;
    }

private:
    std::map<double, std::string> handles;
    std::map<std::string, double> backgrounds;
};

}  // namespace ModelDraws

// A game fixture with instances made by code, the cells of their `shapes`, and the builtin calls of one
// run of a draw event as text.
class GameFixture : public GameHarness {
protected:
    static constexpr int STRIDE = 32000;

    CInstance* Make(int object, double x = 0, double y = 0)
    {
        CInstance* inst = Variable_FindReadTarget(Instance_Create(float(x), float(y), object));
        EXPECT_NE(inst, nullptr);
        return inst;
    }

    size_t Count(int object) const { return InstancesOf(object).size(); }

    bool Alive(CInstance* inst, int object) const
    {
        for (CInstance* i : InstancesOf(object)) {
            if (i == inst) return true;
        }
        return false;
    }

    static Value* Shapes(CInstance* inst) { return &GameLink_InstanceSlots(inst)[SLOT_shapes]; }
    static const Value* Cell(CInstance* inst, int row, int column)
    {
        return Value_ArrayPeek(Shapes(inst), row * STRIDE + column);
    }
    static double CellReal(CInstance* inst, int row, int column)
    {
        const Value* v = Cell(inst, row, column);
        return v != nullptr && Value_IsReal(v) ? v->real : NAN;
    }
    static std::string CellText(CInstance* inst, int row, int column)
    {
        const Value* v = Cell(inst, row, column);
        return v != nullptr && Value_IsString(v) ? Value_GetText(v) : "<not a text>";
    }
    static void Put(CInstance* inst, int row, int column, double value)
    {
        Value_SetReal(Value_ArrayWriteSlot(Shapes(inst), row * STRIDE + column), value);
    }
    // The model's rows 0 .. maxshape cut down to their first columns: row 0 to columns 0 .. first - 1, the
    // shape rows to columns 0 .. rest - 1.
    static void CutRows(CInstance* inst, int first, int rest)
    {
        Value whole = Value_MakeUndefined();
        Value_Copy(&whole, Shapes(inst));
        Value* shapes = Shapes(inst);
        Value_Free(shapes);
        *shapes = Value_MakeUndefined();
        const Value* maxshape = &GameLink_InstanceSlots(inst)[SLOT_maxshape];
        int rows = Value_IsReal(maxshape) ? int(maxshape->real) : 0;
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column < (row == 0 ? first : rest); ++column) {
                const Value* cell = Value_ArrayPeek(&whole, row * STRIDE + column);
                if (cell != nullptr) Value_Copy(Value_ArrayWriteSlot(shapes, row * STRIDE + column), cell);
            }
        }
        Value_Free(&whole);
    }

    // The builtin calls of one run of a draw event, each as name(arg,arg,...).
    template <class Draw>
    std::vector<std::string> DrawCalls(CInstance* inst, Draw draw)
    {
        size_t before = Calls().size();
        draw(inst, inst);
        std::vector<std::string> made;
        for (size_t i = before; i < Calls().size(); ++i) made.push_back(ModelDraws::CallText(Calls()[i]));
        return made;
    }
};

// A game fixture in room 0, the test level, with its player.
class TestLevelFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
    }

    CInstance* player = nullptr;
};

// The fixture of the character placement tests: room 0 with the player held still where the test puts it.
class PlacementFixture : public TestLevelFixture {
protected:
    void SetUp() override
    {
        TestLevelFixture::SetUp();
        if (HasFatalFailure()) return;
        SetReal(player, "canmove", 0);
    }

    void PlacePlayer(double x, double y)
    {
        SetReal(player, "x", x);
        SetReal(player, "y", y);
    }
};

// The fixture of the character tests: one run of a draw event checked against quoted rows.
class ModelFixture : public GameFixture {
protected:
    // The groups of one run of a draw event.
    template <class Draw>
    std::vector<std::vector<std::string>> Drawn(CInstance* inst, Draw draw)
    {
        return ModelDraws::Groups(DrawCalls(inst, draw));
    }

    // drawn shapes in all; each quoted row (numbered from 1) drawn as Expected says.
    template <size_t N>
    void ExpectRows(const std::vector<std::vector<std::string>>& groups,
                    const std::pair<int, ModelDraws::Row> (&rows)[N], size_t drawn, ModelDraws::Form form,
                    double facing, double x, double y)
    {
        ASSERT_EQ(groups.size(), drawn);
        for (const auto& [row, quoted] : rows) {
            EXPECT_EQ(ModelDraws::WithoutHandle(groups[row - 1]), ModelDraws::Expected(quoted, form, facing, x, y))
                << "row " << row;
        }
    }
};
