// ProfileSection: the profiler's active flag and marker calls, which the profiler installs.
#include "Files/Base/ProfileSection.h"

bool Profiler_Active = false;
void (*Profile_BeginSection)(int id) = nullptr;
void (*Profile_EndSection)() = nullptr;
