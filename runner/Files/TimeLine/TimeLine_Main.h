// TimeLine_Main: the time-line registry.
#pragma once

// The time line's name; "<undefined>" when there is no such time line.
const char* TimeLine_GetName(int index);
