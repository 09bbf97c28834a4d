// Networking: the network_ builtins, the socket table, TCP and UDP servers, the frame reader and the
// reliable UDP layer over real sockets on 127.0.0.1. Each test pumps the network pass in a bounded loop;
// peers written here by hand with plain sockets check the bytes on the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Networking.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Data_Structures.h"
#include "ObjectWorld.h"
#include "Platform/MemoryManager.h"

namespace {

struct SNetEvent {
    std::map<std::string, std::string> fields;
    std::string data;  // the payload of a data event
    int Type() const { return std::stoi(fields.at("type")); }
    int Int(const char* key) const { return std::stoi(fields.at(key)); }
};
std::vector<SNetEvent> s_Events;
// Set by a test to run game code inside the event (after it is recorded).
std::function<void(const SNetEvent&)> s_OnEvent;
// Set by the tests of many messages: events are handed to s_OnEvent and not kept.
bool s_DoNotKeep = false;

std::string FieldText(const Value* v)
{
    if (const char* text = Value_GetText(v)) return text;
    char number[64];
    std::snprintf(number, sizeof number, "%.0f", v->real);
    return number;
}

// The one instance that listens for networking events.
CInstance* s_Listener = nullptr;

void OnNetwork(CInstance*, CInstance*)
{
    SNetEvent event;
    CDS_Map* map = DsMapGet(Async_LoadMap);
    ASSERT_NE(map, nullptr);
    CDS_MapIterator walk;
    for (SMapEntry* e = walk.First(map); e != nullptr; e = walk.Next()) event.fields[FieldText(&e->key)] = FieldText(&e->value);
    if (event.Type() == NETWORK_EVENT_DATA) {
        IBuffer* buffer = BufferPool_Get(event.Int("buffer"));
        EXPECT_NE(buffer, nullptr);
        if (buffer != nullptr && event.Int("size") > 0) event.data.assign(reinterpret_cast<const char*>(buffer->GetData()), size_t(event.Int("size")));
    }
    if (s_DoNotKeep) {
        if (s_OnEvent) s_OnEvent(event);
        return;
    }
    s_Events.push_back(event);
    if (s_OnEvent) s_OnEvent(s_Events.back());
}

// A port that was free a moment ago.
int FreePort(int type = SOCK_STREAM)
{
    int probe = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

std::string Word(uint32_t w)
{
    uint8_t bytes[4];
    Network_WriteWord(bytes, w);
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

std::string Frame(const std::string& payload)
{
    return Word(FRAME_MAGIC) + Word(12) + Word(uint32_t(payload.size())) + payload;
}

// A plain client socket of the test, blocking with a short time-out.
class TestPeer {
public:
    explicit TestPeer(int type = SOCK_STREAM) : m_fd(socket(AF_INET, type, 0))
    {
        timeval wait{2, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~TestPeer() { Close(); }
    bool Connect(int port)
    {
        sockaddr_in address = Loopback(port);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool Bind(int port)
    {
        sockaddr_in address = Loopback(port);
        return bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void Send(const std::string& bytes) { ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void SendTo(int port, const std::string& bytes)
    {
        sockaddr_in address = Loopback(port);
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Exactly count bytes (fewer when the peer closes or two seconds pass).
    std::string Receive(size_t count)
    {
        std::string out;
        char chunk[4096];
        while (out.size() < count) {
            ssize_t n = recv(m_fd, chunk, std::min(sizeof chunk, count - out.size()), 0);
            if (n <= 0) break;
            out.append(chunk, size_t(n));
        }
        return out;
    }
    // Greeting, login, answer: what a client runner does.
    void Login()
    {
        ASSERT_EQ(Receive(HANDSHAKE_GREETING_SIZE), std::string(HANDSHAKE_GREETING, HANDSHAKE_GREETING_SIZE));
        Send(Word(HANDSHAKE_LOGIN_WORD1) + Word(HANDSHAKE_LOGIN_WORD2) + Word(16) + Word(0));
        ASSERT_EQ(Receive(12), Word(HANDSHAKE_ANSWER_WORD1) + Word(HANDSHAKE_ANSWER_WORD2) + Word(12));
    }
    void Close()
    {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    int Fd() const { return m_fd; }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return address;
    }
    int m_fd;
};

class Networking : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Builtin_FreeAll();
        InitDsFunctions();
        InitBufferFunctions();
        InitNetworkingFunctions();
        int object = AddObject();
        Define(object, 7, ASYNC_EVENT_NETWORKING, OnNetwork);
        s_Listener = AddInstance(object);
        Object_BuildEventLists();
        s_Events.clear();
        s_OnEvent = nullptr;
        s_DoNotKeep = false;
        Network_ConnectTimeout = 2000;
        Network_NonBlockingConnect = false;
        Network_SetUdpFaults(0, 0, 1);
        Rely_SetTimers(1.0f, 3.0f);
        testing::internal::CaptureStdout();
    }

    void TearDown() override
    {
        m_output += testing::internal::GetCapturedStdout();
        // The failure messages went to the captured output: show its end.
        if (HasFailure()) std::fprintf(stderr, "%s\n", m_output.substr(m_output.size() > 6000 ? m_output.size() - 6000 : 0).c_str());
        Network_Shutdown();
        Rely_Reset();
        Network_SetUdpFaults(0, 0, 1);
        Rely_SetTimers(1.0f, 3.0f);
        s_OnEvent = nullptr;
        BufferPool_FreeAll();
        Ds_FreeAll();
        Builtin_FreeAll();
        ObjectWorld::TearDown();
    }

    // The console so far (the capture goes on).
    std::string Console()
    {
        m_output += testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return m_output;
    }

    static double Call(const char* name, std::initializer_list<OwnedValue> args) { return CallBuiltin(name, args).Real(); }

    static int Buffer(const std::string& bytes)
    {
        int id = BufferPool_Create(int(bytes.size() > 0 ? bytes.size() : 1), BUFFER_FIXED, 1);
        std::memcpy(BufferPool_Get(id)->GetData(), bytes.data(), bytes.size());
        return id;
    }

    // Frames of the network pass until the condition holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 2000, int pauseUs = 200)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Network_Process();
            if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        }
        return true;
    }

    static bool PumpEvents(size_t count, int ms = 2000)
    {
        return PumpUntil([count] { return s_Events.size() >= count; }, ms);
    }

    static void Pump(int ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    // Two UDP sockets on free ports with the reliable flag on: a, its port, b, its port.
    static std::tuple<double, int, double, int> ReliablePair()
    {
        int portA = FreePort(SOCK_DGRAM);
        int portB = FreePort(SOCK_DGRAM);
        double a = Call("network_create_socket_ext", {Real(1), Real(portA)});
        double b = Call("network_create_socket_ext", {Real(1), Real(portB)});
        Call("network_set_config", {Real(2), Real(a)});
        Call("network_set_config", {Real(2), Real(b)});
        return {a, portA, b, portB};
    }

    std::string m_output;
};

}  // namespace

TEST_F(Networking, RegistersSixteenNamesInOrder)
{
    const char* names[] = {"network_create_socket", "network_create_socket_ext", "network_create_server",
                           "network_create_server_raw", "network_connect", "network_connect_raw",
                           "network_send_packet", "network_send_raw", "network_send_broadcast", "network_send_udp",
                           "network_send_udp_raw", "network_resolve", "network_receive_packet", "network_destroy",
                           "network_set_timeout", "network_set_config"};
    const int counts[] = {1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 5, 1, 3, 1, 3, 2};
    int first = -1;
    ASSERT_TRUE(Function_FindId(names[0], &first));
    ASSERT_EQ(Builtin_Count(), first + 16);
    for (int i = 0; i < 16; ++i) {
        const char* name = nullptr;
        int argCount = 0;
        Builtin_GetEntry(first + i, &name, nullptr, &argCount);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(argCount, counts[i]) << names[i];
    }
}

TEST_F(Networking, ArgumentChecksMessagesAndFirstResults)
{
    int port = FreePort();
    double tcp = Call("network_create_socket", {Real(0)});
    struct Case {
        const char* builtin;
        std::initializer_list<OwnedValue> args;
        const char* message;  // null: no message expected
        double result;
    };
    const Case cases[] = {
        {"network_create_server", {Real(0), Real(port), Real(1015)}, "must be less than 1014 on this platform", -1},
        {"network_create_server", {Real(0), Real(port), Real(0)}, "cannot be less than 1", -1},
        // A number past the port range names no port: it is not bound as its low 16 bits.
        {"network_create_server", {Real(0), Real(port + 65536), Real(1)}, "cannot bind port ", -1},
        {"network_create_socket", {Text("0")}, "Illegal argument type", -1},
        {"network_connect", {Real(0), Real(1), Real(1)}, "Illegal argument type", 0},
        {"network_connect", {Real(99), Text("127.0.0.1"), Real(port)}, "Illegal socket index", 0},
        {"network_set_config", {Real(7), Real(0)}, "network_set_config : unknown parameter", -1},
        {"network_receive_packet", {Real(tcp), Real(99), Real(1)}, "Illegal Buffer ID", 0},
        {"network_send_broadcast", {Real(tcp), Real(port), Real(99), Real(1)}, "Illegal Buffer ID", -1},
        // A TCP socket gets its descriptor when it connects: nothing can be sent before.
        {"network_send_raw", {Real(tcp), Real(Buffer("x")), Real(1)}, nullptr, -1},
        {"network_destroy", {Real(63)}, nullptr, -1},
        {"network_set_timeout", {Real(40), Real(10), Real(10)}, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::string before = Console();
        EXPECT_EQ(Call(c.builtin, c.args), c.result) << c.builtin;
        std::string said = Console().substr(before.size());
        if (c.message != nullptr) {
            EXPECT_NE(said.find(c.message), std::string::npos) << c.builtin << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.builtin;
        }
    }
    EXPECT_EQ(CallBuiltin("network_resolve", {Text("localhost")}).Text(), "127.0.0.1");
    EXPECT_EQ(CallBuiltin("network_resolve", {Text("10.1.2.3")}).Text(), "10.1.2.3");
    // A server of 1014 clients is allowed; destroying gives -1 also when it freed the slot.
    double server = Call("network_create_server", {Real(0), Real(port), Real(1014)});
    EXPECT_GE(server, 0);
    EXPECT_EQ(Call("network_destroy", {Real(server)}), -1);
    EXPECT_FALSE(Network_Slots[int(server)].used);
}

TEST_F(Networking, TcpClientAndServerExchangeFramedPacketsAndEvents)
{
    int port = FreePort();
    double server = Call("network_create_server", {Real(0), Real(port), Real(4)});
    double client = Call("network_create_socket", {Real(0)});
    ASSERT_GE(server, 0);
    // The blocking handshake services the server of this same table, which raises the connect event.
    ASSERT_EQ(Call("network_connect", {Real(client), Text("127.0.0.1"), Real(port)}), 0);
    ASSERT_EQ(s_Events.size(), 1u);
    const SNetEvent connected = s_Events[0];
    EXPECT_EQ(connected.Type(), NETWORK_EVENT_CONNECT);
    EXPECT_EQ(connected.Int("id"), int(server));
    EXPECT_EQ(connected.Int("port"), port);
    EXPECT_EQ(connected.fields.at("ip"), "127.0.0.1");
    int accepted = connected.Int("socket");
    EXPECT_TRUE(Network_Slots[accepted].accepted);

    // Client to server: the result counts the frame header.
    EXPECT_EQ(Call("network_send_packet", {Real(client), Real(Buffer("hello")), Real(5)}), 17);
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ(s_Events[1].Type(), NETWORK_EVENT_DATA);
    EXPECT_EQ(s_Events[1].Int("id"), accepted);
    EXPECT_EQ(s_Events[1].data, "hello");
    EXPECT_EQ(s_Events[1].Int("port"), port);

    // Two packets sent together arrive as two events in order; a large one split over many reads and
    // frames arrives once, whole.
    std::string large(50000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7);
    Call("network_send_packet", {Real(accepted), Real(Buffer("one")), Real(3)});
    Call("network_send_packet", {Real(accepted), Real(Buffer("two")), Real(3)});
    Call("network_send_packet", {Real(accepted), Real(Buffer(large)), Real(double(large.size()))});
    ASSERT_TRUE(PumpEvents(5));
    EXPECT_EQ(s_Events[2].data, "one");
    EXPECT_EQ(s_Events[3].data, "two");
    EXPECT_EQ(s_Events[4].data, large);
    EXPECT_EQ(s_Events[4].Int("id"), int(client));
    // The event's buffer is gone after the event.
    EXPECT_EQ(BufferPool_Get(s_Events[4].Int("buffer")), nullptr);

    // The client leaves: the server reports it and serves the next one.
    Call("network_destroy", {Real(client)});
    ASSERT_TRUE(PumpEvents(6));
    EXPECT_EQ(s_Events[5].Type(), NETWORK_EVENT_DISCONNECT);
    EXPECT_EQ(s_Events[5].Int("socket"), accepted);
    EXPECT_FALSE(Network_Slots[accepted].used);
    double again = Call("network_create_socket", {Real(0)});
    EXPECT_EQ(Call("network_connect", {Real(again), Text("localhost"), Real(port)}), 0);
    EXPECT_EQ(s_Events.back().Type(), NETWORK_EVENT_CONNECT);
}

TEST_F(Networking, DamagedAndTruncatedFramesOnARawServer)
{
    int port = FreePort();
    double server = Call("network_create_server_raw", {Real(0), Real(port), Real(4)});
    TestPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    // A raw server's client is connected in the poll that accepts it.
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(s_Events[0].Type(), NETWORK_EVENT_CONNECT);
    int accepted = s_Events[0].Int("socket");

    struct Case {
        const char* what;
        std::vector<std::string> pieces;  // sent with a pass of the network in between
        std::string delivered;
    };
    std::string oversized = Word(FRAME_MAGIC) + Word(12) + Word(0x7FFFFFF4u) + "tail";
    // Not taken as a frame: its bytes are delivered as they came, and the delivery strips the frame
    // header, giving no more than arrived.
    std::string tinyDebug = Word(DEBUG_FRAME_MAGIC) + Word(DEBUG_FRAME_MARK) + Word(3) + "x";
    std::string frame = Frame("split payload");
    const Case cases[] = {
        {"a header whose length and header pass an int is plain data", {oversized}, "tail"},
        {"a debugger header shorter than itself is plain data", {tinyDebug}, tinyDebug},
        {"short unframed data", {"abc"}, "abc"},
        {"a header that arrives in pieces", {frame.substr(0, 5), frame.substr(5, 4), frame.substr(9)}, "split payload"},
        {"a payload that arrives in pieces", {frame.substr(0, 15), frame.substr(15)}, "split payload"},
        {"an empty frame", {Frame("")}, ""},
    };
    for (const Case& c : cases) {
        size_t before = s_Events.size();
        for (const std::string& piece : c.pieces) {
            peer.Send(piece);
            Pump(20);
        }
        ASSERT_TRUE(PumpEvents(before + 1)) << c.what;
        Pump(20);
        ASSERT_EQ(s_Events.size(), before + 1) << c.what;
        EXPECT_EQ(s_Events.back().Type(), NETWORK_EVENT_DATA) << c.what;
        EXPECT_EQ(s_Events.back().data, c.delivered) << c.what;
        EXPECT_EQ(s_Events.back().Int("id"), accepted) << c.what;
    }

    // A client that goes in the middle of a packet: the disconnect event, nothing of the packet.
    size_t before = s_Events.size();
    peer.Send(Word(FRAME_MAGIC) + Word(12) + Word(100) + "only ten b");
    Pump(20);
    peer.Close();
    ASSERT_TRUE(PumpEvents(before + 1));
    EXPECT_EQ(s_Events.back().Type(), NETWORK_EVENT_DISCONNECT);
    EXPECT_EQ(s_Events.back().Int("id"), int(server));

    // The server runs on.
    TestPeer next;
    ASSERT_TRUE(next.Connect(port));
    next.Send(Frame("still here"));
    ASSERT_TRUE(PumpEvents(before + 3));
    EXPECT_EQ(s_Events[before + 1].Type(), NETWORK_EVENT_CONNECT);
    EXPECT_EQ(s_Events[before + 2].data, "still here");
}

// A header that announces nearly 2 GiB takes no room for it: the packet buffer grows only with the bytes
// that came. A peer that closes in the middle of such a frame is reported gone, and the server accepts and
// serves the next client.
TEST_F(Networking, AnnouncedLengthsTakeRoomOnlyAsTheirBytesArrive)
{
    int port = FreePort();
    double server = Call("network_create_server_raw", {Real(0), Real(port), Real(4)});
    ASSERT_GE(server, 0);
    struct Case {
        const char* what;
        std::string header;
    };
    const Case cases[] = {
        {"a game frame", Word(FRAME_MAGIC) + Word(12) + Word(0x7FFFFFF0u)},
        {"a debugger frame", Word(DEBUG_FRAME_MAGIC) + Word(DEBUG_FRAME_MARK) + Word(0x7FFFFFF0u)},
    };
    for (const Case& c : cases) {
        s_Events.clear();
        TestPeer peer;
        ASSERT_TRUE(peer.Connect(port)) << c.what;
        ASSERT_TRUE(PumpEvents(1)) << c.what;
        int accepted = s_Events[0].Int("socket");
        kjSocket* socket = Network_Slots[accepted].socket;
        ASSERT_NE(socket, nullptr) << c.what;
        int64_t before = MemoryManager::BytesInUse();
        peer.Send(c.header + "a few bytes");
        PumpUntil([socket] { return socket->receivedCount >= 23; }, 2000);
        EXPECT_EQ(socket->receivedCount, 23) << c.what;
        EXPECT_LE(socket->packetBufferSize, 65536) << c.what;
        // The running total is an int: a block of 2 GiB would wrap it.
        EXPECT_LT(std::llabs(int64_t(MemoryManager::BytesInUse()) - before), 65536) << c.what;
        peer.Close();
        ASSERT_TRUE(PumpEvents(2)) << c.what;
        EXPECT_EQ(s_Events[1].Type(), NETWORK_EVENT_DISCONNECT) << c.what;
        EXPECT_EQ(s_Events[1].Int("socket"), accepted) << c.what;
        EXPECT_FALSE(Network_Slots[accepted].used) << c.what;

        TestPeer next;
        ASSERT_TRUE(next.Connect(port)) << c.what;
        next.Send(Frame("after it"));
        ASSERT_TRUE(PumpEvents(4)) << c.what;
        EXPECT_EQ(s_Events[2].Type(), NETWORK_EVENT_CONNECT) << c.what;
        EXPECT_EQ(s_Events[3].data, "after it") << c.what;
        next.Close();
        ASSERT_TRUE(PumpEvents(5)) << c.what;
    }
}

// A packet of any size an int holds goes in one frame and arrives in one event; a datagram larger than the
// system sends gives the send's failure.
TEST_F(Networking, PacketsOfSeventeenMebibytesGoWhole)
{
    const int size = 17 * 1024 * 1024;
    std::string payload(size_t(size), '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 13 + i / 4096);
    int port = FreePort();
    TestPeer listener;
    ASSERT_TRUE(listener.Bind(port));
    ASSERT_EQ(listen(listener.Fd(), 1), 0);
    std::string received;
    std::thread peer([&] {
        int fd = accept(listener.Fd(), nullptr, nullptr);
        if (fd < 0) return;
        std::vector<char> chunk(65536);
        while (received.size() < size_t(size) + 12) {
            ssize_t n = recv(fd, chunk.data(), std::min(chunk.size(), size_t(size) + 12 - received.size()), 0);
            if (n <= 0) break;
            received.append(chunk.data(), size_t(n));
        }
        std::string frame = Frame(payload);
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // Held open until the test has read the packet.
        char end;
        recv(fd, &end, 1, 0);
        close(fd);
    });
    double client = Call("network_create_socket", {Real(0)});
    // The peer thread ends by itself (its socket waits two seconds at most): nothing returns before it is joined.
    EXPECT_EQ(Call("network_connect_raw", {Real(client), Text("127.0.0.1"), Real(port)}), 0);
    int buffer = Buffer(payload);
    EXPECT_EQ(Call("network_send_packet", {Real(client), Real(buffer), Real(size)}), size + 12);
    bool whole = PumpUntil([] { return !s_Events.empty(); }, 10000);
    PumpUntil([] { return false; }, 100);
    Call("network_destroy", {Real(client)});
    peer.join();
    ASSERT_EQ(received.size(), size_t(size) + 12);
    EXPECT_EQ(received.substr(0, 12), Word(FRAME_MAGIC) + Word(12) + Word(uint32_t(size)));
    EXPECT_TRUE(received.compare(12, std::string::npos, payload) == 0);
    ASSERT_TRUE(whole);
    ASSERT_EQ(s_Events.size(), 1u);
    EXPECT_EQ(s_Events[0].Int("size"), size);
    EXPECT_TRUE(s_Events[0].data == payload);

    double udp = Call("network_create_socket_ext", {Real(1), Real(FreePort(SOCK_DGRAM))});
    int target = FreePort(SOCK_DGRAM);
    EXPECT_EQ(Call("network_send_udp", {Real(udp), Text("127.0.0.1"), Real(target), Real(buffer), Real(size)}), -2);
    EXPECT_EQ(Call("network_send_udp_raw", {Real(udp), Text("127.0.0.1"), Real(target), Real(buffer), Real(size)}), -2);
}

TEST_F(Networking, LoginIsCheckedAndClientsOverTheLimitAreRefused)
{
    int port = FreePort();
    Call("network_create_server", {Real(0), Real(port), Real(1)});
    // A client that leaves without logging in raises nothing.
    {
        TestPeer quiet;
        ASSERT_TRUE(quiet.Connect(port));
        Pump(30);
    }
    Pump(30);
    EXPECT_TRUE(s_Events.empty());
    // A wrong login is refused without an event.
    TestPeer wrong;
    ASSERT_TRUE(wrong.Connect(port));
    Pump(30);
    wrong.Receive(HANDSHAKE_GREETING_SIZE);
    wrong.Send(Word(1) + Word(2) + Word(16) + Word(0));
    Pump(30);
    EXPECT_TRUE(s_Events.empty());
    EXPECT_NE(Console().find("ERROR: login failed\n"), std::string::npos);

    // The one allowed client, then a second one over the limit.
    TestPeer first;
    ASSERT_TRUE(first.Connect(port));
    std::thread login([&first] { first.Login(); });
    ASSERT_TRUE(PumpEvents(1));
    login.join();
    EXPECT_EQ(s_Events[0].Type(), NETWORK_EVENT_CONNECT);
    TestPeer second;
    ASSERT_TRUE(second.Connect(port));
    Pump(30);
    EXPECT_EQ(second.Receive(6), "QV:BYE");
    EXPECT_NE(Console().find("Client Refused: 127.0.0.1\n"), std::string::npos);
    // When the first has gone, a new one is accepted.
    first.Close();
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ(s_Events[1].Type(), NETWORK_EVENT_DISCONNECT);
    TestPeer third;
    ASSERT_TRUE(third.Connect(port));
    std::thread login3([&third] { third.Login(); });
    ASSERT_TRUE(PumpEvents(3));
    login3.join();
    EXPECT_EQ(s_Events[2].Type(), NETWORK_EVENT_CONNECT);
}

TEST_F(Networking, ConnectFailuresBlockingAndNonBlocking)
{
    int closed = FreePort();
    double a = Call("network_create_socket", {Real(0)});
    EXPECT_EQ(Call("network_connect", {Real(a), Text("127.0.0.1"), Real(closed)}), -1);
    EXPECT_TRUE(s_Events.empty());

    // A listener of the test that greets with 19 bytes of something else.
    int port = FreePort();
    TestPeer listener;
    ASSERT_TRUE(listener.Bind(port));
    listen(listener.Fd(), 4);
    std::thread greeter([&listener] {
        int fd = accept(listener.Fd(), nullptr, nullptr);
        if (fd < 0) return;
        send(fd, "nineteen bytes long", 19, MSG_NOSIGNAL);
        char sink[64];
        recv(fd, sink, sizeof sink, 0);
        close(fd);
    });
    double b = Call("network_create_socket", {Real(0)});
    EXPECT_EQ(Call("network_connect", {Real(b), Text("127.0.0.1"), Real(port)}), -1);
    greeter.join();

    // Non-blocking: the connect begins, and one event tells how it ended.
    Call("network_set_config", {Real(1), Real(1)});
    double c = Call("network_create_socket", {Real(0)});
    EXPECT_EQ(Call("network_connect", {Real(c), Text("127.0.0.1"), Real(closed)}), 0);
    ASSERT_TRUE(PumpEvents(1));
    Pump(30);
    ASSERT_EQ(s_Events.size(), 1u);
    EXPECT_EQ(s_Events[0].Type(), NETWORK_EVENT_NONBLOCKING_CONNECT);
    EXPECT_EQ(s_Events[0].Int("socket"), int(c));
    EXPECT_EQ(s_Events[0].Int("succeeded"), 0);
    EXPECT_EQ(s_Events[0].Int("port"), closed);

    // Non-blocking with a server of the table: its connect event, then the client's.
    int serverPort = FreePort();
    Call("network_create_server", {Real(0), Real(serverPort), Real(2)});
    double d = Call("network_create_socket", {Real(0)});
    EXPECT_EQ(Call("network_connect", {Real(d), Text("127.0.0.1"), Real(serverPort)}), 0);
    ASSERT_TRUE(PumpEvents(3));
    EXPECT_EQ(s_Events[1].Type(), NETWORK_EVENT_CONNECT);
    EXPECT_EQ(s_Events[2].Type(), NETWORK_EVENT_NONBLOCKING_CONNECT);
    EXPECT_EQ(s_Events[2].Int("succeeded"), 1);
    EXPECT_EQ(s_Events[2].fields.at("ip"), "127.0.0.1");
    // The connected socket carries packets both ways.
    Call("network_send_packet", {Real(d), Real(Buffer("nb")), Real(2)});
    ASSERT_TRUE(PumpEvents(4));
    EXPECT_EQ(s_Events[3].data, "nb");
}

TEST_F(Networking, GameCodeMayDestroySocketsFromTheirOwnEvents)
{
    int port = FreePort();
    double server = Call("network_create_server_raw", {Real(0), Real(port), Real(4)});
    // The handler destroys the client on its data event and the server on its connect event.
    int connects = 0;
    s_OnEvent = [&](const SNetEvent& e) {
        if (e.Type() == NETWORK_EVENT_DATA) Call("network_destroy", {Real(e.Int("id"))});
        if (e.Type() == NETWORK_EVENT_CONNECT && ++connects == 2) Call("network_destroy", {Real(server)});
    };
    TestPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpEvents(1));
    int accepted = s_Events[0].Int("socket");
    peer.Send(Frame("a") + Frame("b") + Frame("c"));
    ASSERT_TRUE(PumpEvents(2));
    Pump(30);
    EXPECT_EQ(s_Events.size(), 2u);  // the socket went in its first data event
    EXPECT_FALSE(Network_Slots[accepted].used);
    EXPECT_EQ(peer.Receive(1), "");  // closed
    // A second client: its connect event destroys the server, which leaves the client open as a plain socket.
    TestPeer other;
    ASSERT_TRUE(other.Connect(port));
    ASSERT_TRUE(PumpEvents(3));
    EXPECT_FALSE(Network_Slots[int(server)].used);
    int kept = s_Events[2].Int("socket");
    ASSERT_TRUE(Network_Slots[kept].used);
    EXPECT_FALSE(Network_Slots[kept].accepted);
    s_OnEvent = nullptr;
    other.Send(Frame("after"));
    ASSERT_TRUE(PumpEvents(4));
    EXPECT_EQ(s_Events[3].data, "after");
    EXPECT_EQ(s_Events[3].Int("id"), kept);
}

// Every instance of the object runs each networking event, one marked destroyed by an earlier event of the
// same pass included.
TEST_F(Networking, InstancesDestroyedInThePassStillRunLaterEvents)
{
    int port = FreePort();
    ASSERT_GE(Call("network_create_server_raw", {Real(0), Real(port), Real(4)}), 0);
    s_OnEvent = [](const SNetEvent& e) {
        if (e.Type() == NETWORK_EVENT_DATA) s_Listener->i_marked = true;
    };
    TestPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(PumpEvents(1));
    peer.Send(Frame("a") + Frame("b"));
    ASSERT_TRUE(PumpEvents(3));
    EXPECT_EQ(s_Events[1].data, "a");
    EXPECT_EQ(s_Events[2].data, "b");
}

TEST_F(Networking, UdpSocketsAndServerDeliverDatagrams)
{
    int portA = FreePort(SOCK_DGRAM);
    int portB = FreePort(SOCK_DGRAM);
    double a = Call("network_create_socket_ext", {Real(1), Real(portA)});
    double b = Call("network_create_socket_ext", {Real(1), Real(portB)});
    EXPECT_EQ(Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("hello")), Real(5)}), 17);
    EXPECT_EQ(Call("network_send_udp_raw", {Real(a), Text("localhost"), Real(portB), Real(Buffer("raw!")), Real(4)}), 4);
    // A size beyond the buffer sends what the buffer holds.
    EXPECT_EQ(Call("network_send_udp_raw", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("xy")), Real(1000)}), 2);
    ASSERT_TRUE(PumpEvents(3));
    EXPECT_EQ(s_Events[0].data, "hello");
    EXPECT_EQ(s_Events[0].Int("id"), int(b));
    EXPECT_EQ(s_Events[0].Int("port"), portA);
    EXPECT_EQ(s_Events[0].fields.at("ip"), "127.0.0.1");
    EXPECT_EQ(s_Events[1].data, "raw!");
    EXPECT_EQ(s_Events[2].data, "xy");

    // Datagrams from another program: a frame announcing more than arrived gives what arrived; an empty
    // datagram hides nothing behind it.
    TestPeer peer(SOCK_DGRAM);
    peer.SendTo(portB, Word(FRAME_MAGIC) + Word(12) + Word(1000) + "abc");
    peer.SendTo(portB, "");
    peer.SendTo(portB, "plain");
    ASSERT_TRUE(PumpEvents(5));
    EXPECT_EQ(s_Events[3].data, "abc");
    EXPECT_EQ(s_Events[4].data, "plain");

    // A UDP server reports datagrams under its own id with the sender's address.
    int serverPort = FreePort(SOCK_DGRAM);
    double server = Call("network_create_server", {Real(1), Real(serverPort), Real(1)});
    ASSERT_GE(server, 0);
    Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(serverPort), Real(Buffer("to server")), Real(9)});
    ASSERT_TRUE(PumpEvents(6));
    EXPECT_EQ(s_Events[5].data, "to server");
    EXPECT_EQ(s_Events[5].Int("id"), int(server));
    EXPECT_EQ(s_Events[5].Int("port"), portA);

    // An empty datagram is read like any other, and that read of nothing ends the pass's reading: the
    // datagram behind it comes with the next pass, on a socket and on a server alike.
    for (int port : {portB, serverPort}) {
        size_t before = s_Events.size();
        peer.SendTo(port, "");
        peer.SendTo(port, "behind");
        Network_Process();
        EXPECT_EQ(s_Events.size(), before) << port;
        Network_Process();
        ASSERT_EQ(s_Events.size(), before + 1) << port;
        EXPECT_EQ(s_Events.back().data, "behind");
    }

    // A size of -1 sends the buffer's used size; any other negative size sends nothing.
    size_t before = s_Events.size();
    EXPECT_EQ(Call("network_send_udp_raw", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("whole")), Real(-1)}), 5);
    EXPECT_EQ(Call("network_send_udp_raw", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("none")), Real(-2)}), -1);
    ASSERT_TRUE(PumpEvents(before + 1));
    EXPECT_EQ(s_Events.back().data, "whole");
}

