// kjSocket: one IPv4 socket descriptor with what the networking layer keeps per connection (type, login
// state, peer address, time-outs, packet assembly), its connect and login handshake, the send and receive
// primitives, the packet framing and the delivery of received packets as networking events.
#include "Files/Networking/kjSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Networking/kjServer.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

const char HANDSHAKE_GREETING[HANDSHAKE_GREETING_SIZE] = "QV:NET:HELLO:0001";

// Cleared by each new socket and set by name lookups and Connect. It holds either a getaddrinfo
// code or one of Connect's own negative results.
int Network_LastError = 0;
// In milliseconds, so 50 seconds; it is multiplied by 1000 where it is compared with the
// microsecond clock. The non-blocking handshake applies it to each of its two waits.
int Network_ConnectTimeout = 50000;
// Read by Connect and once more by ConnectWithHandshake, so it must not change between the two.
bool Network_NonBlockingConnect = false;

namespace {

// The blocking handshake waits this long for each of the server's messages.
constexpr int HANDSHAKE_WAIT_MS = 5000;
// One receive call reads at most this much from a stream, so that a peer that never stops sending
// cannot hold the frame; the rest waits in the system for the next frame.
constexpr int RECEIVE_BUDGET = 64 * 1024 * 1024;
// At most this many datagrams are taken from one socket in one call, for the same reason.
constexpr int DATAGRAM_BUDGET = 4096;

// The UDP fault hook (tests only).
double s_DropFraction = 0.0;
double s_ReorderFraction = 0.0;
// Must not be zero: shifts and exclusive-ors keep zero at zero, and every draw would then be the
// same. Network_SetUdpFaults turns a zero seed into 1.
uint32_t s_FaultState = 1;

double NextFaultDraw()
{
    // xorshift32: small, seeded and the same on every run.
    s_FaultState ^= s_FaultState << 13;
    s_FaultState ^= s_FaultState >> 17;
    s_FaultState ^= s_FaultState << 5;
    // The state lies between 1 and 2^32 - 1, so a draw is above 0 and below 1, and a drop fraction
    // of 1 drops everything. From seed 1 the first state is 270369, a draw of about 0.00006.
    return double(s_FaultState) / 4294967296.0;
}

int64_t Now()
{
    return Clock_GetMicroseconds();
}

// Readable or writable within the wait (0: just a look); false on time-out and failure.
bool WaitFor(int descriptor, short events, int waitMs)
{
    if (descriptor < 0) return false;
    pollfd entry{descriptor, events, 0};
    // An error or a hang-up counts as ready too, so that the caller goes on to the read or error
    // query that shows it instead of waiting out the time.
    return poll(&entry, 1, waitMs) > 0 && (entry.revents & (events | POLLERR | POLLHUP)) != 0;
}

// Asking clears the error in the system, so the result has to be used at once. When the query
// itself fails, its errno stands in and still reads as a failure.
int PendingError(int descriptor)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    return error;
}

void DottedText(const in_addr& address, char out[16])
{
    if (inet_ntop(AF_INET, &address, out, 16) == nullptr) out[0] = '\0';
}

bool IsAnswer(const uint8_t* data, int count)
{
    // The count is tested first, so a short read, or the -1 of a failed one, is refused without
    // looking at the bytes. The buffer may even be null then.
    return count >= HANDSHAKE_ANSWER_SIZE && Network_ReadWord(data) == HANDSHAKE_ANSWER_WORD1 &&
           Network_ReadWord(data + 4) == HANDSHAKE_ANSWER_WORD2 && Network_ReadWord(data + 8) == 12;
}

