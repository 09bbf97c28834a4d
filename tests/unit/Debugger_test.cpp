// The remote debugger link over loopback: a client thread logs in, reads the game structure packet, pauses,
// sets a breakpoint that the bytecode machine stops at, reads the stopped state, variables, an array, a ds
// map and a buffer, evaluates a watch, changes a ds entry, steps and resumes, while the main thread runs
// frames; and damaged requests refused without harm.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Listing.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_GameData.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_Values.h"
#include "Files/Object/Event_Class.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "RunnerWorld.h"
#include "VMAssembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------------
// Little-endian helpers and the test client
// ---------------------------------------------------------------------------------------------------

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(Bytes& b, uint64_t v)
{
    PutU32(b, uint32_t(v));
    PutU32(b, uint32_t(v >> 32));
}
void PutF64(Bytes& b, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutU64(b, bits);
}
void PutString(Bytes& b, const char* text)
{
    PutU32(b, uint32_t(std::strlen(text) + 1));
    b.insert(b.end(), text, text + std::strlen(text) + 1);
}

// A request packet: magic, 44, total length, command, payload.
Bytes Packet(uint32_t command, const Bytes& payload = {})
{
    Bytes b;
    PutU32(b, 0xBE11C0DEu);
    PutU32(b, 44);
    PutU32(b, uint32_t(16 + payload.size()));
    PutU32(b, command);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Reads a reply field by field; a read past the end fails the test once and yields 0.
struct Reader {
    const Bytes& b;
    size_t at = 0;
    bool ok = true;
    uint32_t U32()
    {
        if (at + 4 > b.size()) return ok = false, 0;
        uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
        at += 4;
        return v;
    }
    uint64_t U64()
    {
        uint64_t low = U32();
        return low | uint64_t(U32()) << 32;
    }
    double F64()
    {
        uint64_t bits = U64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::string String()
    {
        uint32_t n = U32();
        if (n == 0 || at + n > b.size()) return ok = false, "";
        std::string s(reinterpret_cast<const char*>(&b[at]), n - 1);
        at += n;
        return s;
    }
    void Skip(size_t n) { at += n; }
};

// A value as the link writes it: the kind word, then its payload.
struct DebugValue {
    uint32_t kind = 5;
    double real = 0;
    std::string text;
    uint64_t handle = 0;
};

DebugValue ReadValue(Reader& r)
{
    DebugValue v;
    v.kind = r.U32();
    switch (v.kind & 0xFFFFFF) {
    case 0: v.real = r.F64(); break;
    case 1: v.text = r.String(); break;
    case 2: case 3: case 6: v.handle = r.U64(); break;
    case 4: v.real = int32_t(r.U32()); break;
    default: break;
    }
    return v;
}

// Reads a variable list into (id, value) pairs.
std::vector<std::pair<uint32_t, DebugValue>> ReadVariables(Reader& r)
{
    std::vector<std::pair<uint32_t, DebugValue>> list;
    uint32_t n = r.U32();
    for (uint32_t i = 0; i < n && r.ok; ++i) {
        uint32_t id = r.U32();
        list.emplace_back(id, ReadValue(r));
    }
    return list;
}

class Client {
public:
    ~Client() { Close(); }

    bool Connect(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval wait{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    bool ReadExactly(size_t n, Bytes* out)
    {
        out->resize(n);
        size_t got = 0;
        while (got < n) {
            ssize_t r = recv(m_fd, out->data() + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    // Greeting, login record, acknowledgement.
    bool LogIn(const char* login = "QVLNLGIN")
    {
        Bytes greeting, answer;
        if (!ReadExactly(18, &greeting)) return false;
        Bytes record(login, login + 8);
        PutU32(record, 16);
        PutU32(record, 0);
        Send(record);
        return ReadExactly(12, &answer);
    }

    void Send(const Bytes& b) { send(m_fd, b.data(), b.size(), MSG_NOSIGNAL); }

    // One reply frame: magic, total length, command, payload.
    Bytes Frame()
    {
        Bytes head, body;
        if (!ReadExactly(12, &head)) return {};
        Reader r{head};
        r.U32();
        uint32_t length = r.U32();
        if (length < 12 || length > (64u << 20) || !ReadExactly(length - 12, &body)) return {};
        head.insert(head.end(), body.begin(), body.end());
        return head;
    }

    Bytes Ask(uint32_t command, const Bytes& payload = {})
    {
        Send(Packet(command, payload));
        return Frame();
    }

    void Close()
    {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool Contains(const Bytes& haystack, const void* needle, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(needle);
    return std::search(haystack.begin(), haystack.end(), p, p + n) != haystack.end();
}

// ---------------------------------------------------------------------------------------------------
// The fixture: one object whose step event is script text compiled to bytecode, and its instance
// ---------------------------------------------------------------------------------------------------

const char* const STEP_CODE = "a = 1; b = 0; arr[0] = 7; arr[1] = 8;\nb = a + 2;\nc = b * 3;\n";

class Debugger : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        Code_Constant_Init();
        m_object = AddObject();
        Object_FindByIndex(m_object)->SetName("obj_debugged");
        CEvent* step = Object_FindByIndex(m_object)->AddEvent(3, 0);
        step->SetCode(CCode::CCodeFromText(STEP_CODE, false), STEP_CODE);
        ASSERT_TRUE(step->GetCode()->Compile("Object.obj_debugged.Step"));
        m_code = step->GetCode();
        m_self = AddInstance(m_object);
        Debug_Settings = SDebugSettings();
        Debug_Settings.port = 0;
        Run_Paused = false;
    }

    void TearDown() override
    {
        Debug_Shutdown();
        Ds_FreeAll();
        BufferPool_FreeAll();
        Code_Constant_FreeAll();
        VM_Shutdown();
        Variable_Shutdown();
        RunnerWorld::TearDown();
    }

    // The code offset of the first instruction of a source line.
    int OffsetOfLine(int line)
    {
        VMBuffer* info = m_code->GetDebugInfo();
        const auto* entries = reinterpret_cast<const SDebugEntry*>(info->GetData());
        int count = info->GetSize() / int(sizeof(SDebugEntry));
        for (int i = 0; i < count; ++i)
            if (Code_GetSourceLine(&entries[i], m_code->GetSourceText(), nullptr) == line) return entries[i].pc;
        return -1;
    }

    double Real(CInstance* inst, const char* name)
    {
        Value v;
        Variable_GetValue(inst, Code_Variable_FindOrAdd(name), ARRAY_INDEX_NONE, &v);
        double d = Value_ToReal(&v);
        Value_Free(&v);
        return d;
    }

    // Frames until the client script ends: each services the link and, unless paused, runs the step event.
    void RunFrames(const std::atomic<bool>& done, int limit)
    {
        for (int frame = 0; frame < limit && !done; ++frame) {
            Debug_Tick();
            if (!Run_Paused) {
                Value result;
                Code_Execute(m_self, m_self, m_code, &result);
                Value_Free(&result);
                m_runs++;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int m_object = -1;
    CCode* m_code = nullptr;
    CInstance* m_self = nullptr;
    int m_runs = 0;
};

// Asks for the state until the game is stopped in bytecode at the given offset (bounded).
Bytes StateWhenStoppedAt(Client& client, uint64_t handle, uint32_t offset)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        Bytes payload;
        PutU32(payload, 16 | 32 | 64);
        Bytes state = client.Ask(10, payload);
        Reader r{state};
        r.Skip(12);
        if (r.U32() == 1) {
            r.Skip(12);
            if (r.U64() == handle && r.U32() == offset) return state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// The instance variables of the self block of a stopped state reply, by id.
std::vector<std::pair<uint32_t, DebugValue>> SelfVariables(const Bytes& state)
{
    Reader r{state};
    r.Skip(12 + 4 + 12 + 8 + 4 + 4 + 4);
    ReadVariables(r);  // locals
    if (r.U32() != 1) return {};
    r.Skip(316);
    return ReadVariables(r);
}

const DebugValue* Find(const std::vector<std::pair<uint32_t, DebugValue>>& list, int id)
{
    for (const auto& entry : list)
        if (int(entry.first) == id) return &entry.second;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------------------------------

TEST_F(Debugger, ClientStopsStepsAndReadsTheGameOverLoopback)
{
    Debug_NewServer();
    ASSERT_TRUE(Debug_StartServer());
    int port = Debug_GetServerPort();
    ASSERT_GT(port, 0);

    int mapId = g_DsMaps.AllocIndex();
    g_DsMaps.slots[mapId] = new CDS_Map();
    Value key = Value_MakeString("k"), five = Value_MakeReal(5);
    g_DsMaps.slots[mapId]->Add(&key, &five);
    Value_Free(&key);
    int bufferId = BufferPool_Create(2500, BUFFER_FIXED, 1);
    BufferPool_Get(bufferId)->GetData()[1100] = 0xAB;

    // The watch "a * 10", compiled here as a client would send it.
    CCode* watch = CCode::CCodeFromText("a * 10", true);
    ASSERT_TRUE(watch->Compile("watch"));
    Bytes watchCode(watch->GetVMBuffer()->GetData(), watch->GetVMBuffer()->GetData() + watch->GetVMBuffer()->GetSize());
    delete watch;

    uint64_t handle = uint64_t(reinterpret_cast<uintptr_t>(m_code->GetVMBuffer()->GetData()));
    uint32_t line2 = uint32_t(OffsetOfLine(2)), line3 = uint32_t(OffsetOfLine(3));
    ASSERT_GT(int(line2), 0);
    ASSERT_GT(int(line3), int(line2));
    int idA = Code_Variable_FindOrAdd("a"), idB = Code_Variable_FindOrAdd("b"), idArr = Code_Variable_FindOrAdd("arr");

    std::atomic<bool> done{false};
    std::string bye;
    Bytes structure, status, stopped, watchReply, arrays, window, change, buffers, stepped;
    std::thread client([&] {
        Client c;
        if (c.Connect(port) && c.LogIn()) {
            // A second client while one is attached is refused with the farewell.
            Client second;
            Bytes farewell;
            if (second.Connect(port) && second.ReadExactly(6, &farewell)) bye.assign(farewell.begin(), farewell.end());

            structure = c.Ask(2);
            c.Send(Packet(3));
            status = c.Ask(14);  // answered after the pause, so the game is held now
            Bytes breakpoints;
            PutU32(breakpoints, 2);
            PutU64(breakpoints, handle + line2);
            PutU32(breakpoints, 1);
            PutU64(breakpoints, handle + 2);  // not an instruction: ignored
            PutU32(breakpoints, 1);
            c.Send(Packet(8, breakpoints));
            c.Send(Packet(4));
            stopped = StateWhenStoppedAt(c, handle, line2);

            Bytes w;
            PutU32(w, 1);
            PutU32(w, 77);
            PutString(w, "a * 10");
            PutU32(w, uint32_t(watchCode.size()));
            w.insert(w.end(), watchCode.begin(), watchCode.end());
            for (int k = 0; k < 4; ++k) PutU32(w, 0);  // no names, no strings, no string uses
            watchReply = c.Ask(9, w);

            auto vars = SelfVariables(stopped);
            const DebugValue* arr = Find(vars, idArr);
            Bytes a;
            PutU32(a, 2);
            PutU64(a, arr != nullptr ? arr->handle : 0);
            PutU32(a, uint32_t(-1));
            PutU64(a, 0x1234);  // a forged handle names nothing
            PutU32(a, 0);
            arrays = c.Ask(11, a);

            Bytes v;
            PutU32(v, 1);
            PutU32(v, 1);
            PutU32(v, uint32_t(mapId));
            PutU32(v, uint32_t(-1));
            window = c.Ask(12, v);

            Bytes s;
            PutU32(s, 1);
            PutU32(s, uint32_t(mapId));
            PutU32(s, 0);
            PutU32(s, 0);
            PutU32(s, 0);
            PutF64(s, 9.0);
            change = c.Ask(16, s);

            Bytes b;
            PutU32(b, 1);
            PutU32(b, uint32_t(bufferId));
            PutU32(b, 1);
            buffers = c.Ask(15, b);

            Bytes mode;
            PutU32(mode, 1);
            c.Send(Packet(6, mode));  // step over: the next line
            stepped = StateWhenStoppedAt(c, handle, line3);
            c.Send(Packet(4));
        }
        c.Close();
        done = true;
    });
    RunFrames(done, 20000);
    client.join();

    EXPECT_EQ(bye, "QV:BYE");
    // The game structure packet: the version tag's bytes, the object's name and the event code's handle.
    ASSERT_GE(structure.size(), 24u);
    EXPECT_EQ(Bytes(structure.begin() + 12, structure.begin() + 16), (Bytes{0x5F, 0x52, 0x45, 0x56}));
    EXPECT_TRUE(Contains(structure, "obj_debugged", 12));
    EXPECT_TRUE(Contains(structure, &handle, 8));
    EXPECT_EQ(status, (Bytes{0xDE, 0xC0, 0x11, 0xBE, 16, 0, 0, 0, 14, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    // Stopped at the breakpoint before line 2: line 1 has run, line 2 has not.
    ASSERT_FALSE(stopped.empty()) << "the machine did not stop at the breakpoint";
    auto vars = SelfVariables(stopped);
    ASSERT_NE(Find(vars, idA), nullptr);
    EXPECT_EQ(Find(vars, idA)->real, 1.0);
    ASSERT_NE(Find(vars, idB), nullptr);
    EXPECT_EQ(Find(vars, idB)->real, 0.0);

    Reader wr{watchReply};
    wr.Skip(12);
    EXPECT_EQ(wr.U32(), 1u);
    EXPECT_EQ(wr.U32(), 77u);
    DebugValue watched = ReadValue(wr);
    EXPECT_EQ(watched.kind & 0xFFFFFF, 0u);
    EXPECT_EQ(watched.real, 10.0);

    Reader ar{arrays};
    ar.Skip(12);
    EXPECT_EQ(ar.U32(), 2u);
    ar.U64();
    EXPECT_EQ(ar.U32(), 1u);  // one row
    EXPECT_EQ(ar.U32(), 0u);  // from row 0
    EXPECT_EQ(ar.U32(), 1u);  // one row sent
    EXPECT_EQ(ar.U32(), 2u);  // of two values
    EXPECT_EQ(ReadValue(ar).real, 7.0);
    EXPECT_EQ(ReadValue(ar).real, 8.0);
    EXPECT_EQ(ar.U64(), 0x1234u);
    EXPECT_EQ(ar.U32(), 0u);  // the forged handle: no rows

    Reader mr{window};
    mr.Skip(12);
    EXPECT_EQ(mr.U32(), 1u);
    mr.Skip(12);              // kind, id, start
    EXPECT_EQ(mr.U32(), 1u);  // total
    EXPECT_EQ(mr.U32(), 1u);  // count
    EXPECT_EQ(ReadValue(mr).text, "k");
    EXPECT_EQ(ReadValue(mr).real, 5.0);

    Reader cr{change};
    cr.Skip(12);
    EXPECT_EQ(cr.U32(), 1u);
    Value* changed = &g_DsMaps.slots[mapId]->FindFirst()->value;
    EXPECT_EQ(Value_ToReal(changed), 9.0);

    Reader br{buffers};
    br.Skip(12);
    EXPECT_EQ(br.U32(), 1u);
    EXPECT_EQ(br.U32(), uint32_t(bufferId));
    EXPECT_EQ(br.U32(), 2500u);
    br.Skip(12);               // type, alignment, position
    EXPECT_EQ(br.U32(), 1024u);  // start of block 1
    EXPECT_EQ(br.U32(), 1024u);  // its length
    ASSERT_GE(buffers.size(), br.at + 77);
    EXPECT_EQ(buffers[br.at + 76], 0xAB);

    // One step over reached line 3 with b set.
    ASSERT_FALSE(stepped.empty()) << "the step did not stop at the next line";
    auto after = SelfVariables(stepped);
    ASSERT_NE(Find(after, idB), nullptr);
    EXPECT_EQ(Find(after, idB)->real, 3.0);

    // The client has gone: no break word is left in the code, the game is not held and runs on.
    for (int frame = 0; frame < 200 && Debug_IsConnected(); ++frame) {
        Debug_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Run_Paused);
    uint32_t word;
    std::memcpy(&word, m_code->GetVMBuffer()->GetData() + line2, 4);
    EXPECT_NE(word, 0xFFFF0000u);
    int before = m_runs;
    std::atomic<bool> never{false};
    RunFrames(never, 5);
    EXPECT_EQ(m_runs, before + 5);
    EXPECT_EQ(Real(m_self, "c"), 9.0);
}

// Requests handled without a client: the reply stays in the buffer, its length word patched only when the
// reply was sent.
struct SHandled {
    Bytes reply;
    bool sent;
};

SHandled Handle(const Bytes& packet)
{
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    ProcessDebugPacket(nullptr, &reply, packet.data(), int(packet.size()));
    Bytes bytes(reply.GetData(), reply.GetData() + reply.GetPosition());
    Reader r{bytes};
    r.Skip(4);
    bool sent = bytes.size() >= 12 && r.U32() == bytes.size();
    return {bytes, sent};
}

// Settings that cannot be used are refused without a console line, whether the link is on or off: a login
// of another length keeps the default, and a port outside the port range, or a listening address that is
// no IPv4 address, fails at the server's bind with the bind failure's own words.
TEST_F(Debugger, RefusedSettingsPrintNothingAndAPortThatIsNoneFailsAtTheBind)
{
    setenv("RUNNER_DEBUGGER_PORT", "70000", 1);
    setenv("RUNNER_DEBUGGER_LOGIN", "short", 1);
    for (const char* enabled : {static_cast<const char*>(nullptr), "0", "1"}) {
        if (enabled != nullptr) setenv("RUNNER_DEBUGGER", enabled, 1);
        else unsetenv("RUNNER_DEBUGGER");
        testing::internal::CaptureStdout();
        Debug_ReadSettings();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(console, "") << (enabled != nullptr ? enabled : "unset");
        EXPECT_EQ(Debug_Settings.port, 70000);
        EXPECT_STREQ(Debug_Settings.login, SDebugSettings().login);
    }
    // The listening address is taken whole, however long.
    const std::string longAddress = "127.0.0.1" + std::string(100, ' ');
    setenv("RUNNER_DEBUGGER_ADDRESS", longAddress.c_str(), 1);
    Debug_ReadSettings();
    EXPECT_EQ(Debug_Settings.address, longAddress);
    unsetenv("RUNNER_DEBUGGER_ADDRESS");
    unsetenv("RUNNER_DEBUGGER");
    unsetenv("RUNNER_DEBUGGER_PORT");
    unsetenv("RUNNER_DEBUGGER_LOGIN");

    struct SCase {
        int port;
        const char* address;
    } cases[] = {{70000, "127.0.0.1"}, {-1, "127.0.0.1"}, {0, "localhost"}, {0, "not an address"}};
    for (const SCase& c : cases) {
        Debug_Settings = SDebugSettings();
        Debug_Settings.port = c.port;
        Debug_Settings.address = c.address;
        Debug_NewServer();
        testing::internal::CaptureStdout();
        bool started = Debug_StartServer();
        std::string console = testing::internal::GetCapturedStdout();
        Debug_DeleteServer();
        EXPECT_FALSE(started) << c.port << " " << c.address;
        EXPECT_EQ(console, "Creating Debugger server port:" + std::to_string(c.port) + "\ncannot bind port ")
            << c.port << " " << c.address;
    }
    Debug_Settings = SDebugSettings();
}

// A damaged request gets no reply and the console says nothing of it.
TEST_F(Debugger, DamagedRequestsAreRefusedWithoutHarm)
{
    auto huge = [](uint32_t command, std::initializer_list<uint32_t> words) {
        Bytes b;
        for (uint32_t w : words) PutU32(b, w);
        return Packet(command, b);
    };
    struct SCase {
        const char* what;
        Bytes packet;
    };
    Bytes shortStep = Packet(6);
    Bytes badLength = Packet(1);
    badLength.resize(10);
    std::vector<SCase> cases = {
        {"shorter than its header", badLength},
        {"a step without its mode", shortStep},
        {"instances announced but missing", huge(7, {1000000})},
        {"a watch whose code is longer than the packet", huge(9, {1, 5, 2, 'a', 0x7FFFFFFF})},
        {"a watch naming a word outside its code", huge(9, {1, 5, 2, 'a', 4, 0, 1, 2, 'x', 1, 4000})},
        {"a watch with more strings than bytes", huge(9, {1, 5, 2, 'a', 4, 0, 0, 0, 0xFFFFFFF})},
        {"arrays announced but missing", huge(11, {50})},
        {"ds windows cut short", huge(12, {2, 0, 0})},
        {"a ds change without its value", huge(16, {0, 0, 0, 0, 1, 0xFFFFFF})},
        {"buffers cut short", huge(15, {3, 0})},
        {"pixels cut short", huge(17, {4})},
        {"a batch cut short", huge(18, {3, 1, 0})},
    };
    testing::internal::CaptureStdout();
    for (const SCase& c : cases) {
        SHandled handled = Handle(c.packet);
        EXPECT_FALSE(handled.sent) << c.what;
    }
    // A watch of four bytes of code whose variable or string word lies past them is not evaluated.
    for (bool stringWord : {false, true}) {
        Bytes w;
        PutU32(w, 1);
        PutU32(w, 5);
        PutString(w, "a");
        PutU32(w, 4);
        PutU32(w, 0);
        PutU32(w, stringWord ? 0 : 1);
        if (!stringWord) {
            PutString(w, "x");
            PutU32(w, 1);
            PutU32(w, 4000);
        }
        for (uint32_t word : {0u, 0u, 1u, 4000u}) PutU32(w, word);
        SHandled handled = Handle(Packet(9, w));
        Reader r{handled.reply};
        r.Skip(12);
        EXPECT_EQ(r.U32(), 0u) << "no watch written";
    }
    // Breakpoints anywhere but at an instruction of loaded code, or past the end of a packet cut short,
    // are not set, so no code is written.
    Bytes before(m_code->GetVMBuffer()->GetData(), m_code->GetVMBuffer()->GetData() + m_code->GetVMBuffer()->GetSize());
    uint64_t handle = uint64_t(reinterpret_cast<uintptr_t>(m_code->GetVMBuffer()->GetData()));
    Bytes bp;
    PutU32(bp, 4);
    for (uint64_t address : {uint64_t(0), handle + 1, handle + 4096, uint64_t(0xDEADBEEF)}) {
        PutU64(bp, address);
        PutU32(bp, 1);
    }
    Handle(Packet(8, bp));
    Bytes cut;
    PutU32(cut, 3);
    PutU64(cut, handle);
    Handle(Packet(8, cut));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    VM_ArmBreakpoints();
    EXPECT_EQ(Bytes(m_code->GetVMBuffer()->GetData(), m_code->GetVMBuffer()->GetData() + before.size()), before);
    VM_DisarmBreakpoints();
}

TEST_F(Debugger, RepliesOfTheSpecialCases)
{
    // The request's own buffer id is never handed out as a buffer.
    Bytes own;
    PutU32(own, 1);
    PutU32(own, uint32_t(BufferPool_FindFreeSlot()));
    PutU32(own, 0);
    SHandled handled = Handle(Packet(15, own));
    ASSERT_TRUE(handled.sent);
    Reader r{handled.reply};
    r.Skip(16);
    r.U32();
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);

    // A batch of 2 and 14 writes their numbers alone; an unknown sub-command writes its number and reads on.
    Bytes batch;
    for (uint32_t w : {3u, 2u, 14u, 99u}) PutU32(batch, w);
    handled = Handle(Packet(18, batch));
    ASSERT_TRUE(handled.sent);
    EXPECT_EQ(handled.reply.size(), 12u + 16u);

    // A state request with flags 0 while not paused: paused 0, no globals, six table sizes, no instances.
    Bytes flags;
    PutU32(flags, 0);
    handled = Handle(Packet(10, flags));
    EXPECT_EQ(handled.reply.size(), 12u + 4 + 4 + 24 + 4);

    // A watch that stops with a runtime error answers "Unable to evaluate" and leaves the game as it was.
    VMAssembler a;
    a.PushD(1).Op(VMO_CONV, 0, VMT_VARIABLE).PushD(0).Op(VMO_CONV, 0, VMT_VARIABLE);
    a.Op(VMO_DIV, VMT_VARIABLE, VMT_VARIABLE);
    VMBuffer* code = a.Finish();
    Bytes w;
    PutU32(w, 1);
    PutU32(w, 5);
    PutString(w, "1 / 0");
    PutU32(w, uint32_t(code->GetSize()));
    w.insert(w.end(), code->GetData(), code->GetData() + code->GetSize());
    for (int k = 0; k < 4; ++k) PutU32(w, 0);
    handled = Handle(Packet(9, w));
    ASSERT_TRUE(handled.sent);
    Reader wr{handled.reply};
    wr.Skip(12);
    EXPECT_EQ(wr.U32(), 1u);
    EXPECT_EQ(wr.U32(), 5u);
    EXPECT_EQ(ReadValue(wr).text, "Unable to evaluate");
    EXPECT_EQ(VM_CurrentContext, nullptr);
    EXPECT_FALSE(Debug_ErrorCatchMode);
}

// A watch is patched wherever its words lie inside its code, at any byte; code that the patch leaves
// unrunnable answers "Unable to evaluate". A text is read whole, also without its zero byte, and a count of 0
// is an empty text.
TEST_F(Debugger, RequestsAreReadAsTheyCome)
{
    VMAssembler a;
    a.PushD(1).Op(VMO_CONV, 0, VMT_VARIABLE);
    VMBuffer* code = a.Finish();
    const uint32_t size = uint32_t(code->GetSize());
    struct SWatchCase {
        const char* what;
        int32_t variableOffset;  // -1: none
        int32_t stringUse;       // -1: none
    };
    const SWatchCase watches[] = {
        {"a variable word at an odd byte", 2, -1},
        {"a string use at an odd byte", -1, 6},
        {"a string use whose operand lies past the code", -1, int32_t(size)},
    };
    for (const SWatchCase& c : watches) {
        Bytes w;
        PutU32(w, 1);
        PutU32(w, 5);
        PutString(w, "watch");
        PutU32(w, size);
        w.insert(w.end(), code->GetData(), code->GetData() + size);
        PutU32(w, c.variableOffset >= 0 ? 1 : 0);
        if (c.variableOffset >= 0) {
            PutString(w, "x");
            PutU32(w, 1);
            PutU32(w, uint32_t(c.variableOffset));
        }
        PutU32(w, 0);
        PutU32(w, c.stringUse >= 0 ? 1 : 0);
        if (c.stringUse >= 0) PutString(w, "s");
        PutU32(w, c.stringUse >= 0 ? 1 : 0);
        if (c.stringUse >= 0) PutU32(w, uint32_t(c.stringUse));
        SHandled handled = Handle(Packet(9, w));
        ASSERT_TRUE(handled.sent) << c.what;
        Reader r{handled.reply};
        r.Skip(12);
        EXPECT_EQ(r.U32(), 1u) << c.what;
        EXPECT_EQ(r.U32(), 5u) << c.what;
        DebugValue value = ReadValue(r);
        if (c.stringUse == int32_t(size)) EXPECT_EQ(value.text, "Unable to evaluate") << c.what;
        EXPECT_TRUE(r.ok) << c.what;
    }

    struct STextCase {
        Bytes sent;
        const char* stored;
    };
    const STextCase texts[] = {
        {{3, 0, 0, 0, 'a', 'b', 'c'}, "abc"},
        {{4, 0, 0, 0, 'a', 'b', 'c', 0}, "abc"},
        {{0, 0, 0, 0}, ""},
    };
    for (const STextCase& c : texts) {
        int list = DsListCreate();
        DsListAddReal(list, 1);
        Bytes s;
        for (uint32_t word : {0u, uint32_t(list), 0u, 0u, 1u}) PutU32(s, word);
        s.insert(s.end(), c.sent.begin(), c.sent.end());
        SHandled handled = Handle(Packet(16, s));
        ASSERT_TRUE(handled.sent) << c.stored;
        Reader r{handled.reply};
        r.Skip(12);
        EXPECT_EQ(r.U32(), 1u) << c.stored;
        const char* text = Value_GetText(g_DsLists.Get(list)->Get(0));
        ASSERT_NE(text, nullptr) << c.stored;
        EXPECT_STREQ(text, c.stored);
    }
}

TEST_F(Debugger, WrongLoginIsDroppedAndTheThreadKeepsTheLinkDuringADialog)
{
    Debug_NewServer();
    ASSERT_TRUE(Debug_StartServer());
    int port = Debug_GetServerPort();
    std::atomic<bool> done{false};
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> dialogOpen{false};
    bool wrongDropped = false;
    Bytes status;
    std::thread client([&] {
        Client wrong;
        Bytes greeting, nothing;
        if (wrong.Connect(port) && wrong.ReadExactly(18, &greeting)) {
            Bytes record = {'B', 'A', 'D', 'L', 'O', 'G', 'I', 'N'};
            PutU32(record, 16);
            PutU32(record, 0);
            wrong.Send(record);
            wrongDropped = !wrong.ReadExactly(1, &nothing);
        }
        wrong.Close();
        Client c;
        if (c.Connect(port) && c.LogIn()) {
            loggedIn = true;
            for (int i = 0; i < 500 && !dialogOpen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            status = c.Ask(14);  // answered by the service thread while the main thread is held
        }
        done = true;
    });
    for (int i = 0; i < 5000 && !loggedIn && !done; ++i) {
        Debug_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Debug_IsConnected());
    // A modal dialog: the main thread does nothing with the link until the thread is stopped.
    Debug_StartServiceThread();
    Debug_StartServiceThread();  // a second start makes no second thread
    dialogOpen = true;
    for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Debug_StopServiceThread();
    client.join();
    EXPECT_TRUE(wrongDropped);
    EXPECT_EQ(status.size(), 16u);
}

// A request whose header announces nearly 2 GiB takes room only for the bytes that came; a client that
// closes in the middle of it is gone, and the next client logs in and is answered.
TEST_F(Debugger, AnAnnouncedLengthIsBelievedOnlyAsFarAsItsBytesArrive)
{
    Debug_NewServer();
    ASSERT_TRUE(Debug_StartServer());
    int port = Debug_GetServerPort();
    std::atomic<int> phase{0};  // 1 logged in, 2 measured, 3 header sent, 4 looked at, 5 gone seen, 6 done
    Bytes status;
    std::thread client([&] {
        auto waitFor = [&phase](int wanted) {
            for (int i = 0; i < 5000 && phase < wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return phase >= wanted;
        };
        Client first;
        if (first.Connect(port) && first.LogIn()) {
            phase = 1;
            if (waitFor(2)) {
                Bytes cut;
                for (uint32_t w : {0xBE11C0DEu, 44u, 0x7FFFFFF0u, 14u}) PutU32(cut, w);
                cut.insert(cut.end(), {'a', 'b', 'c'});
                first.Send(cut);
                phase = 3;
                waitFor(4);
            }
        }
        first.Close();
        Client second;
        if (waitFor(5) && second.Connect(port) && second.LogIn()) status = second.Ask(14);
        phase = 6;
    });
    auto tickUntil = [&phase](int wanted) {
        for (int i = 0; i < 5000 && phase < wanted; ++i) {
            Debug_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    tickUntil(1);
    EXPECT_TRUE(Debug_IsConnected());
    // The largest change of the memory manager's total over every frame from here until the client is gone
    // (the total is an int: a block of 2 GiB would wrap it).
    int64_t before = MemoryManager::BytesInUse();
    int64_t most = 0;
    auto tick = [&] {
        Debug_Tick();
        most = std::max<int64_t>(most, std::llabs(int64_t(MemoryManager::BytesInUse()) - before));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    phase = 2;
    for (int i = 0; i < 5000 && phase < 3; ++i) tick();
    for (int i = 0; i < 50; ++i) tick();
    phase = 4;
    for (int i = 0; i < 5000 && Debug_IsConnected(); ++i) tick();
    EXPECT_LT(most, 1 << 20);
    EXPECT_FALSE(Debug_IsConnected());
    phase = 5;
    tickUntil(6);
    client.join();
    EXPECT_EQ(status.size(), 16u);
}

}  // namespace

// The structure packet lists the objects in the registry's order: bucket by bucket of 512, so object 512
// comes right after object 0.
TEST_F(Debugger, StructureObjectsFollowTheRegistryBuckets)
{
    while (Object_GetTableSize() < 514) AddObject();
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_WriteObjects(&reply);
    Bytes bytes(reply.GetData(), reply.GetData() + reply.GetPosition());
    Reader r{bytes};
    EXPECT_EQ(r.U32(), 514u);
    std::vector<uint32_t> order;
    for (int k = 0; k < 4; ++k) {
        order.push_back(r.U32());
        r.Skip(5 * 4);
        r.String();
        for (int type = 0; type < 11; ++type) {
            uint32_t events = r.U32();
            for (uint32_t e = 0; e < events; ++e) {
                r.Skip(16);
                r.String();
            }
        }
    }
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 512, 1, 513}));
}
