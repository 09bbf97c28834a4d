// kjServer: a listening TCP or UDP socket with the set of clients it serves: it accepts clients up to its
// limit, greets them and checks their login (unless raw), receives their packets, notices when they
// leave, and reports each as a networking event; in debugger mode it hands debugger frames to the
// debugger link instead.
#pragma once

#include <sys/select.h>

#include <cstdint>

class IBuffer;
class kjSocket;

// A bit per descriptor below 1024 and the socket of each of 1024 entries (null when free).
struct kjSocketSet {
    int capacity = 1024;
    int count = 0;  // not maintained
    fd_set bits;
    kjSocket* entries[1024];

    kjSocketSet();
    // The socket goes into the first free entry and its descriptor's bit is set; -1 when the socket cannot
    // be entered (no free entry, or a descriptor of 1024 or above).
    int Add(kjSocket* socket);
    // True when the socket was there; its entry and bit are cleared.
    bool Remove(kjSocket* socket);
    bool Contains(const kjSocket* socket) const;
};

// What a server in debugger mode hands to the debugger link: each debugger frame of a logged-in client
// (with the client's debug buffer set back to its start), the login of a client, and a client that has
// gone. Any of them may be null.
struct SServerDebugHooks {
    void (*processFrame)(kjSocket* client, IBuffer* debugBuffer, const uint8_t* data, int size);
    void (*loggedIn)(kjSocket* client);
    void (*gone)(kjSocket* client);
    // When given, decides whether the first packet of a debugger client is its login, in place of the
    // built-in login words.
    bool (*loginMatches)(const uint8_t* data, int size);
};

class kjServer {
public:
    explicit kjServer(bool raw);
    ~kjServer();
    kjServer(const kjServer&) = delete;
    kjServer& operator=(const kjServer&) = delete;

    // 0, or a negative result with its console line when the socket cannot be opened, bound or listened on.
    // bindAddress: a dotted IPv4 address to listen on; null listens on every local address.
    int Init(int type, int port, int maximumClients, bool debugger, const char* bindAddress = nullptr);
    void SetId(int id);
    void SetDebugHooks(const SServerDebugHooks* hooks) { m_debugHooks = hooks; }
    // One poll (at most 100 microseconds of waiting); nothing before Init.
    void Process();
    // One packet of a client, or one datagram of a UDP server.
    void ProcessData(kjSocket* socket, const uint8_t* data, int size);
    // True when the socket was in the set; the client count then drops by one.
    bool RemoveSocket(kjSocket* socket);

    // As for sockets: a server destroyed by an event that it raised itself lives until its poll ends.
    void Hold() { m_holds++; }
    static void Unhold(kjServer* server);
    static void Discard(kjServer* server);
    bool Doomed() const { return m_doomed; }

    kjSocket* ListeningSocket() const { return m_listening; }
    int Id() const { return m_id; }
    int Type() const { return m_type; }
    int ClientCount() const { return m_clientCount; }

private:
    void ProcessTCP();
    void ProcessUDP();
    void AcceptClient();
    void ServeClient(kjSocket* client);
    void Refuse(kjSocket* client);
    // Waits at most 100 microseconds for a descriptor of the set; false when none is ready.
    bool SelectReady();

    kjSocket* m_listening = nullptr;
    kjSocketSet* m_socketSet = nullptr;
    kjSocketSet* m_workSet = nullptr;
    uint8_t* m_receiveBuffer = nullptr;
    int m_receiveBufferSize = 65536;
    int m_debuggerBufferSize = 131072;
    int m_id = 0;
    bool m_raw = false;
    bool m_debugger = false;
    int m_type = 0;
    int m_maximumClients = 1014;
    int m_clientCount = 0;
    const SServerDebugHooks* m_debugHooks = nullptr;
    int m_holds = 0;
    bool m_doomed = false;
};
