// Function_Resource: the resource builtin group: queries and run-time changes of sprites, backgrounds,
// fonts, scripts, paths, timelines, objects and rooms, by resource index.
//
// Shared conventions: indices and whole numbers are rounded halves to even (lrint); a query writes its
// default first (-1 for getters, 0 for existence tests) and overwrites it for an existing resource; a
// missing resource is reported only where a builtin insists on one, as a non-fatal error.
#include "Files/Function/Function_Resource.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"
#include "Files/Run/Run_Global.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/CSound.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Flags reach scripts as reals, so existence tests and flag getters pass their answer through here
// before Value_SetReal: true becomes 1.0 and false 0.0. Success flags of the replace and delete
// builtins take the same way.
double Bool(bool flag) { return flag ? 1.0 : 0.0; }

// ---------------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------------

// Every instance of the current room (active, then deactivated) drawn with this sprite recomputes its
// bounding box at its next use.
void DirtyInstanceBoxes(int sprite)
{
    // Without a current room there are no instance lists to walk. The sprite change itself has
    // already been made by the caller, so returning here loses nothing but the marking.
    if (Run_Room == nullptr) return;
    // Deactivated instances are walked too, because they keep their place in the room and would
    // otherwise come back with a box worked out from the old sprite data.
    InstanceList* lists[] = {Run_Room->GetActiveList(), Run_Room->GetDeactivatedList()};
    for (InstanceList* list : lists) {
        for (CInstance* inst = list->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            // Marking is cheap and the box is recomputed lazily, so a builtin that changes a
            // sprite several times in a row costs one recomputation per instance and not one per
            // call.
            if (inst->GetSpriteIndex() == sprite) inst->SetBBoxDirty(true);
        }
    }
}

// A sprite query: the default -1, else the answer of get for an existing sprite.
template <typename F> void SpriteQuery(Value* result, const Value* args, F get)
{
    // The default goes in before the lookup, so the missing-sprite path needs no branch of its
    // own. The index is rounded halves to even: 2.5 asks for sprite 2 and 3.5 for sprite 4.
    Value_SetReal(result, -1.0);
    const CSprite* sprite = Sprite_Get(Arg_NearestLow32(args, 0));
    // The getter runs only behind this null test, which is why the expressions given to
    // SPRITE_QUERY may dereference the sprite freely.
    if (sprite != nullptr) Value_SetReal(result, get(sprite));
}

// Expands to a complete builtin with the signature the registration table expects. The expression
// must use the name s for the sprite and must convert to double. The lambda captures nothing, so
// an expression that needs further script arguments does not fit here; PATH_QUERY shows the form
// that passes them along.
#define SPRITE_QUERY(routine, expression)                                                                  \
    void routine(Value* result, CInstance*, CInstance*, int, Value* args)                                  \
    {                                                                                                      \
        SpriteQuery(result, args, [](const CSprite* s) -> double { return (expression); });                \
    }

// These getters share the -1 default, so a flag getter has three answers: 1, 0, or -1 for a
// missing sprite. The box is read as left, top, right, bottom from elements 0 to 3, while the
// registration table lists right before top; the names there bind to the routines, so the two
// orders need not match.
SPRITE_QUERY(F_SpriteGetNumber, s->GetNumFrames())
SPRITE_QUERY(F_SpriteGetWidth, s->GetWidth())
SPRITE_QUERY(F_SpriteGetHeight, s->GetHeight())
SPRITE_QUERY(F_SpriteGetTransparent, Bool(s->GetTransparent()))
SPRITE_QUERY(F_SpriteGetSmooth, Bool(s->GetSmooth()))
SPRITE_QUERY(F_SpriteGetPreload, Bool(s->GetPreload()))
SPRITE_QUERY(F_SpriteGetXOffset, s->GetXOrigin())
SPRITE_QUERY(F_SpriteGetYOffset, s->GetYOrigin())
SPRITE_QUERY(F_SpriteGetBBoxMode, s->GetBBoxMode())
SPRITE_QUERY(F_SpriteGetBBoxLeft, s->GetBBox()[0])
SPRITE_QUERY(F_SpriteGetBBoxTop, s->GetBBox()[1])
SPRITE_QUERY(F_SpriteGetBBoxRight, s->GetBBox()[2])
SPRITE_QUERY(F_SpriteGetBBoxBottom, s->GetBBox()[3])
SPRITE_QUERY(F_SpriteGetPrecise, Bool(s->GetPrecise()))

void F_SpriteExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // An existence test has no third answer: a missing index gives 0 here, where the getters above
    // would give -1.
    Value_SetReal(result, Bool(Sprite_Exists(Arg_NearestLow32(args, 0))));
}

// Serves both sprite_name and sprite_get_name. No existence test is made here, so the answer for a
// missing index is whatever Sprite_GetName supplies.
void F_SpriteGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, Sprite_GetName(Arg_NearestLow32(args, 0)));
}

// The cache and texture-page builtins accept anything and change nothing.
void F_Zero(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, 0.0); }

// Moves the origin by way of SetFrames, which takes size, origin and frame count together. Size
// and count are passed back as they are, so only the origin differs: for a 32 by 32 sprite of 4
// frames, the arguments (index, 16, 8) lead to SetFrames(32, 32, 16, 8, 4). A missing sprite is
// ignored without a report.
void F_SpriteSetOffset(Value*, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->SetFrames(sprite->GetWidth(), sprite->GetHeight(), Arg_NearestLow32(args, 1), Arg_NearestLow32(args, 2),
                      sprite->GetNumFrames());
    // The marking follows the change, so that a box recomputed from now on is built from the new
    // origin. The setters for box mode, box and precision below keep the same order.
    DirtyInstanceBoxes(index);
}

// The mode number is handed to the sprite as given, after rounding; no range test is made at this
// level. A missing sprite is ignored without a report.
void F_SpriteSetBBoxMode(Value*, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->SetBBoxMode(Arg_NearestLow32(args, 1));
    DirtyInstanceBoxes(index);
}

// Replaces the sprite's own rectangle and then marks the instances that draw with it, since their
// boxes derive from that rectangle.
void F_SpriteSetBBox(Value*, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    // The four script arguments are copied in the order given, so the array must keep the layout
    // that the box getters read back: left, top, right, bottom.
    const int32_t rect[4] = {Arg_NearestLow32(args, 1), Arg_NearestLow32(args, 2), Arg_NearestLow32(args, 3), Arg_NearestLow32(args, 4)};
    sprite->SetBBox(rect);
    DirtyInstanceBoxes(index);
}

void F_SpriteSetPrecise(Value*, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    // Exactly 0.5 counts as true here. Several other flags in this group are tested with a plain
    // greater-than, where 0.5 is false, so the comparison of a flag should not be unified without
    // checking what scripts then see.
    bool precise = Arg_Real(args, 1) >= 0.5;
    // Only turning precision on can be refused. Kind 0, the bitmap sprite, passes at once; another
    // kind passes only when it already holds masks. Switching precision off is accepted for every
    // kind.
    if (precise && sprite->GetKind() != 0 && !sprite->HasMasks()) {
        ShowErrorReport("sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
                        "generated",
                        false);
        return;
    }
    sprite->SetPrecise(precise);
    DirtyInstanceBoxes(index);
}

// Builds collision masks from script settings, and unlike the small setters above it reports a
// missing sprite. Sprites of a kind other than 0 are refused whether or not they hold masks, which
// is stricter than sprite_set_precise.
void F_SpriteCollisionMask(Value*, CInstance*, CInstance*, int, Value* args)
{
    CSprite* sprite = Sprite_Get(Arg_NearestLow32(args, 0));
    if (sprite == nullptr) {
        ShowErrorReport("Trying to change the collision mask of a non-existing sprite.", false);
        return;
    }
    if (sprite->GetKind() != 0) {
        ShowErrorReport("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // The rectangle comes from arguments 3 to 6. Arguments 1 and 2 stand before it and 7 and 8
    // after it, which makes up the nine arguments the table declares.
    const int rect[4] = {Arg_NearestLow32(args, 3), Arg_NearestLow32(args, 4), Arg_NearestLow32(args, 5), Arg_NearestLow32(args, 6)};
    // The precise flag is raised before the masks are made, so anything SetCollisionMask decides
    // for itself about the sprite's state is what remains.
    sprite->SetPrecise(true);
    sprite->SetCollisionMask(Arg_Real(args, 1) > 0.5, Arg_NearestLow32(args, 2), rect, Arg_NearestLow32(args, 7), Arg_NearestLow32(args, 8));
}

// Loads a new sprite from an image file and answers what Sprite_Add returns. The script has no say
// over two of the flags, which are fixed to false. The two flags it does give are cut differently:
// a background flag of 0.5 is true, while 0.5 in the argument after it is false.
void F_SpriteAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    bool removeBackground = Arg_Real(args, 2) >= 0.5;
    Value_SetReal(result, Sprite_Add(Arg_Text(args, 0), Arg_NearestLow32(args, 1), false, removeBackground, Arg_Real(args, 3) > 0.5,
                                     false, Arg_NearestLow32(args, 4), Arg_NearestLow32(args, 5)));
}

void F_SpriteReplace(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // Failure is the default, so each refusal below can return at once. A 1 is written only when
    // Sprite_Replace reports success.
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Sprite_Exists(index)) {
        ShowErrorReport("Trying to replace non-existing sprite.", false);
        return;
    }
    // Two argument lists are understood, told apart by their length alone. Any other count has no
    // defined meaning for the positions read below, so it is refused before an argument beyond the
    // index is used.
    if (argc != 7 && argc != 9) {
        ShowErrorReport("sprite_replace: illegal argument count", false);
        return;
    }
    // The check is strict about kinds: argument 1 must be a string and all others must be of the
    // kind VALUE_REAL. It runs over the whole list before the file is touched, so a bad last
    // argument leaves the sprite as it was.
    for (int i = 0; i < argc; i++) {
        uint32_t wanted = i == 1 ? VALUE_STRING : VALUE_REAL;
        if (args[i].kind != wanted) {
            ShowErrorReport("sprite_replace: illegal argument type", false);
            return;
        }
    }
    bool replaced;
    if (argc == 9) {
        // The older list: index, file name, image count, precise, transparent, smooth, preload, x and y origin.
        replaced = Sprite_Replace(index, Arg_Text(args, 1), Arg_NearestLow32(args, 2), Arg_Real(args, 3) >= 0.5,
                                  Arg_Real(args, 4) >= 0.5, Arg_Real(args, 5) > 0.5, Arg_Real(args, 6) > 0.5,
                                  Arg_NearestLow32(args, 7), Arg_NearestLow32(args, 8));
    } else {
        // The shorter list has no precise and no preload argument, so both are fixed to true. For
        // example (3, "a.png", 4, 1, 0, 8, 8) replaces sprite 3 by 4 images with transparency on,
        // smoothing off and origin 8, 8. Note that a transparency flag of exactly 0.5 is false in
        // this form and true in the longer one.
        replaced = Sprite_Replace(index, Arg_Text(args, 1), Arg_NearestLow32(args, 2), true, Arg_Real(args, 3) > 0.5,
                                  Arg_Real(args, 4) > 0.5, true, Arg_NearestLow32(args, 5), Arg_NearestLow32(args, 6));
    }
    Value_SetReal(result, Bool(replaced));
}