TEST_F(Networking, ReliableLayerChecksDropsRepeatsAndResends)
{
    auto [a, portA, b, portB] = ReliablePair();
    Rely_SetTimers(0.05f, 0.2f);

    // A dropped datagram comes with the resend, once.
    Network_SetUdpFaults(1.0, 0, 7);
    // The datagram counts as sent: it is lost on the way.
    EXPECT_EQ(Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("late")), Real(4)}), 4);
    Network_SetUdpFaults(0, 0, 7);
    EXPECT_EQ(Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(portB), Real(Buffer("first")), Real(5)}), 5);
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ(s_Events[0].data, "first");
    ASSERT_TRUE(PumpEvents(2, 1500));
    EXPECT_EQ(s_Events[1].data, "late");
    Pump(300);
    EXPECT_EQ(s_Events.size(), 2u);

    // Checked by hand: a damaged datagram, an unknown type, a repeat, and a plain type 0 from another program.
    uint8_t datagram[16] = {0, 0, 0, 0, RELY_SEQUENCED, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 'd', 'a', 't', 'a'};
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 12));
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), datagram + 12);
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), nullptr);
    EXPECT_NE(Console().find("Already received packet 1000000 from 10.0.0.9:5\n"), std::string::npos);
    datagram[15] ^= 1;
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), nullptr);
    EXPECT_NE(Console().find("RELY: crc on incoming packet from 10.0.0.9:5 does not match, discarding!\n"), std::string::npos);
    datagram[4] = 5;
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 12));
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), nullptr);
    EXPECT_NE(Console().find("RELY: malformed packet from 10.0.0.9:5 (unknown type).  discarding!\n"), std::string::npos);
    datagram[4] = RELY_UNSEQUENCED;
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 12));
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), datagram + 8);
    EXPECT_EQ(Rely_Receive(9, datagram, 3, "10.0.0.9", 5), nullptr);

    // Too short for its header: dropped, and no line names a fault the datagram does not have.
    size_t said = Console().size();
    uint8_t shortSequenced[10] = {0, 0, 0, 0, RELY_SEQUENCED, 0, 0, 0, 1, 0};
    Network_WriteWord(shortSequenced, CRC32_Buffer(shortSequenced + 4, 6));
    EXPECT_EQ(Rely_Receive(9, shortSequenced, 10, "10.0.0.9", 5), nullptr);
    uint8_t tiny[2] = {1, 2};
    EXPECT_EQ(Rely_Receive(9, tiny, 2, "10.0.0.9", 5), nullptr);
    EXPECT_EQ(Console().substr(said), "");
}

