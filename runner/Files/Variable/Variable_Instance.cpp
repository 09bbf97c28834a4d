// Variable_Instance: the builtin variables of one instance (position and motion, identity, alarms, flags,
// depth, bounding box, sprite and image, path, timeline, physics body) and the few game-wide ones
// registered with them. Their ids are 0 to 83, in the order InitInstanceVariables registers them.
#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Physics.h"

// ---------------------------------------------------------------------------------------------------
// Conversions of this group: int and flag values are narrowed to single precision before rounding.
// ---------------------------------------------------------------------------------------------------

namespace {

// Nearly every setter here passes through this narrowing, so a stored number keeps about seven
// significant digits: 16777217 becomes 16777216.
float ToFloat(const Value* in)
{
    return static_cast<float>(Variable_SetterReal(in));
}

// Rounds to the nearest whole number, not toward zero. In the default rounding mode ties go to the
// even side, so 2.5 gives 2 and 3.5 gives 4. The narrowing in ToFloat comes first, so whole
// numbers are exact only up to 16777216 in size.
int32_t ToInt(const Value* in)
{
    return Real_ToInt32(std::nearbyint(static_cast<double>(ToFloat(in))));
}

// Tests the rounded number, so 0.5 rounds to 0 and is false, 0.6 rounds to 1 and is true. Negative
// numbers count as true from the point where they round to -1, which is where this differs from
// ToFlag2.
bool ToFlag(const Value* in)
{
    return ToInt(in) != 0;
}

// timeline_running, timeline_loop: rounded without narrowing, true from 1 up.
bool ToFlag2(const Value* in)
{
    // The comparison is made on the rounded double, so 0.6 is true, while 0.5 and -1 are false.
    // NaN fails the comparison and is false as well.
    return std::nearbyint(Variable_SetterReal(in)) >= 1.0;
}

// The result is the constant true, so a getter can store its value and report success in one
// return statement.
bool Real(Value* out, double d)
{
    *out = Value_MakeReal(d);
    return true;
}

// Every instance variable needs an instance; without one the access fails (a read gives 0).
#define NEED_SELF_GET(out)          \
    if (self == nullptr) {          \
        *(out) = Value_MakeReal(0.0); \
        return false;               \
    }
// This has to stand before the conversion of the input in each setter: without an instance the
// value is neither converted nor stored, and the write reports failure.
#define NEED_SELF_SET() \
    if (self == nullptr) return false;

// Plain fields read and stored as they are.
template <float CInstance::*Field>
bool GV_Float(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->*Field);
}

// Writes the field directly and nothing else happens. It suits only fields where a write needs no
// further work; x, speed, image_xscale and the like have setters of their own that call into the
// instance.
template <float CInstance::*Field>
bool SV_Float(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->*Field = ToFloat(in);
    return true;
}

// A 32-bit integer fits a double exactly, so ids and indexes read back without loss.
template <int32_t CInstance::*Field>
bool GV_Int(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->*Field);
}

// Stores the number rounded by ToInt: writing 2.5 to path_endaction leaves 2, and 1.7 leaves 2 as
// well.
template <int32_t CInstance::*Field>
bool SV_Int(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->*Field = ToInt(in);
    return true;
}

// Scripts see a flag as the number 1 or 0, whatever number was written: a visible set to 5 reads
// back as 1.
template <bool CInstance::*Field>
bool GV_Bool(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->*Field ? 1.0 : 0.0);
}

template <bool CInstance::*Field>
bool SV_Flag(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->*Field = ToFlag(in);
    return true;
}

