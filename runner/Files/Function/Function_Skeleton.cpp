// Function_Skeleton: the skeleton builtins of the graphics group: the calling instance's animations,
// tracks, mixes, skins, attachments, bones and collision drawing, drawing a skeleton sprite anywhere,
// and the lists of a skeleton sprite's animations, skins and slots.
#include <cstdio>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

CSkeletonInstance* StateOf(CInstance* self)
{
    // Null covers both a missing instance and one without a skeleton state, so callers need a
    // single test. A non-null answer also proves that self is not null.
    return self != nullptr ? self->GetSkeletonInstance() : nullptr;
}

// The skeleton resource of a skeleton sprite, null for every other index.
CSkeletonSprite* SkeletonOf(const Value* a, int i)
{
    // The index is rounded to the nearest whole number, and the lookup may find no sprite, which
    // the next line tests before asking for the kind.
    CSprite* sprite = Sprite_Get(Arg_Nearest(a, i));
    // Kind 2 marks a skeleton sprite; the kind is tested first so that other sprites are not asked
    // for a skeleton. The result may still be null, and callers check it.
    return sprite != nullptr && sprite->GetKind() == 2 ? sprite->GetSkeleton() : nullptr;
}

// "<name>: Illegal argument count" (false) unless argc is the count.
bool CountIs(int argc, int count, const char* name)
{
    // Builtins that use this call it before they touch their arguments, so the fixed indices that
    // follow are within argc.
    if (argc == count) return true;
    char text[96];
    // The longest name passed here, skeleton_collision_draw_set, makes a text of 51 characters,
    // well within the buffer; snprintf would cut a longer one instead of overrunning. The report
    // is non-fatal, so the caller must return by itself.
    std::snprintf(text, sizeof text, "%s: Illegal argument count", name);
    ShowErrorReport(text, false);
    return false;
}

// Returning void lets a builtin, itself void, report and leave in one statement: return
// ReportType(name).
void ReportType(const char* name)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s: Illegal argument type", name);
    ShowErrorReport(text, false);
}

void SetText(Value* result, const char* text)
{
    Value_SetString(result, text);
}

// ---------------------------------------------------------------------------------------------------
// Instance state
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_SkeletonAnimationSet)
{
    // The failure answer is stored first, so each early return below leaves -1 without further
    // code. Only the last line turns it into 1.
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 1, "skeleton_animation_set")) return;
    if (!Value_IsString(&args[0])) return ReportType("skeleton_animation_set");
    CSkeletonInstance* state = StateOf(self);
    // An instance without a skeleton is not an error: the builtin ends without a report, and the
    // script sees only the -1.
    if (state == nullptr) return;
    state->SetAnimation(Arg_TextOrEmpty(args, 0));
    // The frame position belongs to the previous animation, so it goes back to the start. Using
    // self is fine here because StateOf returned a state, which it can't do for a null self.
    self->i_imageindex = 0.0f;
    // The 1 means that the request was handed to the state; the call's own outcome is not looked
    // at, so it is no proof that the name exists.
    Value_SetReal(result, 1.0);
}

// skeleton_animation_get and skeleton_animation_get_ext: the animation on the track that the first
// argument names, track 0 without one.
BUILTIN(F_SkeletonAnimationGet)
{
    CSkeletonInstance* state = StateOf(self);
    // One routine serves two names, so argc decides whether args[0] may be read at all. With 1.8
    // as argument, track 2 is asked; without a state the answer is an empty string, not a number.
    SetText(result, state != nullptr ? state->GetAnimationName(argc >= 1 ? Arg_Nearest(args, 0) : 0) : "");
}

BUILTIN(F_SkeletonAnimationMix)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 3, "skeleton_animation_mix")) return;
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // There is no type check here, unlike in the set builtins: the two names and the mix value go
    // straight through the argument readers. The value is kept in single precision and not
    // rounded.
    state->SetMix(Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), Arg_Single(args, 2));
    Value_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonAnimationSetExt)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "skeleton_animation_set_ext")) return;
    // Both types are checked before the state is looked up, so a wrong type is reported even for
    // an instance that has no skeleton.
    if (!Value_IsString(&args[0]) || !Value_IsReal(&args[1])) return ReportType("skeleton_animation_set_ext");
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // Unlike F_SkeletonAnimationSet, this leaves the instance's i_imageindex alone; only the named
    // track is changed.
    state->SetAnimationTrack(Arg_TextOrEmpty(args, 0), Arg_Nearest(args, 1));
    Value_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonAnimationGetDuration)
{
    Value_SetReal(result, 0.0);
    CSkeletonInstance* state = StateOf(self);
    // A missing state or argument keeps the 0 stored above, and no report is made, so a script
    // can't tell that case from an animation of zero length.
    if (state != nullptr && argc >= 1) Value_SetReal(result, state->GetAnimationDuration(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SkeletonAnimationClear)
{
    // The answer is 0 whether or not a track was cleared.
    Value_SetReal(result, 0.0);
    CSkeletonInstance* state = StateOf(self);
    if (state != nullptr && argc >= 1) state->ClearTrack(Arg_Nearest(args, 0));
}

BUILTIN(F_SkeletonSkinSet)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 1, "skeleton_skin_set")) return;
    if (!Value_IsString(&args[0])) return ReportType("skeleton_skin_set");
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // As with the animation, the name is passed on unchecked and 1 follows regardless of what the
    // state makes of it.
    state->SetSkin(Arg_TextOrEmpty(args, 0));
    Value_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonSkinGet)
{
    CSkeletonInstance* state = StateOf(self);
    SetText(result, state != nullptr ? state->GetSkinName() : "");
}

