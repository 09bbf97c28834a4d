// gj_Object: the web-service client's object. At game start it sets the client up from its settings,
// logs in from the launch parameters and opens a session; in the first room the L key asks for a user
// name and a token in two dialogs and sends the login; a confirmed login opens a session; alarm 0 pings
// the session every 30 seconds of room speed. Nothing is ever reported to the player.
#include "lib/gj_Client.h"

using namespace Game;

namespace {

constexpr double PING_SECONDS = 30;
constexpr double PLAYER_START_X = 128;
constexpr double PLAYER_START_Y = 128;
constexpr double PLAYER_START_Z = -1;

Value* Slots(CInstance* self)
{
    return GameLink_InstanceSlots(self);
}

// Element index of the array in an instance slot.
Value Element(CInstance* self, int slot, int index)
{
    Value out = Value_MakeReal(0.0);
    if (Value* slots = Slots(self)) Value_GetArrayElement(&out, &slots[slot], index);
    return out;
}

void SetElement(CInstance* self, int slot, int index, double value)
{
    if (Value* slots = Slots(self)) Value_SetReal(Value_ArrayWriteSlot(&slots[slot], index), value);
}

void ArmPing(CInstance* self)
{
    SetVar(self, VAR_alarm, Var(self, VAR_room_speed) * PING_SECONDS, 0);
}

void OpenSession(CInstance* self, CInstance* other)
{
    CallScript(self, other, SCRIPT_gj_session_open);
    ArmPing(self);
}

// Writes a builtin variable of every player; without a player this is the runner's runtime error.
void SetPlayers(int var, double value)
{
    Value v = Value_MakeReal(value);
    Variable_SetValueByTarget(OBJ_obj_player, GameLink_Variables[var].id, 0, &v);
}

// The answer of the dialog whose id is the one recorded in element index of userDialog, when the
// player confirmed it with a non-empty text; the event's map is async_load.
bool Confirmed(CInstance* self, CInstance* other, const Value& id, int index, Value* answer)
{
    Value recorded = Element(self, SLOT_userDialog, index);
    bool same = Value_Equal(&id, &recorded);
    Value_Free(&recorded);
    if (!same) return false;
    double event = Var(self, VAR_async_load);
    Value status = Gj::MapFind(self, other, event, std::string("status"));
    bool confirmed = Greater(Value_NumberOrZero(&status), 0.5);
    Value_Free(&status);
    *answer = Gj::MapFind(self, other, event, std::string("result"));
    const char* text = Value_GetText(answer);
    if (confirmed && !(text != nullptr && text[0] == '\0')) return true;
    Value_Free(answer);
    return false;
}

}  // namespace

void qvl_Object_gj_Object_Create_0(CInstance* self, CInstance*)
{
    SetElement(self, SLOT_userDialog, 0, -1);
    SetElement(self, SLOT_userDialog, 1, -1);
    SetElement(self, SLOT_request, 0, -1);
    SetSlot(self, SLOT_token, -1);
}

void qvl_Object_gj_Object_Other_2(CInstance* self, CInstance* other)
{
    Gj::Settings settings = Gj::ReadSettings();
    Gj::SetBaseAddress(settings.address);
    CallScript(self, other, SCRIPT_gj_init, {Gj::GAME_ID, settings.key});
    if (CallScript(self, other, SCRIPT_gj_user_autologin) > 0.5) OpenSession(self, other);
    SetPlayers(VAR_x, PLAYER_START_X);
    SetPlayers(VAR_y, PLAYER_START_Y);
    With(self, other, OBJ_obj_player, [](CInstance* player, CInstance*) { SetSlot(player, SLOT_z, PLAYER_START_Z); });
}

void qvl_Object_gj_Object_KeyPress_76(CInstance* self, CInstance* other)
{
    if (!Equal(Var(self, VAR_room), 0)) return;
    SetElement(self, SLOT_userDialog, 0, Call(self, other, BI_get_string_async, {"Username:", ""}));
}

void qvl_Object_gj_Object_Alarm_0(CInstance* self, CInstance* other)
{
    CallScript(self, other, SCRIPT_gj_session_ping, {1});
    ArmPing(self);
}

void qvl_Object_gj_Object_Other_63(CInstance* self, CInstance* other)
{
    Value* slots = Slots(self);
    if (slots == nullptr) return;
    Value id = Gj::MapFind(self, other, Var(self, VAR_async_load), std::string("id"));
    Value answer;
    if (Confirmed(self, other, id, 0, &answer)) {
        Value_Copy(&slots[SLOT_user], &answer);
        Value_Free(&answer);
        SetElement(self, SLOT_userDialog, 1, Call(self, other, BI_get_string_async, {"Token:", ""}));
        SetElement(self, SLOT_userDialog, 0, -1);
    }
    if (Confirmed(self, other, id, 1, &answer)) {
        Value_Copy(&slots[SLOT_token], &answer);
        Value_Free(&answer);
        double request = CallScript(self, other, SCRIPT_gj_user_login, {slots[SLOT_user], slots[SLOT_token]});
        SetElement(self, SLOT_request, 0, request);
        SetElement(self, SLOT_userDialog, 1, -1);
    }
    Value_Free(&id);
}

void qvl_Object_gj_Object_Other_62(CInstance* self, CInstance* other)
{
    Value id = CallScriptValue(self, other, SCRIPT_gj_result_id);
    Value request = Element(self, SLOT_request, 0);
    if (Value_Equal(&id, &request) && CallScript(self, other, SCRIPT_gj_result_status) > 0.5) {
        OpenSession(self, other);
    }
    Value_Free(&request);
    Value_Free(&id);
    CallScript(self, other, SCRIPT_gj_result_clear);
}
