// Function_GraphicsArgs: the argument conversions shared by the graphics builtins, and the tables in which
// each family of the graphics group hands its routines to the group's registrar.
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"

class CInstance;

namespace GraphicsArgs {

// Numeric arguments are read as reals without looking at their kind. A double that does not fit a
// signed 32-bit integer (NaN included) converts to 0.
inline int ToInt(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(d);
}

inline double R(const Value* a, int i) { return a[i].real; }
inline float F(const Value* a, int i) { return static_cast<float>(a[i].real); }
inline int Trunc(const Value* a, int i) { return ToInt(std::trunc(a[i].real)); }
// Halves go to the even neighbour (the default rounding mode).
inline int Nearest(const Value* a, int i) { return ToInt(std::nearbyint(a[i].real)); }
inline int FNearest(const Value* a, int i) { return ToInt(std::nearbyint(static_cast<double>(F(a, i)))); }
inline int FFloor(const Value* a, int i) { return ToInt(std::floor(static_cast<double>(F(a, i)))); }
inline int Floor(const Value* a, int i) { return ToInt(std::floor(a[i].real)); }
// Truncation into an unsigned word: reals from 2^31 up keep their high bit.
inline uint32_t Unsigned(const Value* a, int i)
{
    double d = std::trunc(a[i].real);
    if (!(d > -4294967296.0 && d < 4294967296.0)) return 0;
    return d < 0 ? static_cast<uint32_t>(static_cast<int64_t>(d)) : static_cast<uint32_t>(d);
}
inline bool Flag(const Value* a, int i) { return F(a, i) >= 0.5f; }
inline bool DFlag(const Value* a, int i) { return a[i].real >= 0.5; }
inline bool StrictFlag(const Value* a, int i) { return a[i].real > 0.5; }
// A colour rounded to the nearest integer, as the drawing layer takes it.
inline uint32_t Colour(const Value* a, int i) { return static_cast<uint32_t>(Nearest(a, i)); }

}  // namespace GraphicsArgs

// One routine of a family under one registered name; a family's table ends with a null name. The
// registrar enters the names in the group's fixed order, whatever the order of the tables.
struct SGraphicsBuiltin {
    const char* name;
    TRoutine routine;
    int argCount;
};

const SGraphicsBuiltin* GraphicsFamily_Text();        // Function_Graphics.cpp: text
const SGraphicsBuiltin* GraphicsFamily_Sprites();     // Function_Graphics.cpp: sprites and backgrounds
const SGraphicsBuiltin* GraphicsFamily_Colours();     // Function_Graphics.cpp: colour and draw state
const SGraphicsBuiltin* GraphicsFamily_Shapes();      // Function_Shape.cpp
const SGraphicsBuiltin* GraphicsFamily_Textures();    // Function_Texture.cpp
const SGraphicsBuiltin* GraphicsFamily_Display();     // Function_Display.cpp: display, window, screen
const SGraphicsBuiltin* GraphicsFamily_Surfaces();    // Function_Surface.cpp
const SGraphicsBuiltin* GraphicsFamily_Tiles();       // Function_Tile.cpp
const SGraphicsBuiltin* GraphicsFamily_Skeleton();    // Function_Skeleton.cpp