BUILTIN(F_SkeletonAttachmentSet)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "skeleton_attachment_set")) return;
    // The second argument may be an attachment's name or a sprite index, so only its being neither
    // is refused; the first must be a string.
    if (!Value_IsString(&args[0]) || (!Value_IsString(&args[1]) && !Value_IsReal(&args[1])))
        return ReportType("skeleton_attachment_set");
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // Null stays in place when a number names no sprite. SetAttachment is still called with it and
    // the builtin still answers 1, so null has to remain distinct from an empty name.
    const char* attachment = nullptr;
    if (Value_IsString(&args[1])) {
        attachment = Arg_TextOrEmpty(args, 1);
    } else if (const CSprite* sprite = Sprite_Get(Arg_Nearest(args, 1))) {
        // A sprite stands for the attachment that carries the sprite's own name, the counterpart
        // of passing that name as a string.
        attachment = sprite->GetName();
    }
    state->SetAttachment(Arg_TextOrEmpty(args, 0), attachment);
    Value_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonAttachmentGet)
{
    CSkeletonInstance* state = StateOf(self);
    // The argc test comes before args[0] is read, since this builtin does not go through CountIs.
    SetText(result, state != nullptr && argc >= 1 ? state->GetAttachmentName(Arg_TextOrEmpty(args, 0)) : "");
}

BUILTIN(F_SkeletonAttachmentCreate)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 8, "skeleton_attachment_create")) return;
    CSkeletonInstance* state = StateOf(self);
    CSprite* sprite = Sprite_Get(Arg_Nearest(args, 1));
    // Cutting toward zero comes before the sign test, so -0.5 becomes frame 0 and is accepted,
    // while -1 is refused below.
    int frame = Arg_Trunc(args, 2);
    // Arguments 1 and 2 have already been converted at this point, but nothing has been changed; a
    // missing state, an unknown sprite and a negative frame all end quietly with -1.
    if (state == nullptr || sprite == nullptr || frame < 0) return;
    state->CreateAttachmentFromSprite(Arg_TextOrEmpty(args, 0), sprite, frame, Arg_Single(args, 3), Arg_Single(args, 4), Arg_Single(args, 5), Arg_Single(args, 6),
                                      Arg_Single(args, 7));
    Value_SetReal(result, 1.0);
}

BUILTIN(F_SkeletonCollisionDrawSet)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 1, "skeleton_collision_draw_set")) return;
    if (!Value_IsReal(&args[0])) return ReportType("skeleton_collision_draw_set");
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    // Reading the real directly relies on the type check above. The flag is on only above one
    // half: 0.6 turns it on, while 0.5 and negative numbers turn it off.
    state->SetDrawCollision(args[0].real > 0.5);
    Value_SetReal(result, 1.0);
}

// The four bone builtins: 1 when the call succeeds, 0 when it fails, -1 without a skeleton state.
template <bool (CSkeletonInstance::*Call)(const char*, int)>
void BoneCall(Value* result, CInstance* self, int argc, Value* args, const char* name)
{
    // The method is a template argument, so each use is bound to its bone call at compile time,
    // and name serves only the count report. A wrong count also answers -1, the same as a missing
    // state.
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, name)) return;
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) return;
    Value_SetReal(result, (state->*Call)(Arg_TextOrEmpty(args, 0), Arg_Nearest(args, 1)) ? 1.0 : 0.0);
}

