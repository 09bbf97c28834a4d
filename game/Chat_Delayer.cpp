// Chat_Delayer: creates the conversation whose object index its chat holds when its alarm 0 fires,
// then removes itself. Nothing in the game arms the alarm; a chat that names no object (the empty text
// of the create event, or any other text that is not a number) creates nothing.
#include <cmath>
#include <cstdlib>

#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Chat_Delayer_Create_0(CInstance* self, CInstance*)
{
    Value_SetString(&GameLink_InstanceSlots(self)[SLOT_chat], "");
}

void qvl_Object_Chat_Delayer_Alarm_0(CInstance* self, CInstance* other)
{
    const Value& chat = GameLink_InstanceSlots(self)[SLOT_chat];
    double object = -1;
    if (Value_IsReal(&chat)) {
        object = chat.real;
    } else if (const char* text = Value_GetText(&chat); text != nullptr && *text != '\0') {
        char* end = nullptr;
        double parsed = std::strtod(text, &end);
        if (*end == '\0') object = parsed;
    }
    object = std::trunc(object);
    // An index past the int range names no object (and must not reach the conversion).
    if (object >= 0 && object < 2147483648.0) Instance_Create(0, 0, static_cast<int>(object));
    Instance_Destroy(self);
    (void)other;
}
