// Function_Networking: the sixteen network_ builtins that give game code TCP and UDP sockets and servers,
// named by their slot in the socket table; what arrives comes back through the async networking event.
#include "Files/Function/Function_Networking.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Networking/kjSocket.h"
#include "Platform/MemoryManager.h"

namespace {

// Checks the count and the kinds of the arguments ('r' a real, 's' a string), reporting the first
// mismatch through the non-fatal error report.
bool ArgumentsAre(int argc, const Value* args, const char* kinds)
{
    // The length of the kinds string is the exact argument count, so "rsr" asks for three
    // arguments: a real, a string, a real. An optional argument cannot be expressed this way.
    int wanted = 0;
    while (kinds[wanted] != '\0') wanted++;
    // The count is settled before any kind is looked at, so the loop below cannot read past the
    // end of args.
    if (argc != wanted) {
        ShowErrorReport("Illegal argument count", false);
        return false;
    }
    for (int i = 0; i < wanted; ++i) {
        bool ok = kinds[i] == 's' ? Value_IsString(&args[i]) : Value_IsReal(&args[i]);
        if (!ok) {
            ShowErrorReport("Illegal argument type", false);
            return false;
        }
    }
    return true;
}

// Frees what result held before writing the number, which makes it fine to call twice on the same
// result. The builtins with a numeric result rely on this: they store a default on entry, which
// any early return leaves in place, and overwrite it once the real outcome is known.
void SetResult(Value* result, double d)
{
    Value_Free(result);
    Value_SetReal(result, d);
}

// The data and size of a send: the size is taken from the buffer's start and never reaches beyond it.
bool SendRange(int bufferId, int size, const uint8_t** data, int* length)
{
    IBuffer* buffer = BufferPool_Get(bufferId);
    // On failure data and length are left untouched, so callers must test the return value before
    // using them. A size of 100 on a 64-byte buffer gives length 64; a size of 0 succeeds with
    // length 0.
    if (buffer == nullptr || size < 0) return false;
    *data = buffer->GetData();
    *length = size < buffer->GetSize() ? size : buffer->GetSize();
    return true;
}

// The client socket of a slot (not a server's), or null.
kjSocket* ClientSocket(int id)
{
    // The range test has to come first, since it guards the index into the slot table.
    if (id < 0 || id >= NETWORK_SOCKET_SLOTS || !Network_Slots[id].used) return nullptr;
    return Network_Slots[id].socket;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Sockets and servers
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_NetworkCreateSocket)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "r")) return;
    // The plain form passes false and a filler 0 where network_create_socket_ext passes true and
    // its second argument.
    SetResult(result, Network_CreateSocket(Arg_TruncOrMin(args, 0), false, 0));
}

BUILTIN(F_NetworkCreateSocketExt)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rr")) return;
    SetResult(result, Network_CreateSocket(Arg_TruncOrMin(args, 0), true, Arg_TruncOrMin(args, 1)));
}

BUILTIN(F_NetworkCreateServer)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    // The last argument is the only difference from network_create_server_raw, which passes true.
    SetResult(result, Network_CreateServer(Arg_TruncOrMin(args, 0), Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), false));
}

BUILTIN(F_NetworkCreateServerRaw)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    SetResult(result, Network_CreateServer(Arg_TruncOrMin(args, 0), Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), true));
}

BUILTIN(F_NetworkConnect)
{
    // An argument mismatch or an unusable slot leaves 0 here, not the -1 that the create and send
    // builtins start from.
    SetResult(result, 0.0);
    if (!ArgumentsAre(argc, args, "rsr")) return;
    Network_Startup();
    kjSocket* socket = ClientSocket(Arg_TruncOrMin(args, 0));
    if (socket == nullptr) {
        ShowErrorReport("Illegal socket index", false);
        return;
    }
    // A blocking handshake services the servers of the table, whose events may destroy this socket.
    socket->Hold();
    int code = socket->ConnectWithHandshake(Arg_TextOrEmpty(args, 1), Arg_TruncOrMin(args, 2));
    // The code was saved in a local first, so nothing reads the socket once the hold is given up.
    kjSocket::Unhold(socket);
    SetResult(result, code);
}

