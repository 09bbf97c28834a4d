// Instance_Class: a running instance of an object, the instance-id registry and the depth-ordered
// instance list that rooms keep.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

class CObject;
class CVariableList;
class CCode;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;
class IBuffer;
struct tagIConsole;

// Instance ids start here; smaller non-negative numbers are object indices.
constexpr int32_t INSTANCE_ID_FIRST = 100000;

class CInstance {
public:
    // Clears the fields, takes the object's settings and makes the variable storage: the compiled-mode
    // slot array when the link block declares instance variables, otherwise a variable list.
    CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists);
    ~CInstance();

    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    int GetID() const { return i_id; }
    int GetObjectIndex() const { return i_objindex; }
    bool GetMarked() const { return i_marked; }
    bool GetDeactivated() const { return i_deactivated; }
    bool IsLive() const { return !i_marked && !i_deactivated; }
    Value* GetSlots() const { return i_slots; }
    CVariableList* GetVariables() const { return i_variables; }
    CInstance* GetListNext() const { return i_listnext; }
    CInstance* GetListPrev() const { return i_listprev; }
    void SetListNext(CInstance* inst) { i_listnext = inst; }
    void SetListPrev(CInstance* inst) { i_listprev = inst; }

    // Leaves the old object's lists, then takes the new object's mask, depth, flags and sprite (and its
    // lists with addToObjectLists). Object index -1 is stored as 0; a missing object leaves the instance
    // without an object and keeps the settings it had.
    void SetObjectIndex(int objectIndex, bool addToObjectLists);
    // A change of object at run time: the settings change now, the object lists and the depth order when
    // the frame applies its pending lists (ApplyObjectChange).
    void ChangeObject(int objectIndex);
    // Moves the instance from its previous object's lists to its object's and re-sorts it in the room.
    void ApplyObjectChange();
    // Drops the physics body and, when the object uses physics and the room has a world, makes it again
    // from the object's settings (a change of object, a persistent instance entering a room).
    void RebuildPhysicsBody(CRoom* room);

    // Drops the skeleton state; resets an image index beyond the new frame count to 0; marks the box.
    void SetSpriteIndex(int sprite);
    int GetSpriteIndex() const { return i_spriteindex; }
    // The frame count of the sprite (of the skeleton state for a skeleton sprite), 0 when it does not exist.
    int GetImageNumber() const;
    // The skeleton state, made on first use when the sprite is a skeleton sprite; null otherwise.
    CSkeletonInstance* GetSkeletonInstance();
    // Each marks the box dirty only when the value changes.
    void SetMaskIndex(int mask);
    void SetImageScaleX(float scale);
    void SetImageScaleY(float scale);
    void SetImageAngle(float angle);
    void SetPosition(float x, float y);
    void SetBBoxDirty(bool dirty) { i_bboxdirty = dirty; }
    // The bounding box {left, top, right, bottom}, recomputed first when dirty.
    const int32_t* GetBBox();

    float GetX() const { return i_x; }
    float GetY() const { return i_y; }
    float GetDepth() const { return i_depth; }
    void SetDepth(float depth) { i_depth = depth; }
    bool GetSolid() const { return i_solid; }
    bool GetVisible() const { return i_visible; }
    bool GetPersistent() const { return i_persistent; }
    CObject* GetObject() const { return i_object; }

    void SetAlarm(int index, int steps);
    int GetAlarm(int index) const;
    // Sets the id; with rehash the registry entry moves to the new id.
    void SetID(int id, bool rehash);

    // Prints the fields one a line, "name = value" with "= " in the 24th column, then the variable list's
    // own lines. No builtin calls it: it is there for a debugging session.
    void DebugDump(tagIConsole* console) const;

    // The instance record of a saved game. Serialise recomputes an out-of-date box first. Deserialise fills
    // a new instance linked nowhere (the loader links it when the load is applied): the object's defaults,
    // then every stored field; false, changing nothing outside the instance, when the record ends early,
    // names an object the game does not have or holds a damaged variable.
    void Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer);

    // The instance-id registry (512 buckets).
    void AddToIDRegistry();
    void RemoveFromIDRegistry();
    // Empties the registry; the instances stay (a saved game is being loaded).
    static void ClearIDRegistry();
    // Null for a negative id or an id no instance has.
    static CInstance* FindByID(int id);
    // Deletes every instance in the registry (shut-down).
    static void DeleteAll();

    // Takes the other instance's whole state: fields, alarms, variables (deep copies), id and object,
    // never its list links. With linkObjectLists the instance enters its object's lists; otherwise it is
    // linked nowhere (its object pointer is kept for a later link).
    void Assign(const CInstance* other, bool linkObjectLists);

    // ---- Motion and paths (Instance_Motion). Every setter of one form of the motion brings the other
    // form up to date: speed and direction against hspeed and vspeed.
    void SetDirection(float degrees);
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    void UpdateHVSpeed();
    void UpdateDirectionSpeed();
    void MotionAdd(float direction, float speed);
    // One step of friction and gravity.
    void ApplyFrictionGravity();
    // Puts the instance on a path (a negative index takes it off).
    void StartPath(int path, float speed, float scale, float orientation, bool relative, int endAction);
    // One step along the path; true when an end of the path was reached while the path speed was not 0.
    bool StepPath();
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed) { i_pathspeed = speed; }

    // ---- Collision tests (Instance_Collision): the bounding box rejects first; with precise asked and a
    // precise mask the sprite's masks decide.
    bool CollisionPoint(float x, float y, bool precise);
    // The corners may come in any order.
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);

    // Fields in record order.
    Value* i_slots = nullptr;
    bool i_bboxdirty = true;
    bool i_visible = true;
    bool i_solid = false;
    bool i_persistent = false;
    bool i_marked = false;
    bool i_deactivated = false;
    bool i_destroyed = false;
    bool i_carriedover = false;
    bool i_created = false;
    uint64_t i_createstamp = 0;
    int32_t i_id = 0;
    int32_t i_objindex = 0;
    CObject* i_object = nullptr;
    CPhysicsObject* i_physicsobject = nullptr;
    CSkeletonInstance* i_skeleton = nullptr;
    int32_t i_spriteindex = -1;
    float i_imageindex = 0.0f;
    float i_imagespeed = 1.0f;
    float i_imagescalex = 1.0f;
    float i_imagescaley = 1.0f;
    float i_imageangle = 0.0f;
    float i_imagealpha = 1.0f;
    uint32_t i_imageblend = 0xFFFFFF;
    int32_t i_maskindex = -1;
    bool i_precise = false;
    float i_x = 0.0f, i_y = 0.0f;
    float i_xstart = 0.0f, i_ystart = 0.0f;
    float i_xprevious = 0.0f, i_yprevious = 0.0f;
    float i_direction = 0.0f;
    float i_speed = 0.0f;
    float i_friction = 0.0f;
    float i_gravitydir = 270.0f;
    float i_gravity = 0.0f;
    float i_hspeed = 0.0f, i_vspeed = 0.0f;
    int32_t i_bbox[4] = {0, 0, 0, 0};
    int32_t i_timer[12];
    CVariableList* i_variables = nullptr;
    int32_t i_pathindex = -1;
    float i_pathposition = 0.0f;
    float i_pathpositionprevious = 0.0f;
    float i_pathspeed = 0.0f;
    float i_pathscale = 1.0f;
    float i_pathorientation = 0.0f;
    int32_t i_pathend = 0;
    float i_pathxstart = 0.0f, i_pathystart = 0.0f;
    int32_t i_timelineindex = -1;
    float i_timelinepositionprevious = 0.0f;
    float i_timelineposition = 0.0f;
    float i_timelinespeed = 1.0f;
    bool i_timelinerunning = false;
    bool i_timelineloop = false;
    bool i_outsideroom = false;
    CCode* i_creationcode = nullptr;
    CObject* i_previousobject = nullptr;
    int32_t i_mousestate = 2;
    CInstance* i_listnext = nullptr;
    CInstance* i_listprev = nullptr;
    float i_depth = 0.0f;
    float i_sorteddepth = 0.0f;
};

