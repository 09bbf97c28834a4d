// kjServer: a listening TCP or UDP socket with the set of clients it serves: it accepts clients up to its
// limit, greets them and checks their login (unless raw), receives their packets, notices when they
// leave, and reports each as a networking event; in debugger mode it hands debugger frames to the
// debugger link instead.
#include "Files/Networking/kjServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/kjSocket.h"
#include "Platform/MemoryManager.h"

namespace {

// The farewell a refused client gets, without a terminating zero.
const char FAREWELL[] = "QV:BYE";
constexpr int FAREWELL_SIZE = 6;
// Limits what one socket may take in one poll, so that a steady stream of datagrams cannot hold
// the poll; the rest waits in the system for the next one.
constexpr int DATAGRAM_BUDGET = 4096;

// An fd_set has room for descriptors 0 to FD_SETSIZE - 1, and setting or testing a bit outside
// that range would touch memory beyond it. Closed sockets, with descriptor -1, are passed over by
// the same test.
bool Enterable(const kjSocket* socket)
{
    return socket != nullptr && socket->descriptor >= 0 && socket->descriptor < FD_SETSIZE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Socket sets
// ---------------------------------------------------------------------------------------------------

kjSocketSet::kjSocketSet()
{
    FD_ZERO(&bits);
    std::memset(entries, 0, sizeof entries);
}

// There is no check for a socket that is already in the set: a second Add would take a second
// entry, and Remove clears one entry per call.
int kjSocketSet::Add(kjSocket* socket)
{
    if (count >= capacity || !Enterable(socket)) return -1;
    for (kjSocket*& entry : entries) {
        if (entry != nullptr) continue;
        entry = socket;
        FD_SET(socket->descriptor, &bits);
        return 0;
    }
    return -1;
}

bool kjSocketSet::Remove(kjSocket* socket)
{
    for (kjSocket*& entry : entries) {
        // The null test is needed because free entries are null too: Remove(nullptr) would
        // otherwise match one and report success.
        if (entry != socket || socket == nullptr) continue;
        entry = nullptr;
        // The bit is found by the descriptor, so a socket has to be removed before it is closed;
        // once the descriptor is -1 there is no telling which bit was its own.
        if (Enterable(socket)) FD_CLR(socket->descriptor, &bits);
        return true;
    }
    return false;
}

bool kjSocketSet::Contains(const kjSocket* socket) const
{
    for (const kjSocket* entry : entries)
        if (entry == socket && socket != nullptr) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Making and destroying
// ---------------------------------------------------------------------------------------------------

kjServer::kjServer(bool raw) : m_raw(raw)
{
    // Used by ProcessUDP; TCP clients receive into their own packet buffers.
    m_receiveBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(m_receiveBufferSize), __FILE__, __LINE__, true));
}

kjServer::~kjServer()
{
    // Debugger clients belong to no slot: they go with their server. Game clients stay in their slots.
    if (m_socketSet != nullptr) {
        for (kjSocket*& entry : m_socketSet->entries) {
            // In debugger mode the listening socket carries the debugger flag as well. It is left
            // out here because it is discarded once, below.
            if (entry == nullptr || entry == m_listening || !entry->debugger) continue;
            kjSocket* client = entry;
            entry = nullptr;
            kjSocket::Discard(client);
        }
    }
    kjSocket::Discard(m_listening);
    m_listening = nullptr;
    delete m_socketSet;
    delete m_workSet;
    MemoryManager::Free(m_receiveBuffer);
}

// The last release of a doomed server deletes it, so the caller must not touch the server
// afterwards.
void kjServer::Unhold(kjServer* server)
{
    if (server == nullptr) return;
    server->m_holds--;
    if (server->m_holds <= 0 && server->m_doomed) delete server;
}

void kjServer::Discard(kjServer* server)
{
    if (server == nullptr) return;
    if (server->m_holds > 0) {
        // The port is given up at once; the object goes when its running poll ends.
        if (server->m_listening != nullptr) server->m_listening->Close();
        // Both polling loops test this flag before each entry and stop on it.
        server->m_doomed = true;
    } else {
        delete server;
    }
}

int kjServer::Init(int type, int port, int maximumClients, bool debugger, const char* bindAddress)
{
    m_type = type;
    m_maximumClients = maximumClients;
    m_debugger = debugger;
    if (type != SOCKET_TYPE_TCP && type != SOCKET_TYPE_UDP) return -1;
    auto* socket = new kjSocket(type);
    socket->debugger = debugger;
    socket->Create();
    // Judged by the descriptor and not by Create's result, which is also negative when just an
    // option could not be set.
    if (socket->descriptor == -1 || !Enterable(socket)) {
        g_Console.Output("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    // A port outside the port range, or a listening address that is no IPv4 address, cannot be bound.
    int result = -1;
    if (port < 0 || port > 65535) {
        result = -1;
    } else if (bindAddress != nullptr) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        // Text that is no dotted IPv4 address leaves result at -1, so it takes the same failure
        // path as a bind that was refused.
        if (inet_pton(AF_INET, bindAddress, &address.sin_addr) == 1) result = socket->Bind(&address, sizeof address);
    } else {
        result = socket->BindAny(port);
    }
    if (result < 0) {
        g_Console.Output("cannot bind port ");
        delete socket;
        return result;
    }
    if (type == SOCKET_TYPE_TCP) {
        result = socket->Listen(5);
        if (result < 0) {
            g_Console.Output("cannot listen on selected port");
            delete socket;
            return result;
        }
    } else {
        // A UDP server has no client sockets: its listening socket is the one passed to
        // ProcessData, so it needs the debug buffer that TCP clients get in AcceptClient.
        socket->debugBuffer = new Buffer_Standard(m_debuggerBufferSize, BUFFER_GROW, 1);
    }
    // Set after every step that can fail, since Process takes a null listening socket to mean that
    // there is nothing to poll.
    m_listening = socket;
    socket->port = port;
    m_socketSet = new kjSocketSet();
    // The listening socket takes an entry of its own but is not counted in m_clientCount.
    m_socketSet->Add(socket);
    m_workSet = new kjSocketSet();
    return 0;
}

void kjServer::SetId(int id)
{
    m_id = id;
    // Data events carry the id of the socket that received the data, which for a UDP server is the
    // listening socket.
    if (m_listening != nullptr) m_listening->id = id;
}

// The count drops only when the socket was really in the set, so a second removal of the same
// client does not count it twice.
bool kjServer::RemoveSocket(kjSocket* socket)
{
    if (m_socketSet == nullptr || !m_socketSet->Remove(socket)) return false;
    m_clientCount--;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Polling
// ---------------------------------------------------------------------------------------------------

void kjServer::Process()
{
    // No hold is taken here. The caller has to Hold the server around the poll, or a Discard from
    // event code would delete it while the loops below are running.
    if (m_listening == nullptr || m_doomed) return;
    if (m_type == SOCKET_TYPE_TCP) {
        ProcessTCP();
    } else {
        ProcessUDP();
    }
}

bool kjServer::SelectReady()
{
    *m_workSet = *m_socketSet;
    // select wants the highest descriptor plus one: with descriptors 5, 7 and 12 in the set it is
    // given 13. The bits go in as a copy because select overwrites them with its answer.
    int highest = -1;
    for (const kjSocket* entry : m_workSet->entries)
        if (Enterable(entry) && entry->descriptor > highest) highest = entry->descriptor;
    if (highest < 0) return false;
    // Set up anew for each call, since select on Linux changes the time it is given.
    timeval wait{0, 100};
    // A failed select says nothing about which descriptors are ready: the poll ends, as for none.
    return select(highest + 1, &m_workSet->bits, nullptr, nullptr, &wait) > 0;
}

void kjServer::ProcessTCP()
{
    if (!SelectReady()) return;
    for (int e = 0; e < 1024 && !m_doomed; ++e) {
        // The pointer comes from the live set and is merely compared with the copy, so a socket
        // deleted since the copy was made is not dereferenced.
        kjSocket* socket = m_socketSet->entries[e];
        // Only what was in the set when it was copied, with its descriptor ready, is served: an entry made
        // or emptied meanwhile by event code is left for the next poll.
        if (socket == nullptr || m_workSet->entries[e] != socket || !Enterable(socket) ||
            !FD_ISSET(socket->descriptor, &m_workSet->bits))
            continue;
        if (socket == m_listening) {
            AcceptClient();
        } else {
            ServeClient(socket);
        }
    }
}

// Reads the address that the latest Accept left in the listening socket, so it must run before
// another Accept. The client is in no set and no slot yet and can simply be deleted.
void kjServer::Refuse(kjSocket* client)
{
    char text[16];
    if (inet_ntop(AF_INET, &m_listening->peerAddress.sin_addr, text, sizeof text) == nullptr) text[0] = '\0';
    std::memcpy(client->addressText, text, sizeof text);
    g_Console.Output("Client Refused: %s\n", client->addressText);
    if (client->Send(FAREWELL, FAREWELL_SIZE) < FAREWELL_SIZE) g_Console.Output("send error");
    client->Close();
    delete client;
}

void kjServer::AcceptClient()
{
    int descriptor = m_listening->Accept();
    // The waiting connection may have gone between select and accept; that is no error worth
    // reporting.
    if (descriptor < 0) return;
    auto* client = new kjSocket(descriptor, m_type, true);
    int slot = -1;
    // The limit is tested before the count goes up, so with a maximum of 2 the third client is
    // refused. A descriptor too high for the socket set could not be watched and is refused too.
    if (m_clientCount >= m_maximumClients || descriptor >= FD_SETSIZE) {
        Refuse(client);
        return;
    }
    // Game clients get a slot whose number becomes their id. Debugger clients have none: slot
    // stays -1 and the server itself owns them.
    if (!m_debugger) {
        slot = Network_AllocSocketSlot();
        if (slot < 0) {
            Refuse(client);
            return;
        }
        Network_Slots[slot].socket = client;
        Network_Slots[slot].accepted = true;
    } else {
        client->debugger = true;
    }
    // The count and the set entry are made together because RemoveSocket undoes both.
    m_clientCount++;
    m_socketSet->Add(client);
    if (inet_ntop(AF_INET, &m_listening->peerAddress.sin_addr, client->addressText, sizeof client->addressText) == nullptr)
        client->addressText[0] = '\0';
    g_Console.Output("Client(%d) Connected: %s\n", slot, client->addressText);
    // Events for a client report the port this server listens on, not the client's remote port.
    client->port = m_listening->port;
    if (slot >= 0) client->id = slot;
    if (!m_raw) {
        client->state = SOCKET_STATE_LOGIN;
        if (client->Send(HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE) < HANDSHAKE_GREETING_SIZE) {
            RemoveSocket(client);
            g_Console.Output("send error");
            // A client that cannot be greeted is closed rather than left open and unserved.
            if (slot >= 0) {
                Network_FreeSocketSlot(slot);
            } else {
                delete client;
            }
            return;
        }
    }
    if (client->debugger) client->debugBuffer = new Buffer_Standard(m_debuggerBufferSize, BUFFER_GROW, 1);
    if (m_raw) {
        client->state = SOCKET_STATE_CONNECTED;
        // Comes last because event code may destroy the client. Without raw mode this event is
        // posted by ProcessData once the login has matched.
        Network_PostConnectEvent(m_id, client->id, client->port, client->addressText, true);
    }
}

void kjServer::ServeClient(kjSocket* client)
{
    // Event code run by the receive may discard the client; the hold keeps the object valid for
    // the tests that follow.
    client->Hold();
    bool alive = client->ReceiveTCP(this);
    // A ready descriptor that gives no bytes means that the connection has ended. The other tests
    // leave out a client that event code has already discarded or taken out of the set, so its
    // leaving is not handled twice.
    if (!alive && !client->Doomed() && !m_doomed && m_socketSet->Contains(client)) {
        g_Console.Output("Client(%d) Disconnected: %s\n", client->id, client->addressText);
        int port = client->port;
        char address[16];
        std::memcpy(address, client->addressText, sizeof address);
        // Called before the removal and the close, so the hook still finds the client in place.
        if (client->debugger && m_debugHooks != nullptr && m_debugHooks->gone != nullptr) m_debugHooks->gone(client);
        RemoveSocket(client);
        client->Close();
        // Kept because the state is overwritten on the next line, while the event below depends on
        // it: a client that leaves before its login was not announced, so its leaving is not
        // reported either.
        int oldState = client->state;
        client->state = SOCKET_STATE_CLOSED;
        if (!client->debugger) {
            int slot = Network_FreeSlotOfSocket(client);
            if (oldState > SOCKET_STATE_LOGIN) Network_PostConnectEvent(m_id, slot, port, address, false);
        } else {
            // With the hold still on, this only marks the client; the Unhold below deletes it.
            kjSocket::Discard(client);
        }
    }
    kjSocket::Unhold(client);
}

void kjServer::ProcessUDP()
{
    if (!SelectReady()) return;
    for (int e = 0; e < 1024 && !m_doomed; ++e) {
        kjSocket* socket = m_socketSet->entries[e];
        if (socket == nullptr || m_workSet->entries[e] != socket || !Enterable(socket) ||
            !FD_ISSET(socket->descriptor, &m_workSet->bits))
            continue;
        socket->Hold();
        for (int round = 0; round < DATAGRAM_BUDGET && !m_doomed && !socket->Doomed() && socket->descriptor != -1; ++round) {
            int available = socket->Available();
            if (available > m_receiveBufferSize) {
                // Grows by at least 32768 bytes so that slowly rising sizes do not each cost a
                // reallocation: from 65536, a need of 70000 gives 98304, and a need of 120000
                // gives 120000.
                int size = m_receiveBufferSize + 32768 > available ? m_receiveBufferSize + 32768 : available;
                m_receiveBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_receiveBuffer, uint32_t(size), __FILE__, __LINE__));
                m_receiveBufferSize = size;
            }
            // An empty datagram is taken off the queue too, or it would hide every datagram behind it; like
            // any read of nothing, it ends this poll's reading of the socket.
            int n = socket->RecvFrom(m_receiveBuffer, m_receiveBufferSize, MSG_DONTWAIT, socket->addressText, &socket->port);
            if (n <= 0) break;
            // The socket's address text and port now name the sender of this datagram. The next
            // read overwrites them, so event code has to take them during this call.
            ProcessData(socket, m_receiveBuffer, n);
        }
        kjSocket::Unhold(socket);
    }
}

// ---------------------------------------------------------------------------------------------------
// Packets
// ---------------------------------------------------------------------------------------------------

void kjServer::ProcessData(kjSocket* socket, const uint8_t* data, int size)
{
    if (socket->state == SOCKET_STATE_LOGIN) {
        // Only the first 12 bytes are compared; anything read together with them is not delivered.
        bool login;
        if (socket->debugger && m_debugHooks != nullptr && m_debugHooks->loginMatches != nullptr) {
            login = m_debugHooks->loginMatches(data, size);
        } else {
            // The third word must equal the login message's own length. The size test comes first,
            // so a shorter packet is refused without reading past its end.
            login = size >= 12 && Network_ReadWord(data) == HANDSHAKE_LOGIN_WORD1 &&
                    Network_ReadWord(data + 4) == HANDSHAKE_LOGIN_WORD2 &&
                    Network_ReadWord(data + 8) == uint32_t(HANDSHAKE_LOGIN_SIZE);
        }
        if (login) {
            uint8_t answer[HANDSHAKE_ANSWER_SIZE];
            Network_WriteWord(answer, HANDSHAKE_ANSWER_WORD1);
            Network_WriteWord(answer + 4, HANDSHAKE_ANSWER_WORD2);
            Network_WriteWord(answer + 8, HANDSHAKE_ANSWER_SIZE);
            // Sent before the event or hook below, so that nothing event code sends can reach the
            // client ahead of the answer.
            socket->Send(answer, HANDSHAKE_ANSWER_SIZE);
            socket->state = SOCKET_STATE_CONNECTED;
            if (!socket->debugger) {
                Network_PostConnectEvent(m_id, socket->id, socket->port, socket->addressText, true);
            } else if (m_debugHooks != nullptr && m_debugHooks->loggedIn != nullptr) {
                m_debugHooks->loggedIn(socket);
            }
            return;
        }
        g_Console.Output("ERROR: login failed\n");
        // No event is posted, as the client had not been announced. It is then released by whoever
        // owns it: the server for a debugger client, its slot for a game client.
        RemoveSocket(socket);
        if (socket->debugger) {
            kjSocket::Discard(socket);
        } else {
            Network_FreeSlotOfSocket(socket);
        }
        return;
    }
    // A UDP socket goes through no login, so its state is not asked for.
    if (socket->state == SOCKET_STATE_CONNECTED || m_type == SOCKET_TYPE_UDP) {
        // Frames with the debugger words are special on debugger sockets alone; on others they go
        // on as ordinary packets.
        if (socket->debugger && size >= 8 && Network_ReadWord(data) == DEBUG_FRAME_MAGIC &&
            Network_ReadWord(data + 4) == DEBUG_FRAME_MARK) {
            if (socket->debugBuffer != nullptr) socket->debugBuffer->Seek(0, 0);
            if (m_debugHooks != nullptr && m_debugHooks->processFrame != nullptr)
                m_debugHooks->processFrame(socket, socket->debugBuffer, data, size);
            return;
        }
        socket->DeliverPacket(size, data);
    }
}
