// Function_Geometry: the 2-D and 3-D geometry builtins of the math group. Directions are degrees counted
// counter-clockwise on the y-down screen, 0 pointing right.
#pragma once

#include "Files/Code/Code_Function.h"

void F_PointDistance(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_PointDistance3D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_PointDirection(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_LengthdirX(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_LengthdirY(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DotProduct(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DotProduct3D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DotProductNormalised(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DotProduct3DNormalised(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_AngleDifference(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
