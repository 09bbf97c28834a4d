// Debug_NetworkInterface: the remote debugger link: its TCP server, the packet dispatcher and control
// commands, the places where the link is serviced (each frame, the break loop, the thread that keeps it
// alive during modal dialogs), captured console output, the ping, and the reader and writer of its wire.
#include "Files/Debug/Debug_NetworkInterface.h"

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Listing.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_GameData.h"
#include "Files/Debug/Debug_ReadCommands.h"
#include "Files/Debug/Debug_Values.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/kjServer.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

// Listens for a debugger client and turns its packets into pauses, steps, breakpoints and replies.
// The server calls back through s_Hooks: a login sets the connected state, a frame goes to
// ProcessDebugPacket, and a lost client has its breakpoints and pause removed. Packets are handled
// only inside ServiceServer, which Debug_Tick, Debug_BreakLoop and the service thread call.
// Replies are built between Debug_BeginReply and Debug_SendReply. The server, the connection flag
// and the captured text are shared without a lock here, so the service thread is meant for times
// when the main thread is blocked.
bool Debug_ErrorCatchMode = false;
const char* Debug_PendingErrorText = nullptr;
SDebugSettings Debug_Settings;
bool Debug_CaptureOutput = false;
float Debug_FrameRateSum = 0.0f;
int32_t Debug_FrameRateCount = 0;

