// Event_Class: the code of one object event, the current event context that scripts read, and the event
// performer through which every event of an instance runs.
#include "Files/Object/Event_Class.h"

#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

// Loads the code of an object event from the data file and runs it for a self and other pair. The
// Perform functions narrow down to PerformEvent, which looks the event up through the object and
// its parents, publishes it in the Event_Current globals and calls CEvent::Execute. Timeline
// moments take their own path but use the same globals. Each performer saves the three context
// values in locals and puts them back afterwards, so after a nested event the outer one again sees
// its own object, type and number.
int32_t Event_CurrentObject = 0;
int32_t Event_CurrentType = 0;
int32_t Event_CurrentNumber = 0;
int32_t Event_CurrentAction = 0;
int32_t Event_PerformDepth = 0;
bool Action_RelativeFlag = false;

namespace {

// Text code is compiled at start-up only when the file carries no bytecode and the game is not compiled.
bool EventsAreText()
{
    return !Code_HasBytecode && !Code_CompiledGameMode;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CEvent
// ---------------------------------------------------------------------------------------------------

CEvent::CEvent()
{
    Clear();
}

// The event owns its code object but only borrows the source text, so the text is not released.
CEvent::~CEvent()
{
    Clear();
    delete m_code;
}

void CEvent::Clear() {}

void CEvent::SetCode(CCode* code, const char* sourceText)
{
    // Passing the code already held must not free it, hence the comparison. The text pointer is
    // stored without a copy and has to outlive the event.
    if (code != m_code) delete m_code;
    m_code = code;
    m_sourceText = sourceText;
}

bool CEvent::Load(const SDataFileView& file, uint32_t actionListOffset)
{
    uint32_t action;
    // The size test comes first because adding 4 to an offset near the 32-bit limit would wrap to
    // a small one. Offset 0 in the list means there is no action.
    if (actionListOffset >= file.size || !file.U32(actionListOffset + 4, &action) || action == 0) return false;
    return LoadAction(file, action);
}

bool CEvent::LoadAction(const SDataFileView& file, uint32_t action)
{
    // A record that starts past the end would wrap the offsets of its words.
    if (action >= file.size) return false;
    if (EventsAreText()) {
        uint32_t textOffset;
        if (!file.U32(action + 60, &textOffset)) return false;
        // A text offset of 0 stands for an empty script. SetCode is reached only after every read
        // succeeds, so a failed load keeps the previous code and text.
        const char* text = textOffset == 0 ? "" : file.Text(textOffset);
        if (text == nullptr) return false;
        SetCode(CCode::CCodeFromText(text, false), text);
        return true;
    }
    int32_t codeIndex;
    if (!file.I32(action + 32, &codeIndex)) return false;
    // The empty text is not null, so an event loaded by index also counts as defined.
    SetCode(CCode::CCodeFromIndex(codeIndex, false), "");
    return true;
}

bool CEvent::Compile()
{
    if (!EventsAreText() || m_code == nullptr) return true;
    char name[256];
    // The name comes from the current event context, so the caller must set that before compiling.
    // Alarm 3 of an object named obj gives "Object.obj.Alarm 3.0".
    std::snprintf(name, sizeof name, "Object.%s.%s.%d", Object_GetName(Event_CurrentObject),
                  Event_GetShortName(Event_CurrentType, Event_CurrentNumber), Event_CurrentAction);
    if (m_code->Compile(name)) return true;
    const char* error = m_code->GetCompileError();
    RuntimeError("COMPILATION ERROR in code action\n%s", error != nullptr ? error : "");
    return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    bool relative = Action_RelativeFlag;
    // An event may start in the middle of a relative action. Its code begins with the flag off,
    // and the interrupted action gets its own value back afterwards.
    Action_RelativeFlag = false;
    Value result;
    bool ok = Code_Execute(self, other, m_code, &result);
    Value_Free(&result);
    Action_RelativeFlag = relative;
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// The performer
// ---------------------------------------------------------------------------------------------------

CEvent* Event_Find(int objectIndex, int type, int subtype, int* foundIn)
{
    int found = objectIndex;
    const CObject* object = Object_FindByIndex(objectIndex);
    // When the object does not exist, found keeps the index that was asked for.
    CEvent* event = object != nullptr ? object->FindEvent(type, subtype, &found) : nullptr;
    if (foundIn != nullptr) *foundIn = found;
    return event;
}

void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int subtype)
{
    int foundIn = objectIndex;
    CEvent* event = Event_Find(objectIndex, type, subtype, &foundIn);
    if (event == nullptr) return;

    ++Event_PerformDepth;
    // The count already includes this run, so 32 nested runs pass and the 33rd is reported. The
    // decrement below serves both branches and keeps the count balanced.
    if (Event_PerformDepth > EVENT_PERFORM_DEPTH_LIMIT) {
        RuntimeError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    } else {
        int32_t savedObject = Event_CurrentObject;
        int32_t savedType = Event_CurrentType;
        int32_t savedNumber = Event_CurrentNumber;
        // For an inherited event this is the parent that holds the code, not the object of self.
        Event_CurrentObject = foundIn;
        Event_CurrentType = type;
        Event_CurrentNumber = subtype;
        event->Execute(self, other);
        Event_CurrentObject = savedObject;
        Event_CurrentType = savedType;
        Event_CurrentNumber = savedNumber;
    }
    --Event_PerformDepth;
}

void PerformEventChecked(CInstance* self, CInstance* other, int objectIndex, int type, int subtype)
{
    // New_Room is -1 while no room change is pending. Otherwise both tests must pass: a persistent
    // instance still gets its destroy event, but not its step event.
    if (New_Room != -1) {
        bool selfPersistent = self != nullptr && self->i_persistent;
        bool roomPersistent = Run_Room != nullptr && Run_Room->GetPersistent();
        if (!selfPersistent && !roomPersistent) return;
        if (type != EVENT_CREATE && type != EVENT_DESTROY) return;
    }
    PerformEvent(self, other, objectIndex, type, subtype);
}

void PerformInstanceEvent(CInstance* self, CInstance* other, int type, int subtype)
{
    if (self == nullptr) return;
    PerformEventChecked(self, other, self->GetObjectIndex(), type, subtype);
}

void PerformEventAll(int type, int subtype)
{
    if (New_Room != -1 || Run_Room == nullptr) return;
    // The next instance is taken before the event runs, so the event may remove the current one.
    CInstance* inst = Run_Room->GetActiveList()->GetHead();
    while (inst != nullptr) {
        CInstance* next = inst->GetListNext();
        // The checked call tests New_Room again for each instance, so once an event requests a
        // room change, the rest of this pass is filtered too.
        if (inst->IsLive()) PerformEventChecked(inst, inst, inst->GetObjectIndex(), type, subtype);
        inst = next;
    }
}

void PerformTimelineEvent(CInstance* self, CInstance* other, int timeline, int moment)
{
    if (New_Room != -1) return;
    const CTimeLine* line = TimeLine_Get(timeline);
    if (line == nullptr) return;
    TMomentAction action = line->GetEvent(moment);
    if (action == 0) return;
    int32_t savedObject = Event_CurrentObject;
    int32_t savedType = Event_CurrentType;
    int32_t savedNumber = Event_CurrentNumber;
    Event_CurrentObject = timeline;
    Event_CurrentType = EVENT_TIMELINE;
    Event_CurrentNumber = line->GetTime(moment);
    // The lowest bit tells the two kinds of action apart. An odd value carries a script index in
    // the remaining bits, so 11 runs script 5; an even one is the address of a CEvent.
    if ((action & 1) != 0) {
        Value result;
        Script_Execute(static_cast<int>(action >> 1), self, other, 0, &result, nullptr);
        Value_Free(&result);
    } else {
        reinterpret_cast<CEvent*>(action)->Execute(self, other);
    }
    Event_CurrentObject = savedObject;
    Event_CurrentType = savedType;
    Event_CurrentNumber = savedNumber;
}
