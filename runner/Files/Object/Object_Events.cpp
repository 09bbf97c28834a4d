// Object_Events: the event stages of the step: keyboard, mouse, alarms, step, other, collisions,
// timelines, and the async events that the async queue hands over.
#include "Files/Object/Object_Events.h"

#include <cmath>
#include <initializer_list>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

// The mouse position of device 0 in room coordinates, taken at the start of the mouse stage.
int32_t s_MouseX = 0;
int32_t s_MouseY = 0;

bool Passes(const CInstance* inst, uint64_t stamp)
{
    return !inst->i_marked && !inst->i_deactivated && inst->i_createstamp <= stamp;
}

// Visits every instance of every object listed for (type, subtype) that was alive when the pass stamp
// was taken. The list is re-read at every advance (event code may rebuild it) unless countOnce, when its
// count is taken at the start and only bounded by the current one; each instance's successor is fetched
// before the visit, which may run events.
template <typename Visit>
void WalkListed(int type, int subtype, uint64_t stamp, Visit visit, bool countOnce = false)
{
    int32_t startCount = Object_EventListCounts[type][subtype];
    for (int32_t i = 0;; ++i) {
        int32_t count = Object_EventListCounts[type][subtype];
        if (i >= count || (countOnce && i >= startCount)) break;
        const CObject* object = Object_FindByIndex(Object_EventLists[type][subtype].items[i]);
        if (object == nullptr) continue;
        for (SLinkedListNode<CInstance>* node = object->GetInstances().GetHead(); node != nullptr;) {
            CInstance* inst = node->item;
            node = node->next;
            if (Passes(inst, stamp)) visit(inst);
        }
    }
}

// The listed-instance walk that performs the event on every instance meeting the condition.
template <typename Condition>
void PerformListed(int type, int subtype, Condition condition, bool countOnce = false)
{
    uint64_t stamp = NextCreationStamp();
    WalkListed(type, subtype, stamp, [&](CInstance* inst) {
        if (condition(inst)) PerformInstanceEvent(inst, inst, type, subtype);
    }, countOnce);
}

void PerformListed(int type, int subtype)
{
    PerformListed(type, subtype, [](CInstance*) { return true; });
}

bool MouseHits(CInstance* inst)
{
    return inst->CollisionPoint(static_cast<float>(s_MouseX), static_cast<float>(s_MouseY), true);
}

// An instance's extent: its bounding box when its sprite or mask exists, else its position as a point.
struct SExtent {
    float left, top, right, bottom;
};

SExtent Extent(CInstance* inst)
{
    if (Sprite_Get(inst->i_spriteindex) != nullptr || Sprite_Get(inst->i_maskindex) != nullptr) {
        const int32_t* box = inst->GetBBox();
        return SExtent{static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                       static_cast<float>(box[3])};
    }
    return SExtent{inst->i_x, inst->i_y, inst->i_x, inst->i_y};
}

// True when the extent does not overlap the rectangle.
bool Outside(const SExtent& e, float l, float t, float r, float b)
{
    return e.right < l || e.left > r || e.bottom < t || e.top > b;
}

// True when the extent is not wholly inside the rectangle; a point counts as outside only when it is.
bool CrossesBoundary(const SExtent& e, float l, float t, float r, float b)
{
    return e.left < l || e.right > r || e.top < t || e.bottom > b;
}

void StepBack(CInstance* inst)
{
    inst->SetPosition(inst->i_xprevious, inst->i_yprevious);
    inst->SetPathPosition(inst->i_pathpositionprevious);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Keyboard and mouse
// ---------------------------------------------------------------------------------------------------

void HandleKeyboardKey(int key)
{
    PerformListed(EVENT_KEYBOARD, key);
}

void HandleKeyPressKey(int key)
{
    PerformListed(EVENT_KEYPRESS, key);
}

void HandleKeyReleaseKey(int key)
{
    PerformListed(EVENT_KEYRELEASE, key);
}

void HandleKeyboard()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    for (int key = 8; key <= 255; ++key) {
        bool pressed = IO_KeyPressed(key);
        if (IO_KeyDown(key) || pressed) {
            HandleKeyboardKey(key);
            anyDown = true;
        }
        if (pressed) {
            HandleKeyPressKey(key);
            anyPressed = true;
        }
        if (IO_KeyReleased(key)) {
            HandleKeyReleaseKey(key);
            anyReleased = true;
        }
    }
    // The any-key subtype is 1 and the no-key subtype 0.
    HandleKeyboardKey(anyDown ? 1 : 0);
    HandleKeyPressKey(anyPressed ? 1 : 0);
    HandleKeyReleaseKey(anyReleased ? 1 : 0);
}

