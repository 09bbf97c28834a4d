// ModelDraws: the builtin calls of one run of a model object's draw event, cut into one group per drawn
// shape, and the group that a shape row quoted from a model's table is expected to make.
#pragma once

#include <cmath>
#include <cstdio>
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

inline std::string CallText(const GameHarness::BuiltinCall& call)
{
    std::string text = call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i) text += (i ? "," : "") + call.args[i];
    return text + ")";
}

// A block row of a model table: its background, offset, size, turn about z, tilts about x and y.
struct Row {
    double background;
    double x, y, z, xsize, ysize, zsize;
    double zrot = 0, xrot = 0, yrot = 0;
};

// How a draw event poses each shape.
struct Form {
    bool turn = true;   // the shape's own turn about z
    bool tiltY = false; // the tilt about y after the tilt about x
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

// The calls of one shape drawn at (x, y, 0) with the figure's facing turn; the texture handle is
// taken from the block call itself (the answer of background_get_texture is a pointer).
inline std::vector<std::string> Expected(const Row& r, Form form, double facing, double x, double y)
{
    std::string h = Num(r.zsize);
    std::vector<std::string> calls = {"background_get_texture(" + Num(r.background) + ")",
                                      "d3d_transform_set_identity()",
                                      "d3d_transform_add_translation(0,0," + Num(-0.5 * r.zsize) + ")",
                                      "d3d_transform_add_rotation_x(" + Num(r.xrot) + ")"};
    if (form.tiltY) calls.push_back("d3d_transform_add_rotation_y(" + Num(r.yrot) + ")");
    calls.push_back("d3d_transform_add_translation(0,0," + Num(0.5 * r.zsize) + ")");
    if (form.turn) calls.push_back("d3d_transform_add_rotation_z(" + Num(r.zrot) + ")");
    calls.push_back("d3d_transform_add_translation(" + Num(r.x) + "," + Num(r.y) + "," + Num(r.z) + ")");
    calls.push_back("d3d_transform_add_rotation_z(" + Num(facing) + ")");
    calls.push_back("d3d_transform_add_translation(" + Num(x) + "," + Num(y) + ",0)");
    calls.push_back("d3d_draw_block(" + Num(-0.5 * r.xsize) + "," + Num(-0.5 * r.ysize) + "," + h + "," +
                    Num(0.5 * r.xsize) + "," + Num(0.5 * r.ysize) + ",0,<tex>,1,1)");
    calls.push_back("d3d_transform_set_identity()");
    return calls;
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

}  // namespace ModelDraws

// The fixture of the character tests: instances made by code, the cells of their `shapes`, and one run
// of a draw event checked against quoted rows.
class ModelFixture : public GameHarness {
protected:
    static constexpr int Stride = 32000;

    CInstance* Make(int object, double x, double y)
    {
        CInstance* inst = Variable_FindReadTarget(Instance_Create(float(x), float(y), object));
        EXPECT_NE(inst, nullptr);
        return inst;
    }

    size_t Count(int object) const { return InstancesOf(object).size(); }

    static const Value* Cell(CInstance* inst, int row, int column)
    {
        return Value_ArrayPeek(&GameLink_InstanceSlots(inst)[SLOT_shapes], row * Stride + column);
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

    // The groups of one run of a draw event.
    template <class Draw>
    std::vector<std::vector<std::string>> Drawn(CInstance* inst, Draw draw)
    {
        size_t before = Calls().size();
        draw(inst, inst);
        std::vector<std::string> made;
        for (size_t i = before; i < Calls().size(); ++i) made.push_back(ModelDraws::CallText(Calls()[i]));
        return ModelDraws::Groups(made);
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
