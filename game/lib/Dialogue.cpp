// Dialogue: the create, draw and space-key statements that every conversation object shares.
#include "Dialogue.h"

#include <string>

using namespace Game;

namespace Dialogue {

namespace {

constexpr double ScreenWidth = 480;
constexpr double ScreenHeight = 272;
constexpr double TextX = 36;
constexpr double TextY = 4;
constexpr double PortraitX = 2;
constexpr double PortraitY = 2;
constexpr double TypeStep = 0.5;
constexpr double SlowTypeStep = 0.1;
constexpr int VoicePriority = 10;

constexpr int DarkRed = 0x000080;
constexpr int Red = 0x0000FF;
constexpr int CreditColour = 0xFFC026;
constexpr int TextFont = 0;
constexpr int RedFont = 1;
constexpr const char* Credit = "Dunhollow, made by its authors with care#FRAME:";

constexpr double HouseEyeRaise = 25;  // the eye height added in Barrok's house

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

void ShowPage(CInstance* self, CInstance* other, const Page& page, bool first)
{
    Value* slots = Slots(self);
    Value_SetString(&slots[SLOT_text], page.text);
    if (!first && page.stop != None) {
        if (page.stopTested) StopIfPlaying(self, other, page.stop);
        else Call(self, other, BI_audio_stop_sound, {page.stop});
    }
    if (page.voice != None) Call(self, other, BI_audio_play_sound, {page.voice, VoicePriority, 0});
    if (page.portrait != Same) Value_SetReal(&slots[SLOT_avatar], page.portrait);
    Value_SetReal(&slots[SLOT_totallength], Length(page.text));
}

// The player's view again: eye at the camera, looking along the viewpoint's heading and tilt.
void RestoreProjection(CInstance* self, CInstance* other, bool houseRaise)
{
    if (!Instance_Exists(self, other, OBJ_Player_Parent)) return;
    double raise = houseRaise && Equal(Var(self, VAR_room), ROOM_Barrok_House) ? HouseEyeRaise : 0;
    With(self, other, OBJ_Player_Parent, [raise](CInstance* viewer, CInstance* outer) {
        ViewpointProjection(viewer, outer, raise);
        SetGlobal(GLOBAL_cameradirection, Var(viewer, VAR_direction) - 90);
    });
}

}  // namespace

int Length(const char* text)
{
    int n = 0;
    for (const char* c = text; *c != '\0'; c++) {
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) n++;
    }
    return n;
}

void Begin(CInstance* self, CInstance* other, Script script)
{
    Value* slots = Slots(self);
    Value_SetReal(&slots[SLOT_count], 0);
    Value_SetReal(&slots[SLOT_part], 0);
    ShowPage(self, other, script.pages[0], true);
}

void Draw(CInstance* self, CInstance* other, Look look)
{
    Value* slots = Slots(self);
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, ScreenWidth, ScreenHeight, 0});
    Draw_SetAlpha(1);
    bool credit = look == Look::Credit;
    if (credit) {
        Draw_SetColour(CreditColour);
        Draw_SetFont(TextFont);
        Value fps = CallValue(self, other, BI_string, {Var(self, VAR_fps)});
        std::string line = std::string(Credit) + (Value_GetText(&fps) != nullptr ? Value_GetText(&fps) : "");
        Value_Free(&fps);
        Call(self, other, BI_draw_text, {16, 1, line.c_str()});
    } else {
        bool red = look == Look::Red || look == Look::RedSlowPart1;
        bool darkRed = look == Look::DarkRed ||
                       (look == Look::DarkRedFrom5 && Value_IsReal(&slots[SLOT_part]) && !Less(slots[SLOT_part].real, 5));
        Draw_SetColour(red ? Red : darkRed ? DarkRed : c_black);
        Draw_SetFont(red ? RedFont : TextFont);
    }
    bool slow = look == Look::RedSlowPart1 && Value_IsReal(&slots[SLOT_part]) && Equal(slots[SLOT_part].real, 1);
    AddTo(&slots[SLOT_count], slow ? SlowTypeStep : TypeStep);
    Call(self, other, BI_draw_sprite, {Var(self, VAR_sprite_index), 0, 0, 0});
    Call(self, other, BI_draw_sprite, {slots[SLOT_avatar], 0, PortraitX, PortraitY});
    if (credit) Draw_SetColour(c_black);
    Value shown = CallValue(self, other, BI_string_copy, {slots[SLOT_text], 1, slots[SLOT_count]});
    Call(self, other, BI_draw_text, {TextX, TextY, shown});
    Value_Free(&shown);
    if (credit) Draw_SetColour(c_white);
    RestoreProjection(self, other, !credit && look != Look::BlackLevel);
    if (!credit) Draw_SetColour(c_white);
}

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
    for (int k = 1; k < script.count; k++) {
        if (Equal(part->real, k)) ShowPage(self, other, script.pages[k], false);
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