// The third word is the message's own length, which kjServer::ProcessData compares at the other
// end.
void LoginMessage(uint8_t out[HANDSHAKE_LOGIN_SIZE])
{
    Network_WriteWord(out, HANDSHAKE_LOGIN_WORD1);
    Network_WriteWord(out + 4, HANDSHAKE_LOGIN_WORD2);
    Network_WriteWord(out + 8, HANDSHAKE_LOGIN_SIZE);
    Network_WriteWord(out + 12, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Words and frames
// ---------------------------------------------------------------------------------------------------

uint32_t Network_ReadWord(const uint8_t* at)
{
    // Puts the word together byte by byte, lowest first, so neither alignment nor the machine's
    // byte order matters: the bytes 12, 0, 0, 0 give 12. Each byte is widened before its shift,
    // because a high byte shifted by 24 would not fit a signed int.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void Network_WriteWord(uint8_t* at, uint32_t word)
{
    at[0] = uint8_t(word);
    at[1] = uint8_t(word >> 8);
    at[2] = uint8_t(word >> 16);
    at[3] = uint8_t(word >> 24);
}

// Needs 12 readable bytes. The result is the length of the whole frame, or -1 for bytes that the
// caller should treat as plain data. The two kinds count differently: a game frame announces its
// payload alone, so the header is added, while a debugger frame announces its total.
int Network_FrameLength(const uint8_t* header)
{
    uint32_t magic = Network_ReadWord(header);
    uint32_t mark = Network_ReadWord(header + 4);
    uint32_t third = Network_ReadWord(header + 8);
    if (magic == FRAME_MAGIC && mark == FRAME_HEADER_SIZE) {
        // Compared as unsigned, so that a very large word cannot turn negative and pass.
        if (third > uint32_t(NETWORK_MAX_PAYLOAD)) return -1;
        return int(third + FRAME_HEADER_SIZE);
    }
    if (magic == DEBUG_FRAME_MAGIC && mark == DEBUG_FRAME_MARK) {
        // The total length includes the header itself: a smaller one is no frame.
        if (third < FRAME_HEADER_SIZE || third > uint32_t(INT32_MAX)) return -1;
        return int(third);
    }
    return -1;
}

// Tells whether a short read could still grow into a frame, by comparing as much of the two fixed
// words as has come. Three bytes equal to the first three of either magic give true. The length
// word is not compared, since it varies.
bool Network_MayBeFrameStart(const uint8_t* bytes, int count)
{
    uint8_t game[8];
    uint8_t debug[8];
    Network_WriteWord(game, FRAME_MAGIC);
    Network_WriteWord(game + 4, FRAME_HEADER_SIZE);
    Network_WriteWord(debug, DEBUG_FRAME_MAGIC);
    Network_WriteWord(debug + 4, DEBUG_FRAME_MARK);
    int compared = count < 8 ? count : 8;
    // Without the count test, no bytes at all would match both patterns.
    return count > 0 && (std::memcmp(bytes, game, size_t(compared)) == 0 || std::memcmp(bytes, debug, size_t(compared)) == 0);
}

void Network_FramePayload(const uint8_t* data, int length, int* payloadOffset, int* payloadLength)
{
    *payloadOffset = 0;
    *payloadLength = length;
    if (length < int(FRAME_HEADER_SIZE)) return;
    // Only game frames are unwrapped; a debugger frame or plain data keeps offset 0 and its full
    // length.
    if (Network_ReadWord(data) != FRAME_MAGIC || Network_ReadWord(data + 4) != FRAME_HEADER_SIZE) return;
    uint32_t announced = Network_ReadWord(data + 8);
    // With 20 bytes behind the header, an announced 50 gives 20, and an announced 5 gives 5 and
    // leaves the other 15 out.
    uint32_t arrived = uint32_t(length) - FRAME_HEADER_SIZE;
    // A header that announces more than arrived gives what arrived, never bytes beyond it.
    *payloadOffset = int(FRAME_HEADER_SIZE);
    *payloadLength = int(announced < arrived ? announced : arrived);
}

// ---------------------------------------------------------------------------------------------------
// Making, holding and destroying
// ---------------------------------------------------------------------------------------------------

kjSocket::kjSocket(int socketType) : type(socketType)
{
    Network_LastError = 0;
}

kjSocket::kjSocket(int existing, int socketType, bool withBuffer) : kjSocket(socketType)
{
    descriptor = existing;
    // Without a packet buffer ReceiveTCPPackets and ReceiveUDP return at once, so a socket that is
    // to receive needs one from here or from AllocPacketBuffer.
    if (withBuffer) AllocPacketBuffer(4096);
}

// The debug buffer is owned by the socket, whoever made it. A datagram still held by the fault
// hook is dropped, not sent.
kjSocket::~kjSocket()
{
    MemoryManager::Free(packetBuffer);
    MemoryManager::Free(m_sendBuffer);
    MemoryManager::Free(m_heldDatagram);
    delete debugBuffer;
    CloseDescriptor();
    // Separate from the main descriptor: Close leaves it open, and it is given up here.
    if (broadcastDescriptor != -1) {
        shutdown(broadcastDescriptor, SHUT_RDWR);
        close(broadcastDescriptor);
        broadcastDescriptor = -1;
    }
}

void kjSocket::Unhold(kjSocket* socket)
{
    if (socket == nullptr) return;
    socket->m_holds--;
    // This may delete the socket, so the caller must not use it after its last Unhold.
    if (socket->m_holds <= 0 && socket->m_doomed) delete socket;
}

void kjSocket::Discard(kjSocket* socket)
{
    if (socket == nullptr) return;
    // Closed even while held: the receive loops test the descriptor after handing data on, and so
    // stop reading from a socket that event code has discarded.
    socket->Close();
    socket->state = SOCKET_STATE_CLOSED;
    if (socket->m_holds > 0) {
        socket->m_doomed = true;
    } else {
        delete socket;
    }
}

// The old contents are lost, unlike with GrowPacketBuffer, so this must not be called while part
// of a packet is gathered.
void kjSocket::AllocPacketBuffer(int size)
{
    MemoryManager::Free(packetBuffer);
    packetBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, true));
    packetBufferSize = size;
}

// Keeps the bytes gathered so far, but the buffer may move: pointers into it are stale afterwards.
void kjSocket::GrowPacketBuffer(int size)
{
    if (size <= packetBufferSize) return;
    packetBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(packetBuffer, uint32_t(size), __FILE__, __LINE__));
    packetBufferSize = size;
}

// ---------------------------------------------------------------------------------------------------
// Descriptors and options
// ---------------------------------------------------------------------------------------------------

