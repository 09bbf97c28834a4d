// Networking_Manager: the table of 64 socket slots whose indexes are the socket ids game code sees, the
// making of sockets and servers in it, the per-frame network pass, and the networking events (async event
// 68) raised at once with their map.
#include "Files/Networking/Networking_Manager.h"

#include <cctype>
#include <cstdio>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Networking/kjServer.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"

SSocketSlot Network_Slots[NETWORK_SOCKET_SLOTS];

namespace {

// The largest client count a server accepts on this platform.
constexpr int MAX_SERVER_CLIENTS = 1014;
// The packet buffer of a socket made by game code.
constexpr int SOCKET_PACKET_BUFFER = 65536;

// The one map of every networking event; -1 until the first event.
int s_EventMap = -1;

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < NETWORK_SOCKET_SLOTS;
}

// The map made on first use, emptied before every later event. A map that game code has destroyed is
// made anew rather than written through a dead id.
int PrepareEventMap()
{
    if (s_EventMap >= 0 && DsMapGet(s_EventMap) != nullptr) {
        DsMapClear(s_EventMap);
    } else {
        s_EventMap = DsMapCreate();
    }
    return s_EventMap;
}

// The socket whose address and port an event of this id reports.
kjSocket* ReportedSocket(int id)
{
    kjSocket* socket = Network_SocketOfId(id);
    return socket;
}

// Runs the networking event on every instance of every object that has it, those already destroyed in
// this step included, with async_load set to the map. Data events go through the event of the instance's object index, the others through the
// instance's own event, as the rest of the runner does for them.
void RaiseEvent(bool dataEvent)
{
    int saved = Async_LoadMap;
    Async_LoadMap = s_EventMap;
    if (Async_EventObserver != nullptr) Async_EventObserver(ASYNC_EVENT_NETWORKING);
    for (int32_t i = 0; i < Object_EventListCounts[EVENT_OTHER][ASYNC_EVENT_NETWORKING]; ++i) {
        const CObject* object = Object_FindByIndex(Object_EventLists[EVENT_OTHER][ASYNC_EVENT_NETWORKING].items[i]);
        if (object == nullptr) continue;
        for (SLinkedListNode<CInstance>* node = object->GetInstances().GetHead(); node != nullptr;) {
            CInstance* inst = node->item;
            node = node->next;
            if (inst == nullptr) continue;
            if (dataEvent) {
                PerformEvent(inst, inst, inst->GetObjectIndex(), EVENT_OTHER, ASYNC_EVENT_NETWORKING);
            } else {
                PerformInstanceEvent(inst, inst, EVENT_OTHER, ASYNC_EVENT_NETWORKING);
            }
        }
    }
    Async_LoadMap = saved;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The socket table
// ---------------------------------------------------------------------------------------------------

void Network_InitSocketTable()
{
    // A table left over from an earlier pass is closed first, so that no descriptor is lost.
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot) Network_FreeSocketSlot(slot);
    for (SSocketSlot& slot : Network_Slots) slot = SSocketSlot{false, false, nullptr, nullptr};
}

int Network_AllocSocketSlot()
{
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot) {
        if (Network_Slots[slot].used) continue;
        Network_Slots[slot] = SSocketSlot{true, false, nullptr, nullptr};
        return slot;
    }
    return -1;
}

void Network_FreeSocketSlot(int slot)
{
    if (!ValidSlot(slot) || !Network_Slots[slot].used) return;
    SSocketSlot& entry = Network_Slots[slot];
    kjSocket* socket = entry.socket;
    kjServer* server = entry.server;
    entry = SSocketSlot{false, false, nullptr, nullptr};
    if (server != nullptr) {
        // The server's clients stay open in their slots and are serviced like client sockets from now on.
        for (SSocketSlot& other : Network_Slots) {
            if (other.used && other.accepted && other.socket != nullptr && server->RemoveSocket(other.socket))
                other.accepted = false;
        }
        kjServer::Discard(server);
    } else if (socket != nullptr) {
        for (SSocketSlot& other : Network_Slots) {
            if (other.used && other.server != nullptr) other.server->RemoveSocket(socket);
        }
        kjSocket::Discard(socket);
    }
    Rely_ForgetSocket(slot);
}