// The shut-down of a pass closes the sockets and leaves the reliable layer's counter going: a peer that
// heard this pass's numbers hears higher ones from the next pass, not its numbers again as repeats.
TEST_F(Networking, ReliableNumbersGoOnAcrossTheShutDownOfAPass)
{
    TestPeer peer(SOCK_DGRAM);
    int peerPort = FreePort(SOCK_DGRAM);
    ASSERT_TRUE(peer.Bind(peerPort));
    auto sendAndReadNumber = [&] {
        double a = Call("network_create_socket_ext", {Real(1), Real(FreePort(SOCK_DGRAM))});
        Call("network_set_config", {Real(2), Real(a)});
        EXPECT_EQ(Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(peerPort), Real(Buffer("n")), Real(1)}), 1);
        uint8_t datagram[64];
        ssize_t n = recv(peer.Fd(), datagram, sizeof datagram, 0);
        EXPECT_GE(n, 12);
        return n >= 12 ? Network_ReadWord(datagram + 8) : 0u;
    };
    uint32_t first = sendAndReadNumber();
    Network_Shutdown();
    EXPECT_EQ(sendAndReadNumber(), first + 1);
}

// A repeat is dropped and nothing more: its number was acknowledged once, in the batch after it first
// came, and that acknowledgement is resent on its own until it is acknowledged.
TEST_F(Networking, ReliableRepeatsAreNotAcknowledgedAgain)
{
    Rely_Reset();
    Rely_SetTimers(0.0f, 100.0f);
    uint8_t datagram[16] = {0, 0, 0, 0, RELY_SEQUENCED, 0, 0, 0, 7, 0, 0, 0, 'd', 'a', 't', 'a'};
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 12));
    ASSERT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), datagram + 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Rely_Process();
    EXPECT_EQ(Rely_UnackedCount(), 1);  // the one acknowledgement batch
    EXPECT_EQ(Rely_Receive(9, datagram, 16, "10.0.0.9", 5), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Rely_Process();
    EXPECT_EQ(Rely_UnackedCount(), 1);
    Rely_Reset();
}

