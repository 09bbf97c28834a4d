// Profiler: where frame time goes: frame and step times and a call tree of nested markers (builtins, code
// objects, runner sections) with call counts and times, dumped to a text file or handed to the debugger.
#include "Files/Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// Measures frames, steps and nested markers and folds the markers into a call tree, kept in one
// array whose nodes link to each other by index. Between StartFrame and EndFrame, BeginMarker and
// EndMarker work a stack; its top decides the current node, so one key met under two parents gets
// two entries. What BeginMarker itself costs gathers in m_overhead and is taken off later clock
// readings. With a dump file name the totals grow for the whole run and Dump writes them as text.
// Without one, EndFrame also stores a record per frame, and WriteDebuggerData sends everything and
// starts the counts afresh.
CProfiler g_Profiler;
// StartFrame sets this just before it zeroes m_overhead, and only on active frames, so the last
// value stays while profiling is paused or off.
uint64_t Profiler_PreviousOverhead = 0;

// Indexed by section id, so the order must follow the section ids; a name left out at the end
// would leave a null pointer for NameOf to print.
const char* const Profile_SectionNames[PROFILE_SECTION_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

namespace {

constexpr int FIRST_ENTRIES = 128;
constexpr int MARKER_STEP = 10;
// Counted in 32-bit words, not bytes: the first block takes 131072 bytes.
constexpr int FIRST_RECORDS = 32768;

// Indexed by the platform's OS type; Dump checks for 0 to 15 before it looks here, so a new name
// needs that bound raised too.
const char* const OS_NAMES[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone",
    "Tizen", "Windows8Native", "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne",
};

// Kinds must fit 4 bits and ids 28 bits; higher bits are lost. Kind 6 with id 21 gives 0x60000015,
// which WireKey turns into 600021. The root entry has key 0, the same as builtin 0, so the root is
// known by its index 0 and not by its key.
inline uint32_t MakeKey(int kind, int id) { return (uint32_t(kind) << 28) | (uint32_t(id) & 0x0FFFFFFFu); }
inline int KeyKind(uint32_t key) { return int(key >> 28); }
inline int KeyId(uint32_t key) { return int(key & 0x0FFFFFFFu); }
// The form in which the debugger receives a key: id + kind times 100000.
inline uint32_t WireKey(uint32_t key) { return uint32_t(KeyId(key)) + uint32_t(KeyKind(key)) * 100000u; }

// One line of the dump: the sum over the tree entries that share a key, whatever their parents.
struct SDumpRow {
    uint32_t key;
    uint64_t calls;
    uint64_t time;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------------

uint64_t CProfiler::Now() const
{
    return uint64_t(Clock_GetMicroseconds());
}

// Leaves Profiler_Active off in both modes; StartFrame turns it on. File mode enables itself here,
// while debugger mode waits for SetEnabled(true).
void CProfiler::Init(const char* dumpFile, int intervalSeconds)
{
    // A second Init must release the first one's buffers, since the pointers are overwritten
    // below.
    if (m_initialised) Shutdown();
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    m_debuggerMode = dumpFile == nullptr;
    m_fileMode = dumpFile != nullptr;
    m_fileName = nullptr;
    m_lastDump = 0;
    m_codeNames = nullptr;
    m_codeNameCount = 0;
    m_interval = intervalSeconds;
    m_frameCount = 0;
    m_frameStart = m_stepStart = m_frameTotal = m_wallTotal = m_stepTotal = m_lastStep = 0;
    m_overhead = 0;
    m_markerCapacity = MARKER_STEP;
    m_markers = static_cast<SMarker*>(MemoryManager::Alloc(uint32_t(m_markerCapacity * sizeof(SMarker)), __FILE__, __LINE__, true));
    m_markerCount = 0;
    m_entryCapacity = FIRST_ENTRIES;
    m_entries = static_cast<SProfileEntry*>(
        MemoryManager::Alloc(uint32_t(m_entryCapacity * sizeof(SProfileEntry)), __FILE__, __LINE__, true));
    m_entryCount = 0;
    Profiler_Active = false;
    // Needs the entry array and its count set up first, so that the root lands at index 0, where
    // StartFrame and EndMarker expect it.
    m_current = AppendEntry(MakeKey(0, 0));
    m_recordCount = 0;
    m_recordCapacity = 0;
    m_records = nullptr;
    if (m_debuggerMode) {
        m_recordCapacity = FIRST_RECORDS;
        m_records = static_cast<uint32_t*>(MemoryManager::Alloc(uint32_t(m_recordCapacity * 4), __FILE__, __LINE__, false));
    } else {
        m_enabled = true;
        char* directory = File_GetDirectory(dumpFile);
        // A bare name such as "prof.txt" is placed in the save area; one with a directory, such as
        // "out/prof.txt", is used as given.
        if (directory == nullptr || directory[0] == '\0') {
            // A name the save area cannot hold gives an empty one, whose dump then fails to open.
            char path[1024];
            LoadSave_SaveFileName(path, sizeof path, dumpFile);
            m_fileName = String_Duplicate(path);
        } else {
            m_fileName = String_Duplicate(dumpFile);
        }
        MemoryManager::Free(directory);
    }
}

// Writes no dump, so Finish has to run before it if the last totals are wanted. A call without a
// preceding Init returns at once.
void CProfiler::Shutdown()
{
    if (!m_initialised) return;
    m_initialised = m_enabled = false;
    Profiler_Active = false;
    MemoryManager::Free(m_markers);
    MemoryManager::Free(m_entries);
    MemoryManager::Free(m_records);
    for (int i = 0; i < m_codeNameCount; ++i) MemoryManager::Free(m_codeNames[i]);
    MemoryManager::Free(m_codeNames);
    MemoryManager::Free(m_fileName);
    m_markers = nullptr;
    m_entries = nullptr;
    m_records = nullptr;
    m_codeNames = nullptr;
    m_fileName = nullptr;
    m_markerCount = m_markerCapacity = m_entryCount = m_entryCapacity = 0;
    m_recordCount = m_recordCapacity = m_codeNameCount = 0;
}

void CProfiler::Finish()
{
    if (m_initialised && m_fileMode && m_fileName != nullptr) Dump();
}

// Keeps the buffers, the code names and the frame records; only the totals, the marker stack and
// the tree start again.
void CProfiler::Reset()
{
    m_frameCount = 0;
    m_frameTotal = m_stepTotal = m_wallTotal = 0;
    // Open markers hold entry indexes, which mean nothing once the tree is emptied, so the stack
    // goes with it.
    m_markerCount = 0;
    m_entryCount = 0;
    if (m_entries != nullptr) m_current = AppendEntry(MakeKey(0, 0));
}

void CProfiler::SetPaused(bool paused)
{
    // A pause works at once, even in mid-frame; resuming waits for the next StartFrame, which
    // works out Profiler_Active again.
    m_paused = paused;
    if (paused) Profiler_Active = false;
}

void CProfiler::SetEnabled(bool enabled)
{
    // A profile written to a file (-profiledump) runs for the whole game: a debugger that connects and
    // leaves does not switch it off.
    if (m_fileMode) return;
    m_enabled = enabled;
    if (!enabled) Profiler_Active = false;
}

// The pointer goes into the growing array: it is good only until the next new entry, Reset or
// Shutdown.
const SProfileEntry* CProfiler::GetEntry(int index) const
{
    return index >= 0 && index < m_entryCount ? &m_entries[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Frames and steps
// ---------------------------------------------------------------------------------------------------

void CProfiler::StartFrame()
{
    // The section markers of the units below the profiler call it through these.
    Profile_BeginSection = [](int id) { g_Profiler.BeginMarker(PROFILE_KIND_SECTION, id); };
    Profile_EndSection = [] { g_Profiler.EndMarker(); };
    Profiler_Active = m_initialised && m_enabled && !m_paused;
    if (!Profiler_Active) {
        // A zero start tells the next active frame that it has no predecessor, which keeps the
        // idle gap out of the wall total.
        m_frameStart = 0;
        return;
    }
    m_inFrame = true;
    Profiler_PreviousOverhead = m_overhead;
    m_overhead = 0;
    // Markers left open by the last frame are dropped, because their start times were taken
    // against the old m_overhead.
    m_markerCount = 0;
    m_current = 0;
    uint64_t now = Now();
    // Runs from start to start, so it includes the time between frames: starts at 1000 and 17000
    // add 16000.
    if (m_frameStart != 0) m_wallTotal += now - m_frameStart;
    m_frameStart = now;
}

void CProfiler::EndFrame()
{
    // Cleared before the early return, since WriteDebuggerData sends no profile while a frame is
    // marked as open.
    m_inFrame = false;
    // A frame paused or disabled before its end is not counted.
    if (!Profiler_Active || m_entries == nullptr) return;
    m_frameCount++;
    uint64_t now = Now();
    // A start of 1000, an end of 17000 and an overhead of 500 give 15500.
    uint64_t frameTime = now - m_frameStart - m_overhead;
    m_frameTotal += frameTime;
    if (m_debuggerMode) {
        int n = m_entryCount;
        // Three header words and three words per entry: 40 entries need 123 words.
        int64_t needed = int64_t(m_recordCount) + 3 * int64_t(n) + 3;
        if (needed > m_recordCapacity) {
            int64_t capacity = m_recordCapacity > 0 ? m_recordCapacity : FIRST_RECORDS;
            while (capacity < needed) capacity *= 2;
            m_records = static_cast<uint32_t*>(MemoryManager::ReAlloc(m_records, uint32_t(capacity * 4), __FILE__, __LINE__));
            m_recordCapacity = int32_t(capacity);
        }
        m_records[m_recordCount++] = uint32_t(frameTime);
        m_records[m_recordCount++] = uint32_t(m_lastStep);
        m_records[m_recordCount++] = uint32_t(n);
        // With the root alone, the count 1 is written and no entry words follow; a reader has to
        // apply the same rule.
        if (n > 1) {
            for (int k = 0; k < n; ++k) {
                SProfileEntry& e = m_entries[k];
                m_records[m_recordCount++] = WireKey(e.key);
                m_records[m_recordCount++] = e.frameTime;
                // First child in the low half, next sibling in the high half, 16 bits each; -1
                // becomes 0xFFFF. Child 5 without a sibling gives 0xFFFF0005.
                m_records[m_recordCount++] = (uint32_t(e.firstChild) & 0xFFFFu) | (uint32_t(e.nextSibling) << 16);
                // The next frame's record must hold only its own time; calls and time go on adding
                // up.
                e.frameTime = 0;
            }
        }
    }
    if (m_fileMode && m_interval >= 1) {
        // The first frame only starts the interval, so no dump is written at once.
        if (m_lastDump == 0) m_lastDump = now;
        if (now - m_lastDump > uint64_t(m_interval) * 1000000u) {
            // Dumping resets nothing, so each periodic dump holds the totals so far and replaces
            // the one before.
            Dump();
            m_lastDump = now;
        }
    }
}

void CProfiler::BeginStep()
{
    // Taken on a clock with the overhead removed, so only overhead added during the step is
    // discounted. Begun at 5000 with overhead 200 (4800) and ended at 9000 with overhead 300
    // (8700), a step lasts 3900. Both ends must fall in one frame, as StartFrame zeroes
    // m_overhead.
    m_stepStart = Now() - m_overhead;
    m_lastStep = 0;
    BeginMarker(PROFILE_KIND_SECTION, PROFILE_SECTION_DO_A_STEP);
}

void CProfiler::EndStep()
{
    // Closes the marker that BeginStep opened; markers opened inside the step must be closed by
    // now, or this ends one of them instead.
    EndMarker();
    m_lastStep = Now() - m_overhead - m_stepStart;
    m_stepTotal += m_lastStep;
}

// ---------------------------------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------------------------------

int CProfiler::AppendEntry(uint32_t key)
{
    // Grows while one slot is still free: a capacity of 128 doubles when the 128th entry is added.
    // The array may move, so references into it do not outlive this call.
    if (m_entryCount >= m_entryCapacity - 1) {
        int capacity = m_entryCapacity > 0 ? m_entryCapacity * 2 : FIRST_ENTRIES;
        m_entries = static_cast<SProfileEntry*>(
            MemoryManager::ReAlloc(m_entries, uint32_t(capacity * sizeof(SProfileEntry)), __FILE__, __LINE__));
        m_entryCapacity = capacity;
    }
    m_entries[m_entryCount] = SProfileEntry{key, 0, 0, -1, -1, 0};
    return m_entryCount++;
}

// Searches only the children of the current node and adds a missing key at the end of their chain,
// so siblings stay in the order first met. It leaves m_current alone; BeginMarker does the
// descending.
int CProfiler::FindOrAddEntry(int kind, int id)
{
    uint32_t key = MakeKey(kind, id);
    int last = -1;
    for (int k = m_entries[m_current].firstChild; k >= 0; k = m_entries[k].nextSibling) {
        if (m_entries[k].key == key) return k;
        last = k;
    }
    int index = AppendEntry(key);
    if (last >= 0) {
        // Indexed afresh because AppendEntry may have moved the array.
        m_entries[last].nextSibling = index;
    } else {
        m_entries[m_current].firstChild = index;
    }
    return index;
}

void CProfiler::BeginMarker(int kind, int id)
{
    if (m_entries == nullptr) return;
    uint64_t t0 = Now();
    int entry = FindOrAddEntry(kind, id);
    m_current = entry;
    if (m_markerCount == m_markerCapacity) {
        m_markerCapacity += MARKER_STEP;
        m_markers = static_cast<SMarker*>(
            MemoryManager::ReAlloc(m_markers, uint32_t(m_markerCapacity * sizeof(SMarker)), __FILE__, __LINE__));
    }
    SMarker& marker = m_markers[m_markerCount++];
    marker.kind = kind;
    marker.id = id;
    marker.entry = entry;
    uint64_t t1 = Now();
    // The lookup and any growth count as overhead before the start is taken. With t0 1000, t1 1003
    // and overhead 40, overhead becomes 43 and start 960; an end at 1103 reads 1060, so 100 is
    // charged. Overhead added by nested markers is left out in the same way.
    m_overhead += t1 - t0;
    marker.start = t1 - m_overhead;
}

void CProfiler::EndMarker()
{
    // A marker opened before a pause or in an earlier frame was dropped with the stack: nothing to close.
    if (m_markerCount <= 0) return;
    uint64_t t = Now() - m_overhead;
    SMarker& marker = m_markers[--m_markerCount];
    uint32_t elapsed = uint32_t(t - marker.start);
    SProfileEntry& e = m_entries[marker.entry];
    e.calls++;
    // Includes the time of markers nested inside this one.
    e.time += elapsed;
    e.frameTime += elapsed;
    // Back to the enclosing marker's node, or to the root when none is open.
    m_current = m_markerCount > 0 ? m_markers[m_markerCount - 1].entry : 0;
}

// Adds a time the caller has measured as a child of the current node, without opening a marker, so
// later markers do not nest under it.
void CProfiler::AddSample(int kind, int id, uint64_t microseconds)
{
    if (!Profiler_Active || m_entries == nullptr) return;
    SProfileEntry& e = m_entries[FindOrAddEntry(kind, id)];
    e.calls++;
    e.time += microseconds;
    e.frameTime += uint32_t(microseconds);
}

// ---------------------------------------------------------------------------------------------------
// The debugger's block
// ---------------------------------------------------------------------------------------------------

void CProfiler::WriteDebuggerData(IBuffer* buffer)
{
    // The block is then a lone zero, and nothing is reset: the counts wait for a later request.
    if (m_inFrame || m_frameCount == 0) {
        buffer->WriteS32(0);
        return;
    }
    buffer->WriteS32(m_frameCount);
    // Microseconds become milliseconds: 16000 is sent as 16.0.
    buffer->WriteF32(float(m_frameTotal) * 0.001f);
    buffer->WriteF32(float(m_stepTotal) * 0.001f);
    buffer->WriteF32(float(m_wallTotal) * 0.001f);
    buffer->WriteS32(m_entryCount);
    if (m_entryCount > 1) {
        for (int k = 0; k < m_entryCount; ++k) {
            const SProfileEntry& e = m_entries[k];
            buffer->WriteU32(WireKey(e.key));
            buffer->WriteU32(uint32_t(e.calls));
            buffer->WriteU32(uint32_t(e.time));
            buffer->WriteS32(e.firstChild);
            buffer->WriteS32(e.nextSibling);
        }
    }
    buffer->WriteU32(m_debuggerMode ? 1u : 0u);
    if (m_debuggerMode && m_recordCount > 0) {
        int bytes = m_recordCount * 4;
        buffer->CopyFromMemory(m_records, bytes, 0, bytes, buffer->GetPosition(), true, false, false);
        buffer->Seek(1, bytes);
    }
    // The counts of a profile written to a file belong to the file: the debugger sees them, and they are
    // not reset, so the dump still holds the totals since start-up.
    if (m_fileMode) return;
    // Reset leaves the records alone, so they are emptied here. With the frame count back at zero,
    // another request before a frame ends gets the lone zero.
    m_recordCount = 0;
    Reset();
}

// ---------------------------------------------------------------------------------------------------
// The dump file
// ---------------------------------------------------------------------------------------------------

const char* CProfiler::NameOf(uint32_t key)
{
    // Shared by all calls: a section name lasts only until the next section is named, so copy it
    // to keep it.
    static char section[64];
    int kind = KeyKind(key), id = KeyId(key);
    if (kind == PROFILE_KIND_SECTION && id < PROFILE_SECTION_COUNT) {
        std::snprintf(section, sizeof section, "[%s]", Profile_SectionNames[id]);
        return section;
    }
    if (kind == PROFILE_KIND_BUILTIN) {
        SBuiltinFunction* f = Builtin_GetFunction(id);
        if (f != nullptr) return f->name;
    }
    // The name table is built by the first Dump that opens its file; until then code keys give
    // "<?>".
    if (kind == PROFILE_KIND_CODE && id < m_codeNameCount && m_codeNames[id] != nullptr) return m_codeNames[id];
    return "<?>";
}

void CProfiler::WriteLine(void* file, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1022 characters is cut; the newline is added after it, so formats carry none.
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    std::fputs(line, static_cast<FILE*>(file));
    std::fputc('\n', static_cast<FILE*>(file));
}

void CProfiler::Dump()
{
    if (m_fileName == nullptr || m_entries == nullptr) return;
    // Opening with "w" empties the file, so only the latest dump remains.
    FILE* file = std::fopen(m_fileName, "w");
    g_Console.Output("Dumping profile data to %s\n", m_fileName);
    if (file == nullptr) {
        g_Console.Output("...FAILED to open file\n");
        return;
    }
    // Built once and kept until Shutdown, so code entries added later do not get a name.
    if (m_codeNames == nullptr) {
        // Code entries are named by their index in the code table.
        m_codeNameCount = Code_GetEntryCount();
        if (m_codeNameCount > 0) {
            m_codeNames = static_cast<char**>(
                MemoryManager::Alloc(uint32_t(m_codeNameCount * sizeof(char*)), __FILE__, __LINE__, true));
            for (CCode* code = Code_GetFirst(); code != nullptr; code = code->GetNext()) {
                int index = code->GetIndex();
                // Indexes outside the table are skipped, and the first code object with a given
                // index supplies the name.
                if (index >= 0 && index < m_codeNameCount && code->GetName() != nullptr && m_codeNames[index] == nullptr)
                    m_codeNames[index] = String_Duplicate(code->GetName());
            }
        }
    }
    int os = int(Platform_GetOSType());
    WriteLine(file, "%s (%s)", g_LoadedGame.fileName != nullptr ? g_LoadedGame.fileName : "",
              os >= 0 && os < 16 ? OS_NAMES[os] : "?");
    WriteLine(file, "%s", "");
    float frameMs = float(m_frameTotal) * 0.001f;
    float stepMs = float(m_stepTotal) * 0.001f;
    float frames = float(m_frameCount);
    WriteLine(file, "%-30s %d", "Frame Count:", m_frameCount);
    WriteLine(file, "%-30s %d", "Frame total ms:", int(frameMs));
    WriteLine(file, "%-30s %.2f", "Average frame time(ms):", double(frameMs / frames));
    WriteLine(file, "%-30s %.2f", "Average step time(ms):", double(stepMs / frames));
    WriteLine(file, "%s", "");
    WriteLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");

    int rowCount = 0;
    SDumpRow* rows = static_cast<SDumpRow*>(
        MemoryManager::Alloc(uint32_t((m_entryCount > 0 ? m_entryCount : 1) * sizeof(SDumpRow)), __FILE__, __LINE__, true));
    // Starts at 1 to skip the root, whose key would otherwise merge with builtin 0.
    for (int k = 1; k < m_entryCount; ++k) {
        const SProfileEntry& e = m_entries[k];
        int r = 0;
        while (r < rowCount && rows[r].key != e.key) r++;
        if (r == rowCount) rows[rowCount++] = SDumpRow{e.key, 0, 0};
        rows[r].calls += e.calls;
        // Times include nested markers, so a key nested in itself counts its inner time again: 100
        // outside with 40 inside gives 140.
        rows[r].time += e.time;
    }
    // Longest total time first; rows with equal times stay in the order their keys entered the
    // tree.
    std::stable_sort(rows, rows + rowCount, [](const SDumpRow& a, const SDumpRow& b) { return a.time > b.time; });
    for (int r = 0; r < rowCount; ++r) {
        float ms = float(rows[r].time) * 0.001f;
        float calls = float(rows[r].calls);
        // A row of 3000 microseconds and 4 calls over 2 frames prints 1.500 per frame, 0.750 per
        // call and 2.000 calls per frame.
        WriteLine(file, "%-50s %-12.3f %-12.3f %.3f", NameOf(rows[r].key), double(ms / frames), double(ms / calls),
                  double(calls / frames));
    }
    std::fclose(file);
    MemoryManager::Free(rows);
}