// Shared by the four rows that would add or replace a sprite or background from a resource file.
// They stay registered, so a script naming them still resolves; at run time it gets -1 and a
// console line, with no error report.
void F_Unsupported(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, -1.0);
    g_Console.Output("unsupported function");
}

// The existence test is made here so that a missing sprite is reported; the result of the deletion
// proper comes from Sprite_Delete and a failure there gives 0 without a report.
void F_SpriteDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Sprite_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing sprite.", false);
        return;
    }
    Value_SetReal(result, Bool(Sprite_Delete(index)));
}

// The refusal of a sprite kind other than bitmap, or null when the kind is accepted.
const char* KindRefusal(const CSprite* sprite, const char* vector, const char* skeleton)
{
    // Kind 1 is the vector sprite and kind 2 the skeleton sprite. The caller supplies both texts,
    // so the message names the builtin the script called. Any other kind, the bitmap kind 0 among
    // them, counts as accepted.
    if (sprite->GetKind() == 1) return vector;
    if (sprite->GetKind() == 2) return skeleton;
    return nullptr;
}

// Tests run from existence to kind, since the kind can be read only from an existing sprite. On
// success the result is the answer of Sprite_Duplicate; on a refusal it stays 0.
void F_SpriteDuplicate(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        ShowErrorReport("Trying to duplicate non-existing sprite.", false);
        return;
    }
    if (const char* refusal = KindRefusal(sprite, "sprite_duplicate: not supported for vector sprites",
                                          "sprite_duplicate: not supported for skeleton based sprites")) {
        ShowErrorReport(refusal, false);
        return;
    }
    Value_SetReal(result, Sprite_Duplicate(index));
}

// The kind refusals of a builtin that takes a destination and a source sprite, in the order they are
// tested: destination vector, source vector, destination skeleton, source skeleton; null when both are
// bitmap sprites.
const char* PairKindRefusal(const CSprite* to, const CSprite* from, const char* builtin)
{
    // The text lives in one static buffer, so the returned pointer holds its message only until
    // the next call. Both callers report it straight away; a caller that wants to keep it must
    // copy it.
    static char text[160];
    // Looping over the kinds outside and the two sprites inside gives the promised test order.
    // With a skeleton destination and a vector source, the first round finds the source and the
    // message speaks of a vector sprite; the skeleton destination is not reached.
    for (int kind = 1; kind <= 2; ++kind) {
        const char* which = to->GetKind() == kind ? "destination" : from->GetKind() == kind ? "source" : nullptr;
        if (which == nullptr) continue;
        if (kind == 1) {
            std::snprintf(text, sizeof text, "%s: not supported for vector sprites - %s sprite is a vector sprite",
                          builtin, which);
        } else {
            std::snprintf(text, sizeof text,
                          "%s: not supported for skeleton based sprites - %s sprite is a skeleton sprite", builtin,
                          which);
        }
        return text;
    }
    return nullptr;
}

// Checks the destination before the source, so with both missing only the destination is reported.
// The result is 0 on every path; a failed copy shows itself through the error report alone.
void F_SpriteAssign(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int dest = Arg_NearestLow32(args, 0), src = Arg_NearestLow32(args, 1);
    const CSprite* to = Sprite_Get(dest);
    const CSprite* from = Sprite_Get(src);
    if (to == nullptr) {
        ShowErrorReport("Cannot assign to non-existing sprite", false);
        return;
    }
    if (from == nullptr) {
        ShowErrorReport("Cannot assign from non-existing sprite", false);
        return;
    }
    const char* refusal = PairKindRefusal(to, from, "sprite_assign");
    if (refusal != nullptr) {
        ShowErrorReport(refusal, false);
        return;
    }
    if (!Sprite_Assign(dest, src)) ShowErrorReport("Error assigning a sprite.", false);
}

// Writes a 32-bit image as an RGBA PNG file into the save area; a name leaving the save area is refused
// there. The pixels are written as they lie in memory, the byte order the textures are made from (and
// the image files were read in), so a saved image shows what the resource draws. The write's success is
// not the script's business.
// Writes a 32-bit bitmap as a PNG file of the owner's width and height, then releases the bitmap. An image
// of another size than its owner is written at its own size: the owner's would read past its pixels or
// skew its rows.
void SaveBitmapPNG(IBitmap* bitmap, int width, int height, const char* name)
{
    // A caller may pass the outcome of a bitmap creation straight in: null means there is nothing
    // to write and nothing to release.
    if (bitmap == nullptr) return;
    if (width != bitmap->GetWidth() || height != bitmap->GetHeight()) {
        width = bitmap->GetWidth();
        height = bitmap->GetHeight();
    }
    uint8_t* pixels = nullptr;
    int stride = 0;
    if (bitmap->Lock(0, &pixels, &stride) != nullptr && pixels != nullptr) write_png_file(name, pixels, width, height);
    bitmap->Unlock(0);
    // This function owns the bitmap from the call on and releases it on the path where the lock
    // gave no pixels as well. Callers therefore pass a bitmap made for the purpose and must not
    // touch it afterwards.
    delete bitmap;
}

// Treats a missing text and an empty one alike, so the save builtins can refuse both with one
// message before any bitmap is created.
bool NoText(const char* text) { return text == nullptr || text[0] == '\0'; }

// The grab of a screen or surface region that the creators and add-from builtins share.
IBitmap* GrabScreen(const Value* args, int first)
{
    // Reads four consecutive arguments beginning at first. The creators pass 0; the add-from
    // builtins pass 1, because their argument 0 is the sprite. The result may be null, and a
    // bitmap that is returned belongs to the caller, who deletes it after use.
    return GR_D3D_GrabScreen(Arg_NearestLow32(args, first), Arg_NearestLow32(args, first + 1), Arg_NearestLow32(args, first + 2),
                             Arg_NearestLow32(args, first + 3));
}

IBitmap* GrabSurface(const Value* args, int first)
{
    // A surface grab takes five arguments where a screen grab takes four: the surface comes in
    // front of the region. That is why the option arguments of the surface builtins begin one
    // position later than those of their screen counterparts.
    return GR_Surface_GrabBitmap(Arg_NearestLow32(args, first), Arg_NearestLow32(args, first + 1), Arg_NearestLow32(args, first + 2),
                                 Arg_NearestLow32(args, first + 3), Arg_NearestLow32(args, first + 4));
}

// A new sprite "__newsprite<n>" made from a grabbed region; the new index is the result even when the
// grab gives nothing.
void SpriteFromGrab(Value* result, IBitmap* grab, const Value* args, int flags, bool preload)
{
    // The sprite is created before the grab is looked at, so the script receives a valid index in
    // any case. When the grab is null, that index names a sprite that has been given no image.
    int index = Sprite_CreateNew();
    Value_SetReal(result, index);
    if (grab == nullptr) return;
    // The parameter flags is the position of the first option after the region. For the screen
    // creator it is 4: argument 4 removes the background, 5 is the next flag, and 6 and 7 are the
    // origin, eight arguments in all. For the surface creator everything from there on moves up by
    // one, which gives nine.
    bool removeBackground = Arg_Real(args, flags) > 0.5;
    // The new index is looked up without a null test because it was handed out a moment ago. The
    // last argument is the opposite of the removal flag, so exactly one of the two is set; the
    // frame and background versions below keep the same pairing.
    Sprite_Get(index)->CreateFromBitmap(grab, true, removeBackground, Arg_Real(args, flags + 1) > 0.5, preload,
                                        Arg_NearestLow32(args, flags + 2), Arg_NearestLow32(args, flags + 3), !removeBackground);
    // The grab is released as soon as the sprite has been built, so CreateFromBitmap must not hold
    // on to the pointer.
    delete grab;
}

// The region begins at argument 0 and the options at 4. The sprite is made with the preload flag
// set, whereas the surface version below passes false.
void F_SpriteCreateFromScreen(Value* result, CInstance*, CInstance*, int, Value* args)
{
    SpriteFromGrab(result, GrabScreen(args, 0), args, 4, true);
}

void F_SpriteCreateFromSurface(Value* result, CInstance*, CInstance*, int, Value* args)
{
    SpriteFromGrab(result, GrabSurface(args, 0), args, 5, false);
}

