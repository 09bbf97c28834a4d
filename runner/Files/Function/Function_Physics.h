// Function_Physics: the physics builtins (worlds, fixtures, bodies, joints, particles) and their registrar.
#pragma once

#include <cstdint>

class CInstance;

// Registers the physics group, in its fixed order.
void InitPhysicsFunctions();
// The instance a joint builtin names: -1 self, -2 other, an object's first instance, or an instance id.
CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other);
// The number of rows of the group's table.
int Physics_BuiltinCount();
