// kjSocket: one IPv4 socket descriptor with what the networking layer keeps per connection (type, login
// state, peer address, time-outs, packet assembly), its connect and login handshake, the send and receive
// primitives, the packet framing and the delivery of received packets as networking events.
#pragma once

#include <netinet/in.h>

#include <cstdint>

class IBuffer;
class kjServer;

// ---------------------------------------------------------------------------------------------------
// Types and wire constants
// ---------------------------------------------------------------------------------------------------

constexpr int SOCKET_TYPE_TCP = 0;
constexpr int SOCKET_TYPE_UDP = 1;
constexpr int SOCKET_TYPE_BLUETOOTH = 2;  // has no descriptor on this platform

constexpr int SOCKET_STATE_NEW = 0;
constexpr int SOCKET_STATE_LOGIN = 1;  // a server waits for the client's login
constexpr int SOCKET_STATE_CONNECTED = 2;
constexpr int SOCKET_STATE_CLOSED = 3;

// The 12-byte frame in front of every packet that is not raw: magic, header length, payload length.
constexpr uint32_t FRAME_MAGIC = 0xDEADC0DEu;
constexpr uint32_t FRAME_HEADER_SIZE = 12;
// The debugger's frame: magic, 44, total length of the frame including its header.
constexpr uint32_t DEBUG_FRAME_MAGIC = 0xBE11C0DEu;
constexpr uint32_t DEBUG_FRAME_MARK = 44;
// The largest payload a frame can carry: its length and the 12-byte header must fit an int.
constexpr int NETWORK_MAX_PAYLOAD = INT32_MAX - int(FRAME_HEADER_SIZE);

// The login handshake of a connection to a server that is not raw: the server greets, the client logs in,
// the server answers. Every word is little-endian.
constexpr int HANDSHAKE_GREETING_SIZE = 18;  // 17 characters and their terminating zero
extern const char HANDSHAKE_GREETING[HANDSHAKE_GREETING_SIZE];
constexpr uint32_t HANDSHAKE_LOGIN_WORD1 = 0x4E4C5651u;
constexpr uint32_t HANDSHAKE_LOGIN_WORD2 = 0x4E49474Cu;
constexpr int HANDSHAKE_LOGIN_SIZE = 16;  // two login words, the length 16, a word 0
constexpr uint32_t HANDSHAKE_ANSWER_WORD1 = 0x4B4F5651u;
constexpr uint32_t HANDSHAKE_ANSWER_WORD2 = 0x59444552u;
constexpr int HANDSHAKE_ANSWER_SIZE = 12;  // two answer words, the length 12

// Module state shared by every socket: the last network error (a failure code or the resolver's own
// code; cleared whenever a socket object is made), the connect time-out in milliseconds and the
// non-blocking connect switch (network_set_config parameters 0 and 1).
extern int Network_LastError;
extern int Network_ConnectTimeout;
extern bool Network_NonBlockingConnect;

// Little-endian words at any address.
uint32_t Network_ReadWord(const uint8_t* at);
void Network_WriteWord(uint8_t* at, uint32_t word);

// The frame header of the first 12 bytes of a TCP packet: the packet's total length for a game frame or a
// debugger frame whose length fits an int and holds its own header, else -1 (not a frame: plain data).
int Network_FrameLength(const uint8_t* header);
// True when count bytes (fewer than 12) may be the start of a frame header whose rest has not arrived.
bool Network_MayBeFrameStart(const uint8_t* bytes, int count);
// The payload of a received packet: a packet that begins with a game frame header gives the bytes after
// the header, never more than arrived; any other packet is all payload.
void Network_FramePayload(const uint8_t* data, int length, int* payloadOffset, int* payloadLength);

// ---------------------------------------------------------------------------------------------------
// The socket
// ---------------------------------------------------------------------------------------------------

class kjSocket {
public:
    // The given type, no descriptor, state 0, no buffers, time-outs 120 ms; the last error becomes 0.
    explicit kjSocket(int type);
    // The same around an existing descriptor, with a 4096-byte packet buffer when withBuffer is set.
    kjSocket(int descriptor, int type, bool withBuffer);
    ~kjSocket();
    kjSocket(const kjSocket&) = delete;
    kjSocket& operator=(const kjSocket&) = delete;