void HandleMouseLocal(int subtype)
{
    PerformListed(EVENT_MOUSE, subtype, MouseHits);
}

void HandleMouseGlobal(int subtype)
{
    PerformListed(EVENT_MOUSE, subtype);
}

void HandleMouseEnterLeave()
{
    constexpr int ENTER = 10, LEAVE = 11;
    uint64_t stamp = NextCreationStamp();
    for (int subtype : {ENTER, LEAVE}) {
        // Instances listed for both events are updated once: the first update moves their stamp to S.
        WalkListed(EVENT_MOUSE, subtype, stamp, [&](CInstance* inst) {
            if (inst->i_createstamp >= stamp) return;
            inst->i_createstamp = stamp;
            int32_t old = inst->i_mousestate & 3;
            int32_t now = MouseHits(inst) ? 1 : 2;
            inst->i_mousestate = now | ((old ^ now) << 2);
        });
    }
    PerformListed(EVENT_MOUSE, ENTER, [](CInstance* inst) { return (inst->i_mousestate & 5) == 5; });
    PerformListed(EVENT_MOUSE, LEAVE, [](CInstance* inst) { return (inst->i_mousestate & 10) == 10; });
}

void HandleMouse()
{
    s_MouseX = GR_Window_GetMouseRoomX(0);
    s_MouseY = GR_Window_GetMouseRoomY(0);
    bool held = false;
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        HandleMouseLocal(b - 1);
        HandleMouseGlobal(b + 49);
        held = true;
    }
    if (!held) HandleMouseLocal(3);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        HandleMouseLocal(b + 3);
        HandleMouseGlobal(12);
        HandleMouseGlobal(b + 52);
    }
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        HandleMouseLocal(b + 6);
        HandleMouseGlobal(13);
        HandleMouseGlobal(b + 55);
    }
    HandleMouseEnterLeave();
    if (IO_WheelUp(0)) HandleMouseGlobal(60);
    if (IO_WheelDown(0)) HandleMouseGlobal(61);
}

// ---------------------------------------------------------------------------------------------------
// Alarms, step and other events
// ---------------------------------------------------------------------------------------------------

void HandleAlarm()
{
    uint64_t stamp = NextCreationStamp();
    for (int alarm = 0; alarm < 12; ++alarm) {
        WalkListed(EVENT_ALARM, alarm, stamp, [&](CInstance* inst) {
            int steps = inst->GetAlarm(alarm);
            if (steps < 0) return;
            inst->SetAlarm(alarm, steps - 1);
            if (steps - 1 == 0) PerformInstanceEvent(inst, inst, EVENT_ALARM, alarm);
        });
    }
}

void HandleStep(int kind)
{
    PerformListed(EVENT_STEP, kind, [](CInstance*) { return true; }, true);
}

