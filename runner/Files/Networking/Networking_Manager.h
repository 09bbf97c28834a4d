// Networking_Manager: the table of 64 socket slots whose indexes are the socket ids game code sees, the
// making of sockets and servers in it, the per-frame network pass, and the networking events (async event
// 68) raised at once with their map.
#pragma once

#include <cstdint>

class kjSocket;
class kjServer;
struct tagIConsole;

constexpr int NETWORK_SOCKET_SLOTS = 64;
constexpr int ASYNC_EVENT_NETWORKING = 68;

// The event types of the networking event's "type" key.
constexpr int NETWORK_EVENT_CONNECT = 1;
constexpr int NETWORK_EVENT_DISCONNECT = 2;
constexpr int NETWORK_EVENT_DATA = 3;
constexpr int NETWORK_EVENT_NONBLOCKING_CONNECT = 4;

// One slot: a socket (client or accepted) or a server.
struct SSocketSlot {
    bool used;
    bool accepted;  // accepted by a server of the table, which services it
    kjSocket* socket;
    kjServer* server;
};

extern SSocketSlot Network_Slots[NETWORK_SOCKET_SLOTS];

// Every slot empty (at builtin registration; what a slot still holds is closed first).
void Network_InitSocketTable();
// The first unused slot, marked used with its other fields cleared; -1 when all 64 are used.
int Network_AllocSocketSlot();
// Frees a used slot: a socket is closed and destroyed, a server destroyed with its accepted clients left
// open in their slots as plain sockets.
void Network_FreeSocketSlot(int slot);
// Frees the used slot that holds the socket; its slot or -1.
int Network_FreeSlotOfSocket(kjSocket* socket);
int Network_FindSlotOfSocket(kjSocket* socket);
// The socket of a valid id (0 to 63, used): the slot's socket, or a server's listening socket; else null.
kjSocket* Network_SocketOfId(int id);

// The network start-up, once before the first socket: nothing to do on this platform.
void Network_Startup();
// A new socket of the type (0 TCP, 1 UDP, 2 Bluetooth, reported as not implemented) in a new slot, bound to
// the port (0 any) when bound, else given a descriptor only for UDP; its id, or -1 after the error report
// when no slot is free.
int Network_CreateSocket(int type, bool bound, int port);
// A new server of the type listening on the port for at most maximum clients (1 to 1014), raw or framed;
// its id, or -1 (after the error report for a maximum out of range or no free slot).
int Network_CreateServer(int type, int port, int maximum, bool raw);

// The per-frame pass: polls every socket, receives on the client sockets, services every server (each
// raising its events at once), then runs the reliable-UDP timers.
void Network_Process();
// Services every server of the table once (while a blocking handshake waits).
void Network_ProcessServers();
// Frees all 64 slots (shut-down).
void Network_Shutdown();

// The networking events. Each fills the one networking map, sets async_load to it, runs the async
// networking event of every instance of every object that has it, and sets async_load back.
void Network_PostConnectEvent(int serverId, int socketId, int port, const char* address, bool connected);
void Network_PostNonBlockingConnectEvent(int socketId, bool succeeded);
void Network_PostDataEvent(int socketId, int bufferId, int size);
// Sends size bytes (-1: the used size) from the start of the buffer as one datagram through the socket
// of the id, framed or plain: the datagram's size, a negative code, or -1 for a bad socket or buffer.
int Network_SendBufferUDP(int socketId, const char* host, int port, int bufferId, int size, bool framed);

// The id of the networking map; -1 before the first event.
int Network_EventMap();

// Rows of 16 bytes: offset, hexadecimal bytes, a tab, then the bytes as letters and digits.
void Network_HexDump(tagIConsole* console, const uint8_t* data, int length);