// The same store as SV_Flag but with the ToFlag2 test, so a negative number switches the flag off
// instead of on.
template <bool CInstance::*Field>
bool SV_Flag2(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->*Field = ToFlag2(in);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Position and motion
// ---------------------------------------------------------------------------------------------------

bool SV_X(CInstance* self, int, const Value* in)
{
    // SetPosition takes both coordinates, so the one that isn't being written is handed back with
    // its present value. SV_Y mirrors this.
    NEED_SELF_SET()
    self->SetPosition(ToFloat(in), self->i_y);
    return true;
}

bool SV_Y(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetPosition(self->i_x, ToFloat(in));
    return true;
}

// The getters of hspeed, vspeed, direction and speed each read their own field and compute
// nothing. Anything that ties the four together must therefore happen on the write, which is why
// these setters call the instance instead of using SV_Float.
bool SV_HSpeed(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetHSpeed(ToFloat(in));
    return true;
}

bool SV_VSpeed(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetVSpeed(ToFloat(in));
    return true;
}

bool SV_Direction(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetDirection(ToFloat(in));
    return true;
}

bool SV_Speed(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetSpeed(ToFloat(in));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Identity, alarms, depth and bounding box
// ---------------------------------------------------------------------------------------------------

int AlarmIndex(int arrayIndex)
{
    // Alarms run from 0 to 11. Any other index falls back to alarm 0, for reads and writes alike:
    // alarm[12] and alarm[-1] both address alarm 0.
    return arrayIndex >= 0 && arrayIndex < 12 ? arrayIndex : 0;
}

bool GV_Alarm(CInstance* self, int arrayIndex, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->GetAlarm(AlarmIndex(arrayIndex)));
}

// The count is rounded to a whole number before it is stored, so 29.6 sets the alarm to 30.
bool SV_Alarm(CInstance* self, int arrayIndex, const Value* in)
{
    NEED_SELF_SET()
    self->SetAlarm(AlarmIndex(arrayIndex), ToInt(in));
    return true;
}

// A changed depth re-sorts the instance in the room once the current stage is over.
bool SV_Depth(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    float depth = ToFloat(in);
    // Both sides are single precision, so writing the same number again, such as 0.1, compares
    // equal and doesn't queue the instance for a needless re-sort.
    if (depth == self->i_depth) return true;
    // The new depth can be read back at once, although the order in the room changes later.
    self->i_depth = depth;
    // The list holds the instance, not the depth, and takes it once, so several depth changes
    // before the re-sort leave a single entry.
    Run_DepthChangedList.AddUnique(self);
    return true;
}

// Side is the position in the array from GetBBox: 0 is left, 1 top, 2 right and 3 bottom, as the
// registrations below show.
template <int Side>
bool GV_BBox(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->GetBBox()[Side]);
}

// ---------------------------------------------------------------------------------------------------
// Sprite and image
// ---------------------------------------------------------------------------------------------------

bool SV_SpriteIndex(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetSpriteIndex(ToInt(in));
    return true;
}

// Gives the current image index only while the animation stands still. With any image speed other
// than 0 the answer is -1, the same number that starts the animation when written.
bool GV_ImageSingle(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->i_imagespeed == 0.0f ? self->i_imageindex : -1.0f);
}

bool SV_ImageSingle(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    float value = ToFloat(in);
    // Writing 2 shows image 2 and stops the animation. The negated test also sends NaN down this
    // branch, which a plain value >= 0 would not.
    if (!(value < 0.0f)) {
        self->i_imageindex = value;
        self->i_imagespeed = 0.0f;
    } else {
        // A negative value restarts the animation at speed 1 from the present image index. The
        // earlier speed isn't remembered: 0.5, then image_single 2, then -1 ends at speed 1.
        self->i_imagespeed = 1.0f;
    }
    return true;
}

bool GV_ImageNumber(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->GetImageNumber());
}

// The sprite's size or origin times the instance's scale, in single precision.
template <bool Origin, bool Vertical>
bool GV_SpriteMeasure(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    const CSprite* sprite = Sprite_Get(self->i_spriteindex);
    // An instance without a sprite measures 0 and the read still succeeds, unlike a read without
    // an instance, which returns false.
    if (sprite == nullptr) return Real(out, 0.0);
    int size = Origin ? (Vertical ? sprite->GetYOrigin() : sprite->GetXOrigin())
                      : (Vertical ? sprite->GetHeight() : sprite->GetWidth());
    // The scale keeps its sign, so a mirrored instance has a negative size: width 32 at scale -2
    // gives -64.
    float scale = Vertical ? self->i_imagescaley : self->i_imagescalex;
    // The product is rounded to single precision before it is widened. Width 10 at scale 0.1 gives
    // exactly 1, where a double product of the same float scale would give slightly more.
    return Real(out, static_cast<float>(size) * scale);
}

bool SV_ImageXScale(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetImageScaleX(ToFloat(in));
    return true;
}

bool SV_ImageYScale(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetImageScaleY(ToFloat(in));
    return true;
}

bool SV_ImageAngle(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetImageAngle(ToFloat(in));
    return true;
}

bool GV_ImageBlend(CInstance* self, int, Value* out)
{
    NEED_SELF_GET(out)
    return Real(out, self->i_imageblend);
}

bool SV_ImageBlend(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->i_imageblend = static_cast<uint32_t>(ToInt(in));
    // Colours up to 16777215 pass the narrowing in ToInt unchanged. The cast wraps negative
    // numbers, so -1 becomes 4294967295.
    return true;
}