// The two getters write out the steps of BoneCall themselves. A change to the count check or to
// the 1, 0 and -1 answers has to be made in BoneCall and in both getters.
BUILTIN(F_SkeletonBoneDataGet)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "skeleton_bone_data_get")) return;
    if (CSkeletonInstance* state = StateOf(self))
        Value_SetReal(result, state->GetBoneData(Arg_TextOrEmpty(args, 0), Arg_Nearest(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_SkeletonBoneDataSet)
{
    BoneCall<&CSkeletonInstance::SetBoneData>(result, self, argc, args, "skeleton_bone_data_set");
}

BUILTIN(F_SkeletonBoneStateGet)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, "skeleton_bone_state_get")) return;
    if (CSkeletonInstance* state = StateOf(self))
        Value_SetReal(result, state->GetBoneState(Arg_TextOrEmpty(args, 0), Arg_Nearest(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_SkeletonBoneStateSet)
{
    BoneCall<&CSkeletonInstance::SetBoneState>(result, self, argc, args, "skeleton_bone_state_set");
}

// ---------------------------------------------------------------------------------------------------
// Drawing and lists
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_DrawSkeleton)
{
    // The -1 is also the answer after a successful drawing; nothing below replaces it.
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 11, "draw_skeleton")) return;
    // Argument 3 is a frame number and loses its fraction, so 3.9 draws frame 3. A sprite that is
    // not a skeleton is skipped without a report, unlike in ListCall.
    if (CSkeletonSprite* skeleton = SkeletonOf(args, 0))
        skeleton->DrawAnimation(Arg_TextIfString(args, 1), Arg_TextIfString(args, 2), Arg_Trunc(args, 3), Arg_Single(args, 4), Arg_Single(args, 5),
                                Arg_Single(args, 6), Arg_Single(args, 7), Arg_Single(args, 8), Arg_Unsigned(args, 9), Arg_Single(args, 10));
}

BUILTIN(F_DrawSkeletonTime)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 11, "draw_skeleton_time")) return;
    // The layout matches draw_skeleton except that argument 3 is a time and keeps its fraction:
    // 3.9 stays 3.9 instead of becoming 3.
    if (CSkeletonSprite* skeleton = SkeletonOf(args, 0))
        skeleton->DrawAnimationTime(Arg_TextIfString(args, 1), Arg_TextIfString(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), Arg_Single(args, 5),
                                    Arg_Single(args, 6), Arg_Single(args, 7), Arg_Single(args, 8), Arg_Unsigned(args, 9), Arg_Single(args, 10));
}

BUILTIN(F_DrawSkeletonCollision)
{
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 9, "draw_skeleton_collision")) return;
    // Only one name is taken here, so the frame is already at index 2 and the rest follows one
    // place earlier than in draw_skeleton: the colour is at 8, and there is no alpha.
    if (CSkeletonSprite* skeleton = SkeletonOf(args, 0))
        skeleton->DrawCollision(Arg_TextIfString(args, 1), Arg_Trunc(args, 2), Arg_Single(args, 3), Arg_Single(args, 4), Arg_Single(args, 5), Arg_Single(args, 6),
                                Arg_Single(args, 7), Arg_Unsigned(args, 8));
}

// The three list builtins: (sprite, list) appends to the list.
void ListCall(Value* result, int argc, Value* args, const char* name, void (CSkeletonSprite::*fill)(CDS_List*) const)
{
    // This stays the answer on success too; what a script gets back is in the list, not in the
    // result.
    Value_SetReal(result, -1.0);
    if (!CountIs(argc, 2, name)) return;
    // The sprite is checked before the list, so when both are wrong only the sprite is reported.
    CSkeletonSprite* skeleton = SkeletonOf(args, 0);
    if (skeleton == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: Sprite is not a Skeleton", name);
        ShowErrorReport(text, false);
        return;
    }
    // The list is looked up by rounded index and belongs to g_DsLists; it is only borrowed here.
    // It is not emptied first, so a second call with the same list adds the names again.
    CDS_List* list = g_DsLists.Get(Arg_Nearest(args, 1));
    if (list == nullptr) {
        Ds_ReportBadId();
        return;
    }
    (skeleton->*fill)(list);
}

BUILTIN(F_SkeletonAnimationList)
{
    // The name given here is used only in error texts; the member pointer picks what is appended.
    ListCall(result, argc, args, "skeleton_animation_list", &CSkeletonSprite::GetAnimationNames);
}

BUILTIN(F_SkeletonSkinList)
{
    ListCall(result, argc, args, "skeleton_skin_list", &CSkeletonSprite::GetSkinNames);
}

BUILTIN(F_SkeletonSlotData)
{
    ListCall(result, argc, args, "skeleton_slot_map", &CSkeletonSprite::GetSlotData);
}

// Registered argument counts are the group's; the routines check their own counts.
const SBuiltinRecord SKELETON_BUILTINS[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2},
    {"skeleton_skin_list", F_SkeletonSkinList, 2},
    {"skeleton_slot_data", F_SkeletonSlotData, 2},
};

}  // namespace

// The handlers and their table are private to this file, so the group is reached through this
// function, which has to run before scripts can use these names.
void GraphicsFamily_AddSkeleton()
{
    Builtin_AddTable(SKELETON_BUILTINS);
}