namespace {

constexpr uint32_t REPLY_MAGIC = 0xBE11C0DEu;
constexpr int CAPTURE_SIZE = 32768;
constexpr int SERVER_RECEIVE_BUFFER = 65536;
constexpr int64_t PING_INTERVAL = 500000;

kjServer* s_Server = nullptr;
bool s_Connected = false;
CThread* s_ServiceThread = nullptr;

// Allocated by the first Debug_AppendOutput and then kept; sending the text only resets the
// length.
char* s_Captured = nullptr;
int s_CapturedLength = 0;
int s_CapturedCapacity = 0;

int s_PingSocket = -1;
bool s_PingEnabled = false;
const char* s_PingAddress = nullptr;  // nothing sets a ping target in this runner
int s_PingPort = 0;
int64_t s_LastPing = 0;

// Null leaves the default in place. strncpy adds no zero when the text fills its limit, so the
// last byte is set by hand: the 9-byte login takes 8 characters and a zero in byte 8.
void CopySetting(char* out, size_t size, const char* value)
{
    if (value == nullptr) return;
    std::strncpy(out, value, size - 1);
    out[size - 1] = '\0';
}

// The client's first packet: the two login words (the setting's 8 characters) and the length 16.
bool LoginMatches(const uint8_t* data, int size)
{
    return size >= 12 && std::memcmp(data, Debug_Settings.login, 8) == 0 &&
           Network_ReadWord(data + 8) == uint32_t(HANDSHAKE_LOGIN_SIZE);
}

void OnFrame(kjSocket* client, IBuffer* reply, const uint8_t* data, int size)
{
    if (reply == nullptr) return;
    ProcessDebugPacket(client, reply, data, size);
}

void OnLogin(kjSocket*)
{
    DebuggerDestroyIPSocket();
    Debug_SetConnected(true);
}

// Lets the game run on alone: without the unpause, a game the client had stopped would stay frozen
// with nobody left to resume it.
void OnGone(kjSocket*)
{
    VM_ClearAllBreakpoints();
    Debug_ReleaseHeldArrays();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

const SServerDebugHooks s_Hooks = {OnFrame, OnLogin, OnGone, LoginMatches};

void ServiceServer()
{
    if (s_Server != nullptr) s_Server->Process();
}

// The stop request is tested only after VM_ArmBreakpoints, so the thread never ends with
// breakpoints disarmed, and one full round runs even when the stop comes at once. A stop may have
// to wait out one 16 ms sleep.
int ServiceThreadMain(CThread* thread)
{
    for (;;) {
        VM_DisarmBreakpoints();
        ServiceServer();
        VM_ArmBreakpoints();
        if (thread->StopRequested()) return 0;
        CThread::Sleep(16);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Paused flag and settings
// ---------------------------------------------------------------------------------------------------

void Debug_SetPausedFlag(bool paused)
{
    Run_Paused = paused;
}

bool Debug_GetPaused()
{
    return Run_Paused;
}

void Debug_ReadSettings()
{
    // Later sources win: struct defaults, the loaded game's port, the ini file, then the
    // environment. With 7000 in the game, 8000 in the ini file and 9000 in RUNNER_DEBUGGER_PORT,
    // the port is 9000. Debug_Settings is replaced whole at the end, so nothing of an earlier
    // reading stays.
    SDebugSettings settings;
    settings.port = g_LoadedGame.debuggerPort > 0 ? g_LoadedGame.debuggerPort : 6502;
    if (IniFile* ini = g_LoadedGame.ini) {
        settings.enabled = ini->ReadInt("Debugger", "Enabled", 0) != 0;
        if (const char* address = ini->ReadString("Debugger", "Address", nullptr)) settings.address = address;
        settings.port = ini->ReadInt("Debugger", "Port", settings.port);
        const char* login = ini->ReadString("Debugger", "Login", nullptr);
        if (login != nullptr && std::strlen(login) == 8) CopySetting(settings.login, sizeof settings.login, login);
    }
    if (const char* v = std::getenv("RUNNER_DEBUGGER")) settings.enabled = std::atoi(v) != 0;
    if (const char* v = std::getenv("RUNNER_DEBUGGER_ADDRESS")) settings.address = v;
    if (const char* v = std::getenv("RUNNER_DEBUGGER_PORT")) settings.port = std::atoi(v);
    // A login of another length keeps the default; a port that is none fails at the server's bind.
    if (const char* v = std::getenv("RUNNER_DEBUGGER_LOGIN")) {
        if (std::strlen(v) == 8) CopySetting(settings.login, sizeof settings.login, v);
    }
    Debug_Settings = settings;
}

// ---------------------------------------------------------------------------------------------------
// The server
// ---------------------------------------------------------------------------------------------------

void Debug_InitRemoteInterface()
{
    Debug_ReadSettings();
    if (!Debug_Settings.enabled) return;
    Debug_NewServer();
    // A server that cannot listen is removed, so the later servicing calls find none and the game
    // runs on without a debugger.
    if (!Debug_StartServer()) {
        Debug_DeleteServer();
        return;
    }
    // The client's update replies carry the profiler's figures.
    if (!g_Profiler.IsInitialised()) g_Profiler.Init(nullptr, 0);
}

// Deletes the earlier server first, so s_Server never drops a live one, and sets the hooks before
// Debug_StartServer can let a client in.
void Debug_NewServer()
{
    Debug_DeleteServer();
    s_Server = new kjServer(false);
    s_Server->SetDebugHooks(&s_Hooks);
}

bool Debug_StartServer()
{
    if (s_Server == nullptr) return false;
    g_Console.Output("Creating Debugger server port:%d\n", Debug_Settings.port);
    if (s_Server->Init(SOCKET_TYPE_TCP, Debug_Settings.port, 1, true, Debug_Settings.address.c_str()) != 0) return false;
    return true;
}

// s_Server is cleared before the teardown, so the calls made on the way already see no server. A
// connected client's breakpoints and pause are undone here, as OnGone does when the client leaves
// by itself.
void Debug_DeleteServer()
{
    if (s_Server == nullptr) return;
    kjServer* server = s_Server;
    s_Server = nullptr;
    if (s_Connected) {
        VM_ClearAllBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
    }
    kjServer::Discard(server);
}

bool Debug_ServerExists()
{
    return s_Server != nullptr;
}

// Asks the system for the bound port, which arrives in network byte order; a server that is made
// but not yet listening also gives -1.
int Debug_GetServerPort()
{
    if (s_Server == nullptr || s_Server->ListeningSocket() == nullptr) return -1;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(s_Server->ListeningSocket()->descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

void Debug_Shutdown()
{
    // The thread is joined first, because it uses s_Server in each round and must not meet a
    // server being deleted.
    Debug_StopServiceThread();
    Debug_DeleteServer();
    DebuggerDestroyIPSocket();
}

// The flag changes before VM_UpdateDebugHooks, so code that asks Debug_IsConnected there sees the
// new state. A disconnect also takes back what an update request may have left: frame pacing is
// switched on and the profiler off.
void Debug_SetConnected(bool connected)
{
    s_Connected = connected;
    VM_UpdateDebugHooks();
    if (connected) {
        g_Console.Output("Debugger connected\n");
        return;
    }
    g_Console.Output("Debugger disconnected\n");
    Run_FramePacing = true;
    g_Profiler.SetEnabled(false);
}

bool Debug_IsConnected()
{
    return s_Connected;
}

// ---------------------------------------------------------------------------------------------------
// Packets and control commands
// ---------------------------------------------------------------------------------------------------

void ProcessDebugPacket(kjSocket* socket, IBuffer* reply, const uint8_t* packet, int length)
{
    // A packet too short for its command, or a step without its mode, is refused without a word.
    if (packet == nullptr || length < 16) return;
    uint32_t command = Network_ReadWord(packet + 12);
    switch (command) {
    case 1: case 7: case 9: case 10: case 11: case 12: case 15: case 16: case 17: case 18:
        Debug_ProcessReadPacket(int(command), socket, reply, packet, length);
        break;
    case 2: Debug_SendGameStructure(socket, reply); break;
    case 3: Debug_SetPaused(true); break;
    case 4: Debug_SetPaused(false); break;
    case 6:
        if (length >= 20) Debug_Step(int32_t(Network_ReadWord(packet + 16)));
        break;
    case 8: Debug_SetBreakpoints(packet, length); break;
    case 13: Debug_RestartGame(); break;
    case 14: Debug_SendStatus(socket, reply); break;
    default: g_Console.Output("ProcessDebugPacket called with unknown command %d\n", int(command)); break;
    }
}

void Debug_SetPaused(bool paused)
{
    g_Profiler.SetPaused(paused);
    Run_Paused = paused;
    VM_StepRequest.line = -1;
    VM_StepRequest.sourceText = nullptr;
}

// Records where the step starts: source line, text and call depth of the running code, or -1, null
// and 0 when no code is running. Clearing Run_Paused makes Debug_BreakLoop return even for a mode
// below 0.
void Debug_Step(int mode)
{
    VMExec* context = VM_CurrentContext;
    if (context != nullptr) {
        const SVMCodeInfo* info = context->info;
        const SDebugEntry* entry = Code_FindDebugEntry(info->debugInfo, context->pc);
        VM_StepRequest.line = info->sourceText != nullptr ? Code_GetSourceLine(entry, info->sourceText, nullptr) : -1;
        VM_StepRequest.sourceText = info->sourceText;
        VM_StepRequest.depth = context->callDepth;
    } else {
        VM_StepRequest.line = -1;
        VM_StepRequest.sourceText = nullptr;
        VM_StepRequest.depth = 0;
    }
    Run_Paused = false;
    VM_StepRequest.mode = mode;
}

// After the 16-byte header and the count, an entry takes 12 bytes: the address, then on or off. A
// count of 3 in a packet of 44 bytes applies two entries and stops at the third; entries already
// applied stay.
void Debug_SetBreakpoints(const uint8_t* packet, int length)
{
    SDebugRequest request(packet, length);
    request.Skip(16);
    uint32_t count = request.U32();
    for (uint32_t i = 0; i < count && request.Ok(); ++i) {
        uint64_t address = request.U64();
        uint32_t on = request.U32();
        if (!request.Ok()) break;
        // Only the start of an instruction in loaded bytecode may carry a breakpoint: the table writes there.
        // Any other address is passed over, as are the entries of a packet cut short.
        uint8_t* word = Debug_FindInstruction(address);
        if (word == nullptr) continue;
        if (on != 0) {
            VM_SetBreakpoint(word);
        } else {
            VM_ClearBreakpoint(word);
        }
    }
}

void Debug_RestartGame()
{
    New_Room = -200;
}

void Debug_SendStatus(kjSocket* socket, IBuffer* reply)
{
    Debug_BeginReply(reply, 14);
    reply->WriteU32(0xFFFFFFFFu);
    Debug_SendReply(socket, reply);
}

// ---------------------------------------------------------------------------------------------------
// Servicing
// ---------------------------------------------------------------------------------------------------

void Debug_Tick()
{
    if (s_Server == nullptr) return;
    // Packets are handled with the breakpoints disarmed, and they are armed again before the tick
    // goes on.
    VM_DisarmBreakpoints();
    ServiceServer();
    VM_ArmBreakpoints();
    if (s_PingEnabled) PingIP();
    // Tested after servicing, so a pause that has just arrived already keeps this frame out of the
    // average.
    if (!Run_Paused) {
        Debug_FrameRateSum += DebugOverlay_FrameRate;
        Debug_FrameRateCount++;
    }
}

void Debug_BreakLoop()
{
    Run_Paused = true;
    // The server's wait of at most 100 microseconds paces the loop; a client that goes ends it.
    while (s_Server != nullptr && s_Connected) {
        ServiceServer();
        // A step or a resume, both set by packets handled just above, lets the machine go on.
        if (VM_StepRequest.mode >= 0) return;
        if (!Run_Paused) return;
    }
}

// The profiler is paused even when the thread already runs or cannot start;
// Debug_StopServiceThread lifts that in each case.
void Debug_StartServiceThread()
{
    g_Profiler.SetPaused(true);
    if (s_ServiceThread != nullptr) return;
    s_ServiceThread = new CThread();
    if (!s_ServiceThread->Start(ServiceThreadMain, nullptr)) {
        delete s_ServiceThread;
        s_ServiceThread = nullptr;
    }
}

void Debug_StopServiceThread()
{
    g_Profiler.SetPaused(false);
    if (s_ServiceThread == nullptr) return;
    // Stop, join and delete in this order: the thread still uses its CThread until it returns.
    s_ServiceThread->RequestStop();
    s_ServiceThread->Join();
    delete s_ServiceThread;
    s_ServiceThread = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Captured output, memory figures, strings and frames
// ---------------------------------------------------------------------------------------------------

void Debug_AppendOutput(const char* text)
{
    if (text == nullptr) return;
    if (s_Captured == nullptr) {
        s_Captured = static_cast<char*>(MemoryManager::Alloc(CAPTURE_SIZE, __FILE__, __LINE__, true));
        s_CapturedLength = 0;
        s_CapturedCapacity = CAPTURE_SIZE;
    }
    int length = int(std::strlen(text));
    // A text that does not fit is dropped whole. With 32760 characters held, 6 more are kept and 7
    // are not.
    if (length + s_CapturedLength >= CAPTURE_SIZE - 1) return;
    std::memcpy(s_Captured + s_CapturedLength, text, size_t(length) + 1);
    s_CapturedLength += length;
}

void Debug_WriteOutput(IBuffer* reply)
{
    if (s_Captured == nullptr) {
        Debug_WriteString(reply, "");
        return;
    }
    // Same layout as Debug_WriteString. The text is emptied afterwards, so the next reply starts
    // with fresh output.
    reply->WriteU32(uint32_t(s_CapturedLength + 1));
    reply->WriteBytes(s_Captured, 1, s_CapturedLength + 1);
    s_CapturedLength = 0;
    s_Captured[0] = '\0';
}

void Debug_WriteErrorText(IBuffer* reply)
{
    // The pointer is cleared once written, so the next state reply carries an empty text unless an
    // error sets it again.
    Debug_WriteString(reply, Debug_PendingErrorText != nullptr ? Debug_PendingErrorText : "");
    Debug_PendingErrorText = nullptr;
}

void Debug_GetMemoryStats(int64_t* used, int64_t* freeBytes)
{
    // Blocks that glibc maps separately are missing from uordblks, so hblkhd is added for the used
    // figure.
    struct mallinfo2 info = mallinfo2();
    *used = int64_t(info.uordblks) + int64_t(info.hblkhd);
    *freeBytes = int64_t(info.fordblks);
}

int64_t Debug_LinkBufferBytes(IBuffer* reply)
{
    return int64_t(reply != nullptr ? reply->GetSize() : 0) + SERVER_RECEIVE_BUFFER + s_CapturedCapacity;
}

void Debug_WriteString(IBuffer* reply, const char* text)
{
    if (text == nullptr) text = "<null>";
    uint32_t count = uint32_t(std::strlen(text)) + 1;
    reply->WriteU32(count);
    reply->WriteBytes(text, 1, int(count));
}

void Debug_BeginReply(IBuffer* reply, uint32_t command)
{
    // The buffer is reused, so writing starts again at byte 0. The second word stays 0 until
    // Debug_SendReply knows the length.
    reply->Seek(0, 0);
    reply->WriteU32(REPLY_MAGIC);
    reply->WriteU32(0);
    reply->WriteU32(command);
}

void Debug_SendReply(kjSocket* socket, IBuffer* reply)
{
    // The write position marks the end of the frame, header included: the status reply has 12
    // bytes of header and 4 of body, so 16 is written at byte 4. The position is put back
    // afterwards.
    int length = reply->GetPosition();
    reply->Seek(0, 4);
    reply->WriteU32(uint32_t(length));
    reply->Seek(0, length);
    if (socket != nullptr) socket->Send(reply->GetData(), length);
}

// ---------------------------------------------------------------------------------------------------
// The request reader
// ---------------------------------------------------------------------------------------------------

bool SDebugRequest::Take(int count)
{
    // Comparing with the bytes left, rather than adding count to m_at, cannot overflow. One failed
    // read makes each later one fail too, so a handler may read several fields and test Ok() once.
    if (!m_ok || count < 0 || count > m_length - m_at) {
        m_ok = false;
        return false;
    }
    return true;
}

uint32_t SDebugRequest::U32()
{
    if (!Take(4)) return 0;
    uint32_t v = Network_ReadWord(m_data + m_at);
    m_at += 4;
    return v;
}

uint64_t SDebugRequest::U64()
{
    if (!Take(8)) return 0;
    uint64_t low = Network_ReadWord(m_data + m_at), high = Network_ReadWord(m_data + m_at + 4);
    m_at += 8;
    // Low word first: the words 5 and 1 give 0x100000005.
    return low | (high << 32);
}

double SDebugRequest::F64()
{
    uint64_t bits = U64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

char* SDebugRequest::String()
{
    uint32_t count = U32();
    if (!m_ok) return nullptr;
    // Tested before allocating, so a wrong count cannot ask for more memory than the packet has
    // bytes left. The caller frees the text.
    if (count > uint32_t(Remaining())) {
        m_ok = false;
        return nullptr;
    }
    // The sender counts the zero byte; one more is added, so that a text sent without it keeps every byte.
    char* text = static_cast<char*>(MemoryManager::Alloc(count + 1, __FILE__, __LINE__, false));
    if (count > 0) std::memcpy(text, m_data + m_at, count);
    text[count] = '\0';
    m_at += int(count);
    return text;
}

const uint8_t* SDebugRequest::Bytes(uint32_t count)
{
    if (count > uint32_t(INT32_MAX)) {
        m_ok = false;
        return nullptr;
    }
    if (!Take(int(count))) return nullptr;
    // Points into the packet, so it is valid only as long as the packet is.
    const uint8_t* at = m_data + m_at;
    m_at += int(count);
    return at;
}

void SDebugRequest::Skip(int count)
{
    if (Take(count)) m_at += count;
}

// ---------------------------------------------------------------------------------------------------
// Ping
// ---------------------------------------------------------------------------------------------------

void DebuggerCreateIPSocket()
{
    if (s_PingAddress == nullptr) return;
    g_Console.Output("DebuggerCreateIPSocket\n");
    s_PingSocket = Network_CreateSocket(SOCKET_TYPE_UDP, false, 0);
    s_PingEnabled = s_PingSocket >= 0;
}

void DebuggerDestroyIPSocket()
{
    if (s_PingSocket >= 0) {
        g_Console.Output("DebuggerDestroyIPSocket %d\n", s_PingSocket);
        Network_FreeSocketSlot(s_PingSocket);
        s_PingSocket = -1;
    }
    s_PingEnabled = false;
}

void PingIP()
{
    int64_t now = Clock_GetMicroseconds();
    if (now <= s_LastPing + PING_INTERVAL) return;
    // Noted before the checks below, so a ping that cannot be sent also waits for the next
    // interval.
    s_LastPing = now;
    g_Console.Output("PingIP %s Port:%d\n", s_PingAddress != nullptr ? s_PingAddress : "", s_PingPort);
    if (s_PingAddress == nullptr || s_PingSocket < 0 || s_PingSocket >= NETWORK_SOCKET_SLOTS || !Network_Slots[s_PingSocket].used)
        return;
    kjSocket* socket = Network_SocketOfId(s_PingSocket);
    if (socket == nullptr) return;
    int sent = socket->SendUDP(s_PingAddress, s_PingPort, "QVS:Ping", 8, true);
    g_Console.Output("---sent= %d\n", sent);
}