    // Game code may destroy a socket from an event that the socket itself raised. Whoever keeps the
    // pointer across such a call holds it; Discard closes at once and deletes when the last hold ends.
    void Hold() { m_holds++; }
    static void Unhold(kjSocket* socket);
    static void Discard(kjSocket* socket);
    bool Doomed() const { return m_doomed; }

    void AllocPacketBuffer(int size);
    // The listening socket of a server: descriptor and options; -1 for an unknown type.
    int Create();
    // A plain descriptor: type 1 a datagram socket, any other a stream socket; no option set.
    void CreateSocket();
    int Bind(const sockaddr_in* address, int length);
    // Binds to every local address at the port.
    int BindAny(int port);
    int Listen(int backlog);
    int Accept();
    int SetTimeouts(int receiveMs, int sendMs);

    int Connect(const char* host, int port);
    int ConnectWithHandshake(const char* host, int port);
    // Once per frame: finishes a non-blocking connect and steps the non-blocking handshake.
    void Poll();
    bool Busy() const { return connecting || handshaking; }

    int Send(const void* data, int length);
    int SendTo(const char* host, int port, const void* data, int length);
    int SendBroadcast(int port, const void* data, int length);
    int Recv(void* buffer, int length, int flags);
    int RecvFrom(void* buffer, int length, int flags, char* addressOut, int* portOut);
    int Available();
    void Close();

    // Framing and delivery.
    int SendPacket(const void* data, int length);
    int SendUDP(const char* host, int port, const void* data, int length, bool framed);
    // Reads what the stream holds and delivers every complete packet (to the server when there is one);
    // false when nothing could be read, which tells a server that its client has gone.
    bool ReceiveTCP(kjServer* server);
    void ReceiveUDP();
    // Delivers one packet (null data: the packet buffer) as a data event in a buffer made for it.
    void DeliverPacket(int length, const uint8_t* data);

    // The resolved IPv4 address of the host in a new memory-manager block, or null.
    static sockaddr_in* ResolveAddress(const char* host);

    // Login handshake steps (blocking and per frame).
    int WaitReceive(int timeoutMs, int wanted);
    int ReceiveInto(int wanted);
    int ReceiveAt(int offset, int wanted);
    int HandshakeStep();

    int descriptor = -1;
    int broadcastDescriptor = -1;
    int type = SOCKET_TYPE_TCP;
    int callFlags = 0;
    int addressLength = 0;
    sockaddr_in peerAddress{};
    int state = SOCKET_STATE_NEW;
    bool debugger = false;
    bool connecting = false;
    bool handshakeWanted = false;
    bool handshaking = false;
    bool reliable = false;
    int handshakePhase = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    IBuffer* debugBuffer = nullptr;
    uint8_t* packetBuffer = nullptr;
    int packetBufferSize = 0;
    int id = 0;
    char addressText[16] = {};
    int port = 0;
    int receiveTimeout = 120;
    int sendTimeout = 120;
    int expectedLength = 0;  // 0 none begun, -1 unframed data, -2 a frame header still arriving
    int receivedCount = 0;

private:
    bool ReceiveTCPPackets(kjServer* server);
    void DeliverAccumulated(kjServer* server);
    void GrowPacketBuffer(int size);
    // Room in the packet buffer for this many more bytes of the frame being gathered.
    void MakeFrameRoom(int arrived);
    void CloseDescriptor();
    bool SendHeld();
    // Room for an outgoing packet. Packets are built apart from the packet buffer, which may hold a
    // received packet while an event or an acknowledgement sends on the same socket.
    uint8_t* SendSpace(int size);

    uint8_t* m_sendBuffer = nullptr;
    int m_sendBufferSize = 0;
    int m_holds = 0;
    bool m_doomed = false;
    // The test hook's datagram kept back to go out after the next one (reordering).
    uint8_t* m_heldDatagram = nullptr;
    int m_heldLength = 0;
    sockaddr_in m_heldAddress{};
};

// The dotted text of the host's resolved address as a new memory-manager text, or null.
char* Network_ResolveToText(const char* host);

// Test hook: a fraction of the outgoing datagrams of every socket is dropped, and another fraction is kept
// back and sent after the socket's next datagram (reordered), chosen by a seeded generator. Read from
// RUNNER_TEST_UDP_FAULTS ("drop,reorder[,seed]", fractions from 0 to 1) when the networking builtins are
// registered; both 0 turn it off.
void Network_SetUdpFaults(double dropFraction, double reorderFraction, uint32_t seed);
void Network_ReadUdpFaultsFromEnvironment();
