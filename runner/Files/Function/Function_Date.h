// Function_Date: the date builtins over the date values of Files/Base/Date, and the reading of a script's
// date value as seconds.
#pragma once

#include <cstdint>

// (date - 25569) * 86400 truncated toward zero; dates outside the 32-bit range give INT32_MIN.
int32_t Date_ToSeconds(double date);

// The date builtins, registered with the miscellaneous group.
void InitDateFunctions();
