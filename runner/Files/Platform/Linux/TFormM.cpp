// TFormM: the game window and its dialog support.
#include "Files/Platform/Linux/TFormM.h"

// No window, so no dialog support yet.
bool TFormM_ShowMessageBox(const char*)
{
    return false;
}