int Network_FindSlotOfSocket(kjSocket* socket)
{
    if (socket == nullptr) return -1;
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot)
        if (Network_Slots[slot].used && Network_Slots[slot].socket == socket) return slot;
    return -1;
}

int Network_FreeSlotOfSocket(kjSocket* socket)
{
    int slot = Network_FindSlotOfSocket(socket);
    if (slot >= 0) Network_FreeSocketSlot(slot);
    return slot;
}

kjSocket* Network_SocketOfId(int id)
{
    if (!ValidSlot(id) || !Network_Slots[id].used) return nullptr;
    if (Network_Slots[id].server != nullptr) return Network_Slots[id].server->ListeningSocket();
    return Network_Slots[id].socket;
}

// ---------------------------------------------------------------------------------------------------
// Making sockets and servers
// ---------------------------------------------------------------------------------------------------

void Network_Startup() {}

int Network_CreateSocket(int type, bool bound, int port)
{
    Network_Startup();
    if (type == SOCKET_TYPE_BLUETOOTH) ShowErrorReport("Error: Bluetooth not yet implemented", false);
    int slot = Network_AllocSocketSlot();
    if (slot < 0) {
        ShowErrorReport("Cannot allocate any more sockets", false);
        return -1;
    }
    auto* socket = new kjSocket(type);
    socket->id = slot;
    socket->AllocPacketBuffer(SOCKET_PACKET_BUFFER);
    Network_Slots[slot].socket = socket;
    if (bound) {
        socket->CreateSocket();
        socket->BindAny(port);
    } else if (type == SOCKET_TYPE_UDP) {
        socket->CreateSocket();
    }
    return slot;
}

int Network_CreateServer(int type, int port, int maximum, bool raw)
{
    if (maximum > MAX_SERVER_CLIENTS) {
        char message[128];
        std::snprintf(message, sizeof message, "Maximum number of clients for server must be less than %d on this platform",
                      MAX_SERVER_CLIENTS);
        ShowErrorReport(message, false);
        return -1;
    }
    if (maximum < 1) {
        ShowErrorReport("Maximum number of clients for server cannot be less than 1", false);
        return -1;
    }
    if (type == SOCKET_TYPE_BLUETOOTH) ShowErrorReport("Error: Bluetooth not yet implemented", false);
    Network_Startup();
    int slot = Network_AllocSocketSlot();
    if (slot < 0) {
        ShowErrorReport("Cannot allocate anymore sockets", false);
        return -1;
    }
    auto* server = new kjServer(raw);
    Network_Slots[slot].server = server;
    if (server->Init(type, port, maximum, false) < 0) {
        delete server;
        Network_Slots[slot] = SSocketSlot{false, false, nullptr, nullptr};
        return -1;
    }
    server->SetId(slot);
    return slot;
}

// ---------------------------------------------------------------------------------------------------
// The network pass
// ---------------------------------------------------------------------------------------------------

void Network_Process()
{
    // Event code may free or fill any slot while the pass walks the table: every slot is read afresh, and
    // what is being worked on is held until the work is done.
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot) {
        if (!Network_Slots[slot].used) continue;
        if (kjSocket* socket = Network_Slots[slot].socket) {
            socket->Hold();
            socket->Poll();
            const SSocketSlot& now = Network_Slots[slot];
            if (now.used && now.socket == socket && now.server == nullptr && !now.accepted && !socket->Doomed() &&
                socket->packetBuffer != nullptr && !socket->Busy()) {
                if (socket->type == SOCKET_TYPE_TCP) {
                    socket->ReceiveTCP(nullptr);
                } else if (socket->type == SOCKET_TYPE_UDP) {
                    socket->ReceiveUDP();
                }
            }
            kjSocket::Unhold(socket);
        } else if (kjServer* server = Network_Slots[slot].server) {
            server->Hold();
            server->Process();
            kjServer::Unhold(server);
        }
    }
    Rely_Process();
}