// Repeats are recognised among the last 255 numbers of a peer only: an older repeat, or a peer that
// starts counting again, is delivered.
TEST_F(Networking, ReliableRepeatsAreRecognisedAmongTheLast255Numbers)
{
    Rely_Reset();
    Rely_SetTimers(100.0f, 100.0f);
    uint8_t datagram[13] = {0, 0, 0, 0, RELY_SEQUENCED, 0, 0, 0, 0, 0, 0, 0, 'x'};
    auto receive = [&](uint32_t sequence) {
        Network_WriteWord(datagram + 8, sequence);
        Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 9));
        return Rely_Receive(9, datagram, 13, "10.0.0.9", 5) != nullptr;
    };
    for (uint32_t n = 1; n <= 255; ++n) ASSERT_TRUE(receive(n));
    EXPECT_FALSE(receive(1));  // still in the ring
    EXPECT_TRUE(receive(256));  // takes the place of 1
    EXPECT_TRUE(receive(1));  // takes the place of 2
    EXPECT_TRUE(receive(2));
    EXPECT_FALSE(receive(4));
    EXPECT_NE(Console().find("Already received packet 4 from 10.0.0.9:5\n"), std::string::npos);

    // A peer whose counter went far and starts again at 1.
    for (uint32_t n = 100000; n < 100300; ++n) ASSERT_TRUE(receive(n));
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(receive(n)) << n;
    Rely_Reset();
}

