// TimeLine_Main: the timeline registry: timelines of moments (a step and an event or a script), loaded
// from the TMLN chunk, and the operations behind the timeline builtins.
#include "Files/TimeLine/TimeLine_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"


namespace {

// The value Compile puts in Event_CurrentType before it compiles any moment.
constexpr int TIMELINE_EVENT_TYPE = 100000;

int s_Count = 0;
CTimeLine** s_TimeLines = nullptr;
const char** s_Names = nullptr;
bool* s_OwnedName = nullptr;  // the name is a memory-manager block (added timelines)

// Slots from the old s_Count up are set to empty, because a grown array may hold stale pointers:
// TimeLine_Delete leaves a copy of the last entry just past the end. Shrinking releases nothing,
// so the caller must run ReleaseSlot first, as TimeLine_Load does.
void ResizeRegistry(int count)
{
    if (count > 0) {
        MemoryManager::ReAllocTyped(&s_TimeLines, uint32_t(count) * sizeof(CTimeLine*), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&s_Names, uint32_t(count) * sizeof(char*), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&s_OwnedName, uint32_t(count) * sizeof(bool), __FILE__, __LINE__);
        for (int i = s_Count; i < count; i++) {
            s_TimeLines[i] = nullptr;
            s_Names[i] = nullptr;
            s_OwnedName[i] = false;
        }
    }
    s_Count = count;
}

// Leaves the slot empty but in place, so indexes do not move. The name is freed only if its flag
// is set; names from the data file are not owned here.
void ReleaseSlot(int i)
{
    delete s_TimeLines[i];
    s_TimeLines[i] = nullptr;
    if (s_OwnedName[i]) MemoryManager::Free(const_cast<char*>(s_Names[i]));
    s_Names[i] = nullptr;
    s_OwnedName[i] = false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CTimeLine
// ---------------------------------------------------------------------------------------------------

CTimeLine::~CTimeLine()
{
    Clear();
}

// Only a nonzero even value is a CEvent pointer, and the timeline owns it. Zero is an empty moment
// and an odd value is a script, so neither is deleted.
void CTimeLine::ReleaseAction(TMomentAction action)
{
    if (action != 0 && (action & 1) == 0) delete reinterpret_cast<CEvent*>(action);
}

// New moments start as action 0 at step 0. Shrinking does not release actions, and a count of 0
// keeps both arrays; Clear does the full release.
void CTimeLine::Resize(int count)
{
    if (count > 0) {
        MemoryManager::ReAllocTyped(&m_events, uint32_t(count) * sizeof(TMomentAction), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&m_steps, uint32_t(count) * sizeof(int32_t), __FILE__, __LINE__);
        for (int i = m_count; i < count; i++) {
            m_events[i] = 0;
            m_steps[i] = 0;
        }
    }
    m_count = count;
}

void CTimeLine::Clear()
{
    for (int i = 0; i < m_count; i++) ReleaseAction(m_events[i]);
    MemoryManager::Free(m_events);
    MemoryManager::Free(m_steps);
    m_events = nullptr;
    m_steps = nullptr;
    m_count = 0;
}

bool CTimeLine::LoadFromChunk(const uint8_t* record, uint32_t recordOffset)
{
    Clear();
    uint32_t n = DataFile_U32(record + 4);
    // The moments follow the name and the count, 8 bytes each.
    if (n > g_LoadedGame.size / 8) return DataFile_Damaged("a timeline lists %u moments", n);
    // The check above keeps n * 8 within the file size. With n = 0 a null result is accepted and
    // the timeline is simply empty.
    const uint8_t* moments = DataFile_At(recordOffset + 8, n * 8, "timeline moments");
    if (n > 0 && moments == nullptr) return false;
    Resize(int(n));
    for (uint32_t k = 0; k < n; k++) {
        m_steps[k] = int32_t(DataFile_U32(moments + 8 * k));
        CEvent* event = new CEvent();
        // Stored before its action is loaded, so that after a failure below Clear still finds the
        // event and deletes it.
        m_events[k] = reinterpret_cast<TMomentAction>(event);
        // A moment's first action is read wherever its offset points, the start of the file included;
        // only a read outside the file is damage.
        const SDataFileView file{g_LoadedGame.data, g_LoadedGame.size};
        // The word at list itself is not read; the action's offset is the word after it. A list at
        // 200 takes the offset from 204.
        uint32_t list = DataFile_U32(moments + 8 * k + 4), action;
        if (list >= file.size || !file.U32(list + 4, &action) || !event->LoadAction(file, action)) {
            return DataFile_Damaged("the actions of a timeline moment lie outside the file");
        }
    }
    return true;
}

// The current type and step are set before each event compiles. Empty and script moments have
// nothing to compile and are passed over.
bool CTimeLine::Compile()
{
    Event_CurrentType = TIMELINE_EVENT_TYPE;
    for (int k = 0; k < m_count; k++) {
        Event_CurrentNumber = m_steps[k];
        TMomentAction action = m_events[k];
        if (action != 0 && (action & 1) == 0 && !reinterpret_cast<CEvent*>(action)->Compile()) return false;
    }
    return true;
}

int CTimeLine::GetTime(int k) const
{
    return k >= 0 && k < m_count ? m_steps[k] : 0;
}

TMomentAction CTimeLine::GetEvent(int k) const
{
    return k >= 0 && k < m_count ? m_events[k] : 0;
}

// If several moments share a step, the first is found, so SetMomentScript and DeleteMoment act on
// that one alone.
int CTimeLine::FindMoment(int step) const
{
    for (int k = 0; k < m_count; k++) {
        if (m_steps[k] == step) return k;
    }
    return -1;
}

// Relies on ascending steps. With steps 10, 20, 30, t = 15 gives 1 and t = 31 gives 3, the moment
// count, meaning none.
int CTimeLine::FindIndexAtOrAfter(double t) const
{
    for (int k = 0; k < m_count; k++) {
        if (m_steps[k] >= t) return k;
    }
    return m_count;
}

// Stops at the first later step, so this also needs ascending order. With steps 10, 20, 30, t = 15
// gives 0 and t = 5 gives -1; among equal steps the last one wins.
int CTimeLine::FindIndexAtOrBefore(double t) const
{
    int found = -1;
    for (int k = 0; k < m_count && m_steps[k] <= t; k++) found = k;
    return found;
}

// Inserts in step order, ahead of any moment with the same step. Adding step 15 to 10, 20 puts it
// at index 1.
void CTimeLine::AddScriptMoment(int step, int script)
{
    int at = 0;
    while (at < m_count && m_steps[at] < step) at++;
    Resize(m_count + 1);
    // Runs from the end down, so each moment is copied before its slot is overwritten.
    for (int k = m_count - 1; k > at; k--) {
        m_steps[k] = m_steps[k - 1];
        m_events[k] = m_events[k - 1];
    }
    m_steps[at] = step;
    // Script 5 is stored as 11 and script 0 as 1, so a script is never mistaken for an empty
    // moment.
    m_events[at] = TMomentAction(script) * 2 + 1;
}

void CTimeLine::SetMomentScript(int step, int script)
{
    int k = FindMoment(step);
    if (k < 0) return;
    // Nothing reads the moment's event once it names a script.
    ReleaseAction(m_events[k]);
    m_events[k] = TMomentAction(script) * 2 + 1;
}

void CTimeLine::DeleteMoment(int step)
{
    int at = FindMoment(step);
    if (at < 0) return;
    ReleaseAction(m_events[at]);
    for (int k = at; k + 1 < m_count; k++) {
        m_steps[k] = m_steps[k + 1];
        m_events[k] = m_events[k + 1];
    }
    // The arrays keep their size; the leftover last entry is cleared if Resize grows over it
    // again.
    m_count--;
}

// ---------------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------------

void TimeLine_Init()
{
    TimeLine_FreeAll();
}

void TimeLine_Release()
{
    TimeLine_FreeAll();
}

void TimeLine_FreeAll()
{
    // Slots go first, since ReleaseSlot reads all three arrays.
    for (int i = 0; i < s_Count; i++) ReleaseSlot(i);
    MemoryManager::Free(s_TimeLines);
    MemoryManager::Free(s_Names);
    MemoryManager::Free(s_OwnedName);
    s_TimeLines = nullptr;
    s_Names = nullptr;
    s_OwnedName = nullptr;
    s_Count = 0;
}

bool TimeLine_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "TMLN")) return false;
    // Must come before the resize, which would drop timelines beyond a smaller count without
    // deleting them.
    for (int i = 0; i < s_Count; i++) ReleaseSlot(i);
    ResizeRegistry(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // A zero offset leaves an empty slot, so later timelines keep their index from the file.
        if (offset == 0) continue;
        const uint8_t* record = DataFile_At(offset, 8, "timeline record");
        if (record == nullptr) return false;
        s_Names[i] = DataFile_Text(DataFile_U32(record), "timeline name");
        s_TimeLines[i] = new CTimeLine();
        if (DataFile_HasFault() || !s_TimeLines[i]->LoadFromChunk(record, uint32_t(record - fileBase))) return false;
    }
    return true;
}