// The sprite a frame is added to; null after the report.
CSprite* SpriteToAddTo(const Value* args, const char* kindRefusal)
{
    // Gathers the checks of both add-from builtins. Every refusal ends in null after exactly one
    // report, so a caller needs only a null test. The same text is used for vector and skeleton
    // sprites, as any kind other than 0 is refused.
    CSprite* sprite = Sprite_Get(Arg_NearestLow32(args, 0));
    if (sprite == nullptr) {
        ShowErrorReport("Trying to add to non-existing sprite.", false);
    } else if (sprite->GetKind() != 0) {
        ShowErrorReport(kindRefusal, false);
        sprite = nullptr;
    }
    return sprite;
}

void AddFrameFromGrab(CSprite* sprite, IBitmap* grab, const Value* args, int flags)
{
    // A failed grab leaves the sprite with the frames it had, and no report is made. As in the
    // creators, flags is the position of the first option argument.
    if (grab == nullptr) return;
    bool removeBackground = Arg_Real(args, flags) > 0.5;
    // A sprite whose frames live on texture pages takes no frame: its older frames would lose their images.
    sprite->AddFrameFromBitmap(grab, removeBackground, Arg_Real(args, flags + 1) > 0.5, !removeBackground);
    // The instances' boxes are not marked: they take the new frame's box when something next marks them.
    delete grab;
}

void F_SpriteAddFromScreen(Value*, CInstance*, CInstance*, int, Value* args)
{
    CSprite* sprite = SpriteToAddTo(args, "sprite_add_from_screen: not supported with vector sprites");
    // The grab is evaluated only after the sprite has passed its checks, so a refused call neither
    // reads the screen nor leaves a bitmap to release. The region lies in arguments 1 to 4 and the
    // two options in 5 and 6.
    if (sprite != nullptr) AddFrameFromGrab(sprite, GrabScreen(args, 1), args, 5);
}

void F_SpriteAddFromSurface(Value*, CInstance*, CInstance*, int, Value* args)
{
    CSprite* sprite = SpriteToAddTo(args, "sprite_add_from_surface: not supported with vector sprites");
    // One position more than the screen version: arguments 1 to 5 describe the grab and 6 and 7
    // are the options, matching the eight arguments in the table.
    if (sprite != nullptr) AddFrameFromGrab(sprite, GrabSurface(args, 1), args, 6);
}

// The checks shared by sprite_save and sprite_save_strip; the sprite, or null after the report.
CSprite* SpriteToSave(const Value* args, const char* name, const char* kindRefusal)
{
    // The tests form one chain, so just the first failing condition is reported: a missing sprite
    // before an empty name, and that before the sprite kind. Setting the pointer to null
    // afterwards lets the callers stop without knowing which test failed.
    CSprite* sprite = Sprite_Get(Arg_NearestLow32(args, 0));
    if (sprite == nullptr) {
        ShowErrorReport("Trying to save non-existing sprite bitmap.", false);
    } else if (NoText(name)) {
        ShowErrorReport("Trying to save sprite bitmap to empty image file name.", false);
        sprite = nullptr;
    } else if (sprite->GetKind() != 0) {
        ShowErrorReport(kindRefusal, false);
        sprite = nullptr;
    }
    return sprite;
}

// Saves one frame. The file name is argument 2 here but argument 1 in sprite_save_strip, which has
// no frame number; that is why SpriteToSave receives the name from its callers and does not read
// it itself.
void F_SpriteSave(Value*, CInstance*, CInstance*, int, Value* args)
{
    const char* name = Arg_Text(args, 2);
    CSprite* sprite = SpriteToSave(args, name, "sprite_save: not supported for vector sprites");
    if (sprite == nullptr) return;
    // This makes a separate bitmap of the chosen frame, which SaveBitmapPNG later releases; the
    // sprite keeps its own image. A frame that yields no bitmap ends in a console line and not in
    // an error report.
    IBitmap* frame = sprite->CreateBitmap32(Arg_NearestLow32(args, 1));
    if (frame == nullptr) {
        g_Console.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    SaveBitmapPNG(frame, sprite->GetWidth(), sprite->GetHeight(), name);
}

// Lays all frames side by side in one bitmap and saves that. Each frame gets a cell as wide as the
// sprite, so a reader can cut the strip at multiples of the sprite width. One unreadable frame
// gives up the whole file, so no strip with a gap is written.
void F_SpriteSaveStrip(Value*, CInstance*, CInstance*, int, Value* args)
{
    const char* name = Arg_Text(args, 1);
    CSprite* sprite = SpriteToSave(args, name, "sprite_save_strip: not supported for vector sprites");
    if (sprite == nullptr || sprite->GetNumFrames() <= 0) return;
    int width = sprite->GetWidth(), height = sprite->GetHeight(), frames = sprite->GetNumFrames();
    // The product is formed in 64 bits because it is later used as a plain int width. A width of
    // 65536 with 32768 frames gives 2147483648, one more than an int holds, and such a strip is
    // not attempted.
    if (int64_t(width) * frames > INT32_MAX) return;
    // The strip starts filled with 0, so any part of a cell that a smaller frame does not cover
    // has zero in its colour and alpha bytes.
    CBitmap32* strip = CBitmap32::CBitmap32Filled(width * frames, height, 0);
    if (strip == nullptr || !strip->IsValid()) {
        delete strip;
        g_Console.Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    bool complete = true;
    // The pointer counts in 32-bit pixels. Offsets below are therefore in pixels, and only the
    // length given to memcpy is multiplied by 4 to become bytes.
    uint32_t* out = strip->GetData()->pixels;
    for (int f = 0; f < frames && complete; f++) {
        const CBitmap32* frame = sprite->GetBitmap(f);
        // Validity is tested before the size or pixels of the frame are read. Leaving the loop
        // with the flag cleared sends the code to the console message in place of the save.
        complete = frame != nullptr && frame->IsValid();
        if (!complete) break;
        // The copied area is limited to the smaller of frame and cell. A wider frame would spill
        // into its neighbour's cell, and a taller one would run past the end of the strip.
        int rowWidth = std::min(frame->GetWidth(), width), rows = std::min(frame->GetHeight(), height);
        for (int y = 0; y < rows; y++) {
            // The target steps by the strip's full row and the source by the frame's own width.
            // With cells 32 wide and 4 frames a strip row is 128 pixels, so row 3 of frame 2
            // starts at 3 * 128 + 2 * 32 = 448. The size_t casts keep these products out of int
            // range limits.
            std::memcpy(out + size_t(y) * width * frames + size_t(f) * width,
                        frame->GetData()->pixels + size_t(y) * frame->GetWidth(), size_t(rowWidth) * 4);
        }
    }
    if (complete) {
        // SaveBitmapPNG releases the bitmap made here from the strip, while the strip remains this
        // function's own and is deleted below on both paths.
        SaveBitmapPNG(strip->CreateBitmap32(), strip->GetWidth(), strip->GetHeight(), name);
    } else {
        g_Console.Output("sprite_save_strip() failed - Missing bitmap data\n");
    }
    delete strip;
}

// The first sprite is changed and the second only read. Both must exist and both must be bitmap
// sprites; the checks run in that order, because PairKindRefusal reads the kind of both without a
// null test.
void F_SpriteMerge(Value*, CInstance*, CInstance*, int, Value* args)
{
    CSprite* to = Sprite_Get(Arg_NearestLow32(args, 0));
    const CSprite* from = Sprite_Get(Arg_NearestLow32(args, 1));
    if (to == nullptr) {
        ShowErrorReport("Trying to merge to non-existing sprite.", false);
        return;
    }
    if (from == nullptr) {
        ShowErrorReport("Trying to merge from non-existing sprite.", false);
        return;
    }
    if (const char* refusal = PairKindRefusal(to, from, "sprite_merge")) {
        ShowErrorReport(refusal, false);
        return;
    }
    to->Merge(from);
}

void F_SpriteSetAlphaFromSprite(Value*, CInstance*, CInstance*, int, Value* args)
{
    CSprite* to = Sprite_Get(Arg_NearestLow32(args, 0));
    const CSprite* from = Sprite_Get(Arg_NearestLow32(args, 1));
    // A missing sprite on either side makes the call do nothing without a report, unlike
    // sprite_merge. Only the kind refusals below are reported.
    if (to == nullptr || from == nullptr) return;
    // The destination is tested before the source, so with two unsuitable sprites the message
    // names the one to change. Each test refuses every kind other than 0, skeleton sprites
    // included.
    if (to->GetKind() != 0) {
        ShowErrorReport("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a "
                        "vector sprite",
                        false);
        return;
    }
    if (from->GetKind() != 0) {
        ShowErrorReport("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                        "transparency from is a vector sprite",
                        false);
        return;
    }
    to->SetAlphaFromSprite(from);
}

// ---------------------------------------------------------------------------------------------------
// Backgrounds
// ---------------------------------------------------------------------------------------------------

template <typename F> void BackgroundQuery(Value* result, const Value* args, F get)
{
    // Same scheme as SpriteQuery: the -1 stands unless the background exists, and get is called
    // with a pointer known not to be null.
    Value_SetReal(result, -1.0);
    const CBackground* background = Background_Get(Arg_NearestLow32(args, 0));
    if (background != nullptr) Value_SetReal(result, get(background));
}

// The background counterpart of SPRITE_QUERY; the expression must call its background b.
#define BACKGROUND_QUERY(routine, expression)                                                              \
    void routine(Value* result, CInstance*, CInstance*, int, Value* args)                                  \
    {                                                                                                      \
        BackgroundQuery(result, args, [](const CBackground* b) -> double { return (expression); });        \
    }

BACKGROUND_QUERY(F_BackgroundGetWidth, b->GetWidth())
BACKGROUND_QUERY(F_BackgroundGetHeight, b->GetHeight())
BACKGROUND_QUERY(F_BackgroundGetTransparent, Bool(b->GetTransparent()))
BACKGROUND_QUERY(F_BackgroundGetSmooth, Bool(b->GetSmooth()))
BACKGROUND_QUERY(F_BackgroundGetPreload, Bool(b->GetPreload()))

void F_BackgroundExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Gives 1 or 0 and makes no report for a missing index, so scripts can use it as the guard
    // before the builtins that do insist on an existing background.
    Value_SetReal(result, Bool(Background_Exists(Arg_NearestLow32(args, 0))));
}

void F_BackgroundGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, Background_GetName(Arg_NearestLow32(args, 0)));
}

