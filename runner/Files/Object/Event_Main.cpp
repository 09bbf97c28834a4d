// Event_Main: event numbering and the texts that name events.
// The key, mouse, other and async name tables arrive with the event units; until then those names read
// "<unknown>".
#include "Files/Object/Event_Main.h"

#include <cstdio>

#include "Files/Object/Object_Main.h"

namespace {

char s_EventText[512];

}  // namespace

const char* Event_GetDescription(int type, int subtype)
{
    const char* unknown = "<unknown>";
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(s_EventText, sizeof s_EventText, "Alarm Event for alarm %d", subtype); break;
    case 3: std::snprintf(s_EventText, sizeof s_EventText, " Step Event%d", subtype); break;
    case 4:
        std::snprintf(s_EventText, sizeof s_EventText, "Collision Event with object %s", Object_GetName(subtype));
        break;
    case 5: std::snprintf(s_EventText, sizeof s_EventText, "Keyboard Event for %s Key", unknown); break;
    case 6: std::snprintf(s_EventText, sizeof s_EventText, "Mouse Event for %s", unknown); break;
    case 7:
        std::snprintf(s_EventText, sizeof s_EventText, subtype < 60 ? "Other Event: %s" : "Async Event: %s", unknown);
        break;
    case 8: return "Draw Event";
    case 9: std::snprintf(s_EventText, sizeof s_EventText, "Key Press Event for %s Key", unknown); break;
    case 10: std::snprintf(s_EventText, sizeof s_EventText, "Key Release Event for %s Key", unknown); break;
    default: return "<Unknown Event>";
    }
    return s_EventText;
}
