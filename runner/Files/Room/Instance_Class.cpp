// Instance_Class: a running instance of an object, the instance-id registry and the depth-ordered
// instance list that rooms keep.
#include "Files/Room/Instance_Class.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

// Keeps each running instance's state and the structures that find and order instances: a lazily
// built id registry, the objects' instance lists and a doubly linked list sorted by depth. Changes
// to position, scale, angle, mask or sprite only mark the bounding box dirty, and GetBBox or
// Serialise recomputes it when it is needed. A change of object takes effect in two steps:
// ChangeObject switches the settings at once, and ApplyObjectChange later moves the instance
// between the object lists and re-sorts it in the room. Serialise and Deserialise walk the same
// untagged sequence of fields, so the two must change together.
uint64_t Run_Stamp = 0;

// Returns the counter's value before advancing it. The constructor only reads Run_Stamp, so
// instances built with no call to this in between carry equal stamps.
uint64_t NextCreationStamp()
{
    return Run_Stamp++;
}

namespace {

constexpr int ID_BUCKETS = 512;
// Stays null until the first registration. The lookup and clearing functions test for that
// themselves, so they never create the table just to find it empty.
Hash<CInstance>* s_IdRegistry = nullptr;

Hash<CInstance>* IdRegistry()
{
    if (s_IdRegistry == nullptr) s_IdRegistry = new Hash<CInstance>(ID_BUCKETS);
    return s_IdRegistry;
}

}  // namespace

// Builds the instance at its start position with its object's settings applied. Its id is stored
// but not registered: AddToIDRegistry is a separate call. The box is left dirty, so it is not
// computed before someone asks for it.
CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists)
{
    i_createstamp = Run_Stamp;
    i_x = x;
    i_y = y;
    i_id = id;
    SetObjectIndex(objectIndex, addToObjectLists);
    i_imagespeed = 1.0f;
    i_imagescalex = i_imagescaley = 1.0f;
    i_imagealpha = 1.0f;
    i_imageblend = 0xFFFFFF;
    i_xstart = i_xprevious = x;
    i_ystart = i_yprevious = y;
    i_gravitydir = 270.0f;
    // An alarm of -1 is also what GetAlarm answers for an index outside the table.
    for (int32_t& alarm : i_timer) alarm = -1;
    i_pathindex = -1;
    i_timelineindex = -1;
    i_pathscale = 1.0f;
    i_timelinespeed = 1.0f;
    i_mousestate = 2;
    // Variables live in one of two places: a flat block of slots when the game link gives a
    // variable count, otherwise a variable list. The constructor sets up exactly one of them, and
    // saving, loading, copying and freeing test which pointer is set.
    if (Code_GameLink != nullptr && Code_GameLink->instanceVariableCount > 0) {
        uint32_t count = static_cast<uint32_t>(Code_GameLink->instanceVariableCount);
        i_slots = static_cast<Value*>(MemoryManager::Alloc(count * sizeof(Value), __FILE__, __LINE__, true));
    } else {
        i_variables = new CVariableList();
    }
    for (int32_t& edge : i_bbox) edge = 0;
    i_bboxdirty = true;
}

// Takes the instance out of its objects' lists and frees what it owns: physics body, variable
// storage and skeleton. It does not touch the id registry or a depth-ordered list, so whoever
// deletes an instance must deal with those entries separately.
CInstance::~CInstance()
{
    // A pending change of object leaves the instance in its previous object's lists.
    if (i_previousobject != nullptr) i_previousobject->RemoveInstance(this);
    if (i_object != nullptr) i_object->RemoveInstance(this);
    if (i_physicsobject != nullptr) Physics_DeleteInstanceObject(this);
    if (i_slots != nullptr) {
        // The slot count is not stored anywhere; it comes from the block's size. The values are
        // released one by one before the block that holds them goes.
        uint32_t count = MemoryManager::GetSize(i_slots) / sizeof(Value);
        for (uint32_t i = 0; i < count; ++i) Value_Free(&i_slots[i]);
        MemoryManager::Free(i_slots);
    }
    delete i_variables;
    delete i_skeleton;
}

