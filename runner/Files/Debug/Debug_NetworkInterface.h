// Debug_NetworkInterface: the remote debugger link and the modes it puts the runner in.
#pragma once

// Set while the debugger evaluates a watch expression: runtime errors then only set the error flag.
extern bool Debug_ErrorCatchMode;