// Recomputes the instance's bounding box and precise flag from its mask sprite (its sprite when the mask
// is -1), position, scales and angle, and clears the dirty flag.
void Compute_BoundingBox(CInstance* inst);

// True when the two instances overlap: false for a = b and for marked instances; with precise, the masks
// decide when either sprite is precise.
bool Collision_Instance(CInstance* a, CInstance* b, bool precise);
// Only for an a that has a skeleton state: its posed bounding polygons against b.
bool Collision_Skeleton(CInstance* a, CInstance* b, bool precise);
// True when (x, y) lies in the ellipse inscribed in the integer rectangle {left, top, right, bottom}.
bool Collision_PointInEllipse(const int32_t rect[4], int x, int y);

// The creation stamp counter: new instances record it; an event pass takes one with NextCreationStamp.
extern uint64_t Run_Stamp;
uint64_t NextCreationStamp();

// ---------------------------------------------------------------------------------------------------
// InstanceList: an intrusive doubly linked list through i_listnext and i_listprev, kept in ascending
// order of the depth each instance had when it was inserted
// ---------------------------------------------------------------------------------------------------

// Walks a list from a first entry: InstanceListIterator{list->GetHead()}.
struct InstanceListIterator {
    CInstance* node;
    CInstance* Current() const { return node; }
    CInstance* Next()
    {
        if (node != nullptr) node = node->GetListNext();
        return node;
    }
};

class InstanceList {
public:
    // Inserts before the first entry of greater sorted depth (after equal ones) and records the depth.
    void InsertByDepth(CInstance* inst);
    // Links the instance at the end, whatever its depth (the deactivated list keeps deactivation order).
    void Append(CInstance* inst);
    // Unlinks the instance; mode 1 deletes it, 0 keeps it. The removed instance's links stay as they were.
    bool Remove(CInstance* inst, int mode);
    CInstance* GetHead() const { return m_head; }
    CInstance* GetTail() const { return m_tail; }
    int GetCount() const { return m_count; }

private:
    CInstance* m_head = nullptr;
    CInstance* m_tail = nullptr;
    int32_t m_count = 0;
};
