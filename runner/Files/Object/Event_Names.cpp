// Event_Names: the event numbering and the texts that name events: short names, long descriptions, and
// the key, mouse, other, async and step-kind names.
#include "Files/Object/Event_Names.h"

#include <cstdio>

#include "Files/Object/Object_Main.h"

namespace {

// Turns event types and subtypes into readable text for code names and error reports. Fixed names
// come from code tables searched in order, while names containing a number, key or object are
// formatted into static buffers. The short name and description functions choose by type and call
// the narrower key, mouse, other and async functions for the subtype. Callers never own the
// returned text.
constexpr const char* UNKNOWN = "<unknown>";

// Key names have their own buffer because they are passed as an argument while s_EventName is
// being written. With one shared buffer, source and destination would overlap.
char s_KeyName[64];
char s_EventName[512];

struct SCodeName {
    int code;
    const char* name;
};

// The search is linear and tables may have gaps; a code that is not listed gives UNKNOWN, so the
// result is never null.
const char* FindName(const SCodeName* table, int count, int code)
{
    for (int i = 0; i < count; ++i) {
        if (table[i].code == code) return table[i].name;
    }
    return UNKNOWN;
}

// Letters, digits, keypad digits and function keys are absent because Event_GetKeyName formats
// them before it looks here.
const SCodeName KEY_NAMES[] = {
    {0, "<no key>"},    {1, "<any key>"}, {8, "<Backspace>"}, {9, "<Tab>"},        {13, "<Enter>"},
    {16, "<Shift>"},    {17, "<Ctrl>"},   {18, "<Alt>"},      {27, "<Escape>"},    {32, "<Space>"},
    {33, "<Page Up>"},  {34, "<Page Down>"}, {35, "<End>"},   {36, "<Home>"},      {37, "<Left>"},
    {38, "<Up>"},       {39, "<Right>"},  {40, "<Down>"},     {45, "<Insert>"},    {46, "<Delete>"},
    {106, "Keypad *"},  {107, "Keypad +"}, {109, "Keypad -"}, {110, "Keypad ."},   {111, "Keypad /"},
};

// Each Joystick 2 code is its Joystick 1 counterpart plus 15: Button 1 is 21 and 36. Codes in the
// gaps, such as 12 or 20, have no name.
const SCodeName MOUSE_NAMES[] = {
    {0, "Left Button"},          {1, "Right Button"},          {2, "Middle Button"},
    {3, "No Button"},            {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},       {7, "Left Released"},         {8, "Right Released"},
    {9, "Middle Released"},      {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},     {17, "Joystick 1 Right"},     {18, "Joystick 1 Up"},
    {19, "Joystick 1 Down"},     {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"}, {24, "Joystick 1 Button 4"},  {25, "Joystick 1 Button 5"},
    {26, "Joystick 1 Button 6"}, {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},     {32, "Joystick 2 Right"},     {33, "Joystick 2 Up"},
    {34, "Joystick 2 Down"},     {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"}, {39, "Joystick 2 Button 4"},  {40, "Joystick 2 Button 5"},
    {41, "Joystick 2 Button 6"}, {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},    {51, "Glob Right Button"},    {52, "Glob Middle Button"},
    {53, "Glob Left Pressed"},   {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},  {57, "Glob Right Released"},  {58, "Glob Middle Released"},
    {60, "Mouse Wheel Up"},      {61, "Mouse Wheel Down"},
};

// Numbered groups start at a fixed base: user event n is 10 + n, outside view n is 40 + n and
// boundary view n is 50 + n. User Defined 15 is therefore code 25.
const SCodeName OTHER_NAMES[] = {
    {0, "Outside Room"},       {1, "Intersect Boundary"}, {2, "Game Start"},        {3, "Game End"},
    {4, "Room Start"},         {5, "Room End"},           {6, "No More Lives"},     {7, "Animation End"},
    {8, "End Of Path"},        {9, "No More Health"},     {10, "User Defined 0"},   {11, "User Defined 1"},
    {12, "User Defined 2"},    {13, "User Defined 3"},    {14, "User Defined 4"},   {15, "User Defined 5"},
    {16, "User Defined 6"},    {17, "User Defined 7"},    {18, "User Defined 8"},   {19, "User Defined 9"},
    {20, "User Defined 10"},   {21, "User Defined 11"},   {22, "User Defined 12"},  {23, "User Defined 13"},
    {24, "User Defined 14"},   {25, "User Defined 15"},   {30, "Close Button"},     {40, "Outside View 0"},
    {41, "Outside View 1"},    {42, "Outside View 2"},    {43, "Outside View 3"},   {44, "Outside View 4"},
    {45, "Outside View 5"},    {46, "Outside View 6"},    {47, "Outside View 7"},   {50, "Boundary View 0"},
    {51, "Boundary View 1"},   {52, "Boundary View 2"},   {53, "Boundary View 3"},  {54, "Boundary View 4"},
    {55, "Boundary View 5"},   {56, "Boundary View 6"},   {57, "Boundary View 7"},  {58, "Animation Update"},
};

// Codes start at EVENT_OTHER_ASYNC_FIRST, so they do not overlap the table above. 64 and 65 are
// not listed and give UNKNOWN.
const SCodeName ASYNC_NAMES[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},       {63, "Dialog"},
    {66, "IAP"},          {67, "Cloud"},        {68, "Networking"}, {69, "Steam"},
    {70, "Social"},       {71, "Push"},         {72, "Save-Load"},  {73, "Audio Recording"},
    {74, "Audio Playback"}, {75, "System Event"},
};

// The array length is deduced from the table, so adding a row needs no separate count.
template <int N>
const char* Lookup(const SCodeName (&table)[N], int code)
{
    return FindName(table, N, code);
}

}  // namespace

const char* Event_GetKeyName(int key)
{
    // In these two ranges the key code equals the ASCII character, so it can be printed directly:
    // 65 gives "A-key" and 48 gives "0-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        std::snprintf(s_KeyName, sizeof s_KeyName, "%c-key", key);
        return s_KeyName;
    }
    // Codes 96 to 105 are keypad digits 0 to 9, so 101 gives "Keypad-5".
    if (key >= 96 && key <= 105) {
        std::snprintf(s_KeyName, sizeof s_KeyName, "Keypad-%d", key - 96);
        return s_KeyName;
    }
    // Subtracting 111 makes the numbering start at one: 112 is "F1" and 123 is "F12".
    if (key >= 112 && key <= 123) {
        std::snprintf(s_KeyName, sizeof s_KeyName, "F%d", key - 111);
        return s_KeyName;
    }
    return Lookup(KEY_NAMES, key);
}