// A peer is remembered for the rest of the run, however many others come after it: its repeats are still
// recognised.
TEST_F(Networking, ReliablePeersAreNeverForgotten)
{
    Rely_Reset();
    Rely_SetTimers(100.0f, 100.0f);
    uint8_t datagram[13] = {0, 0, 0, 0, RELY_SEQUENCED, 0, 0, 0, 7, 0, 0, 0, 'x'};
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, 9));
    for (int port = 1; port <= 1025; ++port) ASSERT_NE(Rely_Receive(9, datagram, 13, "10.0.0.9", port), nullptr) << port;
    EXPECT_EQ(Rely_PeerCount(), 1025);
    EXPECT_EQ(Rely_Receive(9, datagram, 13, "10.0.0.9", 1), nullptr);
    EXPECT_NE(Console().find("Already received packet 7 from 10.0.0.9:1\n"), std::string::npos);
    Rely_Reset();
}

// Every message arrives through loss and reordering; while the exchange stays within the receiver's
// ring of 255 numbers, every message arrives exactly once.
TEST_F(Networking, ReliableLayerDeliversEveryMessageThroughLossAndReordering)
{
    Rely_SetTimers(0.02f, 0.1f);
    Network_SetUdpFaults(0.1, 0.1, 12345);
    int buffer = BufferPool_Create(4, BUFFER_FIXED, 1);
    s_DoNotKeep = true;
    for (int messages : {10000, 150}) {
        SCOPED_TRACE(messages);
        auto [a, portA, b, portB] = ReliablePair();
        std::vector<int> seen(size_t(messages), 0);
        int distinct = 0;
        s_OnEvent = [&](const SNetEvent& e) {
            if (e.data.size() == 4) {
                uint32_t n = Network_ReadWord(reinterpret_cast<const uint8_t*>(e.data.data()));
                if (n < uint32_t(messages) && seen[n]++ == 0) distinct++;
            }
        };
        // Fifty messages a frame, as a game would send them.
        for (int n = 0; n < messages; ++n) {
            Network_WriteWord(BufferPool_Get(buffer)->GetData(), uint32_t(n));
            Call("network_send_udp", {Real(a), Text("127.0.0.1"), Real(portB), Real(buffer), Real(4)});
            if (n % 50 == 49) Network_Process();
        }
        // The resends go one a frame: frames follow each other without a pause.
        bool all = PumpUntil([&] { return distinct == messages; }, 8000, 0);
        PumpUntil([] { return false; }, 200, 0);
        int missing = 0;
        int repeated = 0;
        for (int count : seen) {
            missing += count == 0;
            repeated += count > 1;
        }
        EXPECT_TRUE(all);
        EXPECT_EQ(missing, 0);
        if (messages < 255) EXPECT_EQ(repeated, 0);
        Call("network_destroy", {Real(a)});
        Call("network_destroy", {Real(b)});
    }
    s_OnEvent = nullptr;
}