namespace {

// Takes the object's mask, depth, flags and sprite.
void TakeObjectSettings(CInstance* inst, const CObject* object)
{
    inst->i_maskindex = object->GetMaskIndex();
    inst->i_depth = static_cast<float>(object->GetDepth());
    inst->i_solid = object->GetSolid();
    inst->i_visible = object->GetVisible();
    inst->i_persistent = object->GetPersistent();
    inst->SetSpriteIndex(object->GetSpriteIndex());
    inst->i_bboxdirty = true;
}

}  // namespace

// Switches the object at once, unlike ChangeObject, and leaves i_previousobject alone. With
// addToObjectLists false the instance points at its object without being entered in that object's
// list. An index that finds no object leaves i_object null and the current sprite, mask, depth and
// flags as they were.
void CInstance::SetObjectIndex(int objectIndex, bool addToObjectLists)
{
    i_objindex = objectIndex;
    if (i_object != nullptr) {
        // Must come before i_object is overwritten, since that pointer is the only route to the
        // old object's list.
        i_object->RemoveInstance(this);
        i_object = nullptr;
    }
    if (i_objindex == -1) i_objindex = 0;
    CObject* object = Object_FindByIndex(objectIndex);
    if (object == nullptr) return;
    i_object = object;
    if (addToObjectLists) object->AddInstance(this);
    TakeObjectSettings(this, object);
}

// First half of a change of object: the index, settings and physics body switch now, while the
// object lists stay untouched until ApplyObjectChange. If the index finds no object, the instance
// keeps its old settings and body but is still queued as changed.
void CInstance::ChangeObject(int objectIndex)
{
    Run_ChangedObjectList.AddUnique(this);
    i_objindex = objectIndex;
    // Only the first of several pending changes is remembered, because the lists still hold the
    // instance under that object. Going from A to B to C before the change is applied keeps A
    // here, so ApplyObjectChange removes it from A and adds it to C.
    if (i_previousobject == nullptr) i_previousobject = i_object;
    i_object = Object_FindByIndex(objectIndex);
    if (i_object == nullptr) return;
    TakeObjectSettings(this, i_object);
    // The new object may have brought another depth, so the instance is queued for depth handling
    // as well.
    Run_DepthChangedList.AddUnique(this);
    RebuildPhysicsBody(Run_Room);
    i_bboxdirty = true;
}

// Deletes the present body, if there is one, and asks for a new one in the room's world. With a
// null room the instance simply ends up without a body.
void CInstance::RebuildPhysicsBody(CRoom* room)
{
    if (i_physicsobject != nullptr) Physics_DeleteInstanceObject(this);
    if (room != nullptr) Physics_CreateInstanceBody(this, room->GetPhysicsWorld());
}

// Second half of a change of object: leaves the previous object's list, clears the pending mark
// and joins the current object's list.
void CInstance::ApplyObjectChange()
{
    if (i_previousobject != nullptr) {
        i_previousobject->RemoveInstance(this);
        i_previousobject = nullptr;
    }
    if (i_object != nullptr) i_object->AddInstance(this);
    // A deactivated instance is left out of this step. For the others, the removal uses mode 0,
    // which unlinks without deleting, and the insertion then finds the place that fits the current
    // depth.
    if (!i_deactivated && Run_Room != nullptr) {
        InstanceList* active = Run_Room->GetActiveList();
        active->Remove(this, 0);
        active->InsertByDepth(this);
    }
}

// Sets the sprite and replaces the skeleton to match it. When the index finds no sprite, the old
// skeleton stays and the frame count counts as 0.
void CInstance::SetSpriteIndex(int sprite)
{
    i_spriteindex = sprite;
    int frames = 0;
    if (const CSprite* data = Sprite_Get(sprite)) {
        frames = data->GetNumFrames();
        // The old skeleton has to go first: GetSkeletonInstance returns an existing one unchanged,
        // so the instance would otherwise keep animating the previous sprite's skeleton.
        delete i_skeleton;
        i_skeleton = nullptr;
        GetSkeletonInstance();
    }
    // An image index past the new sprite's last frame starts over: index 6 on a sprite of 4 frames
    // becomes 0, while index 2 is kept. A negative index passes this test and stays.
    if (Real_ToInt64(i_imageindex) >= frames) i_imageindex = 0.0f;
    i_bboxdirty = true;
}