BUILTIN(F_NetworkConnectRaw)
{
    SetResult(result, 0.0);
    if (!ArgumentsAre(argc, args, "rsr")) return;
    Network_Startup();
    kjSocket* socket = ClientSocket(Arg_TruncOrMin(args, 0));
    // Unlike network_connect, a slot without a client socket is passed over without an error
    // report.
    if (socket == nullptr) return;
    SetResult(result, socket->Connect(Arg_TextOrEmpty(args, 1), Arg_TruncOrMin(args, 2)));
}

// ---------------------------------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_NetworkSendPacket)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    kjSocket* socket = Network_SocketOfId(Arg_TruncOrMin(args, 0));
    const uint8_t* data = nullptr;
    int length = 0;
    // The socket is tested first, so the buffer is not looked up without one. Both failures end
    // silently with -1.
    if (socket == nullptr || !SendRange(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), &data, &length)) return;
    SetResult(result, socket->SendPacket(data, length));
}

BUILTIN(F_NetworkSendRaw)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    kjSocket* socket = Network_SocketOfId(Arg_TruncOrMin(args, 0));
    const uint8_t* data = nullptr;
    int length = 0;
    if (socket == nullptr || !SendRange(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), &data, &length)) return;
    // Same checks and clamping as network_send_packet; only the call differs, Send in place of
    // SendPacket.
    SetResult(result, socket->Send(data, length));
}

BUILTIN(F_NetworkSendBroadcast)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rrrr")) return;
    const uint8_t* data = nullptr;
    int length = 0;
    // Tested ahead of the socket, so a bad buffer id is reported even when the socket id is bad
    // too. A missing socket or a negative size gives -1 without a report.
    if (BufferPool_Get(Arg_TruncOrMin(args, 2)) == nullptr) {
        ShowErrorReport("Illegal Buffer ID", false);
        return;
    }
    kjSocket* socket = Network_SocketOfId(Arg_TruncOrMin(args, 0));
    if (socket == nullptr || !SendRange(Arg_TruncOrMin(args, 2), Arg_TruncOrMin(args, 3), &data, &length)) return;
    int code = socket->SendBroadcast(Arg_TruncOrMin(args, 1), data, length);
    // A code of 0 is turned into the number of bytes offered after clamping: asking for 100 bytes
    // of a 64-byte buffer returns 64. Any other code goes back to the script unchanged.
    SetResult(result, code == 0 ? length : code);
}

BUILTIN(F_NetworkSendUDP)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rsrrr")) return;
    int id = Arg_TruncOrMin(args, 0);
    kjSocket* socket = Network_SocketOfId(id);
    int buffer = Arg_TruncOrMin(args, 3);
    int size = Arg_TruncOrMin(args, 4);
    // The buffer is only checked for existence here. Its id and the unclamped size are handed on,
    // as both send paths below take an id and not a data pointer.
    if (socket == nullptr || BufferPool_Get(buffer) == nullptr || size < 0) return;
    // The flag is switched per socket by network_set_config, with parameter 2 for on and 3 for
    // off.
    if (socket->reliable) {
        SetResult(result, Rely_SendReliable(id, Arg_TextOrEmpty(args, 1), Arg_TruncOrMin(args, 2), buffer, size));
    } else {
        SetResult(result, Network_SendBufferUDP(id, Arg_TextOrEmpty(args, 1), Arg_TruncOrMin(args, 2), buffer, size, true));
    }
}