TEST_F(Networking, FiftyClientsSendManyFramedMessagesEach)
{
    // 200 messages a client keep the test within a second or two under the sanitizers; the reader is the
    // same for any count.
    constexpr int CLIENTS = 50;
    constexpr int MESSAGES = 200;
    int port = FreePort();
    ASSERT_GE(Call("network_create_server", {Real(0), Real(port), Real(CLIENTS)}), 0);
    std::vector<TestPeer> peers(CLIENTS);
    // The clients log in and send from a thread of their own while this one runs the frames.
    std::thread senders([&] {
        for (TestPeer& peer : peers) {
            if (!peer.Connect(port)) return;
            peer.Login();
        }
        for (int m = 0; m < MESSAGES; ++m) {
            for (int c = 0; c < CLIENTS; ++c) {
                std::string payload = Word(uint32_t(c)) + Word(uint32_t(m)) + std::string(size_t(m % 37), 'p');
                peers[size_t(c)].Send(Frame(payload));
            }
        }
    });
    std::map<int, int> clientOfSocket;
    std::vector<int> next(CLIENTS, 0);
    int wrong = 0;
    s_DoNotKeep = true;
    s_OnEvent = [&](const SNetEvent& e) {
        if (e.Type() != NETWORK_EVENT_DATA) return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(e.data.data());
        if (e.data.size() < 8) {
            wrong++;
            return;
        }
        int c = int(Network_ReadWord(bytes));
        int m = int(Network_ReadWord(bytes + 4));
        auto known = clientOfSocket.emplace(e.Int("id"), c);
        if (c >= CLIENTS || known.first->second != c || m != next[size_t(c)] || e.data.size() != size_t(8 + m % 37)) {
            wrong++;
            return;
        }
        next[size_t(c)]++;
    };
    int total = 0;
    bool done = PumpUntil([&] {
        total = 0;
        for (int n : next) total += n;
        return total == CLIENTS * MESSAGES;
    }, 20000, 50);
    senders.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(clientOfSocket.size(), size_t(CLIENTS));
    s_OnEvent = nullptr;
}

