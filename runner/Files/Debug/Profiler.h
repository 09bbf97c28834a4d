// Profiler: where frame time goes: frame and step times and a call tree of nested markers (builtins, code
// objects, runner sections) with call counts and times, dumped to a text file or handed to the debugger.
#pragma once

#include <cstdint>

#include "Files/Base/ProfileSection.h"

class IBuffer;

// Marker kinds: a builtin function index, a code entry index, a runner section (0 to 26).
constexpr int PROFILE_KIND_BUILTIN = 0;
constexpr int PROFILE_KIND_CODE = 1;
constexpr int PROFILE_KIND_SECTION = 6;

extern const char* const Profile_SectionNames[PROFILE_SECTION_COUNT];

// One node of the call tree.
struct SProfileEntry {
    uint32_t key;  // kind in bits 28-31, id in bits 0-27
    uint64_t calls;
    uint64_t time;  // microseconds
    int32_t firstChild;
    int32_t nextSibling;
    uint32_t frameTime;  // microseconds in the current frame
};

class CProfiler {
public:
    // dumpFile null: debugger mode; else file mode, writing the dump every interval seconds (below 1: only at
    // shut-down).
    void Init(const char* dumpFile, int intervalSeconds);
    void StartFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void BeginMarker(int kind, int id);
    void EndMarker();
    void AddSample(int kind, int id, uint64_t microseconds);
    void SetPaused(bool paused);
    void SetEnabled(bool enabled);
    // The debugger's profile block; then the records are emptied and the totals reset.
    void WriteDebuggerData(IBuffer* buffer);
    void Finish();
    void Shutdown();
    void Reset();
    void Dump();

    bool IsInitialised() const { return m_initialised; }
    bool IsEnabled() const { return m_enabled; }
    bool IsPaused() const { return m_paused; }
    bool IsDebuggerMode() const { return m_debuggerMode; }
    int GetEntryCount() const { return m_entryCount; }
    const SProfileEntry* GetEntry(int index) const;
    int GetFrameCount() const { return m_frameCount; }
    uint64_t GetFrameTotal() const { return m_frameTotal; }
    uint64_t GetStepTotal() const { return m_stepTotal; }
    int GetRecordCount() const { return m_recordCount; }
    const uint32_t* GetRecords() const { return m_records; }
    // The row name of a key in the dump: "[section]", a builtin's name, a code entry's name, or "<?>".
    const char* NameOf(uint32_t key);

private:
    struct SMarker {
        int32_t kind, id, entry;
        uint64_t start;
    };

    int FindOrAddEntry(int kind, int id);
    int AppendEntry(uint32_t key);
    uint64_t Now() const;
    void WriteLine(void* file, const char* format, ...) __attribute__((format(printf, 3, 4)));

    uint64_t m_overhead = 0;
    SMarker* m_markers = nullptr;
    int32_t m_markerCount = 0;
    int32_t m_markerCapacity = 0;
    SProfileEntry* m_entries = nullptr;
    int32_t m_entryCount = 0;
    int32_t m_entryCapacity = 0;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_inFrame = false;
    bool m_debuggerMode = false;
    bool m_fileMode = false;
    char* m_fileName = nullptr;
    uint64_t m_lastDump = 0;
    char** m_codeNames = nullptr;
    int32_t m_codeNameCount = 0;
    int32_t m_interval = 0;
    int32_t m_frameCount = 0;
    uint64_t m_frameStart = 0;
    uint64_t m_frameTotal = 0;
    uint64_t m_wallTotal = 0;
    uint64_t m_stepStart = 0;
    uint64_t m_stepTotal = 0;
    uint64_t m_lastStep = 0;
    int32_t m_current = 0;
    uint32_t* m_records = nullptr;
    int32_t m_recordCapacity = 0;
    int32_t m_recordCount = 0;
};

extern CProfiler g_Profiler;
// The previous frame's time spent inside the profiler, in microseconds.
extern uint64_t Profiler_PreviousOverhead;

