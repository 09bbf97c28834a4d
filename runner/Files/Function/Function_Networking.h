// Function_Networking: the sixteen network_ builtins that give game code TCP and UDP sockets and servers,
// named by their slot in the socket table; what arrives comes back through the async networking event.
#pragma once

#include "Files/Code/Code_Function.h"

// Empties the socket table and registers the group ("Networking..").
void InitNetworkingFunctions();

BUILTIN(F_NetworkCreateSocket);
BUILTIN(F_NetworkCreateSocketExt);
BUILTIN(F_NetworkCreateServer);
BUILTIN(F_NetworkCreateServerRaw);
BUILTIN(F_NetworkConnect);
BUILTIN(F_NetworkConnectRaw);
BUILTIN(F_NetworkSendPacket);
BUILTIN(F_NetworkSendRaw);
BUILTIN(F_NetworkSendBroadcast);
BUILTIN(F_NetworkSendUDP);
BUILTIN(F_NetworkSendUDPRaw);
BUILTIN(F_NetworkResolve);
BUILTIN(F_NetworkReceivePacket);
BUILTIN(F_NetworkDestroy);
BUILTIN(F_NetworkSetTimeout);
BUILTIN(F_NetworkSetConfig);