TEST_F(Networking, HexDumpAndNetworkDebugLines)
{
    struct SCapture : tagIConsole {
        std::string text;
        bool Check(uint32_t, bool) override { return true; }
        void Output(const char* format, ...) override
        {
            char line[256];
            va_list args;
            va_start(args, format);
            std::vsnprintf(line, sizeof line, format, args);
            va_end(args);
            text += line;
        }
    } capture;
    const uint8_t bytes[18] = {'A', 'b', '1', ' ', 0, 255, 'x', 'y', 'z', 'w', 'v', 'u', 't', 's', 'r', 'q', '9', '-'};
    Network_HexDump(&capture, bytes, 18);
    EXPECT_EQ(capture.text,
              "00000000 ::  41 62 31 20 00 ff 78 79 7a 77 76 75 74 73 72 71\t A b 1 . . . x y z w v u t s r q\n"
              "00000010 ::  39 2d\t 9 .\n");
}

// The handshake's wait for the greeting, past its time: only a stream with nothing in it says the time
// is up; part of a greeting fails without that line.
TEST_F(Networking, HandshakeGreetingPastItsTime)
{
    Network_ConnectTimeout = 0;
    for (int waiting : {0, 5}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        kjSocket socket(ends[0], SOCKET_TYPE_TCP, false);
        socket.handshakePhase = 1;
        socket.handshakeStart = 0;
        if (waiting > 0) ASSERT_EQ(send(ends[1], "greet", size_t(waiting), MSG_NOSIGNAL), waiting);
        size_t before = Console().size();
        EXPECT_EQ(socket.HandshakeStep(), 0) << waiting;
        std::string printed = Console().substr(before);
        EXPECT_EQ(printed.find("time_expired") != std::string::npos, waiting == 0) << printed;
        close(ends[1]);
    }
}