// Registered under both spellings of colour. The index is written as the result before the image
// is filled, so the script gets it however the filling turns out.
void F_BackgroundCreateColour(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int index = Background_CreateNew();
    Value_SetReal(result, index);
    Background_Get(index)->CreateColour(Arg_NearestLow32(args, 0), Arg_NearestLow32(args, 1), Arg_NearestLow32(args, 2), true);
}

// A new background "__newbackground<n>" whose index is the result before it is filled.
CBackground* NewBackground(Value* result)
{
    // Creation and result go together here, so the callers cannot fill a background whose index
    // the script was not told. The pointer is used by them without a null test because the index
    // is fresh.
    int index = Background_CreateNew();
    Value_SetReal(result, index);
    return Background_Get(index);
}

void BackgroundFromGrab(Value* result, IBitmap* grab, const Value* args, int flags, bool preload)
{
    // Follows SpriteFromGrab without the origin: flags points at the removal flag and flags + 1 at
    // the second option. A null grab still leaves a new background whose index is the result.
    CBackground* background = NewBackground(result);
    if (grab == nullptr) return;
    bool removeBackground = Arg_Real(args, flags) > 0.5;
    background->CreateFromBitmap(grab, removeBackground, Arg_Real(args, flags + 1) > 0.5, preload, !removeBackground);
    // The background must have taken what it needs from the bitmap by now, since the grab is
    // released here and not handed over.
    delete grab;
}

void F_BackgroundCreateFromScreen(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Arguments 0 to 3 are the region and 4 and 5 the options. Preload is false for both
    // background creators, while the sprite creator from the screen passes true.
    BackgroundFromGrab(result, GrabScreen(args, 0), args, 4, false);
}

void F_BackgroundCreateFromSurface(Value* result, CInstance*, CInstance*, int, Value* args)
{
    BackgroundFromGrab(result, GrabSurface(args, 0), args, 5, false);
}

void F_BackgroundCreateGradient(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The result is set inside NewBackground, before the gradient is drawn. All five script
    // arguments are whole numbers and go through in their given order.
    NewBackground(result)->CreateGradient(Arg_NearestLow32(args, 0), Arg_NearestLow32(args, 1), Arg_NearestLow32(args, 2), Arg_NearestLow32(args, 3),
                                          Arg_NearestLow32(args, 4), true);
}

// Loads a new background from a file and answers what Background_Add returns. Both script flags
// count 0.5 as true, and the last flag is fixed to true, as it is in background_replace.
void F_BackgroundAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Background_Add(Arg_Text(args, 0), Arg_Real(args, 1) >= 0.5, Arg_Real(args, 2) >= 0.5, true));
}

// Takes the arguments of background_add shifted by one, since the index to replace comes first.
// The result is 1 only when Background_Replace succeeds; a missing background is reported and
// gives 0.
void F_BackgroundReplace(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to replace non-existing background.", false);
        return;
    }
    Value_SetReal(result, Bool(Background_Replace(index, Arg_Text(args, 1), Arg_Real(args, 2) >= 0.5, Arg_Real(args, 3) >= 0.5, true)));
}

void F_BackgroundSetAlphaFromBackground(Value*, CInstance*, CInstance*, int, Value* args)
{
    CBackground* to = Background_Get(Arg_NearestLow32(args, 0));
    const CBackground* from = Background_Get(Arg_NearestLow32(args, 1));
    // Both backgrounds must exist, otherwise nothing happens and nothing is reported. Only the
    // first one is changed.
    if (to != nullptr && from != nullptr) to->SetAlphaFromBackground(from);
}

void F_BackgroundSave(Value*, CInstance*, CInstance*, int, Value* args)
{
    const CBackground* background = Background_Get(Arg_NearestLow32(args, 0));
    const char* name = Arg_Text(args, 1);
    if (background == nullptr) {
        ShowErrorReport("Trying to save non-existing background bitmap.", false);
        return;
    }
    // The name is tested after the background, the same order as in SpriteToSave, so a call wrong
    // in both ways reports the missing resource.
    if (NoText(name)) {
        ShowErrorReport("Trying to save background bitmap to empty image file name.", false);
        return;
    }
    const CBitmap32* image = background->GetBitmap();
    // The background may exist without an image, hence the null test before the conversion. The
    // converted bitmap is a separate object that SaveBitmapPNG releases; the image stays with the
    // background.
    IBitmap* bitmap = image != nullptr ? image->CreateBitmap32() : nullptr;
    if (bitmap == nullptr) {
        g_Console.Output("background_save() failed - no bitmap data available\n");
        return;
    }
    SaveBitmapPNG(bitmap, background->GetWidth(), background->GetHeight(), name);
}

// Only a missing background is reported. When Background_Delete itself declines, the script sees
// the 0 result and no message.
void F_BackgroundDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing background.", false);
        return;
    }
    Value_SetReal(result, Bool(Background_Delete(index)));
}

// The existence test keeps Background_Duplicate from being called with a missing index; the result
// is then the answer of that call.
void F_BackgroundDuplicate(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to duplicate non-existing background.", false);
        return;
    }
    Value_SetReal(result, Background_Duplicate(index));
}

// No test is made here for either index. Whatever makes Background_Assign answer false leads to
// the same general message, so it does not tell which side was at fault.
void F_BackgroundAssign(Value*, CInstance*, CInstance*, int, Value* args)
{
    if (!Background_Assign(Arg_NearestLow32(args, 0), Arg_NearestLow32(args, 1))) {
        ShowErrorReport("Error assigning a background.", false);
    }
}

// ---------------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------------

template <typename F> void FontQuery(Value* result, const Value* args, F get)
{
    // The font version of the query scheme: -1 first, then the getter's answer for an existing
    // font.
    Value_SetReal(result, -1.0);
    const CFontQV* font = Font_Get(Arg_NearestLow32(args, 0));
    if (font != nullptr) Value_SetReal(result, get(font));
}

// The font counterpart of SPRITE_QUERY; the expression must call its font f.
#define FONT_QUERY(routine, expression)                                                                    \
    void routine(Value* result, CInstance*, CInstance*, int, Value* args)                                  \
    {                                                                                                      \
        FontQuery(result, args, [](const CFontQV* f) -> double { return (expression); });                  \
    }

// As with sprites, the bold and italic getters can answer -1 for a missing font, which a script
// testing at 0.5 reads as false.
FONT_QUERY(F_FontGetSize, f->GetSize())
FONT_QUERY(F_FontGetBold, Bool(f->GetBold()))
FONT_QUERY(F_FontGetItalic, Bool(f->GetItalic()))
FONT_QUERY(F_FontGetFirst, f->GetFirst())
FONT_QUERY(F_FontGetLast, f->GetLast())

void F_FontExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Bool(Font_Exists(Arg_NearestLow32(args, 0))));
}

void F_FontGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, Font_GetName(Arg_NearestLow32(args, 0)));
}

// The face or file name; a string without text when there is no font or it has no name.
void F_FontGetFontName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    const CFontQV* font = Font_Get(Arg_NearestLow32(args, 0));
    Value_SetString(result, font != nullptr ? font->GetName() : nullptr);
}

// Passes a name, a whole number, two flags and two more whole numbers in the order the script gave
// them; 0.5 counts as true for both flags. The answer of Font_Add is the result, without a check
// here.
void F_FontAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Font_Add(Arg_Text(args, 0), Arg_NearestLow32(args, 1), Arg_Real(args, 2) >= 0.5, Arg_Real(args, 3) >= 0.5,
                                   Arg_NearestLow32(args, 4), Arg_NearestLow32(args, 5)));
}

// The same list as font_add behind the index of the font to replace, so each position is one
// higher. A missing font is reported and leaves the result 0.
void F_FontReplace(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Font_Exists(index)) {
        ShowErrorReport("Trying to replace non-existing font.", false);
        return;
    }
    Value_SetReal(result, Bool(Font_Replace(index, Arg_Text(args, 1), Arg_NearestLow32(args, 2), Arg_Real(args, 3) >= 0.5,
                                            (Arg_Real(args, 4) >= 0.5), Arg_NearestLow32(args, 5), Arg_NearestLow32(args, 6))));
}

// The sprite of a sprite font must exist; false after the report.
bool FontSpriteExists(int sprite, const char* message)
{
    // The caller gives the message, because creating and replacing word it differently. The report
    // is made here, so callers return at once and must not report a second time.
    if (Sprite_Exists(sprite)) return true;
    ShowErrorReport(message, false);
    return false;
}

// Makes a font from the frames of a sprite. Argument 1 is a whole number here and a text in
// font_add_sprite_ext; the other three arguments have the same positions and types in both.
void F_FontAddSprite(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int sprite = Arg_NearestLow32(args, 0);
    if (!FontSpriteExists(sprite, "Trying to create font from non-existing sprite.")) return;
    Value_SetReal(result, Font_AddSprite(sprite, Arg_NearestLow32(args, 1), Arg_Real(args, 2) >= 0.5, Arg_NearestLow32(args, 3)));
}

void F_FontAddSpriteExt(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int sprite = Arg_NearestLow32(args, 0);
    if (!FontSpriteExists(sprite, "Trying to create font from non-existing sprite.")) return;
    Value_SetReal(result, Font_AddSpriteExt(sprite, Arg_Text(args, 1), Arg_Real(args, 2) >= 0.5, Arg_NearestLow32(args, 3)));
}