void Network_ProcessServers()
{
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot) {
        kjServer* server = Network_Slots[slot].used ? Network_Slots[slot].server : nullptr;
        if (server == nullptr) continue;
        server->Hold();
        server->Process();
        kjServer::Unhold(server);
    }
}

void Network_Shutdown()
{
    // The reliable layer's lists and its sequence counter serve every pass of the run: a peer that heard
    // this pass's numbers would drop the next pass's datagrams as repeats were the counter set back.
    for (int slot = 0; slot < NETWORK_SOCKET_SLOTS; ++slot) Network_FreeSocketSlot(slot);
}

// ---------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------

void Network_PostConnectEvent(int serverId, int socketId, int port, const char* address, bool connected)
{
    int map = PrepareEventMap();
    DsMapAddRealDirect(map, "type", connected ? NETWORK_EVENT_CONNECT : NETWORK_EVENT_DISCONNECT);
    DsMapAddRealDirect(map, "id", serverId);
    DsMapAddRealDirect(map, "socket", socketId);
    DsMapAddRealDirect(map, "port", port);
    DsMapAddStringDirect(map, "ip", address != nullptr ? address : "");
    RaiseEvent(false);
}

void Network_PostNonBlockingConnectEvent(int socketId, bool succeeded)
{
    int map = PrepareEventMap();
    kjSocket* socket = ReportedSocket(socketId);
    DsMapAddRealDirect(map, "type", NETWORK_EVENT_NONBLOCKING_CONNECT);
    DsMapAddRealDirect(map, "socket", socketId);
    DsMapAddRealDirect(map, "succeeded", succeeded ? 1.0 : 0.0);
    DsMapAddStringDirect(map, "ip", socket != nullptr ? socket->addressText : "");
    DsMapAddRealDirect(map, "port", socket != nullptr ? socket->port : 0);
    RaiseEvent(false);
}

void Network_PostDataEvent(int socketId, int bufferId, int size)
{
    int map = PrepareEventMap();
    kjSocket* socket = ReportedSocket(socketId);
    DsMapAddRealDirect(map, "type", NETWORK_EVENT_DATA);
    DsMapAddRealDirect(map, "id", socketId);
    DsMapAddRealDirect(map, "buffer", bufferId);
    DsMapAddRealDirect(map, "size", size);
    DsMapAddStringDirect(map, "ip", socket != nullptr ? socket->addressText : "");
    DsMapAddRealDirect(map, "port", socket != nullptr ? socket->port : 0);
    RaiseEvent(true);
}

int Network_SendBufferUDP(int socketId, const char* host, int port, int bufferId, int size, bool framed)
{
    kjSocket* socket = Network_SocketOfId(socketId);
    IBuffer* buffer = BufferPool_Get(bufferId);
    if (socket == nullptr || buffer == nullptr) return -1;
    if (size == -1) size = buffer->GetUsedSize();
    // Never more than the buffer holds.
    if (size < 0) return -1;
    if (size > buffer->GetSize()) size = buffer->GetSize();
    return socket->SendUDP(host, port, buffer->GetData(), size, framed);
}

int Network_EventMap()
{
    return s_EventMap;
}

// ---------------------------------------------------------------------------------------------------
// Hex dump
// ---------------------------------------------------------------------------------------------------

void Network_HexDump(tagIConsole* console, const uint8_t* data, int length)
{
    for (int row = 0; row < length; row += 16) {
        int end = row + 16 < length ? row + 16 : length;
        console->Output("%08x :: ", row);
        for (int i = row; i < end; ++i) console->Output(" %02x", data[i]);
        console->Output("\t");
        for (int i = row; i < end; ++i) console->Output(" %c", std::isalnum(data[i]) ? char(data[i]) : '.');
        console->Output("\n");
    }
}