int kjSocket::Create()
{
    if (type == SOCKET_TYPE_TCP) {
        descriptor = socket(AF_INET, SOCK_STREAM, 0);
    } else if (type == SOCKET_TYPE_UDP) {
        descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    } else {
        return -1;
    }
    // From here on a negative result can come with an open descriptor, which the caller still has
    // to close.
    if (descriptor == -1) return -1;
    int on = 1;
    int result = setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (result < 0) return result;
    linger off{0, 0};
    result = setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    if (result < 0) return result;
    int nonBlocking = 1;
    if (ioctl(descriptor, FIONBIO, &nonBlocking) < 0) g_Console.Output("Error: Can't put sopcket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

// Makes the bare descriptor: unlike Create it sets no options or time-outs and leaves it blocking.
void kjSocket::CreateSocket()
{
    if (type == SOCKET_TYPE_UDP) {
        descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    } else {
        descriptor = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    }
}

int kjSocket::SetTimeouts(int receiveMs, int sendMs)
{
    // Stored before they are applied, so that Create can give the same values to a new descriptor.
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    // Split into seconds and microseconds: 2500 ms becomes 2 s and 500000 microseconds. A value of
    // zero means no time-out to the system.
    timeval receive{receiveMs / 1000, (receiveMs % 1000) * 1000};
    int result = setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    if (result != 0) return result;
    timeval send{sendMs / 1000, (sendMs % 1000) * 1000};
    return setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
}

int kjSocket::Bind(const sockaddr_in* address, int length)
{
    int result = bind(descriptor, reinterpret_cast<const sockaddr*>(address), socklen_t(length));
    if (result < 0)
        g_Console.Output("Error: Socket %d Can't bind port %d -- %d\n", descriptor, int(ntohs(address->sin_port)), errno);
    return result;
}

int kjSocket::BindAny(int bindPort)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The cast keeps the low 16 bits, so 65616 would bind port 80; the caller has to check the
    // range first, as kjServer::Init does.
    address.sin_port = htons(uint16_t(bindPort));
    return Bind(&address, sizeof address);
}

int kjSocket::Listen(int backlog)
{
    int result = listen(descriptor, backlog);
    if (result < 0) g_Console.Output("Error: Can't listen to socket\n");
    return result;
}

int kjSocket::Accept()
{
    // Set anew each time because accept overwrites the length. The peer's address stays in this
    // listening socket until the next Accept, and the server reads it from here.
    addressLength = sizeof peerAddress;
    socklen_t length = socklen_t(addressLength);
    int client = accept(descriptor, reinterpret_cast<sockaddr*>(&peerAddress), &length);
    addressLength = int(length);
    return client < 0 ? -1 : client;
}

void kjSocket::CloseDescriptor()
{
    if (descriptor == -1) return;
    // The shutdown ends the connection even if another process holds a copy of the descriptor,
    // which close alone would not do.
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
    // The -1 marks the socket as closed for every method here and makes a second close do nothing.
    descriptor = -1;
}

// The state is left alone; kjSocket::Discard and the server set it to closed themselves.
void kjSocket::Close()
{
    CloseDescriptor();
    MemoryManager::Free(m_heldDatagram);
    m_heldDatagram = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------------

sockaddr_in* kjSocket::ResolveAddress(const char* host)
{
    if (host == nullptr) {
        Network_LastError = EAI_NONAME;
        return nullptr;
    }
    // The caller owns the result and must free it. The port stays zero until the caller fills it
    // in.
    auto* address = static_cast<sockaddr_in*>(MemoryManager::Alloc(sizeof(sockaddr_in), __FILE__, __LINE__, true));
    address->sin_family = AF_INET;
    address->sin_port = 0;
    const char* name = std::strcmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    in_addr_t direct = inet_addr(name);
    if (direct != INADDR_NONE) {
        address->sin_addr.s_addr = direct;
        return address;
    }
    addrinfo hints{};
    // Limits the answers to IPv4, which the cast of the first result below relies on. The lookup
    // blocks until it is answered or fails.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    int code = getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0 || found == nullptr) {
        Network_LastError = code != 0 ? code : EAI_NONAME;
        MemoryManager::Free(address);
        return nullptr;
    }
    address->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

// The caller owns the returned text; null means that the name could not be resolved, with the
// reason in Network_LastError.
char* Network_ResolveToText(const char* host)
{
    sockaddr_in* address = kjSocket::ResolveAddress(host);
    if (address == nullptr) return nullptr;
    char text[16];
    DottedText(address->sin_addr, text);
    MemoryManager::Free(address);
    return String_Duplicate(text);
}

// ---------------------------------------------------------------------------------------------------
// Connecting and the login handshake
// ---------------------------------------------------------------------------------------------------

int kjSocket::Connect(const char* host, int connectPort)
{
    sockaddr_in* address = ResolveAddress(host);
    if (address == nullptr) return Network_LastError;
    address->sin_port = htons(uint16_t(connectPort));
    // Stored before the attempt, so they name the target even when it fails.
    DottedText(address->sin_addr, addressText);
    port = connectPort;
    // A descriptor that cannot be made fails at the connect below, which reports it.
    if (descriptor == -1) descriptor = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The blocking path puts these flags back on success. Non-blocking mode makes connect return
    // at once, which lets the poll below limit the wait.
    int oldFlags = fcntl(descriptor, F_GETFL, 0);
    fcntl(descriptor, F_SETFL, oldFlags | O_NONBLOCK);
    int result = connect(descriptor, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    MemoryManager::Free(address);
    // EINPROGRESS is the usual answer of a non-blocking connect and means that the attempt is
    // under way.
    if (result < 0 && errno != EINPROGRESS) {
        g_Console.Output("socket error connecting %d\n", errno);
        CloseDescriptor();
        return Network_LastError = -1;
    }
    if (Network_NonBlockingConnect) {
        connecting = true;
        connectStart = Now();
        // Here 0 means started, not connected: Poll follows the attempt and posts the outcome as
        // an event.
        return Network_LastError = 0;
    }
    // poll rather than select: a descriptor number past select's fixed set size is waited for the same way.
    pollfd writable{descriptor, POLLOUT, 0};
    // A negative time-out is no time to wait: the wait fails as an invalid argument.
    int ready = -1;
    if (Network_ConnectTimeout < 0) {
        errno = EINVAL;
    } else {
        ready = poll(&writable, 1, Network_ConnectTimeout);
    }
    if (ready > 0) {
        // A descriptor also becomes writable when its connection attempt has failed; the pending
        // error tells the two apart.
        if (PendingError(descriptor) == 0) {
            fcntl(descriptor, F_SETFL, oldFlags);
            return Network_LastError = 0;
        }
        CloseDescriptor();
        return Network_LastError = -1;
    }
    if (ready == 0) {
        g_Console.Output("Socket timeout connecting\n");
        CloseDescriptor();
        return Network_LastError = -5;
    }
    g_Console.Output("Socket error selecting %d\n", errno);
    CloseDescriptor();
    return Network_LastError = -6;
}

int kjSocket::ConnectWithHandshake(const char* host, int connectPort)
{
    int result = Connect(host, connectPort);
    if (result != 0) return result;
    if (Network_NonBlockingConnect) {
        // The greeting cannot be read before the connection stands, so Poll starts the handshake
        // once it does.
        handshakeWanted = true;
        return 0;
    }
    int count = WaitReceive(HANDSHAKE_WAIT_MS, HANDSHAKE_GREETING_SIZE);
    // The count is compared first, so a greeting that came short, or a missing packet buffer,
    // fails without the bytes being looked at.
    if (count != HANDSHAKE_GREETING_SIZE || std::memcmp(packetBuffer, HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE) != 0) {
        Close();
        return -1;
    }
    uint8_t login[HANDSHAKE_LOGIN_SIZE];
    LoginMessage(login);
    // The result is not tested: a login that did not go out shows below as an answer that does not
    // come.
    Send(login, HANDSHAKE_LOGIN_SIZE);
    count = WaitReceive(HANDSHAKE_WAIT_MS, HANDSHAKE_ANSWER_SIZE);
    if (!IsAnswer(packetBuffer, count)) {
        Close();
        return -1;
    }
    g_Console.Output("Socket Connected.\n");
    return 0;
}

int kjSocket::ReceiveInto(int wanted)
{
    return ReceiveAt(0, wanted);
}

int kjSocket::ReceiveAt(int offset, int wanted)
{
    // Without a buffer or enough room, 0 is returned, the same as when nothing has arrived.
    if (packetBuffer == nullptr || offset + wanted > packetBufferSize) return 0;
    int held = 0;
    // Never more than the wanted count is taken: what follows belongs to the packets after the message.
    while (held < wanted) {
        // Looks before reading, because the descriptor may be in blocking mode and the read would
        // then wait.
        if (Available() <= 0) break;
        int n = Recv(packetBuffer + offset + held, wanted - held, 0);
        if (n <= 0) break;
        held += n;
    }
    return held;
}

int kjSocket::WaitReceive(int timeoutMs, int wanted)
{
    int64_t start = Now();
    int held = 0;
    // A message that arrives in pieces is collected until it is whole or the time is up.
    for (;;) {
        // Asks just for what is missing: with 10 of 16 bytes held, it reads at most 6 more at
        // offset 10.
        int n = ReceiveAt(held, wanted - held);
        held += n;
        // A result below the wanted count is the caller's sign of a time-out or a closed socket.
        if (held >= wanted || descriptor == -1) return held;
        if (Now() - start > int64_t(timeoutMs) * 1000) return held;
        if (n == 0) {
            // A server of this same program must get the chance to answer.
            Network_ProcessServers();
            // Waits up to a millisecond, which keeps the loop from spinning while nothing comes.
            WaitFor(descriptor, POLLIN, 1);
        }
    }
}

// Makes at most one move of the non-blocking handshake per call, going through phases 0, 1 and 3.
// Returns 0 on failure with the socket closed, 1 while it goes on, and 2 when the login has been
// answered.
int kjSocket::HandshakeStep()
{
    int64_t now = Now();
    bool expired = now - handshakeStart > int64_t(Network_ConnectTimeout) * 1000;
    switch (handshakePhase) {
    case 0:
        // The expiry worked out above used the old start time; this phase does not look at it.
        handshakeStart = now;
        g_Console.Output("handshake start %lld\n", (long long)handshakeStart);
        handshakePhase = 1;
        return 1;
    case 1: {
        // Only counts the bytes; a greeting that has come in part stays in the system until all of
        // it is there.
        int available = Available();
        g_Console.Output("handshake wait1 peek %d\n", available);
        if (expired && available == 0) {
            g_Console.Output("handshake wait1 time_expired %lld %lld\n", (long long)handshakeStart, (long long)now);
            Close();
            return 0;
        }
        if (!expired && available < HANDSHAKE_GREETING_SIZE) {
            g_Console.Output("handshake wait1 %d < %d\n", available, HANDSHAKE_GREETING_SIZE);
            return 1;
        }
        // A greeting that has not come in full when the time is up fails silently, as a longer one does.
        if (available != HANDSHAKE_GREETING_SIZE) {
            Close();
            return 0;
        }
        uint8_t greeting[HANDSHAKE_GREETING_SIZE];
        int n = Recv(greeting, HANDSHAKE_GREETING_SIZE, 0);
        g_Console.Output("handshake wait1 read %d\n", n);
        if (n < HANDSHAKE_GREETING_SIZE || std::memcmp(greeting, HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE) != 0) {
            Close();
            return 0;
        }
        uint8_t login[HANDSHAKE_LOGIN_SIZE];
        LoginMessage(login);
        Send(login, HANDSHAKE_LOGIN_SIZE);
        // The clock starts again, so the answer gets a full time-out of its own.
        handshakeStart = now;
        handshakePhase = 3;
        return 1;
    }
    case 3: {
        int available = Available();
        g_Console.Output("handshake wait2 peek %d\n", available);
        // Only an answer that has not begun when the time is up fails; part of one is waited for beyond it.
        if (expired && available == 0) {
            Close();
            return 0;
        }
        // Data that the server sends right after its answer stays for the packets.
        if (available < HANDSHAKE_ANSWER_SIZE) return 1;
        uint8_t answer[HANDSHAKE_ANSWER_SIZE];
        int n = Recv(answer, HANDSHAKE_ANSWER_SIZE, 0);
        // A failed read gives -1, which IsAnswer refuses without looking at the bytes.
        if (!IsAnswer(answer, n)) {
            Close();
            return 0;
        }
        g_Console.Output("Socket Connected.\n");
        return 2;
    }
    default:
        return 1;
    }
}

void kjSocket::Poll()
{
    // A held datagram that no later send has followed goes out here, so it is late but not lost.
    if (m_heldDatagram != nullptr) SendHeld();
    if (connecting) {
        bool failed = false;
        if (WaitFor(descriptor, POLLOUT, 0)) {
            if (PendingError(descriptor) == 0) {
                connecting = false;
                connectStart = 0;
                // No event yet: the handshake begins in this same call, further down, and its
                // outcome is what gets reported.
                if (handshakeWanted) {
                    handshakePhase = 0;
                    handshaking = true;
                } else {
                    Network_PostNonBlockingConnectEvent(id, true);
                    // Returns at once, because event code may have destroyed the socket.
                    return;
                }
            } else {
                failed = true;
            }
        } else if (Now() - connectStart > int64_t(Network_ConnectTimeout) * 1000) {
            failed = true;
        }
        if (failed) {
            connecting = false;
            CloseDescriptor();
            Network_PostNonBlockingConnectEvent(id, false);
            return;
        }
    }
    if (handshaking) {
        int step = HandshakeStep();
        if (step == 0) {
            // Cleared before the event, after which the socket may be gone.
            handshaking = false;
            Network_PostNonBlockingConnectEvent(id, false);
        } else if (step == 2) {
            handshaking = false;
            Network_PostNonBlockingConnectEvent(id, true);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Sending and receiving
// ---------------------------------------------------------------------------------------------------

int kjSocket::Send(const void* data, int length)
{
    if (descriptor == -1) return -1;
    // A peer that has gone must give a failed send, not end the program with SIGPIPE.
    ssize_t sent = send(descriptor, data, size_t(length), callFlags | MSG_NOSIGNAL);
    // May be less than length when the system takes just part of the data, so callers that need
    // all of it compare the count.
    return sent < 0 ? -1 : int(sent);
}

bool kjSocket::SendHeld()
{
    uint8_t* datagram = m_heldDatagram;
    // Taken out of the member first, so that on every path the datagram is freed once and the
    // place is open for another.
    m_heldDatagram = nullptr;
    if (datagram == nullptr || descriptor == -1) {
        MemoryManager::Free(datagram);
        return false;
    }
    // The result is not used: SendTo reported success for this datagram when it was held back.
    sendto(descriptor, datagram, size_t(m_heldLength), callFlags | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&m_heldAddress), sizeof m_heldAddress);
    MemoryManager::Free(datagram);
    return true;
}

// Returns 0 on success, not a byte count; SendUDP turns that into the size.
int kjSocket::SendTo(const char* host, int toPort, const void* data, int length)
{
    sockaddr_in* address = ResolveAddress(host);
    if (address == nullptr) return Network_LastError;
    address->sin_port = htons(uint16_t(toPort));
    if (s_DropFraction > 0.0 || s_ReorderFraction > 0.0) {
        // One draw decides between the outcomes: with drop 0.1 and reorder 0.2, a draw below 0.1
        // drops, one from 0.1 up to 0.3 holds back, and the rest send.
        double draw = NextFaultDraw();
        if (draw < s_DropFraction) {
            MemoryManager::Free(address);
            // Reported as success, since a sender does not learn of a real loss in the network
            // either.
            return 0;
        }
        // One datagram can be held at a time. If the draw asks for another while one is held, the
        // new one is sent normally, which then releases the first.
        if (draw < s_DropFraction + s_ReorderFraction && m_heldDatagram == nullptr && descriptor != -1 && length > 0) {
            m_heldDatagram = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(length), __FILE__, __LINE__, false));
            std::memcpy(m_heldDatagram, data, size_t(length));
            m_heldLength = length;
            m_heldAddress = *address;
            MemoryManager::Free(address);
            return 0;
        }
    }
    ssize_t sent = descriptor == -1 ? -1
                                    : sendto(descriptor, data, size_t(length), callFlags | MSG_NOSIGNAL,
                                             reinterpret_cast<const sockaddr*>(address), sizeof *address);
    MemoryManager::Free(address);
    // Follows the send above, and that makes the reordering: with A held and B sent now, the peer
    // gets B and then A.
    if (m_heldDatagram != nullptr) SendHeld();
    if (sent < 0) return -2;
    if (sent < length) return -3;
    return 0;
}

int kjSocket::SendBroadcast(int toPort, const void* data, int length)
{
    // Made at the first broadcast and kept for later ones. If the broadcast option cannot be set,
    // the descriptor stays and the failure shows in the send.
    if (broadcastDescriptor == -1) {
        broadcastDescriptor = socket(AF_INET, SOCK_DGRAM, 0);
        if (broadcastDescriptor == -1) return -1;
        int on = 1;
        if (setsockopt(broadcastDescriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
            g_Console.Output("Error setting SO_BROADCAST\n");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    address.sin_port = htons(uint16_t(toPort));
    ssize_t sent = sendto(broadcastDescriptor, data, size_t(length), callFlags | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) return -3;
    if (sent < length) return -4;
    return 0;
}

int kjSocket::Recv(void* buffer, int length, int flags)
{
    // A closed socket gives -1 and a request for nothing gives 0. From a stream, 0 with a positive
    // length means that the peer has ended the connection.
    if (descriptor == -1 || length <= 0) return descriptor == -1 ? -1 : 0;
    ssize_t n = recv(descriptor, buffer, size_t(length), flags | callFlags);
    return n < 0 ? -1 : int(n);
}

// addressOut must have room for 16 bytes. It and the port are left untouched when nothing could be
// read.
int kjSocket::RecvFrom(void* buffer, int length, int flags, char* addressOut, int* portOut)
{
    if (descriptor == -1) return -1;
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t n = recvfrom(descriptor, buffer, size_t(length), flags | callFlags, reinterpret_cast<sockaddr*>(&sender),
                         &senderLength);
    if (n < 0) return -1;
    DottedText(sender.sin_addr, addressOut);
    *portOut = ntohs(sender.sin_port);
    return int(n);
}

// For a stream this counts the bytes waiting; for UDP on Linux it is the size of the next
// datagram. A closed socket, a failed query and an empty datagram all give 0.
int kjSocket::Available()
{
    if (descriptor == -1) return 0;
    int count = 0;
    if (ioctl(descriptor, FIONREAD, &count) < 0) return 0;
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Framing and delivery
// ---------------------------------------------------------------------------------------------------

uint8_t* kjSocket::SendSpace(int size)
{
    // SendPacket and SendUDP share this buffer and it only grows. Its contents last until the next
    // of those calls, and growing may move it.
    if (size > m_sendBufferSize) {
        m_sendBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_sendBuffer, uint32_t(size), __FILE__, __LINE__));
        m_sendBufferSize = size;
    }
    return m_sendBuffer;
}

int kjSocket::SendPacket(const void* data, int length)
{
    // The same limit as in Network_FrameLength, so a frame sent here is not taken for plain data
    // at the other end.
    if (length < 0 || length > NETWORK_MAX_PAYLOAD) return -1;
    if (g_CommandLine.networkDebug) {
        g_Console.Output("WRI : ");
        Network_HexDump(&g_Console, static_cast<const uint8_t*>(data), length);
    }
    uint8_t* packet = SendSpace(length + int(FRAME_HEADER_SIZE));
    Network_WriteWord(packet, FRAME_MAGIC);
    Network_WriteWord(packet + 4, FRAME_HEADER_SIZE);
    Network_WriteWord(packet + 8, uint32_t(length));
    if (length > 0) std::memcpy(packet + FRAME_HEADER_SIZE, data, size_t(length));
    // Header and payload go out in one call. The returned count includes the header, and an empty
    // payload sends the header alone.
    return Send(packet, length + int(FRAME_HEADER_SIZE));
}

int kjSocket::SendUDP(const char* host, int toPort, const void* data, int length, bool framed)
{
    int header = framed ? int(FRAME_HEADER_SIZE) : 0;
    // Checked by subtraction, because adding the header to a length near the int limit would
    // overflow.
    if (length < 0 || length > INT32_MAX - header) return -1;
    int size = length + header;
    // Asks for at least one byte, so that an empty datagram still has a buffer to point to.
    uint8_t* datagram = SendSpace(size > 0 ? size : 1);
    if (framed) {
        Network_WriteWord(datagram, FRAME_MAGIC);
        Network_WriteWord(datagram + 4, FRAME_HEADER_SIZE);
        Network_WriteWord(datagram + 8, uint32_t(length));
    }
    if (length > 0) std::memcpy(datagram + header, data, size_t(length));
    int result = SendTo(host, toPort, datagram, size);
    // Success gives the full size with any header, also for a datagram that the fault hook dropped
    // or held.
    return result < 0 ? result : size;
}

bool kjSocket::ReceiveTCP(kjServer* server)
{
    Hold();
    // Kept in a local because the Unhold may delete this socket.
    bool anyRead = ReceiveTCPPackets(server);
    Unhold(this);
    return anyRead;
}

// Gathers packets across calls. expectedLength is 0 between packets, -2 while a header is
// incomplete, -1 for plain data, and otherwise the whole frame's length; receivedCount is how much
// of it packetBuffer holds. False means that nothing was read, which the server takes for a
// connection that has ended.
bool kjSocket::ReceiveTCPPackets(kjServer* server)
{
    if (packetBuffer == nullptr) return false;
    bool anyRead = false;
    int budget = RECEIVE_BUDGET;
    for (;;) {
        // 1. The header of the next packet (or the rest of one that arrived in pieces).
        if (expectedLength == 0 || expectedLength == -2) {
            // With -2 the count is kept, so the read below continues the header where the last
            // call stopped.
            if (expectedLength == 0) receivedCount = 0;
            int available = Available();
            if (available <= 0) break;
            // Stops at the header's end, so that the frame's length is known before any of its
            // body is taken, and no byte of the next frame is.
            int n = Recv(packetBuffer + receivedCount, int(FRAME_HEADER_SIZE) - receivedCount, 0);
            if (n <= 0) break;
            anyRead = true;
            budget -= n;
            receivedCount += n;
            if (receivedCount < int(FRAME_HEADER_SIZE)) {
                // The start of a frame whose header has not arrived in full waits for the rest; any other
                // short start is plain data.
                if (Network_MayBeFrameStart(packetBuffer, receivedCount)) {
                    expectedLength = -2;
                    break;
                }
                expectedLength = -1;
            } else {
                // The announced length is not believed yet: room is made as the frame's bytes come.
                expectedLength = Network_FrameLength(packetBuffer);
            }
        }
        // 2. and 3. The body: the rest of the frame, or what fits for plain data.
        int room = expectedLength > 0 ? expectedLength - receivedCount : packetBufferSize - receivedCount;
        // A frame without a body has no room left and goes straight to its delivery; waiting for
        // bytes here would hold it back until the next packet.
        if (room > 0) {
            int available = Available();
            if (available <= 0) break;
            if (expectedLength > 0) {
                MakeFrameRoom(available < room ? available : room);
                // The buffer may be smaller than the rest of the frame, and the read must not go
                // past it. The loop comes back for what is left.
                if (room > packetBufferSize - receivedCount) room = packetBufferSize - receivedCount;
            }
            int n = Recv(packetBuffer + receivedCount, room, 0);
            if (n <= 0) break;
            anyRead = true;
            budget -= n;
            receivedCount += n;
        }
        // 4. A complete frame is handed on.
        if (expectedLength > 0 && receivedCount >= expectedLength) {
            DeliverAccumulated(server);
            // Event code may have discarded or closed the socket. The result is true because the
            // bytes of that packet were read.
            if (m_doomed || descriptor == -1) return true;
        }
        // 5. Plain data fills the buffer: it doubles, and a buffer whose double no int holds hands its bytes on.
        if (expectedLength == -1 && receivedCount >= packetBufferSize) {
            if (packetBufferSize <= INT32_MAX / 2) {
                GrowPacketBuffer(packetBufferSize * 2);
            } else {
                DeliverAccumulated(server);
                if (m_doomed || descriptor == -1) return true;
            }
        }
        // What was read of an unfinished frame stays in the buffer with its counters for the next
        // call.
        if (budget <= 0) break;
    }
    // 6. Plain data is handed on in the pieces in which it was read.
    if (expectedLength == -1 && receivedCount > 0) DeliverAccumulated(server);
    return anyRead;
}

void kjSocket::MakeFrameRoom(int arrived)
{
    // From a full buffer of 4096 with 1000 bytes waiting, a frame of 100000 gets 8192, and one of
    // 6000 gets 6000. With 20000 waiting, the long frame gets the needed 24096.
    int needed = receivedCount + arrived;
    if (needed <= packetBufferSize) return;
    // The buffer at least doubles, so that a long frame is copied a few times only, but never past the
    // frame's end nor to more than twice the bytes that came.
    int64_t doubled = int64_t(packetBufferSize) * 2;
    int64_t size = doubled < expectedLength ? doubled : expectedLength;
    GrowPacketBuffer(size > needed ? int(size) : needed);
}

void kjSocket::DeliverAccumulated(kjServer* server)
{
    int length = receivedCount;
    // Reset before the delivery, since event code may destroy the socket or receive on it again.
    // The length is kept in a local, and the bytes stay in packetBuffer.
    expectedLength = 0;
    receivedCount = 0;
    if (server != nullptr) {
        // A server's client goes through ProcessData, which handles logins and debugger frames; a
        // socket without a server delivers directly.
        server->ProcessData(this, packetBuffer, length);
    } else {
        DeliverPacket(length, nullptr);
    }
}

void kjSocket::ReceiveUDP()
{
    if (packetBuffer == nullptr) return;
    // Keeps the object valid for the loop's own tests after event code has discarded it.
    Hold();
    for (int round = 0; round < DATAGRAM_BUDGET && !m_doomed && descriptor != -1; ++round) {
        if (!WaitFor(descriptor, POLLIN, 0)) break;
        int available = Available();
        // Makes room first, because a datagram larger than the buffer would be cut and its rest
        // lost. From 4096, a datagram of 9000 grows it to 36864.
        if (available > packetBufferSize) GrowPacketBuffer(packetBufferSize + 32768 > available ? packetBufferSize + 32768 : available);
        // An empty datagram is taken off the queue too, or it would hide every datagram behind it; like
        // any read of nothing, it ends this pass's reading.
        int n = RecvFrom(packetBuffer, packetBufferSize, MSG_DONTWAIT, addressText, &port);
        if (n <= 0) break;
        if (!reliable) {
            DeliverPacket(n, nullptr);
            continue;
        }
        const uint8_t* payload = Rely_Receive(id, packetBuffer, n, addressText, port);
        // The payload points into packetBuffer, so the bytes before it are taken off the length:
        // 112 received with the payload at 12 deliver 100. Null means that the reliable layer has
        // nothing to hand on.
        if (payload != nullptr) DeliverPacket(n - int(payload - packetBuffer), payload);
    }
    Unhold(this);
}

void kjSocket::DeliverPacket(int length, const uint8_t* data)
{
    // Null stands for the bytes in packetBuffer, which is how callers without a server pass their
    // data.
    if (data == nullptr) data = packetBuffer;
    if (data == nullptr || length < 0) return;
    if (g_CommandLine.networkDebug) {
        g_Console.Output("RCV : ");
        Network_HexDump(&g_Console, data, length);
    }
    int offset = 0;
    int payloadLength = 0;
    Network_FramePayload(data, length, &offset, &payloadLength);
    // Made to the payload's size after unwrapping, so a game frame's header does not reach event
    // code.
    int buffer = BufferPool_Create(payloadLength, BUFFER_FIXED, 1);
    IBuffer* engineBuffer = BufferPool_Get(buffer);
    if (engineBuffer != nullptr && payloadLength > 0) std::memcpy(engineBuffer->GetData(), data + offset, size_t(payloadLength));
    // The event may destroy this socket: nothing of it is used afterwards.
    Network_PostDataEvent(id, buffer, payloadLength);
    // The buffer lives for this one event; event code that wants to keep the data has to copy it.
    BufferPool_Delete(buffer);
}

// ---------------------------------------------------------------------------------------------------
// The UDP fault hook
// ---------------------------------------------------------------------------------------------------

void Network_SetUdpFaults(double dropFraction, double reorderFraction, uint32_t seed)
{
    // Written so that a negative fraction and a NaN both become 0.
    s_DropFraction = dropFraction > 0.0 ? dropFraction : 0.0;
    s_ReorderFraction = reorderFraction > 0.0 ? reorderFraction : 0.0;
    s_FaultState = seed != 0 ? seed : 1;
}

void Network_ReadUdpFaultsFromEnvironment()
{
    const char* text = std::getenv("RUNNER_TEST_UDP_FAULTS");
    double drop = 0.0;
    double reorder = 0.0;
    unsigned seed = 1;
    if (text != nullptr && text[0] != '\0') {
        // The later values may be left out: "0.1" sets the drop fraction and keeps reorder at 0
        // and the seed at 1.
        if (std::sscanf(text, "%lf,%lf,%u", &drop, &reorder, &seed) < 1) drop = reorder = 0.0;
        // The test is negated so that a NaN, for which every comparison is false, is refused as
        // well.
        if (!(drop >= 0.0 && drop <= 1.0)) drop = 0.0;
        if (!(reorder >= 0.0 && reorder <= 1.0)) reorder = 0.0;
        g_Console.Output("Test hook: outgoing datagrams dropped %g, reordered %g\n", drop, reorder);
    }
    // Called also when the variable is unset, and the zero fractions then turn the hook off.
    Network_SetUdpFaults(drop, reorder, seed);
}