// Gives 0 without a sprite. A sprite of kind 2 answers from the skeleton if one already exists;
// being const, this method does not create it and falls back to the sprite's own frame count.
int CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Get(i_spriteindex);
    if (sprite == nullptr) return 0;
    if (sprite->GetKind() == 2 && i_skeleton != nullptr) return i_skeleton->GetFrameCount();
    return sprite->GetNumFrames();
}

// Creates the skeleton on first use, and only for a sprite of kind 2 that has skeleton data;
// otherwise returns null. The instance owns the result, so callers must not delete it or hold it
// across a change of sprite.
CSkeletonInstance* CInstance::GetSkeletonInstance()
{
    if (i_skeleton != nullptr) return i_skeleton;
    CSprite* sprite = Sprite_Get(i_spriteindex);
    if (sprite != nullptr && sprite->GetKind() == 2 && sprite->GetSkeleton() != nullptr)
        i_skeleton = new CSkeletonInstance(sprite->GetSkeleton());
    return i_skeleton;
}

// Like the scale, angle and position setters below, skips an unchanged value so that a box that is
// still valid is not computed again. Code that writes these fields directly has to set i_bboxdirty
// itself.
void CInstance::SetMaskIndex(int mask)
{
    if (mask == i_maskindex) return;
    i_maskindex = mask;
    i_bboxdirty = true;
}

void CInstance::SetImageScaleX(float scale)
{
    if (scale == i_imagescalex) return;
    i_imagescalex = scale;
    i_bboxdirty = true;
}

void CInstance::SetImageScaleY(float scale)
{
    if (scale == i_imagescaley) return;
    i_imagescaley = scale;
    i_bboxdirty = true;
}

void CInstance::SetImageAngle(float angle)
{
    if (angle == i_imageangle) return;
    i_imageangle = angle;
    i_bboxdirty = true;
}

