// Debug_NetworkInterface: the remote debugger link and the modes it puts the runner in.
#include "Files/Debug/Debug_NetworkInterface.h"

bool Debug_ErrorCatchMode = false;
bool Debug_Paused = false;
const char* Debug_PendingErrorText = nullptr;

bool Debug_IsConnected()
{
    return false;
}

// Without a link there is nothing to keep alive.
void Debug_StartServiceThread() {}
void Debug_StopServiceThread() {}