bool SV_MaskIndex(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetMaskIndex(ToInt(in));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Path
// ---------------------------------------------------------------------------------------------------

bool SV_PathPosition(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetPathPosition(ToFloat(in));
    return true;
}

bool SV_PathPositionPrevious(CInstance* self, int, const Value* in)
{
    NEED_SELF_SET()
    self->SetPathPositionPrevious(ToFloat(in));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Game-wide values of this group
// ---------------------------------------------------------------------------------------------------

bool GV_AsyncLoad(CInstance*, int, Value* out) { return Real(out, Async_LoadMap); }
// No purchase data map exists on this platform.
bool GV_IAPData(CInstance*, int, Value* out) { return Real(out, double(IAP_Data)); }
// The getters of this group ignore the instance, so they also work when there is none. This one
// and webgl_enabled answer with a constant.
bool GV_DisplayAA(CInstance*, int, Value* out) { return Real(out, 0.0); }
bool GV_DeltaTime(CInstance*, int, Value* out) { return Real(out, static_cast<double>(Run_StepDelta)); }
bool GV_WebGLEnabled(CInstance*, int, Value* out) { return Real(out, 1.0); }

#undef NEED_SELF_GET
#undef NEED_SELF_SET

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration: the order fixes the ids.
// ---------------------------------------------------------------------------------------------------

void InitInstanceVariables()
{
    using C = CInstance;
    // Each entry gives the name, the getter, the setter and whether scripts may write. A null
    // setter goes together with false in every entry. A new entry placed in the middle would shift
    // the ids of all that follow.
    Variable_AddBuiltin("x", GV_Float<&C::i_x>, SV_X, true);
    Variable_AddBuiltin("y", GV_Float<&C::i_y>, SV_Y, true);
    // Writing xprevious or yprevious changes just that field; SetPosition isn't called, so the
    // instance stays where it is. The same holds for xstart and ystart.
    Variable_AddBuiltin("xprevious", GV_Float<&C::i_xprevious>, SV_Float<&C::i_xprevious>, true);
    Variable_AddBuiltin("yprevious", GV_Float<&C::i_yprevious>, SV_Float<&C::i_yprevious>, true);
    Variable_AddBuiltin("xstart", GV_Float<&C::i_xstart>, SV_Float<&C::i_xstart>, true);
    Variable_AddBuiltin("ystart", GV_Float<&C::i_ystart>, SV_Float<&C::i_ystart>, true);
    Variable_AddBuiltin("hspeed", GV_Float<&C::i_hspeed>, SV_HSpeed, true);
    Variable_AddBuiltin("vspeed", GV_Float<&C::i_vspeed>, SV_VSpeed, true);
    Variable_AddBuiltin("direction", GV_Float<&C::i_direction>, SV_Direction, true);
    Variable_AddBuiltin("speed", GV_Float<&C::i_speed>, SV_Speed, true);
    Variable_AddBuiltin("friction", GV_Float<&C::i_friction>, SV_Float<&C::i_friction>, true);
    Variable_AddBuiltin("gravity", GV_Float<&C::i_gravity>, SV_Float<&C::i_gravity>, true);
    Variable_AddBuiltin("gravity_direction", GV_Float<&C::i_gravitydir>, SV_Float<&C::i_gravitydir>, true);
    Variable_AddBuiltin("object_index", GV_Int<&C::i_objindex>, nullptr, false);
    Variable_AddBuiltin("id", GV_Int<&C::i_id>, nullptr, false);
    // The only entry here whose getter and setter use the array index; the others ignore it.
    Variable_AddBuiltin("alarm", GV_Alarm, SV_Alarm, true);
    Variable_AddBuiltin("solid", GV_Bool<&C::i_solid>, SV_Flag<&C::i_solid>, true);
    Variable_AddBuiltin("visible", GV_Bool<&C::i_visible>, SV_Flag<&C::i_visible>, true);
    Variable_AddBuiltin("persistent", GV_Bool<&C::i_persistent>, SV_Flag<&C::i_persistent>, true);
    Variable_AddBuiltin("depth", GV_Float<&C::i_depth>, SV_Depth, true);
    // The names are registered as left, right, top, bottom, but the array holds left, top, right,
    // bottom, hence the template numbers 0, 2, 1, 3.
    Variable_AddBuiltin("bbox_left", GV_BBox<0>, nullptr, false);
    Variable_AddBuiltin("bbox_right", GV_BBox<2>, nullptr, false);
    Variable_AddBuiltin("bbox_top", GV_BBox<1>, nullptr, false);
    Variable_AddBuiltin("bbox_bottom", GV_BBox<3>, nullptr, false);
    Variable_AddBuiltin("sprite_index", GV_Int<&C::i_spriteindex>, SV_SpriteIndex, true);
    Variable_AddBuiltin("image_index", GV_Float<&C::i_imageindex>, SV_Float<&C::i_imageindex>, true);
    Variable_AddBuiltin("image_single", GV_ImageSingle, SV_ImageSingle, true);
    Variable_AddBuiltin("image_number", GV_ImageNumber, nullptr, false);
    Variable_AddBuiltin("sprite_width", GV_SpriteMeasure<false, false>, nullptr, false);
    Variable_AddBuiltin("sprite_height", GV_SpriteMeasure<false, true>, nullptr, false);
    Variable_AddBuiltin("sprite_xoffset", GV_SpriteMeasure<true, false>, nullptr, false);
    Variable_AddBuiltin("sprite_yoffset", GV_SpriteMeasure<true, true>, nullptr, false);
    Variable_AddBuiltin("image_xscale", GV_Float<&C::i_imagescalex>, SV_ImageXScale, true);
    Variable_AddBuiltin("image_yscale", GV_Float<&C::i_imagescaley>, SV_ImageYScale, true);
    Variable_AddBuiltin("image_angle", GV_Float<&C::i_imageangle>, SV_ImageAngle, true);
    Variable_AddBuiltin("image_alpha", GV_Float<&C::i_imagealpha>, SV_Float<&C::i_imagealpha>, true);
    Variable_AddBuiltin("image_blend", GV_ImageBlend, SV_ImageBlend, true);
    Variable_AddBuiltin("image_speed", GV_Float<&C::i_imagespeed>, SV_Float<&C::i_imagespeed>, true);
    Variable_AddBuiltin("mask_index", GV_Int<&C::i_maskindex>, SV_MaskIndex, true);
    Variable_AddBuiltin("path_index", GV_Int<&C::i_pathindex>, nullptr, false);
    Variable_AddBuiltin("path_position", GV_Float<&C::i_pathposition>, SV_PathPosition, true);
    Variable_AddBuiltin("path_positionprevious", GV_Float<&C::i_pathpositionprevious>, SV_PathPositionPrevious,
                        true);
    Variable_AddBuiltin("path_speed", GV_Float<&C::i_pathspeed>, SV_Float<&C::i_pathspeed>, true);
    Variable_AddBuiltin("path_scale", GV_Float<&C::i_pathscale>, SV_Float<&C::i_pathscale>, true);
    Variable_AddBuiltin("path_orientation", GV_Float<&C::i_pathorientation>, SV_Float<&C::i_pathorientation>, true);
    Variable_AddBuiltin("path_endaction", GV_Int<&C::i_pathend>, SV_Int<&C::i_pathend>, true);
    Variable_AddBuiltin("timeline_index", GV_Int<&C::i_timelineindex>, SV_Int<&C::i_timelineindex>, true);
    Variable_AddBuiltin("timeline_position", GV_Float<&C::i_timelineposition>, SV_Float<&C::i_timelineposition>,
                        true);
    Variable_AddBuiltin("timeline_speed", GV_Float<&C::i_timelinespeed>, SV_Float<&C::i_timelinespeed>, true);
    // With the ToFlag2 test, -1 leaves timeline_running and timeline_loop off, while the same
    // number turns solid, visible or persistent on.
    Variable_AddBuiltin("timeline_running", GV_Bool<&C::i_timelinerunning>, SV_Flag2<&C::i_timelinerunning>, true);
    Variable_AddBuiltin("timeline_loop", GV_Bool<&C::i_timelineloop>, SV_Flag2<&C::i_timelineloop>, true);
    Variable_AddBuiltin("async_load", GV_AsyncLoad, nullptr, false);
    Variable_AddBuiltin("iap_data", GV_IAPData, nullptr, false);

    // The call must stay at this place, because the physics variables take the ids after iap_data,
    // which has 52. With the last id at 83, they fill 53 to 80.
    Variable_AddPhysicsBuiltins();

    // These three come after the physics block and take the ids 81 to 83, so a change in the
    // number of physics variables would move them.
    Variable_AddBuiltin("display_aa", GV_DisplayAA, nullptr, false);
    Variable_AddBuiltin("delta_time", GV_DeltaTime, nullptr, false);
    Variable_AddBuiltin("webgl_enabled", GV_WebGLEnabled, nullptr, false);
}
