// Brommet_Functions: the maker-platform builtins and the settings they keep (seam: only the GUI size so far).
#include "Files/Function/Brommet_Functions.h"

SGUISize Display_GUISize = {-1, -1};
