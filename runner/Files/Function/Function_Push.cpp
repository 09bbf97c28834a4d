// Function_Push: local notifications are not supported on this platform: the builtins answer their
// neutral values (the queue that a notification service would fill is Files/Run/Push). The other
// platform's family is bound to one routine that says it is not supported.
#include "Files/Function/Function_Push.h"

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"

// Builtins share one signature; these use none of their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// Puts a real into a builtin's result slot. The old contents are released first: once the real is
// written over them, they could no longer be freed. The slot must therefore already hold a valid
// Value on entry.
void SetReal(Value* result, double value)
{
    Value_Free(result);
    Value_SetReal(result, value);
}

// Answers 0 and logs a line on every call, so a script that calls it repeatedly repeats the
// message. The arguments are never read.
BUILTIN(F_PushLocalNotification)
{
    SetReal(result, 0.0);
    g_Console.Output("Push notification functionality not supported on this platform\n");
}

// Shared by the first, next and cancel builtins. It answers -1 without logging, so a loop that
// polls for notifications adds nothing to the console.
BUILTIN(F_PushNoNotification)
{
    SetReal(result, -1.0);
}

// The result is a real 0 whichever name was called, so win8_device_touchscreen_available reads as
// false and win8_settingscharm_get_xaml_property also yields a number. The message doesn't say
// which builtin was used.
BUILTIN(Win8_Unsupported)
{
    SetReal(result, 0.0);
    g_Console.Output("Windows8 functionality not supported\n");
}

// Three names share one routine here, so changing F_PushNoNotification changes all three answers.
const SBuiltinRecord s_PushBuiltins[] = {
    {"push_local_notification", F_PushLocalNotification, 4},
    {"push_get_first_local_notification", F_PushNoNotification, 1},
    {"push_get_next_local_notification", F_PushNoNotification, 1},
    {"push_cancel_local_notification", F_PushNoNotification, 1},
};

const SBuiltinRecord s_Win8Builtins[] = {
    {"win8_livetile_tile_notification", Win8_Unsupported, 4},
    {"win8_livetile_tile_clear", Win8_Unsupported, 0},
    {"win8_livetile_badge_notification", Win8_Unsupported, 1},
    {"win8_livetile_badge_clear", Win8_Unsupported, 0},
    {"win8_livetile_queue_enable", Win8_Unsupported, 1},
    {"win8_appbar_enable", Win8_Unsupported, 1},
    {"win8_appbar_add_element", Win8_Unsupported, 6},
    {"win8_appbar_remove_element", Win8_Unsupported, 1},
    {"win8_share_image", Win8_Unsupported, 3},
    {"win8_share_screenshot", Win8_Unsupported, 2},
    {"win8_share_file", Win8_Unsupported, 3},
    {"win8_share_url", Win8_Unsupported, 3},
    {"win8_share_text", Win8_Unsupported, 3},
    {"win8_settingscharm_add_entry", Win8_Unsupported, 2},
    {"win8_settingscharm_add_html_entry", Win8_Unsupported, 3},
    {"win8_settingscharm_add_xaml_entry", Win8_Unsupported, 4},
    {"win8_settingscharm_set_xaml_property", Win8_Unsupported, 4},
    {"win8_settingscharm_get_xaml_property", Win8_Unsupported, 3},
    {"win8_settingscharm_remove_entry", Win8_Unsupported, 1},
    {"win8_search_enable", Win8_Unsupported, 1},
    {"win8_search_disable", Win8_Unsupported, 0},
    {"win8_search_add_suggestions", Win8_Unsupported, 1},
    {"win8_device_touchscreen_available", Win8_Unsupported, 0},
    {"win8_secondarytile_pin", Win8_Unsupported, 8},
    {"win8_secondarytile_delete", Win8_Unsupported, 1},
    {"win8_secondarytile_badge_notification", Win8_Unsupported, 2},
    {"win8_livetile_notification_begin", Win8_Unsupported, 1},
    {"win8_livetile_notification_secondary_begin", Win8_Unsupported, 2},
    {"win8_livetile_notification_expiry", Win8_Unsupported, 1},
    {"win8_livetile_notification_tag", Win8_Unsupported, 1},
    {"win8_livetile_notification_text_add", Win8_Unsupported, 1},
    {"win8_livetile_notification_image_add", Win8_Unsupported, 1},
    {"win8_livetile_notification_end", Win8_Unsupported, 0},
};
// The row count is worked out at compile time as total size over row size. Adding or removing a
// row stops the build until 33 is updated too; the push table has no such check.
static_assert(sizeof(s_Win8Builtins) / sizeof(s_Win8Builtins[0]) == 33, "thirty-three unsupported builtins");

}  // namespace

// The message has no newline, so the next console output continues on the same line.
void InitPushFunctions()
{
    g_Console.Output("InitPushFunctions...");
    Builtin_AddTable(s_PushBuiltins);
}

// Registers its table without logging, unlike the push group.
void InitWin8Functions()
{
    Builtin_AddTable(s_Win8Builtins);
}
