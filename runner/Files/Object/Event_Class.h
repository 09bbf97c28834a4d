// Event_Class: the code of one object event, the current event context that scripts read, and the event
// performer through which every event of an instance runs.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
struct SDataFileView;

class CEvent {
public:
    CEvent();
    virtual ~CEvent();

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Builds the code from the first action of the action list {u32 count, u32 offsets...} at the offset:
    // script text (the action's word at +60) when the file has no bytecode and the game is not compiled,
    // else the code index at +32. Loading again replaces both. False when the list reaches outside the
    // file or names no action.
    bool Load(const SDataFileView& file, uint32_t actionListOffset);
    // The same from the action record at the offset, which may be 0 (the record then is the start of the
    // file). False only when a word or the text it reads lies outside the file.
    bool LoadAction(const SDataFileView& file, uint32_t action);
    // Compiles text code under the name "Object.<object>.<event>.<action>"; a failure is the fatal
    // "COMPILATION ERROR in code action\n%s" report and false. True when there is nothing to compile.
    bool Compile();
    // Runs the code for the pair with the relative flag of actions cleared; the success of the run.
    bool Execute(CInstance* self, CInstance* other);
    // Releases nothing and leaves the event defined.
    void Clear();

    // Takes the code (owned) and the source text; a non-null source text makes the event defined.
    void SetCode(CCode* code, const char* sourceText);
    CCode* GetCode() const { return m_code; }
    const char* GetSourceText() const { return m_sourceText; }
    bool IsDefined() const { return m_sourceText != nullptr; }

private:
    CCode* m_code = nullptr;
    const char* m_sourceText = nullptr;
};

// The current event context: the object whose table held the running event (the timeline index for a
// moment), its type (100000 for a moment), its number (the moment's time) and the action (always 0).
extern int32_t Event_CurrentObject;
extern int32_t Event_CurrentType;
extern int32_t Event_CurrentNumber;
extern int32_t Event_CurrentAction;
// Nested event performances; 0 when no event runs.
extern int32_t Event_PerformDepth;
// The relative flag of the running action (argument_relative); set by action_set_relative, cleared by
// the event performer while an event's code runs.
extern bool Action_RelativeFlag;

// At most this many performances nest; the next one is a fatal error.
constexpr int32_t EVENT_PERFORM_DEPTH_LIMIT = 32;

// The lookup through parents starting at an object index; foundIn receives the index of the object whose
// table held the event. Null when there is none.
CEvent* Event_Find(int objectIndex, int type, int subtype, int* foundIn);

// Performs the event that objectIndex answers for self and other; nothing when there is none.
void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype);
// The same; while a room change is pending only create and destroy events of persistent instances, or of
// instances in a persistent room, still run.
void PerformEventChecked(CInstance* self, CInstance* other, int objectIndex, int type, int subtype);
// PerformEventChecked with self's own object; nothing for a null self.
void PerformInstanceEvent(CInstance* self, CInstance* other, int type, int subtype);
// Performs the event on every live instance of the current room, each as self and other; nothing while a
// room change is pending.
void PerformEventAll(int type, int subtype);
// Runs moment k of the timeline for self and other (its event, or its script without arguments) with
// the event context set to the timeline, type 100000 and the moment's time; nothing while a room change
// is pending or when the timeline or the moment is missing. Moments do not count towards the depth.
void PerformTimelineEvent(CInstance* self, CInstance* other, int timeline, int moment);