void CInstance::SetPosition(float x, float y)
{
    if (x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    i_bboxdirty = true;
}

// Returns the instance's own four ints as left, top, right, bottom, with right and bottom
// inclusive. The pointer stays the same, but the numbers behind it change with the next
// recomputation.
const int32_t* CInstance::GetBBox()
{
    if (i_bboxdirty) Compute_BoundingBox(this);
    return i_bbox;
}

// ---------------------------------------------------------------------------------------------------
// The bounding box
// ---------------------------------------------------------------------------------------------------

namespace {


// The nearest integer of a single-precision value, halves to even.
// To the nearest, halves to even, held inside the int range with room for the box's "one less" below:
// a far-out position gives a box at the range's end, NaN one at its far left and top.
int32_t NearestInt(float value)
{
    // NaN is the only value that differs from itself, and it is caught here before the conversion.
    // The +1 leaves room for the caller to subtract 1 without overflow.
    if (!(value == value)) return INT32_MIN + 1;
    return std::max(Real_NearestClamped(value), INT32_MIN + 1);
}

}  // namespace

// Fills i_bbox and i_precise from the mask sprite, or from the instance's own sprite when the mask
// index is negative, and clears the dirty mark. A scale or angle changed afterwards shows up only
// once the mark is set again.
void Compute_BoundingBox(CInstance* inst)
{
    ProfileScope scope(PROFILE_SECTION_COMPUTE_BOUNDING_BOX);
    int mask = inst->i_maskindex >= 0 ? inst->i_maskindex : inst->i_spriteindex;
    const CSprite* sprite = Sprite_Get(mask);
    int32_t* box = inst->i_bbox;
    if (sprite == nullptr) {
        // Without a sprite the box shrinks to the instance's position, left equal to right and top
        // equal to bottom.
        box[0] = box[2] = Real_ToInt32(inst->i_x);
        box[1] = box[3] = Real_ToInt32(inst->i_y);
        inst->i_precise = false;
        inst->i_bboxdirty = false;
        return;
    }
    // The sprite's box and origin are any ints a data file holds: their sums and differences are taken in
    // 64 bits, where none overflows, and only then become singles.
    const int32_t* sb = sprite->GetBBox();
    const int64_t sl = sb[0], st = sb[1], sr = sb[2], sbottom = sb[3];
    const int64_t ox = sprite->GetXOrigin(), oy = sprite->GetYOrigin();
    const float sx = inst->i_imagescalex, sy = inst->i_imagescaley;
    auto single = [](int64_t value) { return static_cast<float>(value); };

    if (inst->i_imageangle == 0.0f) {
        // The sprite's right and bottom edges are inclusive, so the size is one more than their
        // difference: edges 0 and 31 give 32.
        const float w = single(sr + 1 - sl), h = single(sbottom + 1 - st);
        int32_t left = NearestInt(inst->i_x + sx * single(sl - ox));
        // Measured from the rounded left edge, so the width does not flicker as x moves by
        // fractions. With edges 0 to 31, origin 16 and scale 1, x = 100.3 gives 84 and 116, and x
        // = 100.7 gives 85 and 117, both 32 wide.
        int32_t right = NearestInt(static_cast<float>(left) + sx * w);
        // A negative scale puts the edges in reverse. With the same sprite at x = 100 and scale
        // -1, left is 116 and right 84; swapped and made inclusive, they give 84 to 115.
        if (left > right) std::swap(left, right);
        int32_t top = NearestInt(inst->i_y + sy * single(st - oy));
        int32_t bottom = NearestInt(static_cast<float>(top) + sy * h);
        if (top > bottom) std::swap(top, bottom);
        box[0] = left;
        box[1] = top;
        box[2] = right - 1;
        box[3] = bottom - 1;
    } else {
        // The corners relative to the origin, scaled but not yet turned. The far edges get +1 to
        // become exclusive, and the final -1 makes them inclusive again. A negative scale may
        // leave x0 above x1, which the min and max below absorb.
        const float x0 = sx * single(std::min(sl, sr) - ox);
        const float x1 = sx * single(std::max(sl, sr) - ox + 1);
        const float y0 = sy * single(std::min(st, sbottom) - oy);
        const float y1 = sy * single(std::max(st, sbottom) - oy + 1);
        const float a = inst->i_imageangle * PI_SINGLE / 180.0f;
        const float c = std::cos(a), s = std::sin(a);
        // With y pointing down, a corner turns to (c*x + s*y, c*y - s*x). Each term's extreme is
        // taken on its own, which gives the enclosing box without visiting all four corners. At 90
        // degrees, position (100, 100), x from -16 to 16 and y from -8 to 8, the box is 92 to 107
        // across and 84 to 115 down.
        box[0] = NearestInt(inst->i_x + std::min(c * x0, c * x1) + std::min(s * y0, s * y1));
        box[2] = NearestInt(inst->i_x + std::max(c * x0, c * x1) + std::max(s * y0, s * y1)) - 1;
        // The x term is subtracted here, so the top takes its maximum and the bottom its minimum.
        box[1] = NearestInt(inst->i_y + std::min(c * y0, c * y1) - std::max(s * x0, s * x1));
        box[3] = NearestInt(inst->i_y + std::max(c * y0, c * y1) - std::min(s * x0, s * x1)) - 1;
    }
    inst->i_precise = sprite->GetPrecise();
    inst->i_bboxdirty = false;
}

// With rehash the instance is registered under the new id even if it was not registered before.
// Without it only the field changes, which suits an instance that is not in the registry.
void CInstance::SetID(int id, bool rehash)
{
    if (!rehash) {
        i_id = id;
        return;
    }
    // The registry entry is found through i_id, so it must be removed while the old id is still in
    // place.
    RemoveFromIDRegistry();
    i_id = id;
    AddToIDRegistry();
}

// An index outside 0 to 11 is ignored without a message.
void CInstance::SetAlarm(int index, int steps)
{
    if (index >= 0 && index < 12) i_timer[index] = steps;
}

int CInstance::GetAlarm(int index) const
{
    return index >= 0 && index < 12 ? i_timer[index] : -1;
}

// Prints the stored box without recomputing it, so the edges can be out of date while the box is
// dirty. Variables appear only when they are kept in a list; slot values are not printed.
void CInstance::DebugDump(tagIConsole* console) const
{
    console->Output("i_id                   = %d\n", i_id);
    console->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_GetName(i_spriteindex));
    console->Output("i_imageindex           = %f\n", double(i_imageindex));
    console->Output("i_imagespeed           = %f\n", double(i_imagespeed));
    console->Output("i_imagescalex          = %f\n", double(i_imagescalex));
    console->Output("i_imagescaley          = %f\n", double(i_imagescaley));
    console->Output("i_imageangle           = %f\n", double(i_imageangle));
    console->Output("i_imagealpha           = %f\n", double(i_imagealpha));
    console->Output("i_imageblend           = %d\n", int(i_imageblend));
    console->Output("i_maskindex            = %d\n", i_maskindex);
    console->Output("i_depth                = %f\n", double(i_depth));
    console->Output("i_precise              = %d\n", int(i_precise));
    console->Output("i_x                    = %f\n", double(i_x));
    console->Output("i_y                    = %f\n", double(i_y));
    console->Output("i_xstart               = %f\n", double(i_xstart));
    console->Output("i_ystart               = %f\n", double(i_ystart));
    console->Output("i_xprevious            = %f\n", double(i_xprevious));
    console->Output("i_yprevious            = %f\n", double(i_yprevious));
    console->Output("i_direction            = %f\n", double(i_direction));
    console->Output("i_speed                = %f\n", double(i_speed));
    console->Output("i_friction             = %f\n", double(i_friction));
    console->Output("i_gravitydir           = %f\n", double(i_gravitydir));
    console->Output("i_gravity              = %f\n", double(i_gravity));
    console->Output("i_hspeed               = %f\n", double(i_hspeed));
    console->Output("i_vspeed               = %f\n", double(i_vspeed));
    console->Output("i_bbox.left            = %d\n", i_bbox[0]);
    console->Output("i_bbox.right           = %d\n", i_bbox[2]);
    console->Output("i_bbox.top             = %d\n", i_bbox[1]);
    console->Output("i_bbox.bottom          = %d\n", i_bbox[3]);
    console->Output("i_visible              = %d\n", int(i_visible));
    console->Output("i_solid                = %d\n", int(i_solid));
    console->Output("i_persistent           = %d\n", int(i_persistent));
    console->Output("i_objindex             = %d\n", i_objindex);
    for (int i = 0; i < 12; ++i) console->Output("i_timer[%d]           = %d\n", i, i_timer[i]);
    console->Output("i_marked               = %d\n", int(i_marked));
    console->Output("i_deactivated          = %d\n", int(i_deactivated));
    console->Output("i_pathindex            = %d\n", i_pathindex);
    console->Output("i_pathposition         = %f\n", double(i_pathposition));
    console->Output("i_pathpositionprevious = %f\n", double(i_pathpositionprevious));
    console->Output("i_pathspeed            = %f\n", double(i_pathspeed));
    console->Output("i_pathscale            = %f\n", double(i_pathscale));
    console->Output("i_pathorientation      = %f\n", double(i_pathorientation));
    console->Output("i_pathend              = %d\n", i_pathend);
    console->Output("i_pathxstart           = %f\n", double(i_pathxstart));
    console->Output("i_pathystart           = %f\n", double(i_pathystart));
    console->Output("i_timelineindex        = %d\n", i_timelineindex);
    console->Output("i_timelineposition     = %f\n", double(i_timelineposition));
    console->Output("i_timelinespeed        = %f\n", double(i_timelinespeed));
    console->Output("i_timelinerunning\t     = %d\n", int(i_timelinerunning));
    console->Output("i_timelineloop         = %d\n", int(i_timelineloop));
    if (i_variables != nullptr) i_variables->Print(console);
}