// The font and the sprite of a sprite-font replacement must exist; false after the report.
bool FontReplaceSpriteChecks(int font, int sprite)
{
    // The font is tested first, so with both missing only the font is reported. Both replacement
    // builtins go through here, which keeps their order and wording the same.
    if (!Font_Exists(font)) {
        ShowErrorReport("Trying to replace non-existing font.", false);
        return false;
    }
    return FontSpriteExists(sprite, "Trying to replace font from non-existing sprite.");
}

// Arguments 2 to 4 are those of font_add_sprite from position 1 on, moved up by the font index in
// front. Both indices are checked before Font_ReplaceSprite is called, so a refused call leaves
// the font unchanged.
void F_FontReplaceSprite(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int font = Arg_NearestLow32(args, 0), sprite = Arg_NearestLow32(args, 1);
    if (!FontReplaceSpriteChecks(font, sprite)) return;
    Value_SetReal(result,
                  Bool(Font_ReplaceSprite(font, sprite, Arg_NearestLow32(args, 2), Arg_Real(args, 3) >= 0.5, Arg_NearestLow32(args, 4))));
}

// Differs from font_replace_sprite only in argument 2, which is read as a text and goes to the Ext
// routine.
void F_FontReplaceSpriteExt(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int font = Arg_NearestLow32(args, 0), sprite = Arg_NearestLow32(args, 1);
    if (!FontReplaceSpriteChecks(font, sprite)) return;
    Value_SetReal(result,
                  Bool(Font_ReplaceSpriteExt(font, sprite, Arg_Text(args, 2), Arg_Real(args, 3) >= 0.5, Arg_NearestLow32(args, 4))));
}

void F_FontDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Font_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing font.", false);
        return;
    }
    Value_SetReal(result, Bool(Font_Delete(index)));
}

// ---------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------

template <typename F> void PathQuery(Value* result, const Value* args, F get)
{
    // Unlike the other query helpers this one passes the script arguments on to the getter,
    // because several path queries need a point number or a position besides the path.
    Value_SetReal(result, -1.0);
    const CPath* path = Path_Get(Arg_NearestLow32(args, 0));
    if (path != nullptr) Value_SetReal(result, get(path, args));
}

// The expression may use p for the path and a for the arguments. The cast to void keeps the
// compiler from warning about an unused parameter in the expressions that need only the path.
#define PATH_QUERY(routine, expression)                                                                    \
    void routine(Value* result, CInstance*, CInstance*, int, Value* args)                                  \
    {                                                                                                      \
        PathQuery(result, args, [](const CPath* p, const Value* a) -> double {                             \
            (void)a;                                                                                       \
            return (expression);                                                                           \
        });                                                                                                \
    }

// Point getters round argument 1 to a point number, while the position getters read it as a
// single-precision float. The result of GetPoint is dereferenced directly, so GetPoint has to
// return a point object for any number a script may pass.
PATH_QUERY(F_PathGetLength, p->GetLength())
PATH_QUERY(F_PathGetKind, p->GetKind())
PATH_QUERY(F_PathGetClosed, Bool(p->GetClosed()))
PATH_QUERY(F_PathGetPrecision, p->GetPrecision())
PATH_QUERY(F_PathGetNumber, p->GetCount())
PATH_QUERY(F_PathGetPointX, p->GetPoint(Arg_NearestLow32(a, 1))->x)
PATH_QUERY(F_PathGetPointY, p->GetPoint(Arg_NearestLow32(a, 1))->y)
PATH_QUERY(F_PathGetPointSpeed, p->GetPoint(Arg_NearestLow32(a, 1))->speed)
PATH_QUERY(F_PathGetX, p->XPosition(Arg_Single(a, 1)))
PATH_QUERY(F_PathGetY, p->YPosition(Arg_Single(a, 1)))
PATH_QUERY(F_PathGetSpeed, p->SpeedPosition(Arg_Single(a, 1)))

void F_PathExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Bool(Path_Exists(Arg_NearestLow32(args, 0))));
}

void F_PathGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, Path_GetName(Arg_NearestLow32(args, 0)));
}

// A change of an existing path; a missing path makes it do nothing.
#define PATH_CHANGE(routine, statement)                                                                    \
    void routine(Value*, CInstance*, CInstance*, int, Value* args)                                         \
    {                                                                                                      \
        CPath* p = Path_Get(Arg_NearestLow32(args, 0));                                                             \
        if (p != nullptr) statement;                                                                       \
    }

// In these statements the path is p and the arguments are args, not a as in PATH_QUERY. AddPoint
// reads its three values from position 1; InsertPoint and ChangePoint have the point number there
// and read theirs from position 2. A comma in a statement must stand inside parentheses, or the
// preprocessor takes it as the end of the macro argument.
PATH_CHANGE(F_PathSetKind, p->SetKind(Arg_NearestLow32(args, 1)))
PATH_CHANGE(F_PathSetClosed, p->SetClosed(Arg_Real(args, 1) >= 0.5))
PATH_CHANGE(F_PathSetPrecision, p->SetPrecision(Arg_NearestLow32(args, 1)))
PATH_CHANGE(F_PathAddPoint, p->AddPoint(Arg_Single(args, 1), Arg_Single(args, 2), Arg_Single(args, 3)))
PATH_CHANGE(F_PathInsertPoint, p->InsertPoint(Arg_NearestLow32(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4)))
PATH_CHANGE(F_PathChangePoint, p->ChangePoint(Arg_NearestLow32(args, 1), Arg_Single(args, 2), Arg_Single(args, 3), Arg_Single(args, 4)))
PATH_CHANGE(F_PathDeletePoint, p->DeletePoint(Arg_NearestLow32(args, 1)))
PATH_CHANGE(F_PathClearPoints, p->Clear())
PATH_CHANGE(F_PathReverse, p->Reverse())
PATH_CHANGE(F_PathMirror, p->Mirror())
PATH_CHANGE(F_PathFlip, p->Flip())
PATH_CHANGE(F_PathRotate, p->Rotate(Arg_Single(args, 1)))
PATH_CHANGE(F_PathRescale, p->Scale(Arg_Single(args, 1), Arg_Single(args, 2)))
PATH_CHANGE(F_PathShift, p->Shift(Arg_Single(args, 1), Arg_Single(args, 2)))

void F_PathAdd(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, Path_Add()); }

// A missing path is reported and gives 0; otherwise the answer of Path_Duplicate is the result.
void F_PathDuplicate(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Path_Exists(index)) {
        ShowErrorReport("Trying to duplicate non-existing path.", false);
        return;
    }
    Value_SetReal(result, Path_Duplicate(index));
}

// One message covers every reason for which Path_Assign can answer false, as with backgrounds.
void F_PathAssign(Value*, CInstance*, CInstance*, int, Value* args)
{
    if (!Path_Assign(Arg_NearestLow32(args, 0), Arg_NearestLow32(args, 1))) ShowErrorReport("Error assigning a path.", false);
}

// The first path receives the points and the second is only read. The two existence tests have
// their own messages, and the destination is tested first.
void F_PathAppend(Value*, CInstance*, CInstance*, int, Value* args)
{
    CPath* to = Path_Get(Arg_NearestLow32(args, 0));
    const CPath* from = Path_Get(Arg_NearestLow32(args, 1));
    if (to == nullptr) {
        ShowErrorReport("Appending to non-existing path.", false);
        return;
    }
    if (from == nullptr) {
        ShowErrorReport("Appending a non-existing path.", false);
        return;
    }
    to->Append(from);
}

void F_PathDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Path_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing path.", false);
        return;
    }
    // The result 1 rests on the existence test above and not on an answer from Path_Delete.
    Path_Delete(index);
    Value_SetReal(result, 1.0);
}

// ---------------------------------------------------------------------------------------------------
// Scripts, timelines, objects and rooms: existence and names
// ---------------------------------------------------------------------------------------------------

#define EXISTS_AND_NAME(exists, name, existsFn, nameFn)                                                   \
    void exists(Value* result, CInstance*, CInstance*, int, Value* args)                                   \
    {                                                                                                      \
        Value_SetReal(result, Bool(existsFn(Arg_NearestLow32(args, 0))));                                           \
    }                                                                                                      \
    void name(Value* result, CInstance*, CInstance*, int, Value* args)                                     \
    {                                                                                                      \
        Value_SetString(result, nameFn(Arg_NearestLow32(args, 0)));                                                 \
    }

// The script pair is written out by hand and not through EXISTS_AND_NAME, because script_exists
// reads its index with another reader than script_get_name does.
void F_ScriptGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, Script_GetName(Arg_NearestLow32(args, 0)));
}

// The index goes through the numeric-argument reader: a real is cut toward zero, and a kind that is not a
// number is a runtime error of that reader.
void F_ScriptExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Cutting and rounding differ for a fractional index: 2.7 asks for script 2 here, while
    // script_get_name and the other readers in this group take it as 3.
    Value_SetReal(result, Bool(Script_Exists(Arg_GetInt32(args, 0))));
}
// Each line makes two builtins. The functions to call are passed by name and must take an int; the
// first one's answer must convert to bool and the second one's must suit Value_SetString.
EXISTS_AND_NAME(F_TimeLineExists, F_TimeLineGetName, TimeLine_Exists, TimeLine_GetName)
EXISTS_AND_NAME(F_ObjectExists, F_ObjectGetName, Object_Exists, Object_GetName)
EXISTS_AND_NAME(F_RoomExists, F_RoomGetName, Room_Exists, Room_GetName)