void HandleOther()
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    const float w = static_cast<float>(room->GetWidth());
    const float h = static_cast<float>(room->GetHeight());

    uint64_t stamp = NextCreationStamp();
    WalkListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE, stamp, [&](CInstance* inst) {
        bool outside = Outside(Extent(inst), 0.0f, 0.0f, w, h);
        if (outside && !inst->i_outsideroom) PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_OUTSIDE);
        inst->i_outsideroom = outside;
    });
    PerformListed(EVENT_OTHER, EVENT_OTHER_BOUNDARY,
                  [&](CInstance* inst) { return CrossesBoundary(Extent(inst), 0.0f, 0.0f, w, h); });

    if (!room->GetViewsEnabled()) return;
    // The outside-view and boundary-view parts each take one pass stamp for all the views.
    for (int part = 0; part < 2; ++part) {
        uint64_t partStamp = NextCreationStamp();
        for (int k = 0; k < ROOM_LAYERS; ++k) {
            const SRoomView* view = room->GetView(k);
            if (view == nullptr || !view->visible) continue;
            const float l = std::nearbyint(view->xview), t = std::nearbyint(view->yview);
            const float r = std::nearbyint(view->xview + view->wview), b = std::nearbyint(view->yview + view->hview);
            const int subtype = (part == 0 ? 40 : 50) + k;
            WalkListed(EVENT_OTHER, subtype, partStamp, [&](CInstance* inst) {
                SExtent e = Extent(inst);
                if (part == 0 ? Outside(e, l, t, r, b) : CrossesBoundary(e, l, t, r, b))
                    PerformInstanceEvent(inst, inst, EVENT_OTHER, subtype);
            });
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Collisions and timelines
// ---------------------------------------------------------------------------------------------------

void HandleCollision()
{
    // The pair list is re-read at every entry, so a rebuild during the stage is never read past its end.
    for (int32_t e = 0; e < Object_CollisionPairCount; ++e) {
        const SCollisionPair pair = Object_CollisionPairs[e];
        const CObject* objectA = Object_FindByIndex(pair.a);
        const CObject* objectB = Object_FindByIndex(pair.b);
        if (objectA == nullptr || objectB == nullptr || objectA->GetInstances().GetCount() == 0) continue;
        uint64_t stamp = NextCreationStamp();
        for (SLinkedListNode<CInstance>* na = objectA->GetInstances().GetHead(); na != nullptr;) {
            CInstance* a = na->item;
            na = na->next;
            if (!Passes(a, stamp)) continue;
            for (SLinkedListNode<CInstance>* nb = objectB->GetInstances().GetHead(); nb != nullptr;) {
                CInstance* b = nb->item;
                nb = nb->next;
                if (!Passes(b, stamp) || !Collision_Instance(a, b, true)) continue;
                if (a->i_solid || b->i_solid) {
                    StepBack(a);
                    StepBack(b);
                }
                PerformInstanceEvent(a, b, EVENT_COLLISION, b->GetObjectIndex());
                PerformInstanceEvent(b, a, EVENT_COLLISION, a->GetObjectIndex());
                if (a->i_solid || b->i_solid) {
                    for (CInstance* inst : {a, b}) {
                        inst->StepPath();
                        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
                    }
                    if (Collision_Instance(a, b, true)) {
                        StepBack(a);
                        StepBack(b);
                    }
                }
            }
        }
    }
}

void HandleTimeLine()
{
    if (Run_Room == nullptr) return;
    uint64_t stamp = NextCreationStamp();
    for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr;) {
        CInstance* next = inst->GetListNext();
        int index = inst->i_timelineindex;
        const CTimeLine* line = TimeLine_Get(index);
        if (Passes(inst, stamp) && inst->i_timelinerunning && index >= 0 && line != nullptr && line->GetCount() > 0) {
            const float pos = inst->i_timelineposition;
            const float speed = inst->i_timelinespeed;
            const float newpos = pos + speed;
            if (speed >= 0.0f) {
                int from = line->FindIndexAtOrAfter(speed == 0.0f ? inst->i_timelinepositionprevious : pos);
                int to = line->FindIndexAtOrAfter(newpos);
                // A moment may delete the timeline: it is looked up again before every moment.
                for (int k = from; k < to && TimeLine_Get(index) != nullptr; ++k) PerformTimelineEvent(inst, inst, index, k);
            } else {
                int from = line->FindIndexAtOrBefore(pos);
                int to = line->FindIndexAtOrBefore(newpos);
                for (int k = from; k > to && TimeLine_Get(index) != nullptr; --k) PerformTimelineEvent(inst, inst, index, k);
            }
            if (inst->i_timelineposition == pos) inst->i_timelineposition = newpos;
            inst->i_timelinepositionprevious = pos;
            line = TimeLine_Get(index);
            if (inst->i_timelineloop && line != nullptr && line->GetCount() > 0) {
                float last = static_cast<float>(line->GetTime(line->GetCount() - 1));
                if (speed >= 0.0f && inst->i_timelineposition > last) inst->i_timelineposition = 0.0f;
                if (speed < 0.0f && inst->i_timelineposition < 0.0f) inst->i_timelineposition = last;
            }
        }
        inst = next;
    }
}

// ---------------------------------------------------------------------------------------------------
// Async events
// ---------------------------------------------------------------------------------------------------

void PerformAsyncEvent(int asyncType)
{
    bool accepted = (asyncType >= 60 && asyncType <= 64) || asyncType == 67 || (asyncType >= 69 && asyncType <= 75);
    if (!accepted) return;
    uint64_t stamp = NextCreationStamp();
    WalkListed(EVENT_OTHER, asyncType, stamp, [&](CInstance* inst) {
        PerformEvent(inst, inst, inst->GetObjectIndex(), EVENT_OTHER, asyncType);
    });
}
