// Chat_Delayer: creates the conversation whose object index its chat holds when its alarm 0 fires,
// then removes itself. Nothing in the game arms the alarm; a chat that is not a number (the empty text
// of the create event, or any other text that does not read as one) creates nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "lib/GameSupport.h"

using namespace Game;

namespace {

// The chat as an object index: the number cut towards zero and held in the int range, as the instance
// creation builtin takes its index (NaN gives 0). False for a text that is no number.
bool ChatIndex(const Value& chat, int* index)
{
    double number = 0;
    if (Value_IsReal(&chat)) {
        number = chat.real;
    } else {
        const char* text = Value_GetText(&chat);
        if (text == nullptr || *text == '\0') return false;
        char* end = nullptr;
        number = std::strtod(text, &end);
        if (*end != '\0') return false;
    }
    number = std::trunc(number);
    if (number != number) *index = 0;
    else if (number <= INT32_MIN) *index = INT32_MIN;
    else if (number >= INT32_MAX) *index = INT32_MAX;
    else *index = static_cast<int>(number);
    return true;
}

}  // namespace

void qvl_Object_Chat_Delayer_Create_0(CInstance* self, CInstance*)
{
    Value_SetString(&GameLink_InstanceSlots(self)[SLOT_chat], "");
}

void qvl_Object_Chat_Delayer_Alarm_0(CInstance* self, CInstance*)
{
    int object = 0;
    // An index that names no object is reported by the creation itself.
    if (ChatIndex(GameLink_InstanceSlots(self)[SLOT_chat], &object)) Instance_Create(0, 0, object);
    Instance_Destroy(self);
}