// The source text; empty for a missing script.
void F_ScriptGetText(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The script is tested before its text is read. A missing script is not reported, so a script
    // cannot tell it from an existing one whose text is empty.
    const CScript* script = Script_Get(Arg_NearestLow32(args, 0));
    Value_SetString(result, script != nullptr ? script->GetText() : "");
}

// The moment count and the last moment's step; no result for a missing timeline.
void F_TimeLineSize(Value* result, CInstance*, CInstance*, int, Value* args)
{
    const CTimeLine* timeline = TimeLine_Get(Arg_NearestLow32(args, 0));
    // No default is written here, in contrast to the query helpers: for a missing timeline the
    // result keeps the value it had when the builtin was called.
    if (timeline != nullptr) Value_SetReal(result, timeline->GetCount());
}

void F_TimeLineMaxMoment(Value* result, CInstance*, CInstance*, int, Value* args)
{
    const CTimeLine* timeline = TimeLine_Get(Arg_NearestLow32(args, 0));
    // Takes the moment in the last position as the latest one, which holds only as long as the
    // timeline keeps its moments in ascending step order.
    if (timeline != nullptr) Value_SetReal(result, timeline->GetTime(timeline->GetCount() - 1));
}

template <typename F> void ObjectQuery(Value* result, const Value* args, F get)
{
    // The object version of the query scheme. Objects are found through Object_FindByIndex, and
    // the answers come from the object template, not from an instance.
    Value_SetReal(result, -1.0);
    const CObject* object = Object_FindByIndex(Arg_NearestLow32(args, 0));
    if (object != nullptr) Value_SetReal(result, get(object));
}

// The object counterpart of SPRITE_QUERY; the expression must call its object o.
#define OBJECT_QUERY(routine, expression)                                                                  \
    void routine(Value* result, CInstance*, CInstance*, int, Value* args)                                  \
    {                                                                                                      \
        ObjectQuery(result, args, [](const CObject* o) -> double { return (expression); });                \
    }

OBJECT_QUERY(F_ObjectGetSprite, o->GetSpriteIndex())
OBJECT_QUERY(F_ObjectGetSolid, Bool(o->GetSolid()))
OBJECT_QUERY(F_ObjectGetVisible, Bool(o->GetVisible()))
OBJECT_QUERY(F_ObjectGetDepth, o->GetDepth())
OBJECT_QUERY(F_ObjectGetPersistent, Bool(o->GetPersistent()))
OBJECT_QUERY(F_ObjectGetMask, o->GetMaskIndex())
OBJECT_QUERY(F_ObjectGetParent, o->GetParentIndex())

void F_TimeLineAdd(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, TimeLine_Add()); }

// Reports a missing timeline and gives 0. For an existing one the result is the success flag of
// TimeLine_Delete.
void F_TimeLineDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!TimeLine_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing timeline.", false);
        return;
    }
    Value_SetReal(result, Bool(TimeLine_Delete(index)));
}

void F_TimeLineMomentClear(Value*, CInstance*, CInstance*, int, Value* args)
{
    CTimeLine* timeline = TimeLine_Get(Arg_NearestLow32(args, 0));
    // Argument 1 is passed on as the moment to delete, after rounding. A missing timeline makes
    // the call do nothing.
    if (timeline != nullptr) timeline->DeleteMoment(Arg_NearestLow32(args, 1));
}

void F_TimeLineClear(Value*, CInstance*, CInstance*, int, Value* args)
{
    CTimeLine* timeline = TimeLine_Get(Arg_NearestLow32(args, 0));
    if (timeline != nullptr) timeline->Clear();
}

// Changes nothing and leaves the result alone. The row must stay in the table all the same,
// because removing it would shift the function index of every row after it.
void F_TimeLineMomentAdd(Value*, CInstance*, CInstance*, int, Value*)
{
    g_Console.Output("timeline_moment_add :: deprecated function\n");
}

// An object template change; a missing object makes it do nothing.
#define OBJECT_CHANGE(routine, statement)                                                                  \
    void routine(Value*, CInstance*, CInstance*, int, Value* args)                                         \
    {                                                                                                      \
        CObject* o = Object_FindByIndex(Arg_NearestLow32(args, 0));                                                 \
        if (o != nullptr) statement;                                                                       \
    }

// These write the object template only. Sprite and mask indices are stored without a test that the
// sprite exists, and flags count as true from 0.5 on. The depth setter is not in this list because
// it reads its numbers in another way.
OBJECT_CHANGE(F_ObjectSetSprite, o->SetSpriteIndex(Arg_NearestLow32(args, 1)))
OBJECT_CHANGE(F_ObjectSetSolid, o->SetSolid(Arg_Real(args, 1) >= 0.5))
OBJECT_CHANGE(F_ObjectSetVisible, o->SetVisible(Arg_Real(args, 1) >= 0.5))
OBJECT_CHANGE(F_ObjectSetPersistent, o->SetPersistent(Arg_Real(args, 1) >= 0.5))
OBJECT_CHANGE(F_ObjectSetMask, o->SetMaskIndex(Arg_NearestLow32(args, 1)))

// Index and depth are cut toward zero.
void F_ObjectSetDepth(Value*, CInstance*, CInstance*, int, Value* args)
{
    // Cutting toward zero makes a difference for fractions: a depth of -10.7 becomes -10, where
    // the rounding reader would give -11. The object index is read in the same manner, so 2.7
    // means object 2 here and object 3 in the setters above.
    CObject* object = Object_FindByIndex(Arg_TruncClamped(args, 0));
    if (object != nullptr) object->SetDepth(Arg_TruncClamped(args, 1));
}

void F_ObjectAdd(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, Object_Add()); }

// A missing object is reported and gives 0; otherwise the success flag of Object_Delete becomes
// the result.
void F_ObjectDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Object_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing object.", false);
        return;
    }
    Value_SetReal(result, Bool(Object_Delete(index)));
}

// A stored room change; a missing room makes it do nothing.
void F_RoomSetCaption(Value*, CInstance*, CInstance*, int, Value* args)
{
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    // The text pointer belongs to the script argument, so SetCaption has to take what it needs
    // during the call.
    if (room != nullptr) room->SetCaption(Arg_Text(args, 1));
}

void F_RoomSetPersistent(Value*, CInstance*, CInstance*, int, Value* args)
{
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    // Changes the flag on the room that Room_Get finds for the index, whether or not that is the
    // room now being played; 0.5 counts as true.
    if (room != nullptr) room->SetPersistent(Arg_Real(args, 1) >= 0.5);
}

void F_RoomAdd(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, Room_Add()); }

// Follows the duplicate scheme of the other groups: report and 0 for a missing room, else the
// answer of Room_Duplicate.
void F_RoomDuplicate(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Room_Exists(index)) {
        ShowErrorReport("Trying to duplicate non-existing room.", false);
        return;
    }
    Value_SetReal(result, Room_Duplicate(index));
}

void F_RoomAssign(Value*, CInstance*, CInstance*, int, Value* args)
{
    // Neither room is tested here; any failure inside Room_Assign comes out as this one message.
    if (!Room_Assign(Arg_NearestLow32(args, 0), Arg_NearestLow32(args, 1))) ShowErrorReport("Error assigning a room.", false);
}

// ---------------------------------------------------------------------------------------------------
// Sounds: the audio system's assets when the game uses it, else the legacy sound table. The kind and
// preload flag always come from the legacy table; with the audio system the changers do nothing and
// leave the result as the caller set it.
// ---------------------------------------------------------------------------------------------------

void F_SoundExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    // The same number can name different sounds in the two systems, so the system is chosen before
    // the index is looked up and only one of them is asked.
    Value_SetReal(result, Bool(Audio_UsingNewSystem() ? Audio_Exists(index) : Sound_Exists(index)));
}

void F_SoundGetName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    if (Audio_UsingNewSystem()) {
        const char* name = Audio_GetName(index);
        // The audio system's missing name is replaced by a visible marker text, so under that
        // system a script always receives some text.
        Value_SetString(result, name != nullptr ? name : "<undefined>");
        return;
    }
    // A sound without a name gives a string without text.
    Value_SetStringOwned(result, Sound_GetName(index));
}

void F_SoundGetKind(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    // Looks in the legacy table even when the audio system is in use. The existence test must come
    // first, because the result of Sound_Get is dereferenced without a null test.
    Value_SetReal(result, Sound_Exists(index) ? Sound_Get(index)->GetKind() : -1.0);
}

void F_SoundGetPreload(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int index = Arg_NearestLow32(args, 0);
    Value_SetReal(result, Sound_Exists(index) ? Bool(Sound_Get(index)->GetPreload()) : -1.0);
}

void F_SoundDiscard(Value*, CInstance*, CInstance*, int, Value* args)
{
    // The legacy sample is not in use under the audio system, so the call ends before the legacy
    // table is consulted. sound_restore begins in the same way.
    if (Audio_UsingNewSystem()) return;
    CSound* sound = Sound_Get(Arg_NearestLow32(args, 0));
    // Frees the sample while the sound itself stays in the table, so its index remains usable and
    // sound_restore can prepare the sample again.
    if (sound != nullptr) sound->FreeSample();
}

void F_SoundRestore(Value*, CInstance*, CInstance*, int, Value* args)
{
    if (Audio_UsingNewSystem()) return;
    CSound* sound = Sound_Get(Arg_NearestLow32(args, 0));
    if (sound != nullptr) sound->PrepareSample();
}

void F_SoundAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // This return stands before the result is written, which is what leaves the caller's value in
    // place under the audio system.
    if (Audio_UsingNewSystem()) return;
    Value_SetReal(result, Sound_Add(Arg_Text(args, 0), Arg_NearestLow32(args, 1), Arg_Real(args, 2) >= 0.5));
}