const char* Event_GetMouseName(int subtype)
{
    return Lookup(MOUSE_NAMES, subtype);
}

const char* Event_GetOtherName(int subtype)
{
    return Lookup(OTHER_NAMES, subtype);
}

const char* Event_GetAsyncName(int subtype)
{
    return Lookup(ASYNC_NAMES, subtype);
}

const char* Event_GetStepKindName(int kind)
{
    if (kind == EVENT_STEP_BEGIN) return "Begin";
    if (kind == EVENT_STEP_END) return "End";
    // The normal step has no prefix, so its short name is plain "Step", while subtype 1 gives
    // "BeginStep".
    return "";
}

// Some cases return a constant or table string and leave s_EventName untouched; the others format
// into it and leave through the return at the end. Callers should treat every result as temporary,
// since the type decides which kind they get.
const char* Event_GetShortName(int type, int subtype)
{
    switch (type) {
    case EVENT_CREATE: return "Create";
    case EVENT_DESTROY: return "Destroy";
    case EVENT_ALARM:
        std::snprintf(s_EventName, sizeof s_EventName, "Alarm %d", subtype);
        break;
    case EVENT_STEP:
        std::snprintf(s_EventName, sizeof s_EventName, "%sStep", Event_GetStepKindName(subtype));
        break;
    case EVENT_COLLISION:
        // For a collision the subtype is an object index, so the event is named after the other
        // object.
        std::snprintf(s_EventName, sizeof s_EventName, "%s", Object_GetName(subtype));
        break;
    case EVENT_KEYBOARD:
        std::snprintf(s_EventName, sizeof s_EventName, "%s", Event_GetKeyName(subtype));
        break;
    case EVENT_MOUSE: return Event_GetMouseName(subtype);
    case EVENT_OTHER:
        // Both groups share one event type and are split at 60: subtype 58 gives "Animation
        // Update" and 62 gives "HTTP".
        return subtype < EVENT_OTHER_ASYNC_FIRST ? Event_GetOtherName(subtype) : Event_GetAsyncName(subtype);
    // The draw subtype is ignored, so every draw event has the same short name.
    case EVENT_DRAW: return "Draw";
    case EVENT_KEYPRESS:
        std::snprintf(s_EventName, sizeof s_EventName, "press %s", Event_GetKeyName(subtype));
        break;
    case EVENT_KEYRELEASE:
        std::snprintf(s_EventName, sizeof s_EventName, "release %s", Event_GetKeyName(subtype));
        break;
    // Type 11 and the timeline type 100000 also end here.
    default: return "<Unknown Event>";
    }
    return s_EventName;
}

// Follows the same pattern as the short name but also wraps mouse, other and async names in a
// sentence, so those go through the buffer here. Asking for a short name overwrites a description
// still in use.
const char* Event_GetDescription(int type, int subtype)
{
    switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM:
        std::snprintf(s_EventName, sizeof s_EventName, "Alarm Event for alarm %d", subtype);
        break;
    case EVENT_STEP:
        std::snprintf(s_EventName, sizeof s_EventName, " Step Event%d", subtype);
        break;
    case EVENT_COLLISION:
        std::snprintf(s_EventName, sizeof s_EventName, "Collision Event with %s", Object_GetName(subtype));
        break;
    case EVENT_KEYBOARD:
        std::snprintf(s_EventName, sizeof s_EventName, "Keyboard Event for %s Key", Event_GetKeyName(subtype));
        break;
    case EVENT_MOUSE:
        std::snprintf(s_EventName, sizeof s_EventName, "Mouse Event for %s", Event_GetMouseName(subtype));
        break;
    case EVENT_OTHER:
        // The same split at 60 decides the prefix as well as the table: subtype 4 gives "Other
        // Event: Room Start" and 69 gives "Async Event: Steam".
        if (subtype < EVENT_OTHER_ASYNC_FIRST) {
            std::snprintf(s_EventName, sizeof s_EventName, "Other Event: %s", Event_GetOtherName(subtype));
        } else {
            std::snprintf(s_EventName, sizeof s_EventName, "Async Event: %s", Event_GetAsyncName(subtype));
        }
        break;
    case EVENT_DRAW: return "Draw Event";
    case EVENT_KEYPRESS:
        std::snprintf(s_EventName, sizeof s_EventName, "Key Press Event for %s Key", Event_GetKeyName(subtype));
        break;
    case EVENT_KEYRELEASE:
        std::snprintf(s_EventName, sizeof s_EventName, "Key Release Event for %s Key", Event_GetKeyName(subtype));
        break;
    default: return "<Unknown Event>";
    }
    return s_EventName;
}

void Event_FreeNames()
{
    // The buffers are static, so there is no memory to release. A pointer kept from an earlier
    // formatted name now reads as empty text, while table names are unaffected.
    s_KeyName[0] = '\0';
    s_EventName[0] = '\0';
}
