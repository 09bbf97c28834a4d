// TimeLine_Main: the time-line registry.
// The registry arrives with the time-line loader; until then no index names a time line.
#include "Files/TimeLine/TimeLine_Main.h"

const char* TimeLine_GetName(int index)
{
    (void)index;
    return "<undefined>";
}