bool TimeLine_Prepare()
{
    bool result = true;
    for (int i = 0; i < s_Count && result; i++) {
        if (s_TimeLines[i] == nullptr) continue;
        // Set here because CTimeLine::Compile sets only the type and step and does not know its
        // own index.
        Event_CurrentObject = i;
        result = s_TimeLines[i]->Compile();
    }
    return result;
}

int TimeLine_GetCount()
{
    return s_Count;
}

bool TimeLine_Exists(int index)
{
    return TimeLine_Get(index) != nullptr;
}

CTimeLine* TimeLine_Get(int index)
{
    return index >= 0 && index < s_Count ? s_TimeLines[index] : nullptr;
}

const char* TimeLine_GetName(int index)
{
    // TimeLine_Get checks the range first, so s_Names is not read with a bad index.
    if (TimeLine_Get(index) == nullptr || s_Names[index] == nullptr) return "<undefined>";
    return s_Names[index];
}

int TimeLine_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_Count; i++) {
        if (s_TimeLines[i] != nullptr && s_Names[i] != nullptr && strcmp(s_Names[i], name) == 0) return i;
    }
    return -1;
}

int TimeLine_Add()
{
    int index = s_Count;
    char name[32];
    snprintf(name, sizeof name, "__newtimeline%d", index);
    uint32_t size = uint32_t(strlen(name) + 1);
    // The name needs its own block because the local buffer ends with this call; the owned flag
    // below makes ReleaseSlot free it.
    char* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    memcpy(copy, name, size);
    ResizeRegistry(index + 1);
    s_TimeLines[index] = new CTimeLine();
    s_Names[index] = copy;
    s_OwnedName[index] = true;
    return index;
}

bool TimeLine_Delete(int index)
{
    if (TimeLine_Get(index) == nullptr) return false;
    ReleaseSlot(index);
    // Pointers and ownership flags move together, so each name is still freed correctly from its
    // new slot.
    for (int i = index; i + 1 < s_Count; i++) {
        s_TimeLines[i] = s_TimeLines[i + 1];
        s_Names[i] = s_Names[i + 1];
        s_OwnedName[i] = s_OwnedName[i + 1];
    }
    s_Count--;
    return true;
}
