// Dialogue: the create, draw and space-key statements that every conversation object shares.
#include "Dialogue.h"

#include <string>

using namespace Game;

namespace Dialogue {

namespace {

constexpr double SCREEN_WIDTH = 480;
constexpr double SCREEN_HEIGHT = 272;
constexpr double TEXT_X = 36;
constexpr double TEXT_Y = 4;
constexpr double PORTRAIT_X = 2;
constexpr double PORTRAIT_Y = 2;
// Characters revealed per draw event: a page of 40 characters takes 80 draws, or 400 at the slow
// step.
constexpr double TYPE_STEP = 0.5;
constexpr double SLOW_TYPE_STEP = 0.1;
constexpr int VOICE_PRIORITY = 10;

// Colours are ordered blue, green, red, so the low byte holds the red part.
constexpr int DARK_RED = 0x000080;
constexpr int RED = 0x0000FF;
constexpr int CREDIT_COLOUR = 0xFFC026;
constexpr int TEXT_FONT = 0;
constexpr int RED_FONT = 1;
constexpr const char* CREDIT = "Dunhollow, made by its authors with care#FRAME:";

constexpr double HOUSE_EYE_RAISE = 25;  // the eye height added in Barrok's house

Value* Slots(CInstance* self)
{
    return GameLink_InstanceSlots(self);
}

// value += step on a real; a text raises the language's error, any other kind stays as it is.
void AddTo(Value* value, double step)
{
    if (Value_IsString(value)) {
        RuntimeError("unable to add a number to string");
        return;
    }
    if (Value_IsReal(value)) Value_SetReal(value, value->real + step);
}

// Puts a page's text, sound and portrait in place. The old voice is stopped before the new one
// starts, and a first page has no earlier voice to stop. SLOT_count is left alone, so the callers
// set it to 0 themselves. The text must not be null, because Length reads it.
void ShowPage(CInstance* self, CInstance* other, const Page& page, bool first)
{
    Value* slots = Slots(self);
    Value_SetString(&slots[SLOT_text], page.text);
    if (!first && page.stop != NONE) {
        if (page.stopTested) StopIfPlaying(self, other, page.stop);
        else Call(self, other, BI_audio_stop_sound, {page.stop});
    }
    if (page.voice != NONE) Call(self, other, BI_audio_play_sound, {page.voice, VOICE_PRIORITY, 0});
    if (page.portrait != SAME) Value_SetReal(&slots[SLOT_avatar], page.portrait);
    Value_SetReal(&slots[SLOT_totallength], Length(page.text));
}

// The player's view again: eye at the camera, looking along the viewpoint's heading and tilt.
void RestoreProjection(CInstance* self, CInstance* other, bool houseRaise)
{
    if (!Instance_Exists(self, other, OBJ_Player_Parent)) return;
    double raise = houseRaise && Equal(Var(self, VAR_room), ROOM_Barrok_House) ? HOUSE_EYE_RAISE : 0;
    With(self, other, OBJ_Player_Parent, [raise](CInstance* viewer, CInstance* outer) {
        ViewpointProjection(viewer, outer, raise);
        SetGlobal(GLOBAL_cameradirection, Var(viewer, VAR_direction) - 90);
    });
}

}  // namespace

// Continuation bytes of UTF-8 (10xxxxxx) are skipped, so "café", five bytes long, counts as 4. The
// total has to be in characters because string_copy counts in them. A byte count would keep a page
// with accents "typing" after its last letter had appeared.
int Length(const char* text)
{
    int n = 0;
    for (const char* c = text; *c != '\0'; c++) {
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) n++;
    }
    return n;
}

// Page 0 is read without looking at script.count, so a script needs at least one page, and that
// page needs a text.
void Begin(CInstance* self, CInstance* other, Script script)
{
    Value* slots = Slots(self);
    Value_SetReal(&slots[SLOT_count], 0);
    Value_SetReal(&slots[SLOT_part], 0);
    ShowPage(self, other, script.pages[0], true);
}

