// Debug_NetworkInterface: the remote debugger link and the modes it puts the runner in.
#include "Files/Debug/Debug_NetworkInterface.h"

bool Debug_ErrorCatchMode = false;