void F_SoundReplace(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The order matters: were the 0 below written first, a game with the audio system would see 0
    // in place of the value the caller had set.
    if (Audio_UsingNewSystem()) return;
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Sound_Exists(index)) {
        ShowErrorReport("Trying to replace non-existing sound.", false);
        return;
    }
    // Arguments 1 to 3 are those of sound_add moved up by the index. The result is 1 only if
    // Sound_Replace succeeds.
    Value_SetReal(result, Bool(Sound_Replace(index, Arg_Text(args, 1), Arg_NearestLow32(args, 2),
                                             Arg_Real(args, 3) >= 0.5)));
}

void F_SoundDelete(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Same order as in sound_replace: leave for the audio system first, then write the default,
    // then test that the sound exists.
    if (Audio_UsingNewSystem()) return;
    Value_SetReal(result, 0.0);
    int index = Arg_NearestLow32(args, 0);
    if (!Sound_Exists(index)) {
        ShowErrorReport("Trying to delete non-existing sound.", false);
        return;
    }
    Value_SetReal(result, Bool(Sound_Delete(index)));
}

// ---------------------------------------------------------------------------------------------------
// Scripts, timelines, objects and rooms: the changers
// ---------------------------------------------------------------------------------------------------

constexpr int SCRIPT_EXECUTE_SLOTS = 16;

// Runs a script chosen at run time. The arguments after the index are copied into a list of their
// own, the global argument count is set for the callee and put back, and the answer is collected
// in a local value before it replaces the result.
void F_ScriptExecute(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    // The table registers this builtin with -1 as its argument count, so the count is tested here
    // before args[0] is read. The index must be of the kind VALUE_REAL; other kinds get the same
    // message as a missing script.
    if (argc < 1 || args[0].kind != VALUE_REAL || !Script_Exists(Arg_NearestLow32(args, 0))) {
        ShowErrorReport("Trying to execute non-existing script.", false);
        return;
    }
    // The limit counts the script index too, so at most 15 arguments reach the script. With 20
    // arguments n is 16: args[1] to args[15] are passed on and the last four are dropped.
    int n = std::min(argc, SCRIPT_EXECUTE_SLOTS);
    // The answer starts as a real 0, which is what the caller receives when the script leaves it
    // unwritten. It also means the value can be copied and freed below on every path.
    Value answer = Value_MakeReal(0.0);
    Value slots[SCRIPT_EXECUTE_SLOTS];
    // Arguments move down by one, so args[1] becomes the script's argument 0. They are copies, and
    // the callee can therefore assign to its arguments without changing the caller's values.
    for (int i = 1; i < n; i++) Value_Copy(&slots[i - 1], &args[i]);
    // The count is global and describes the script now running. Scripts can call script_execute
    // from inside one another, so the caller's count has to be restored after the call or it would
    // read the callee's.
    int savedCount = Variable_ArgumentCount;
    Variable_ArgumentCount = n - 1;
    // Cleared first so that the test after the call speaks of this script alone and not of an
    // error left from earlier code.
    Code_ErrorHappened = false;
    Script_Execute(Arg_NearestLow32(args, 0), self, other, n - 1, &answer, slots);
    Variable_ArgumentCount = savedCount;
    // An error in the script is reported as non-fatal, and the function goes on: the answer is
    // still delivered and the copies are still freed.
    if (Code_ErrorHappened && Code_ErrorText != nullptr) ShowErrorReport(Code_ErrorText, false);
    // The old result is released only now, after the script has run, and then receives its own
    // copy of the answer. The local answer must be freed separately because Value_Copy leaves it
    // intact.
    Value_Free(result);
    Value_Copy(result, &answer);
    Value_Free(&answer);
    // The bounds match the copying loop exactly, so each filled slot is freed once and the
    // unfilled ones are not touched.
    for (int i = 1; i < n; i++) Value_Free(&slots[i - 1]);
}

// A moment that exists keeps its actions (the timeline leaves it as it is); otherwise a new moment runs
// the script.
void F_TimeLineMomentAddScript(Value*, CInstance*, CInstance*, int, Value* args)
{
    CTimeLine* timeline = TimeLine_Get(Arg_NearestLow32(args, 0));
    if (timeline == nullptr) return;
    int step = Arg_NearestLow32(args, 1), script = Arg_NearestLow32(args, 2);
    // FindMoment answers a position in the list, so 0 is a moment that was found and only a
    // negative answer means there is none.
    if (timeline->FindMoment(step) >= 0) {
        timeline->SetMomentScript(step, script);
    } else {
        timeline->AddScriptMoment(step, script);
    }
}

void F_ObjectGetPhysics(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    const CObject* object = Object_FindByIndex(Arg_NearestLow32(args, 0));
    // An existing object without physics data gives -1, the same answer as a missing object; 0
    // means that the data is there but physics is switched off.
    if (object != nullptr && object->GetPhysicsData() != nullptr)
        Value_SetReal(result, Bool(object->GetPhysicsData()->usesPhysics));
}

// The walk starts at the parent and ends at a parent that no object holds (a cycle cannot be made
// through object_set_parent; the walk is still held to the registry's size).
void F_ObjectIsAncestor(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    const CObject* object = Object_FindByIndex(Arg_NearestLow32(args, 0));
    if (object == nullptr) return;
    // From here on the object exists, so the default changes from -1 to 0: a walk that finds
    // nothing means no and not unknown.
    Value_SetReal(result, 0.0);
    int ancestor = Arg_NearestLow32(args, 1);
    // Say object 5 has parent 3 and object 3 has parent 1. Asked about 1, the first round compares
    // 3 and steps up to object 3; the second compares 1 and answers 1. The object itself is not
    // compared, so an object does not count as its own ancestor.
    for (int steps = 0; steps <= OBJECT_PARENT_LIMIT; steps++) {
        int parent = object->GetParentIndex();
        if (parent == ancestor) {
            Value_SetReal(result, 1.0);
            return;
        }
        object = Object_FindByIndex(parent);
        if (object == nullptr) return;
    }
}

void F_ObjectSetParent(Value*, CInstance*, CInstance*, int, Value* args)
{
    // Both indices are cut toward zero, as in object_set_depth, not rounded as in most object
    // builtins.
    int index = Arg_TruncClamped(args, 0), parentIndex = Arg_TruncClamped(args, 1);
    CObject* object = Object_FindByIndex(index);
    // Naming an object as its own parent is ignored without a report, while the longer cycles
    // tested below are reported.
    if (index == parentIndex || object == nullptr) return;
    CObject* parent = nullptr;
    // A negative parent index skips the lookup and leaves parent null, which is how a script
    // removes the parent of an object.
    if (parentIndex >= 0) {
        parent = Object_FindByIndex(parentIndex);
        if (parent == nullptr) {
            ShowErrorReport("Setting a non-existing parent.", false);
            return;
        }
        // If object 1 is the parent of 2, then making 2 the parent of 1 is refused, since 2
        // already descends from 1. Walks up the parent chain, such as the one in
        // F_ObjectIsAncestor, rely on this to come to an end.
        if (parent->IsChildOf(index)) {
            ShowErrorReport("Creating a cycle in the parent relation.", false);
            return;
        }
    }
    object->SetParent(parent);
    // The rebuild has to follow SetParent, so that the lists are made from the new relation. The
    // refusals above return earlier and so leave both the relation and the lists as they were.
    Object_BuildEventLists();
}

// Empties one event of an object template, chosen by the two numbers in arguments 1 and 2.
void F_ObjectEventClear(Value*, CInstance*, CInstance*, int, Value* args)
{
    CObject* object = Object_FindByIndex(Arg_NearestLow32(args, 0));
    if (object == nullptr) return;
    CEvent* event = object->GetEvent(Arg_NearestLow32(args, 1), Arg_NearestLow32(args, 2));
    // An event that is absent or has nothing defined is left alone, which also spares the rebuild
    // of the event lists when nothing would change.
    if (event == nullptr || !event->IsDefined()) return;
    event->Clear();
    Object_BuildEventLists();
}

// Prints its notice and changes nothing, like timeline_moment_add; the row keeps its place so that
// later function indices stay the same.
void F_ObjectEventAdd(Value*, CInstance*, CInstance*, int, Value*)
{
    g_Console.Output("object_event_add :: deprecated function\n");
}

// Works like PATH_CHANGE, with r as the name of the room. The statement may be an assignment to a
// field as well as a call, as the width and height rows show.
#define ROOM_CHANGE(routine, statement)                                                                    \
    void routine(Value*, CInstance*, CInstance*, int, Value* args)                                         \
    {                                                                                                      \
        CRoom* r = Room_Get(Arg_NearestLow32(args, 0));                                                             \
        if (r != nullptr) statement;                                                                       \
    }

// Width, height and the view switch are written straight into the room's fields, so no range test
// stands between the script and the room: a negative or zero size is stored as given.
ROOM_CHANGE(F_RoomSetWidth, r->width = Arg_NearestLow32(args, 1))
ROOM_CHANGE(F_RoomSetHeight, r->height = Arg_NearestLow32(args, 1))
ROOM_CHANGE(F_RoomSetCode, r->SetCodeText(Arg_Text(args, 1)))
ROOM_CHANGE(F_RoomSetViewEnabled, r->enableviews = Arg_Real(args, 1) >= 0.5)

void F_RoomSetBackgroundColour(Value*, CInstance*, CInstance*, int, Value* args)
{
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    if (room == nullptr) return;
    // The rounded number is kept as its 32-bit pattern, so a script value of -1 is stored as
    // 0xFFFFFFFF.
    room->colour = uint32_t(Arg_NearestLow32(args, 1));
    room->showcolour = Arg_Real(args, 2) >= 0.5;
}