// ---------------------------------------------------------------------------------------------------
// The saved-game record
// ---------------------------------------------------------------------------------------------------

namespace {

// The smallest slot-value record: the kind word of a value that holds nothing more.
constexpr int MIN_VALUE_RECORD = 4;

// Gives 0 for an instance that keeps its variables in a list.
int SlotCount(const CInstance* inst)
{
    return inst->GetSlots() != nullptr ? int(MemoryManager::GetSize(inst->GetSlots()) / sizeof(Value)) : 0;
}

}  // namespace

// Writes the fields in a fixed order with no names or version, so inserting or moving one changes
// the format for Deserialise too. The creation stamp, physics body and skeleton are not part of
// the record.
void CInstance::Serialise(IBuffer* b)
{
    // Has to come before the writes, since it refreshes i_precise as well as the box.
    if (i_bboxdirty) Compute_BoundingBox(this);
    b->WriteS32(i_id);
    b->WriteBool(i_deactivated);
    b->WriteS32(i_objindex);
    b->WriteS32(i_spriteindex);
    for (float f : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        b->WriteF32(f);
    b->WriteU32(i_imageblend);
    b->WriteS32(i_maskindex);
    b->WriteF32(i_depth);
    b->WriteBool(i_precise);
    for (float f : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        b->WriteF32(f);
    // The box is held {left, top, right, bottom}; the record orders it left, right, top, bottom.
    for (int edge : {0, 2, 1, 3}) b->WriteS32(i_bbox[edge]);
    for (bool flag : {i_visible, i_solid, i_persistent}) b->WriteBool(flag);
    for (int32_t alarm : i_timer) b->WriteS32(alarm);
    b->WriteBool(i_marked);
    b->WriteS32(i_pathindex);
    for (float f : {i_pathposition, i_pathpositionprevious, i_pathspeed, i_pathscale, i_pathorientation})
        b->WriteF32(f);
    b->WriteS32(i_pathend);
    b->WriteF32(i_pathxstart);
    b->WriteF32(i_pathystart);
    b->WriteS32(i_timelineindex);
    for (float f : {i_timelinepositionprevious, i_timelineposition, i_timelinespeed}) b->WriteF32(f);
    for (bool flag : {i_timelinerunning, i_timelineloop, i_outsideroom}) b->WriteBool(flag);
    // Nothing in the record says which kind of storage follows. The loading instance decides by
    // its own, so it must use the same kind as the one that was saved.
    if (i_variables != nullptr) i_variables->Save(b);
    if (i_slots != nullptr) {
        int count = SlotCount(this);
        b->WriteS32(count);
        for (int i = 0; i < count; ++i) Value_Serialise(&i_slots[i], b);
    }
}

// Reads the record in Serialise's order. False means short or damaged data, and by then the
// instance may already be partly overwritten. It enters the instance in neither the id registry
// nor its object's list.
bool CInstance::Deserialise(IBuffer* b)
{
    i_id = b->ReadS32();
    i_deactivated = b->ReadBool();
    int32_t object = b->ReadS32();
    // Checked before the object index is used, so that a cut-off record does not select an object.
    // The object's settings come first and the saved sprite, mask, depth and flags then replace
    // them.
    if (b->GetReadShort()) return false;
    // An object the game does not have (one a script added in an earlier run) leaves the instance without
    // an object: it loads, and takes part in nothing that needs one.
    SetObjectIndex(object, false);
    i_spriteindex = b->ReadS32();
    for (float* f : {&i_imageindex, &i_imagespeed, &i_imagescalex, &i_imagescaley, &i_imageangle, &i_imagealpha})
        *f = b->ReadF32();
    i_imageblend = b->ReadU32();
    i_maskindex = b->ReadS32();
    i_depth = b->ReadF32();
    i_precise = b->ReadBool();
    for (float* f : {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction, &i_speed,
                     &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed})
        *f = b->ReadF32();
    for (int edge : {0, 2, 1, 3}) i_bbox[edge] = b->ReadS32();
    for (bool* flag : {&i_visible, &i_solid, &i_persistent}) *flag = b->ReadBool();
    for (int32_t& alarm : i_timer) alarm = b->ReadS32();
    i_marked = b->ReadBool();
    i_pathindex = b->ReadS32();
    for (float* f : {&i_pathposition, &i_pathpositionprevious, &i_pathspeed, &i_pathscale, &i_pathorientation})
        *f = b->ReadF32();
    i_pathend = b->ReadS32();
    i_pathxstart = b->ReadF32();
    i_pathystart = b->ReadF32();
    i_timelineindex = b->ReadS32();
    for (float* f : {&i_timelinepositionprevious, &i_timelineposition, &i_timelinespeed}) *f = b->ReadF32();
    for (bool* flag : {&i_timelinerunning, &i_timelineloop, &i_outsideroom}) *flag = b->ReadBool();
    // The box just read is only a placeholder: the next request computes it afresh from the sprite
    // this game has.
    i_bboxdirty = true;
    if (b->GetReadShort()) return false;

    if (i_variables != nullptr) return i_variables->Load(b) && !b->GetReadShort();
    if (i_slots == nullptr) return true;
    // The count is checked against the bytes left before the loop runs: with 40 bytes remaining,
    // at most 10 values of 4 bytes can follow, so a count of 11 is refused.
    int32_t stored = b->ReadS32();
    // Every value record takes at least its kind word: a count beyond the bytes left is damage.
    if (b->GetReadShort() || stored < 0 || stored > (b->GetSize() - b->GetPosition()) / MIN_VALUE_RECORD) return false;
    int count = SlotCount(this);
    // A differing count is reported but does not stop the load. With 5 stored and 3 slots the last
    // two values are read and dropped; with 3 stored and 5 slots the last two slots keep what they
    // had.
    if (stored != count) g_Console.Output("WARNING! game_load variable mismatch - unpredictable results!");
    for (int32_t i = 0; i < stored; ++i) {
        // Values beyond the game's slots are read to stay in step and dropped.
        Value excess;
        Value* into = i < count ? &i_slots[i] : &excess;
        bool ok = Value_Deserialise(into, b) && !b->GetReadShort();
        // Released before the result is tested, so a failed read does not leak the spare value.
        Value_Free(&excess);
        if (!ok) return false;
    }
    return true;
}

// Empties the registry but leaves the instances themselves alive, unlike DeleteAll.
void CInstance::ClearIDRegistry()
{
    if (s_IdRegistry != nullptr) s_IdRegistry->Clear(HASH_KEEP);
}

void CInstance::AddToIDRegistry()
{
    IdRegistry()->Insert(i_id, this);
}

void CInstance::RemoveFromIDRegistry()
{
    IdRegistry()->Delete(i_id, HASH_KEEP);
}

// A negative id or a registry not yet created gives null.
CInstance* CInstance::FindByID(int id)
{
    if (id < 0 || s_IdRegistry == nullptr) return nullptr;
    return s_IdRegistry->Find(id);
}

// Deletes the registered instances along with their entries. An instance that was never registered
// is not reached.
void CInstance::DeleteAll()
{
    if (s_IdRegistry != nullptr) s_IdRegistry->Clear(HASH_DELETE);
}

// ---------------------------------------------------------------------------------------------------
// InstanceList
// ---------------------------------------------------------------------------------------------------

void InstanceList::InsertByDepth(CInstance* inst)
{
    ++m_count;
    // The depth used for sorting is stored apart from i_depth, so a later change of i_depth does
    // not upset the list's order. To move, the instance has to be removed and inserted again.
    inst->i_sorteddepth = inst->i_depth;
    if (m_head == nullptr) {
        m_head = m_tail = inst;
        inst->SetListNext(nullptr);
        inst->SetListPrev(nullptr);
        return;
    }
    // Looks for the first entry with a greater depth and inserts before it, so depths ascend and
    // equals keep their order of arrival: 10 put into 0, 10, 20 lands between 10 and 20. If there
    // is none, the instance goes to the tail.
    CInstance* e = m_head;
    while (e != nullptr && !(e->i_sorteddepth > inst->i_depth)) e = e->GetListNext();
    if (e == nullptr) {
        inst->SetListPrev(m_tail);
        inst->SetListNext(nullptr);
        m_tail->SetListNext(inst);
        m_tail = inst;
        return;
    }
    CInstance* before = e->GetListPrev();
    inst->SetListPrev(before);
    inst->SetListNext(e);
    e->SetListPrev(inst);
    if (before == nullptr) {
        m_head = inst;
    } else {
        before->SetListNext(inst);
    }
}

// Adds at the tail without looking at depth and without setting i_sorteddepth.
void InstanceList::Append(CInstance* inst)
{
    ++m_count;
    inst->SetListNext(nullptr);
    inst->SetListPrev(m_tail);
    if (m_tail != nullptr) m_tail->SetListNext(inst); else m_head = inst;
    m_tail = inst;
}

// The instance must be in this list: a missing neighbour is taken to mean that it is the head or
// the tail. Its own links are left as they were, so a caller walking the list should fetch the
// next entry first, above all with mode 1, which deletes the instance.
bool InstanceList::Remove(CInstance* inst, int mode)
{
    CInstance* prev = inst->GetListPrev();
    CInstance* next = inst->GetListNext();
    if (prev != nullptr) prev->SetListNext(next); else m_head = next;
    if (next != nullptr) next->SetListPrev(prev); else m_tail = prev;
    --m_count;
    if (mode == 1) delete inst;
    return true;
}

// Copies another instance's state, including its id, without touching the id registry. The physics
// body is not copied, and a change of object still pending in o is not carried over.
void CInstance::Assign(const CInstance* o, bool linkObjectLists)
{
    // Copying onto itself would otherwise take the instance out of its object's list.
    if (o == this) return;
    // Both lists are left while the old pointers are still known; the fields below overwrite them.
    if (i_object != nullptr) i_object->RemoveInstance(this);
    if (i_previousobject != nullptr) i_previousobject->RemoveInstance(this);
    i_previousobject = nullptr;
    i_bboxdirty = o->i_bboxdirty;
    i_visible = o->i_visible;
    i_solid = o->i_solid;
    i_persistent = o->i_persistent;
    i_marked = o->i_marked;
    i_deactivated = o->i_deactivated;
    // The copy is a life of its own: it keeps its own creation stamp, destroy and create flags and mouse
    // state, and it is not carried over until the room change that makes it so says it is.
    i_carriedover = false;
    i_id = o->i_id;
    i_objindex = o->i_objindex;
    i_object = Object_FindByIndex(o->i_objindex);
    i_spriteindex = o->i_spriteindex;
    i_imageindex = o->i_imageindex;
    i_imagespeed = o->i_imagespeed;
    i_imagescalex = o->i_imagescalex;
    i_imagescaley = o->i_imagescaley;
    i_imageangle = o->i_imageangle;
    i_imagealpha = o->i_imagealpha;
    i_imageblend = o->i_imageblend;
    i_maskindex = o->i_maskindex;
    i_precise = o->i_precise;
    i_x = o->i_x;
    i_y = o->i_y;
    i_xstart = o->i_xstart;
    i_ystart = o->i_ystart;
    i_xprevious = o->i_xprevious;
    i_yprevious = o->i_yprevious;
    i_direction = o->i_direction;
    i_speed = o->i_speed;
    i_friction = o->i_friction;
    i_gravitydir = o->i_gravitydir;
    i_gravity = o->i_gravity;
    i_hspeed = o->i_hspeed;
    i_vspeed = o->i_vspeed;
    for (int i = 0; i < 4; ++i) i_bbox[i] = o->i_bbox[i];
    for (int i = 0; i < 12; ++i) i_timer[i] = o->i_timer[i];
    i_pathindex = o->i_pathindex;
    i_pathposition = o->i_pathposition;
    i_pathpositionprevious = o->i_pathpositionprevious;
    i_pathspeed = o->i_pathspeed;
    i_pathscale = o->i_pathscale;
    i_pathorientation = o->i_pathorientation;
    i_pathend = o->i_pathend;
    i_pathxstart = o->i_pathxstart;
    i_pathystart = o->i_pathystart;
    i_timelineindex = o->i_timelineindex;
    i_timelinepositionprevious = o->i_timelinepositionprevious;
    i_timelineposition = o->i_timelineposition;
    i_timelinespeed = o->i_timelinespeed;
    i_timelinerunning = o->i_timelinerunning;
    i_timelineloop = o->i_timelineloop;
    i_outsideroom = o->i_outsideroom;
    i_creationcode = o->i_creationcode;
    i_depth = o->i_depth;

    // Only slots that both instances have are copied; with 8 here and 5 in o, the last three keep
    // their values.
    if (i_slots != nullptr && o->i_slots != nullptr) {
        uint32_t count = std::min(MemoryManager::GetSize(i_slots), MemoryManager::GetSize(o->i_slots)) / sizeof(Value);
        for (uint32_t i = 0; i < count; ++i) Value_Copy(&i_slots[i], &o->i_slots[i]);
    }
    if (i_variables != nullptr && o->i_variables != nullptr) i_variables->Copy(o->i_variables);
    if (o->i_skeleton != nullptr) {
        delete i_skeleton;
        // A copy of its own, since each instance deletes its skeleton in its destructor.
        i_skeleton = new CSkeletonInstance(*o->i_skeleton);
    }
    // Comes last, so the instance joins the object's list with its new state complete. With
    // linkObjectLists false it refers to the object without being listed there.
    if (linkObjectLists && i_object != nullptr) i_object->AddInstance(this);
}
