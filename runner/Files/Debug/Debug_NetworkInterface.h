// Debug_NetworkInterface: the remote debugger link: its TCP server, the packet dispatcher and control
// commands, the places where the link is serviced (each frame, the break loop, the thread that keeps it
// alive during modal dialogs), captured console output, the ping, and the reader and writer of its wire.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;
class kjServer;
class kjSocket;

// ---------------------------------------------------------------------------------------------------
// Modes the link puts the runner in
// ---------------------------------------------------------------------------------------------------

// Set while the debugger evaluates a watch expression: runtime errors then only set the error flag.
extern bool Debug_ErrorCatchMode;
// The error text the debugger's state reply sends while an error dialog is open; null otherwise.
extern const char* Debug_PendingErrorText;

// The runner's paused flag (the frame function runs no step while it is set), without the link's other
// effects.
void Debug_SetPausedFlag(bool paused);
bool Debug_GetPaused();

// ---------------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------------

// Where and whether the debugger listens, read at start-up from the environment (RUNNER_DEBUGGER,
// RUNNER_DEBUGGER_ADDRESS, RUNNER_DEBUGGER_PORT, RUNNER_DEBUGGER_LOGIN) or else from the [Debugger]
// section of options.ini (Enabled, Address, Port, Login). The login is the 8 characters a client sends
// as the two words of its login record; it is never printed.
struct SDebugSettings {
    bool enabled = false;
    std::string address = "127.0.0.1";  // whole, as the setting gives it
    int port = 6502;
    char login[9] = "QVLNLGIN";
};
extern SDebugSettings Debug_Settings;
void Debug_ReadSettings();

// ---------------------------------------------------------------------------------------------------
// The server
// ---------------------------------------------------------------------------------------------------

// Start-up step "Debug Init Remote Interface": reads the settings and, when enabled, starts the server
// (and the profiler's debugger mode unless it writes a dump file).
void Debug_InitRemoteInterface();
// Makes the server (greeting and login) and starts it on the settings' address and port; false (with the
// server kept) when it cannot listen.
void Debug_NewServer();
bool Debug_StartServer();
void Debug_DeleteServer();
bool Debug_ServerExists();
// The port the server listens on (the one the system chose for port 0); -1 without a server.
int Debug_GetServerPort();
// Shut-down: the service thread stopped and the server deleted.
void Debug_Shutdown();

// Every complete debugger packet of the logged-in client.
void ProcessDebugPacket(kjSocket* socket, IBuffer* reply, const uint8_t* packet, int length);

void Debug_SetConnected(bool connected);
// True while a debugger is logged in.
bool Debug_IsConnected();

// Control commands.
void Debug_SetPaused(bool paused);
void Debug_Step(int mode);
void Debug_SetBreakpoints(const uint8_t* packet, int length);
void Debug_RestartGame();
void Debug_SendStatus(kjSocket* socket, IBuffer* reply);

// Once per frame from the frame function.
void Debug_Tick();
// Called by the bytecode machine when it stops at a breakpoint or step; returns when the client resumes
// the game or asks for a step (or goes).
void Debug_BreakLoop();
// Start and stop the thread that keeps the link alive while a modal dialog blocks the main thread.
void Debug_StartServiceThread();
void Debug_StopServiceThread();

// ---------------------------------------------------------------------------------------------------
// Services of the reply builders
// ---------------------------------------------------------------------------------------------------

// Captured console output, kept for the client while capture is on.
extern bool Debug_CaptureOutput;
void Debug_AppendOutput(const char* text);
void Debug_WriteOutput(IBuffer* reply);
void Debug_WriteErrorText(IBuffer* reply);
// Used memory and free memory of the system allocator; the link's own buffers, which the replies leave out
// of the used figure.
void Debug_GetMemoryStats(int64_t* used, int64_t* freeBytes);
int64_t Debug_LinkBufferBytes(IBuffer* reply);
// A u32 count that includes the zero byte, then the text and its zero ("<null>" for a missing text).
void Debug_WriteString(IBuffer* reply, const char* text);
// Starts a reply frame (magic, a length to be patched, the command); Debug_SendReply patches the length and
// sends bytes 0 to the length in one call.
void Debug_BeginReply(IBuffer* reply, uint32_t command);
void Debug_SendReply(kjSocket* socket, IBuffer* reply);
// The frame-rate sum and count of the unpaused frames since the last update reply.
extern float Debug_FrameRateSum;
extern int32_t Debug_FrameRateCount;

// The request of one packet, read little-endian from its bytes. A read past the end gives 0 (an empty text
// for strings) and marks the request damaged: handlers check Ok() before they act on what they read.
class SDebugRequest {
public:
    SDebugRequest(const uint8_t* data, int length) : m_data(data), m_length(length < 0 ? 0 : length) {}
    uint32_t U32();
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64();
    double F64();
    // A new memory-manager text (the count includes the zero byte), or null when damaged.
    char* String();
    // Exactly count bytes, or null (damaged) when fewer remain.
    const uint8_t* Bytes(uint32_t count);
    void Skip(int count);
    bool Ok() const { return m_ok; }
    int Remaining() const { return m_length - m_at; }
    int Position() const { return m_at; }

private:
    bool Take(int count);
    const uint8_t* m_data;
    int m_length;
    int m_at = 0;
    bool m_ok = true;
};

// ---------------------------------------------------------------------------------------------------
// Ping of the development machine
// ---------------------------------------------------------------------------------------------------

void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
void PingIP();