void F_RoomSetBackground(Value*, CInstance*, CInstance*, int, Value* args)
{
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    // Room and layer are resolved in one step: a missing room, or a layer number for which the
    // room gives null, ends the call before any field is written.
    SRoomBackground* layer = room != nullptr ? room->GetBackground(Arg_NearestLow32(args, 1)) : nullptr;
    if (layer == nullptr) return;
    layer->visible = Arg_Real(args, 2) >= 0.5;
    layer->foreground = Arg_Real(args, 3) >= 0.5;
    // The background index is stored without an existence test, unlike the tile builtins, which
    // insist on an existing background.
    layer->index = Arg_NearestLow32(args, 4);
    layer->x = Arg_Single(args, 5);
    layer->y = Arg_Single(args, 6);
    layer->htiled = Arg_Real(args, 7) >= 0.5;
    layer->vtiled = Arg_Real(args, 8) >= 0.5;
    layer->hspeed = Arg_Single(args, 9);
    layer->vspeed = Arg_Single(args, 10);
    layer->alpha = Arg_Single(args, 11);
    // The twelve arguments contain no scale, so both factors are set back to 1. A layer that was
    // scaled before does not carry its old scale over to the new settings.
    layer->xscale = layer->yscale = 1.0f;
}

// Overwrites a whole view record from arguments 2 to 15; there is no way to leave a field out, so
// a script must repeat the values it wants to keep.
void F_RoomSetView(Value*, CInstance*, CInstance*, int, Value* args)
{
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    SRoomView* view = room != nullptr ? room->GetView(Arg_NearestLow32(args, 1)) : nullptr;
    if (view == nullptr) return;
    view->visible = Arg_Real(args, 2) >= 0.5;
    // The view rectangle is held in floats but is still rounded to whole numbers here, so 100.6 is
    // stored as 101. The port, border and speed fields are integers and take the rounded value
    // directly.
    view->xview = float(Arg_NearestLow32(args, 3));
    view->yview = float(Arg_NearestLow32(args, 4));
    view->wview = float(Arg_NearestLow32(args, 5));
    view->hview = float(Arg_NearestLow32(args, 6));
    view->xport = Arg_NearestLow32(args, 7);
    view->yport = Arg_NearestLow32(args, 8);
    view->wport = Arg_NearestLow32(args, 9);
    view->hport = Arg_NearestLow32(args, 10);
    view->hborder = Arg_NearestLow32(args, 11);
    view->vborder = Arg_NearestLow32(args, 12);
    view->hspeed = Arg_NearestLow32(args, 13);
    view->vspeed = Arg_NearestLow32(args, 14);
    view->object = Arg_NearestLow32(args, 15);
}

// Adds an instance to the stored room description and answers what AddInstanceRecord returns, or
// -1 for a missing room. Room and object indices are cut toward zero, the position is single
// precision, and the object index is passed on without an existence test.
void F_RoomInstanceAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, -1.0);
    CRoom* room = Room_Get(Arg_TruncClamped(args, 0));
    if (room != nullptr) Value_SetReal(result, room->AddInstanceRecord(Arg_Single(args, 1), Arg_Single(args, 2), Arg_TruncClamped(args, 3)));
}

// Only the room's stored records are emptied. Both routines use ROOM_CHANGE, so a missing room is
// ignored.
ROOM_CHANGE(F_RoomInstanceClear, r->ClearInstanceRecords())
ROOM_CHANGE(F_RoomTileClear, r->ClearTileRecords())

// The tile adders: the background is checked before the room.
void AddTileRecord(Value* result, const Value* args, float xscale, float yscale, uint32_t blend)
{
    // Both tile builtins share arguments 0 to 8 and differ in scale and blend, which the callers
    // work out beforehand. The -1 stays for a missing background, which is reported, and for a
    // missing room, which is not.
    Value_SetReal(result, -1.0);
    int background = Arg_NearestLow32(args, 1);
    if (!Background_Exists(background)) {
        ShowErrorReport("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Get(Arg_NearestLow32(args, 0));
    if (room == nullptr) return;
    Value_SetReal(result, room->AddTileRecord(background, Arg_NearestLow32(args, 2), Arg_NearestLow32(args, 3), Arg_NearestLow32(args, 4),
                                              Arg_NearestLow32(args, 5), Arg_NearestLow32(args, 6), Arg_NearestLow32(args, 7),
                                              Arg_NearestLow32(args, 8), xscale, yscale, blend));
}

void F_RoomTileAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The plain form stands for an unscaled tile with every bit of the blend set, which is white
    // at full alpha.
    AddTileRecord(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void F_RoomTileAddExt(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The colour part is fixed to white, so a script can change only scale and alpha. Argument 11
    // is turned into a byte first and then placed with the colour into the one blend value that
    // AddTileRecord takes.
    AddTileRecord(result, args, Arg_Single(args, 9), Arg_Single(args, 10), Colour_WithAlphaByte(0xFFFFFF,
                                                                                     Colour_AlphaToByte(Arg_Single(args, 11))));
}

// ---------------------------------------------------------------------------------------------------
// Asset lookups by name
// ---------------------------------------------------------------------------------------------------

// The registries searched by name, in search order, with their asset type codes.
struct SAssetRegistry {
    // Must answer the index of the name, or a negative number when the registry does not hold it;
    // FindAsset takes everything from 0 up as found.
    int (*find)(const char* name);
    // The code that asset_get_type hands to scripts. It is independent of the row's position, so
    // rows can be searched in another order than the codes run.
    int type;
};
// When several registries hold the same name, the earlier row wins: an object and a sprite of one
// name are answered as type 0, the object. The two sound registries share code 2, so a script does
// not see which of them held the name.
const SAssetRegistry ASSET_REGISTRIES[] = {
    {Object_Find, 0},     {Sprite_Find, 1}, {Sound_Find, 2}, {Audio_FindSound, 2}, {Background_Find, 4}, {Path_Find, 5},
    {Font_Find, 7},       {TimeLine_Find, 8}, {Script_Find, 6},   {Room_Find, 3},
};

// The first registry holding the name; its index in *index. False for one argument that is not a text.
bool FindAsset(int argc, const Value* args, int* index, int* type)
{
    // A false answer leaves index and type as the caller set them, so the caller has to give them
    // their defaults beforehand.
    if (argc != 1 || Value_GetText(&args[0]) == nullptr) return false;
    for (const SAssetRegistry& registry : ASSET_REGISTRIES) {
        int found = registry.find(Value_GetText(&args[0]));
        if (found >= 0) {
            *index = found;
            *type = registry.type;
            return true;
        }
    }
    return false;
}

// The name is resolved as the run-time compiler resolves a symbol: the registries in their order, then
// shaders, then the constants by exact name.
void F_AssetGetIndex(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // The -1 remains for a wrong argument count or an argument that is not a text; past the test
    // below the result is replaced by what the lookup delivers.
    Value_SetReal(result, -1.0);
    if (argc != 1 || Value_GetText(&args[0]) == nullptr) return;
    Value found;
    // The lookup fills a complete value, which need not be a plain index since constants are
    // searched too. The old result is released and the value is then handed over by plain
    // assignment, so found must not be freed afterwards: the result now owns whatever it holds.
    Code_Constant_Lookup(Value_GetText(&args[0]), &found);
    Value_Free(result);
    *result = found;
}

void F_AssetGetType(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // Both start at -1, so a name in none of the registries gives type -1. Shaders and constants
    // are not among the rows of ASSET_REGISTRIES, so their names give -1 here although
    // asset_get_index searches them. The index is needed only to satisfy FindAsset.
    int index = -1, type = -1;
    FindAsset(argc, args, &index, &type);
    Value_SetReal(result, type);
}

} // namespace

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord RESOURCE_BUILTINS[] = {
    // Sprites
    {"sprite_name", F_SpriteGetName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_Zero, 2},
    {"sprite_set_cache_size_ext", F_Zero, 3},
    {"font_set_cache_size", F_Zero, 2},
    {"sprite_get_tpe", F_Zero, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_Unsupported, 1},
    {"sprite_replace_sprite", F_Unsupported, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    // Backgrounds
    {"background_name", F_BackgroundGetName, 1},
    {"background_exists", F_BackgroundExists, 1},
    {"background_get_name", F_BackgroundGetName, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColour, 3},
    {"background_create_colour", F_BackgroundCreateColour, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add_background", F_Unsupported, 1},
    {"background_replace_background", F_Unsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
    // Sounds
    {"sound_name", F_SoundGetName, 1},
    {"sound_exists", F_SoundExists, 1},
    {"sound_get_name", F_SoundGetName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
    // Fonts
    {"font_name", F_FontGetName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add", F_FontAdd, 6},
    {"font_replace", F_FontReplace, 7},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
    // Scripts
    {"script_name", F_ScriptGetName, 1},
    {"script_exists", F_ScriptExists, 1},
    {"script_get_name", F_ScriptGetName, 1},
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, -1},
    // Paths
    {"path_name", F_PathGetName, 1},
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
    // Timelines
    {"timeline_name", F_TimeLineGetName, 1},
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineGetName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},
    // Objects
    {"object_name", F_ObjectGetName, 1},
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetSolid, 1},
    {"object_get_visible", F_ObjectGetVisible, 1},
    {"object_get_depth", F_ObjectGetDepth, 1},
    {"object_get_persistent", F_ObjectGetPersistent, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetSolid, 2},
    {"object_set_visible", F_ObjectSetVisible, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_persistent", F_ObjectSetPersistent, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
    {"object_event_add", F_ObjectEventAdd, 4},
    // Rooms
    {"room_name", F_RoomGetName, 1},
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
    // Asset lookups
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

// Registers the whole group in table order at once. Since a row's position is its function index,
// a new row within the table moves all later ones. Several routines appear under two names, such
// as sprite_name and sprite_get_name, and each name takes an index of its own. The number in a row
// is its argument count, with -1 for script_execute, which checks the count itself.
void InitResourceFunctions()
{
    Builtin_AddTable(RESOURCE_BUILTINS);
}
