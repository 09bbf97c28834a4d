// Event_Names: the event numbering and the texts that name events: short names, long descriptions, and
// the key, mouse, other, async and step-kind names.
#pragma once

// Event types; the subtype of each is described beside it.
enum EEventType : int {
    EVENT_CREATE = 0,      // 0
    EVENT_DESTROY = 1,     // 0
    EVENT_ALARM = 2,       // alarm number 0..11
    EVENT_STEP = 3,        // 0 normal, 1 begin, 2 end
    EVENT_COLLISION = 4,   // index of the other object
    EVENT_KEYBOARD = 5,    // key code
    EVENT_MOUSE = 6,       // mouse subtype
    EVENT_OTHER = 7,       // other subtype, async from 60
    EVENT_DRAW = 8,        // draw subtype
    EVENT_KEYPRESS = 9,    // key code
    EVENT_KEYRELEASE = 10, // key code
    EVENT_TYPE_COUNT = 12, // type 11 has tables in objects and nothing else
};

// The event type of a running timeline moment; its number is the moment's time.
constexpr int EVENT_TIMELINE = 100000;

// Step subtypes.
constexpr int EVENT_STEP_NORMAL = 0;
constexpr int EVENT_STEP_BEGIN = 1;
constexpr int EVENT_STEP_END = 2;

// Other subtypes raised by the game's life cycle.
constexpr int EVENT_OTHER_OUTSIDE = 0;
constexpr int EVENT_OTHER_BOUNDARY = 1;
constexpr int EVENT_OTHER_GAME_START = 2;
constexpr int EVENT_OTHER_GAME_END = 3;
constexpr int EVENT_OTHER_ROOM_START = 4;
constexpr int EVENT_OTHER_ROOM_END = 5;
constexpr int EVENT_OTHER_NO_MORE_LIVES = 6;
constexpr int EVENT_OTHER_ANIMATION_END = 7;
constexpr int EVENT_OTHER_END_OF_PATH = 8;
constexpr int EVENT_OTHER_NO_MORE_HEALTH = 9;
constexpr int EVENT_OTHER_USER0 = 10;
constexpr int EVENT_OTHER_ANIMATION_UPDATE = 58;
// The first async subtype of type 7.
constexpr int EVENT_OTHER_ASYNC_FIRST = 60;

// Draw subtypes.
constexpr int EVENT_DRAW_NORMAL = 0;
constexpr int EVENT_DRAW_GUI = 64;
constexpr int EVENT_DRAW_BEGIN = 72;
constexpr int EVENT_DRAW_END = 73;
constexpr int EVENT_DRAW_GUI_BEGIN = 74;
constexpr int EVENT_DRAW_GUI_END = 75;
constexpr int EVENT_DRAW_PRE = 76;
constexpr int EVENT_DRAW_POST = 77;

// "<unknown>" for codes without a name. A formatted key name lives in a buffer of the function, valid
// until its next call.
const char* Event_GetKeyName(int key);
const char* Event_GetMouseName(int subtype);
const char* Event_GetOtherName(int subtype);
const char* Event_GetAsyncName(int subtype);
// 1 "Begin", 2 "End", anything else the empty text.
const char* Event_GetStepKindName(int kind);

// The short name that names compiled event code, and the long description of error reports. Both share
// one buffer: a result is valid until the next call of either.
const char* Event_GetShortName(int type, int subtype);
const char* Event_GetDescription(int type, int subtype);

// Shut-down: the texts formatted last are emptied.
void Event_FreeNames();