BUILTIN(F_NetworkSendUDPRaw)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "rsrrr")) return;
    int size = Arg_TruncOrMin(args, 4);
    // No socket lookup and no test of the reliable flag happen here, so a socket marked reliable
    // still sends through the plain path.
    SetResult(result, Network_SendBufferUDP(Arg_TruncOrMin(args, 0), Arg_TextOrEmpty(args, 1), Arg_TruncOrMin(args, 2), Arg_TruncOrMin(args, 3), size, false));
}

// ---------------------------------------------------------------------------------------------------
// The rest
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_NetworkResolve)
{
    Value_Free(result);
    // A string is put in place before anything can fail, so both early returns still give the
    // script a string.
    Value_SetString(result, "");
    if (!ArgumentsAre(argc, args, "s")) return;
    char* text = Network_ResolveToText(Arg_TextOrEmpty(args, 0));
    if (text == nullptr) return;
    // The placeholder string is freed before the resolved text replaces it. The text itself is not
    // freed here because the result takes it over.
    Value_Free(result);
    Value_SetStringOwned(result, text);
}

BUILTIN(F_NetworkReceivePacket)
{
    // The result stays 0 on every path; the first and third arguments are only checked for their
    // kind.
    SetResult(result, 0.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    // Received data comes only through the data event.
    if (BufferPool_Get(Arg_TruncOrMin(args, 1)) == nullptr) ShowErrorReport("Illegal Buffer ID", false);
}

BUILTIN(F_NetworkDestroy)
{
    SetResult(result, -1.0);
    if (!ArgumentsAre(argc, args, "r")) return;
    Network_FreeSocketSlot(Arg_TruncOrMin(args, 0));
}

BUILTIN(F_NetworkSetTimeout)
{
    SetResult(result, 0.0);
    if (!ArgumentsAre(argc, args, "rrr")) return;
    kjSocket* socket = Network_SocketOfId(Arg_TruncOrMin(args, 0));
    if (socket == nullptr) return;
    // Any nonzero code becomes -1. A missing socket or an argument mismatch leaves the 0 stored on
    // entry.
    SetResult(result, socket->SetTimeouts(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2)) == 0 ? 0.0 : -1.0);
}

BUILTIN(F_NetworkSetConfig)
{
    SetResult(result, 0.0);
    if (!ArgumentsAre(argc, args, "rr")) return;
    double value = args[1].real;
    // Parameters 0 and 1 change settings shared by all sockets, while 2 and 3 read the second
    // argument as the slot of one socket.
    switch (Arg_TruncOrMin(args, 0)) {
    case 0:
        Network_ConnectTimeout = Arg_TruncOrMin(args, 1);
        break;
    case 1:
        // Values above one half count as true: 1 turns it on, 0.5 and 0 turn it off.
        Network_NonBlockingConnect = value > 0.5;
        break;
    case 2:
    case 3:
        // A slot without a client socket is ignored and the result remains 0. The flag set here
        // decides which path network_send_udp takes.
        if (kjSocket* socket = ClientSocket(Arg_TruncOrMin(args, 1))) socket->reliable = Arg_TruncOrMin(args, 0) == 2;
        break;
    default:
        ShowErrorReport("network_set_config : unknown parameter", false);
        SetResult(result, -1.0);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

namespace {

// The number in a row is the builtin's argument count and equals the length of the kinds string
// its function checks, so change the two together. A row's position decides its function index, so
// reordering rows would renumber the builtins.
const SBuiltinRecord s_NetworkingFunctions[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUDP, 5},
    {"network_send_udp_raw", F_NetworkSendUDPRaw, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_receive_packet", F_NetworkReceivePacket, 3},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
    {"network_set_config", F_NetworkSetConfig, 2},
};

}  // namespace

void InitNetworkingFunctions()
{
    // The socket table is set up before the builtins are registered, so no script call can reach
    // the slots before they are ready.
    Network_InitSocketTable();
    Network_ReadUdpFaultsFromEnvironment();
    Builtin_AddTable(s_NetworkingFunctions);
}