// The typewriter advances here, once per draw event, so its speed follows the drawing rate. The
// box, portrait and text need the flat projection set first, and the 3-D view returns only after
// the last of them is drawn.
void Draw(CInstance* self, CInstance* other, Look look)
{
    Value* slots = Slots(self);
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0});
    Draw_SetAlpha(1);
    bool credit = look == Look::CREDIT;
    if (credit) {
        Draw_SetColour(CREDIT_COLOUR);
        Draw_SetFont(TEXT_FONT);
        Value fps = CallValue(self, other, BI_string, {Var(self, VAR_fps)});
        std::string line = std::string(CREDIT) + (Value_GetText(&fps) != nullptr ? Value_GetText(&fps) : "");
        Value_Free(&fps);
        Call(self, other, BI_draw_text, {16, 1, line.c_str()});
    } else {
        bool red = look == Look::RED || look == Look::RED_SLOW_PART_1;
        // DARK_RED_FROM_5 includes page 5 itself; a part that is not a real keeps the text black.
        bool darkRed = look == Look::DARK_RED ||
                       (look == Look::DARK_RED_FROM_5 && Value_IsReal(&slots[SLOT_part]) && !Less(slots[SLOT_part].real, 5));
        Draw_SetColour(red ? RED : darkRed ? DARK_RED : c_black);
        Draw_SetFont(red ? RED_FONT : TEXT_FONT);
    }
    bool slow = look == Look::RED_SLOW_PART_1 && Value_IsReal(&slots[SLOT_part]) && Equal(slots[SLOT_part].real, 1);
    // The count may run past the total length: string_copy then gives the whole text, and Space
    // accepts any count that is not below the total.
    AddTo(&slots[SLOT_count], slow ? SLOW_TYPE_STEP : TYPE_STEP);
    Call(self, other, BI_draw_sprite, {Var(self, VAR_sprite_index), 0, 0, 0});
    Call(self, other, BI_draw_sprite, {slots[SLOT_avatar], 0, PORTRAIT_X, PORTRAIT_Y});
    // The credit line was drawn in its own colour, so black is set again for the page text.
    if (credit) Draw_SetColour(c_black);
    Value shown = CallValue(self, other, BI_string_copy, {slots[SLOT_text], 1, slots[SLOT_count]});
    Call(self, other, BI_draw_text, {TEXT_X, TEXT_Y, shown});
    Value_Free(&shown);
    if (credit) Draw_SetColour(c_white);
    RestoreProjection(self, other, !credit && look != Look::BLACK_LEVEL);
    if (!credit) Draw_SetColour(c_white);
}

// With a total of 10 and a count of 4.5, the first press sets the count to 10 and answers -1. The
// next press moves part from 0 to 1, clears the count and shows page 1.
int Space(CInstance* self, CInstance* other, Script script)
{
    Value* slots = Slots(self);
    Value* count = &slots[SLOT_count];
    Value* total = &slots[SLOT_totallength];
    bool complete = Value_IsReal(count) && Value_IsReal(total) && !Less(count->real, total->real);
    if (!complete) {
        Value_Copy(count, total);
        return -1;
    }
    Value* part = &slots[SLOT_part];
    AddTo(part, 1);
    Value_SetReal(count, 0);
    if (!Value_IsReal(part)) return -1;
    // The search starts at 1 because Begin shows page 0. A page with null text leaves text,
    // portrait, voice and total length to the caller. When part reaches script.count no page
    // matches, and the returned number tells the caller to run its closing block.
    for (int k = 1; k < script.count; k++) {
        if (Equal(part->real, k) && script.pages[k].text != nullptr) ShowPage(self, other, script.pages[k], false);
    }
    return static_cast<int>(part->real);
}

void StopIfPlaying(CInstance* self, CInstance* other, int sound)
{
    if (Call(self, other, BI_audio_is_playing, {sound}) > 0.5) Call(self, other, BI_audio_stop_sound, {sound});
}

void GiveControlBack()
{
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 1);
}

}  // namespace Dialogue
