// PonyRows: the row runs that several pony models share, written once with their source images and
// textures as parameters, and the joining of runs into one model table.
#pragma once

#include <algorithm>
#include <array>

#include "ShapeModel.h"

namespace Game {

// The common figure, rows neck .. body: neck, head, the shell that leaves only the head's face showing,
// four legs 4 high and the body, in a body texture B and a head texture H.
constexpr std::array<ShapeRow, 8> PonyFigureRows(const char* Body, const char* Face, double B, double H)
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

// The same figure with the longer head: head and shell 5 deep along y, half a unit further forward.
constexpr std::array<ShapeRow, 8> LongHeadFigureRows(const char* Body, const char* Face, double B, double H)
{
    std::array<ShapeRow, 8> rows = PonyFigureRows(Body, Face, B, H);
    rows[1].yoffset = -4, rows[1].ysize = 5;     // head
    rows[2].yoffset = -3.95, rows[2].ysize = 5;  // shell
    return rows;
}

// The smaller figure: legs 3 high, and body, neck, head and shell a unit lower.
constexpr std::array<ShapeRow, 8> SmallFigureRows(const char* Body, const char* Face, double B, double H)
{
    std::array<ShapeRow, 8> rows = PonyFigureRows(Body, Face, B, H);
    rows[0].zoffset = 6;     // neck
    rows[1].zoffset = 7.5;   // head
    rows[2].zoffset = 7.45;  // shell
    for (size_t leg = 3; leg < 7; ++leg) rows[leg].zsize = 3;
    rows[7].zoffset = 3;     // body
    return rows;
}

// Three blocks of mane and two of tail, the first tail block tilted, in a mane texture M.
constexpr std::array<ShapeRow, 5> PonyManeRows(const char* Hair, double M)
{
    return {{
        // id type name                        image texture variable                     bg closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
        {18, 3, "pony hair 1",                 Hair, SLOT_tex_pony_hair_1,                M, 1, 1,  0.25, -2.9,   11.05, 5,    5,    2,   0, 0},
        {19, 3, "pony hair 2",                 Hair, SLOT_tex_pony_hair_2,                M, 1, 1,  1.75, -2.9,   8.05,  2,    5,    5,   0, 0},
        {20, 3, "pony hair 3",                 Hair, SLOT_tex_pony_hair_3,                M, 1, 1,  0.25, -1.4,   7.55,  5,    2,    5.5, 0, 0},
        {21, 3, "pony tail 1",                 Hair, SLOT_tex_pony_tail_1,                M, 1, 1,  0,     3.1,   6.4,   1,    5,    1,   0, -22.5},
        {22, 3, "pony tail 2",                 Hair, SLOT_tex_pony_tail_2,                M, 1, 1,  0,     6.75,  1.35,  3,    3,    7,   0, 0},
    }};
}

// The mane and tail of the long-headed figure: hair 1 (hair1Depth high), 2 and 3 and two blocks of tail, the
// first tilted, in a mane texture M; hair 2 eases its key.
constexpr std::array<ShapeRow, 5> LongManeRows(const char* Hair, double M, double hair1Depth)
{
    return {{
        // id type name                        image texture variable                     bg closed f11 xoffset yoffset zoffset xsize ysize zsize       zrot xrot yrot easing
        {18, 3, "pony hair 1",                 Hair, SLOT_tex_pony_hair_1,                M, 1, 1,  0.25, -3.45,  11.05, 5,    6,    hair1Depth, 0, 0},
        {19, 3, "pony hair 2",                 Hair, SLOT_tex_pony_hair_2,                M, 1, 1,  1.75, -3.45,  8.05,  2,    6,    5,          0, 0,     0, 1024},
        {20, 3, "pony hair 3",                 Hair, SLOT_tex_pony_hair_3,                M, 1, 1,  0.25, -1.4,   7.55,  5,    2,    5.5,        0, 0},
        {21, 3, "pony tail 1",                 Hair, SLOT_tex_pony_tail_1,                M, 1, 1,  0,     3.1,   6.4,   1,    5,    1,          0, -22.5},
        {22, 3, "pony tail 2",                 Hair, SLOT_tex_pony_tail_2,                M, 1, 1,  0,     6.75,  1.35,  3,    3,    7,          0, 0},
    }};
}

// The runs one after the other, as one model table.
template <size_t... N>
constexpr std::array<ShapeRow, (N + ...)> JoinedRows(const std::array<ShapeRow, N>&... runs)
{
    std::array<ShapeRow, (N + ...)> rows{};
    size_t at = 0;
    ((std::copy(runs.begin(), runs.end(), rows.begin() + at), at += N), ...);
    return rows;
}

}  // namespace Game