// The handshake's wait for the answer: past its time only an empty stream fails; part of an answer is
// waited for beyond it, and a whole answer is taken even when the server's first data follows it.
TEST_F(Networking, HandshakeAnswerPastItsTime)
{
    const std::string answer = Word(HANDSHAKE_ANSWER_WORD1) + Word(HANDSHAKE_ANSWER_WORD2) + Word(12);
    const struct {
        int timeout;
        std::string arrived;
        int step;
    } cases[] = {
        {0, "", 0},
        {0, answer.substr(0, 5), 1},
        {60000, answer.substr(0, 5), 1},
        {60000, "", 1},
        {0, answer, 2},
        {0, answer + Frame("first"), 2},
        {0, Word(HANDSHAKE_LOGIN_WORD1) + Word(HANDSHAKE_ANSWER_WORD2) + Word(12), 0},
    };
    for (const auto& c : cases) {
        Network_ConnectTimeout = c.timeout;
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        kjSocket socket(ends[0], SOCKET_TYPE_TCP, false);
        socket.handshakePhase = 3;
        socket.handshakeStart = c.timeout == 0 ? 0 : Clock_GetMicroseconds();
        if (!c.arrived.empty()) {
            ASSERT_EQ(send(ends[1], c.arrived.data(), c.arrived.size(), MSG_NOSIGNAL), ssize_t(c.arrived.size()));
        }
        size_t before = Console().size();
        EXPECT_EQ(socket.HandshakeStep(), c.step) << c.arrived.size() << " bytes, time-out " << c.timeout;
        EXPECT_EQ(socket.descriptor == -1, c.step == 0) << c.arrived.size();
        std::string printed = Console().substr(before);
        EXPECT_EQ(printed.find("Socket Connected.\n") != std::string::npos, c.step == 2) << printed;
        if (c.step == 2) EXPECT_EQ(socket.Available(), int(c.arrived.size()) - HANDSHAKE_ANSWER_SIZE);
        close(ends[1]);
    }
}

// A blocking connect waits for its descriptor whatever its number: a game with many files open gets
// descriptors beyond the fixed set size of select.
TEST_F(Networking, BlockingConnectOfAHighNumberedDescriptor)
{
    constexpr int HIGH = 1500;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit saved = limit;
    if (limit.rlim_cur <= rlim_t(HIGH)) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= rlim_t(HIGH)) GTEST_SKIP() << "descriptor limit too low";
        limit.rlim_cur = HIGH + 1;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    int port = FreePort();
    TestPeer listener;
    ASSERT_TRUE(listener.Bind(port));
    listen(listener.Fd(), 4);
    int plain = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(dup2(plain, HIGH), HIGH);
    close(plain);
    {
        kjSocket socket(HIGH, SOCKET_TYPE_TCP, false);
        EXPECT_EQ(socket.Connect("127.0.0.1", port), 0);
        EXPECT_EQ(Network_LastError, 0);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
}
