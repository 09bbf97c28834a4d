// TimeLine_Main: the timeline registry: timelines of moments (a step and an event or a script), loaded
// from the TMLN chunk, and the operations behind the timeline builtins.
#pragma once

#include <cstdint>

class CEvent;

// A moment's action: a CEvent*, or an odd number (script index * 2 + 1) for a script.
typedef uintptr_t TMomentAction;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();

    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads {u32 moment count, moments {u32 step, u32 offset of its action list}} from the file;
    // false when the record or a moment is damaged.
    bool LoadFromChunk(const uint8_t* record, uint32_t recordOffset);
    // Compiles every moment's event; false at the first failure.
    bool Compile();

    int GetCount() const { return m_count; }
    // The step of moment k, 0 out of range; its action, 0 out of range.
    int GetTime(int k) const;
    TMomentAction GetEvent(int k) const;
    int FindMoment(int step) const;
    int FindIndexAtOrAfter(double t) const;
    int FindIndexAtOrBefore(double t) const;

    void AddScriptMoment(int step, int script);
    void SetMomentScript(int step, int script);
    void DeleteMoment(int step);
    void Clear();

private:
    void Resize(int count);
    static void ReleaseAction(TMomentAction action);

    int m_count = 0;
    TMomentAction* m_events = nullptr;
    int32_t* m_steps = nullptr;
};

// Empty lists (second-pass start); TimeLine_Release and TimeLine_FreeAll delete every timeline.
void TimeLine_Init();
void TimeLine_Release();
void TimeLine_FreeAll();
// The TMLN chunk.
bool TimeLine_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Compiles every timeline's moments; false at the first failure.
bool TimeLine_Prepare();

int TimeLine_GetCount();
bool TimeLine_Exists(int index);
CTimeLine* TimeLine_Get(int index);
// "<undefined>" when the index names no timeline.
const char* TimeLine_GetName(int index);
// The lowest index whose timeline has exactly that name; -1 when none.
int TimeLine_Find(const char* name);
// A new empty timeline named "__newtimeline<index>"; returns its index.
int TimeLine_Add();
// Deletes the timeline; later ones move down one index. False when the index names none.
bool TimeLine_Delete(int index);
