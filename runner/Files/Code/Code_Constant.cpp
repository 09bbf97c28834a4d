// Code_Constant: the named constants of the run-time compiler.
#include "Files/Code/Code_Constant.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Base/VCL.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Keeps a growable table of named values in two parallel arrays that share one count.
// Code_Constant_Init fills it with the built-in names, after which Code_Constant_Prepare hands
// each entry of the game options to Code_Constant_Define, which compiles the value text and
// appends the result. Nothing is replaced on a repeated name: both searches walk from the newest
// entry back, so the later definition wins. The table owns its names and values until
// Code_Constant_FreeAll or Code_Constant_DropCallingConventions releases them. Each addition may
// move the arrays, so a pointer into the table holds only until the next one.
int32_t s_Count = 0;
// Entry i pairs with s_Values[i], so any change to the order or number of entries must be made to
// both arrays. Each name is a heap copy made by Code_Constant_Add.
char** s_Names = nullptr;
// Values may hold storage of their own, such as a string, so Value_Free has to run on an entry
// before it is dropped.
Value* s_Values = nullptr;
// Numbers the code objects made by Code_Constant_Define and Code_Constant_Evaluate: "Constant.0",
// "Constant.1" and so on. Both share it and Code_Constant_FreeAll leaves it alone, so a name does
// not come back after the table is emptied.
int32_t s_EvaluateCounter = 0;

// One row of the built-in lists. The row only points at its name; Code_Constant_Add duplicates the
// text, so the list can be a temporary.
struct SNamedReal {
    const char* name;
    double value;
};

// Appends the rows in list order. Used where the numbers have gaps, repeats or an order of their
// own; AddSequence serves the plain runs.
void AddAll(std::initializer_list<SNamedReal> list)
{
    for (const SNamedReal& entry : list) Code_Constant_AddReal(entry.name, entry.value);
}

// Names numbered from first upward in the order given.
void AddSequence(double first, std::initializer_list<const char*> names)
{
    // The postfix step hands over the current number and then raises it, so a start of -1 with
    // five names gives -1, 0, 1, 2 and 3. A name put into the middle of such a list shifts the
    // number of every name after it.
    for (const char* name : names) Code_Constant_AddReal(name, first++);
}

// The maker platform's constants (operating systems, devices, browsers, achievement services, asset and
// ds kinds, login modes), registered after all the others.
void InitBrommetConstants()
{
    // Names may share a value, as os_win32 and os_windows do with 0, because the table is searched
    // by name and not by value. An os_llvm name is 65536 plus the number of its plain counterpart:
    // os_linux is 6 and os_llvm_linux is 65542.
    AddAll({{"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2}, {"os_ios", 3},
            {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7}, {"os_tizen", 8},
            {"os_win8native", 9}, {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537}, {"os_llvm_psp", 65538},
            {"os_llvm_ios", 65539}, {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542},
            {"os_llvm_winphone", 65543}, {"device_ios_unknown", -1}, {"device_ios_iphone", 0},
            {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3},
            {"device_ios_iphone5", 4}, {"device_emulator", 256}, {"device_tablet", 2}, {"browser_not_a_browser", -1},
            {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2}, {"browser_chrome", 3},
            {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6}, {"browser_android_default", 7},
            {"browser_windows_store", 8}, {"browser_tizen", 9}, {"browser_ie_mobile", 10}, {"of_challenge_win", 0},
            {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
            {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002}, {"achievement_friends_info", 1003},
            {"achievement_leaderboard_info", 1004}, {"achievement_achievement_info", 1005},
            {"achievement_pic_loaded", 1006}, {"achievement_challenge_completed", 1007},
            {"achievement_challenge_completed_by_remote", 1008}, {"achievement_challenge_received", 1009},
            {"achievement_challenge_list_received", 1010}, {"achievement_challenge_launched", 1011},
            {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
            {"achievement_filter_favorites_only", 2}, {"achievement_type_achievement_challenge", 0},
            {"achievement_type_achievement_score", 1}, {"asset_unknown", -1}, {"asset_object", 0}, {"asset_sprite", 1},
            {"asset_sound", 2}, {"asset_room", 3}, {"asset_background", 4}, {"asset_path", 5}, {"asset_script", 6},
            {"asset_font", 7}, {"asset_timeline", 8}, {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3},
            {"ds_type_queue", 4}, {"ds_type_grid", 5}, {"ds_type_priority", 6}, {"fb_login_default", 0},
            {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2},
            {"fb_login_forcing_webview", 3}, {"fb_login_use_system_account", 4}, {"fb_login_forcing_safari", 5}});
}

}  // namespace

// Does not look for an existing entry of the same name; the old one stays in the table, hidden and
// still counted. The value passed in must not lie inside the table itself, since the arrays can
// move before it is read.
void Code_Constant_Add(const char* name, const Value* value)
{
    // Both arrays grow by exactly one slot per call. On the first call the old pointer is null, so
    // ReAlloc also makes the first allocation.
    s_Names = static_cast<char**>(MemoryManager::ReAlloc(s_Names, uint32_t((s_Count + 1) * sizeof(char*)), __FILE__, __LINE__));
    s_Values = static_cast<Value*>(MemoryManager::ReAlloc(s_Values, uint32_t((s_Count + 1) * sizeof(Value)), __FILE__, __LINE__));
    // A null name is stored as an empty text, so the comparisons in the searches never receive a
    // null pointer.
    s_Names[s_Count] = String_Duplicate(name != nullptr ? name : "");
    // The new slot holds raw memory at this point. It is set to a fresh Value first, so that
    // Value_Copy does not work on leftover bytes.
    s_Values[s_Count] = Value();
    Value_Copy(&s_Values[s_Count], value);
    // Raised last, once both arrays have their entry, so the count covers finished entries only.
    s_Count++;
}

void Code_Constant_AddReal(const char* name, double value)
{
    Value v = Value_MakeReal(value);
    Code_Constant_Add(name, &v);
}

// Wraps the text in a temporary value. The table takes its own copy, so the temporary is freed
// here and the caller keeps its text.
void Code_Constant_AddString(const char* name, const char* text)
{
    Value v = Value_MakeString(text);
    Code_Constant_Add(name, &v);
    Value_Free(&v);
}

// Ignores case, unlike Code_Constant_Lookup: if "Speed" and later "speed" were added, either
// spelling gives the second one. The result points at the entry itself and not at a copy, so a
// write through it changes the constant, and the caller must not free it.
Value* Code_Constant_Find(const char* name)
{
    if (name == nullptr) return nullptr;
    for (int32_t i = s_Count - 1; i >= 0; --i) {
        if (strcasecmp(s_Names[i], name) == 0) return &s_Values[i];
    }
    return nullptr;
}

// Stays null until a lookup is installed, and Code_Constant_Lookup then skips this step. The
// function must follow the convention of the other finders: a negative result means not found.
int (*Code_Constant_FindShader)(const char* name) = nullptr;

// Resources come before constants, so an object named "pi" hides the built-in number. The returned
// bool is the only sure sign of success, because -1 is also the proper value of constants such as
// "self" and "os_unknown".
bool Code_Constant_Lookup(const char* name, Value* out)
{
    *out = Value_MakeReal(-1.0);
    if (name == nullptr) return false;
    // Each finder is asked only while the index is still negative, so the first hit decides. Index
    // 0 is a valid hit. A sprite and a room with the same name give the sprite's index, and
    // changing the order of these lines changes what such a name means in game code.
    int index = Object_Find(name);
    if (index < 0) index = Sprite_Find(name);
    if (index < 0) index = Sound_Find(name);
    if (index < 0) index = Audio_FindSound(name);
    if (index < 0) index = Background_Find(name);
    if (index < 0) index = Path_Find(name);
    if (index < 0) index = Font_Find(name);
    if (index < 0) index = TimeLine_Find(name);
    if (index < 0) index = Script_Find(name);
    if (index < 0) index = Room_Find(name);
    if (index < 0 && Code_Constant_FindShader != nullptr) index = Code_Constant_FindShader(name);
    if (index >= 0) {
        // The output was already made a real at the top, so only its number has to be set.
        out->real = index;
        return true;
    }
    // Reached only when no resource has the name. The comparison is exact, so "C_RED" is not found
    // here although Code_Constant_Find would accept it.
    for (int32_t i = s_Count - 1; i >= 0; --i) {
        if (std::strcmp(s_Names[i], name) == 0) {
            Value_Copy(out, &s_Values[i]);
            return true;
        }
    }
    return false;
}

// Accepts a letter or underscore followed by letters, digits or underscores: "hp_2" passes, "2hp"
// and "max hp" do not. Null and empty names fail.
bool Code_Constant_IsValidName(const char* name)
{
    if (name == nullptr || name[0] == 0) return false;
    // Plain ASCII ranges, so the answer does not depend on the locale and bytes of accented
    // letters are refused.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (const char* c = name + 1; *c != 0; ++c) {
        if (!letter(*c) && !(*c >= '0' && *c <= '9')) return false;
    }
    return true;
}

// Only a bad name makes this fail. A value text that does not compile, or does not fold to a
// constant, still registers the name, with the value 0.
bool Code_Constant_Define(const char* name, const char* valueText)
{
    char* trimmed = nullptr;
    // The trimmed name is a heap text owned by this function, so both ways out have to free it.
    // Trimming comes before the check because a blank at either end would make the name invalid.
    VCL_Trim(&trimmed, name != nullptr ? name : "");
    if (!Code_Constant_IsValidName(trimmed)) {
        char* message = String_Concat(nullptr, "Constant name ", trimmed, "  is not valid.");
        ShowMessage(message);
        MemoryManager::Free(message);
        MemoryManager::Free(trimmed);
        return false;
    }
    // The value text is compiled as an expression: one that folds to a constant (numbers, texts, other
    // constants, resource names and operators on them) gives its value. Nothing runs while the game is
    // prepared, so any other text leaves 0.
    Value value = Value_MakeReal(0.0);
    // An empty or null text skips the compiler and keeps the 0 set above.
    if (valueText != nullptr && valueText[0] != 0) {
        CCode* code = CCode::CCodeFromText(valueText, true);
        char codeName[32];
        std::snprintf(codeName, sizeof codeName, "Constant.%d", s_EvaluateCounter++);
        // With c_red at 255, the text "c_red + 1" folds to 256 and is taken. The value is copied
        // before the code object is deleted, because the constant belongs to that object.
        if (code->Compile(codeName) && code->GetKind() == CODE_KIND_CONSTANT) Value_Copy(&value, code->GetConstant());
        delete code;
    }
    // The entry is added after its text is compiled, so a text that uses its own name sees an
    // older entry of that name or none at all.
    Code_Constant_Add(trimmed, &value);
    Value_Free(&value);
    MemoryManager::Free(trimmed);
    return true;
}

// The order of the options matters: a value text can use the constants defined before it but not
// those after it. On a bad name the loop stops, and the entries already added stay in the table.
bool Code_Constant_Prepare()
{
    for (int32_t i = 0; i < g_GameOptions.constantCount; ++i) {
        if (!Code_Constant_Define(g_GameOptions.constantNames[i], g_GameOptions.constantValues[i])) return false;
    }
    return true;
}

// Goes further than Code_Constant_Define, which takes folded constants only: here the compiled
// code is run, so the text may need work at run time.
bool Code_Constant_Evaluate(const char* text, Value* result)
{
    CCode* code = CCode::CCodeFromText(text, true);
    // Running code needs a self and an other. One throwaway instance serves as both and is
    // destroyed when the function returns.
    CInstance scratch(0.0f, 0.0f, 0, 0, false);
    char name[32];
    std::snprintf(name, sizeof name, "Constant.%d", s_EvaluateCounter++);
    // The code is run only if it compiled. After a compile error this function has not written to
    // the result, so the caller must test the returned bool first.
    bool ok = code->Compile(name) && Code_ExecuteValue(&scratch, &scratch, code, result);
    delete code;
    return ok;
}

// Counts entries and not distinct names: a constant defined twice counts as two.
int Code_Constant_Count()
{
    return s_Count;
}

// Closes the gaps in place with one pass. The write position never passes the read position, so no
// entry is overwritten before it has been read. If entries 5 and 6 are dropped, entry 7 moves to
// slot 5 and entry 8 to slot 6.
void Code_Constant_DropCallingConventions()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < s_Count; ++i) {
        if (strcmp(s_Names[i], "dll_cdecl") == 0 || strcmp(s_Names[i], "dll_stdcall") == 0) {
            // The storage is released now because the slot is about to be overwritten or to fall
            // beyond the new count, where Code_Constant_FreeAll would not reach it.
            MemoryManager::Free(s_Names[i]);
            Value_Free(&s_Values[i]);
            continue;
        }
        // Moves the name pointer rather than duplicating it. The old slot must not be freed
        // afterwards, since the text now belongs to the kept slot.
        s_Names[kept] = s_Names[i];
        s_Values[kept] = s_Values[i];
        kept++;
    }
    // The arrays keep their size here; the next Code_Constant_Add resizes them to fit the new
    // count.
    s_Count = kept;
}

// What the entries own goes first, then the arrays, as the entries cannot be reached once the
// arrays are gone. With the pointers null and the count 0 the table can be filled again from the
// start.
void Code_Constant_FreeAll()
{
    for (int32_t i = 0; i < s_Count; ++i) {
        MemoryManager::Free(s_Names[i]);
        Value_Free(&s_Values[i]);
    }
    MemoryManager::Free(s_Names);
    MemoryManager::Free(s_Values);
    s_Names = nullptr;
    s_Values = nullptr;
    s_Count = 0;
}

// Appends without clearing, so a second call needs Code_Constant_FreeAll before it, or each
// built-in name is stored twice.
void Code_Constant_Init()
{
    // The instance keywords are negative, which keeps them apart from resource indexes, as those
    // start at 0.
    AddAll({{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7}, {"true", 1},
            {"false", 0}, {"pi", PI_DOUBLE}});
    // This run starts at 1 and not at 0, so pr_trianglefan is 6.
    AddSequence(1, {"pr_pointlist", "pr_linelist", "pr_linestrip", "pr_trianglelist", "pr_trianglestrip", "pr_trianglefan"});
    // Colours hold blue in the high byte, green in the middle and red in the low byte: c_red is
    // 0x0000FF and c_blue is 0xFF0000. c_orange, 0x40A0FF, is therefore red 255, green 160 and
    // blue 64.
    AddAll({{"c_aqua", 0xFFFF00}, {"c_black", 0x000000}, {"c_blue", 0xFF0000}, {"c_dkgray", 0x404040},
            {"c_fuchsia", 0xFF00FF}, {"c_gray", 0x808080}, {"c_green", 0x008000}, {"c_lime", 0x00FF00},
            {"c_ltgray", 0xC0C0C0}, {"c_maroon", 0x000080}, {"c_navy", 0x800000}, {"c_olive", 0x008080},
            {"c_purple", 0x800080}, {"c_red", 0x0000FF}, {"c_silver", 0xC0C0C0}, {"c_teal", 0x808000},
            {"c_white", 0xFFFFFF}, {"c_yellow", 0x00FFFF}, {"c_orange", 0x40A0FF}});
    // Two sets share the prefix and overlap in number: bm_add and bm_zero are both 1. Only the
    // place where the number is used tells them apart.
    AddAll({{"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3}, {"bm_zero", 1}, {"bm_one", 2},
            {"bm_src_color", 3}, {"bm_src_colour", 3}, {"bm_inv_src_color", 4}, {"bm_inv_src_colour", 4},
            {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6}, {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8},
            {"bm_dest_color", 9}, {"bm_dest_colour", 9}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11}});
    // Each effect is a separate bit, so several fit in one number: se_echo and se_reverb together
    // make 18.
    AddAll({{"se_none", 0}, {"se_chorus", 1}, {"se_echo", 2}, {"se_flanger", 4}, {"se_gargle", 8}, {"se_reverb", 16},
            {"se_compressor", 32}, {"se_equalizer", 64}});
    // Horizontal and vertical alignment are numbered separately, each from 0 to 2.
    AddAll({{"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2}});
    AddSequence(-1, {"mb_any", "mb_none", "mb_left", "mb_right", "mb_middle"});
    // The digits of the number pad are consecutive, so digit n is 96 + n. vk_enter and vk_return
    // are two names for 13.
    AddAll({{"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
            {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8},
            {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39},
            {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35}, {"vk_delete", 46}, {"vk_insert", 45},
            {"vk_pageup", 33}, {"vk_pagedown", 34}, {"vk_f1", 112}, {"vk_f2", 113}, {"vk_f3", 114}, {"vk_f4", 115},
            {"vk_f5", 116}, {"vk_f6", 117}, {"vk_f7", 118}, {"vk_f8", 119}, {"vk_f9", 120}, {"vk_f10", 121},
            {"vk_f11", 128}, {"vk_f12", 129}, {"vk_numpad0", 96}, {"vk_numpad1", 97}, {"vk_numpad2", 98},
            {"vk_numpad3", 99}, {"vk_numpad4", 100}, {"vk_numpad5", 101}, {"vk_numpad6", 102}, {"vk_numpad7", 103},
            {"vk_numpad8", 104}, {"vk_numpad9", 105}, {"vk_divide", 111}, {"vk_multiply", 106},
            {"vk_subtract", 109}, {"vk_add", 107}, {"vk_decimal", 110}, {"vk_lshift", 160}, {"vk_lcontrol", 162},
            {"vk_lalt", 164}, {"vk_rshift", 161}, {"vk_rcontrol", 163}, {"vk_ralt", 165}});
    // Twenty names in a row, so the last one, gp_axisrv, is 32788.
    AddSequence(32769, {"gp_face1", "gp_face2", "gp_face3", "gp_face4", "gp_shoulderl", "gp_shoulderr",
                        "gp_shoulderlb", "gp_shoulderrb", "gp_select", "gp_start", "gp_stickl", "gp_stickr",
                        "gp_padu", "gp_padd", "gp_padl", "gp_padr", "gp_axislh", "gp_axislv", "gp_axisrh", "gp_axisrv"});
    // Event types and the numbers within a type share this list, so values repeat: ev_create,
    // ev_left_button, ev_outside and ev_step_normal are all 0. User event n is 10 + n, and each
    // ev_joystick2 number is 15 above its ev_joystick1 counterpart.
    AddAll({{"ev_create", 0}, {"ev_destroy", 1}, {"ev_step", 3}, {"ev_alarm", 2}, {"ev_keyboard", 5}, {"ev_mouse", 6},
            {"ev_collision", 4}, {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9}, {"ev_keyrelease", 10},
            {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2}, {"ev_no_button", 3},
            {"ev_left_press", 4}, {"ev_right_press", 5}, {"ev_middle_press", 6}, {"ev_left_release", 7},
            {"ev_right_release", 8}, {"ev_middle_release", 9}, {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11},
            {"ev_global_press", 12}, {"ev_global_release", 13}, {"ev_joystick1_left", 16},
            {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18}, {"ev_joystick1_down", 19},
            {"ev_joystick1_button1", 21}, {"ev_joystick1_button2", 22}, {"ev_joystick1_button3", 23},
            {"ev_joystick1_button4", 24}, {"ev_joystick1_button5", 25}, {"ev_joystick1_button6", 26},
            {"ev_joystick1_button7", 27}, {"ev_joystick1_button8", 28}, {"ev_joystick2_left", 31},
            {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33}, {"ev_joystick2_down", 34},
            {"ev_joystick2_button1", 36}, {"ev_joystick2_button2", 37}, {"ev_joystick2_button3", 38},
            {"ev_joystick2_button4", 39}, {"ev_joystick2_button5", 40}, {"ev_joystick2_button6", 41},
            {"ev_joystick2_button7", 42}, {"ev_joystick2_button8", 43}, {"ev_global_left_button", 50},
            {"ev_global_right_button", 51}, {"ev_global_middle_button", 52}, {"ev_global_left_press", 53},
            {"ev_global_right_press", 54}, {"ev_global_middle_press", 55}, {"ev_global_left_release", 56},
            {"ev_global_right_release", 57}, {"ev_global_middle_release", 58}, {"ev_mouse_wheel_up", 60},
            {"ev_mouse_wheel_down", 61}, {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2},
            {"ev_game_end", 3}, {"ev_room_start", 4}, {"ev_room_end", 5}, {"ev_no_more_lives", 6},
            {"ev_animation_end", 7}, {"ev_end_of_path", 8}, {"ev_no_more_health", 9}, {"ev_user0", 10},
            {"ev_user1", 11}, {"ev_user2", 12}, {"ev_user3", 13}, {"ev_user4", 14}, {"ev_user5", 15},
            {"ev_user6", 16}, {"ev_user7", 17}, {"ev_user8", 18}, {"ev_user9", 19}, {"ev_user10", 20},
            {"ev_user11", 21}, {"ev_user12", 22}, {"ev_user13", 23}, {"ev_user14", 24}, {"ev_user15", 25},
            {"ev_close_button", 30}, {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2}, {"ev_gui", 64}});
    AddAll({{"ty_real", 0}, {"ty_string", 1}});
    // Code_Constant_DropCallingConventions finds these two by their exact spelling, so a change of
    // name here must be made there too.
    AddAll({{"dll_cdecl", 0}, {"dll_stdcall", 1}});
    // File attributes as single bits, which can be added: read-only and hidden make 3. They share
    // the fa_ prefix with the alignment names, so a new name must differ from both groups.
    AddAll({{"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16},
            {"fa_archive", 32}});
    // The run has a gap at -5, between cr_beam and cr_size_nesw, so the numbers are written out.
    AddAll({{"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4},
            {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9}, {"cr_uparrow", -10},
            {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13}, {"cr_hsplit", -14}, {"cr_vsplit", -15},
            {"cr_multidrag", -16}, {"cr_sqlwait", -17}, {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20},
            {"cr_handpoint", -21}, {"cr_size_all", -22}});
    // The position in the list is the value here and in the other sequences below, so new names
    // belong at the end.
    AddSequence(0, {"pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line", "pt_shape_star",
                    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
                    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"});
    AddSequence(0, {"ps_distr_linear", "ps_distr_gaussian", "ps_distr_invgaussian"});
    AddSequence(0, {"ps_shape_rectangle", "ps_shape_ellipse", "ps_shape_diamond", "ps_shape_line"});
    AddSequence(0, {"ps_force_constant", "ps_force_linear", "ps_force_quadratic"});
    AddSequence(0, {"ps_deflect_vertical", "ps_deflect_horizontal"});
    AddSequence(0, {"ps_change_all", "ps_change_shape", "ps_change_motion"});
    AddSequence(0, {"ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup", "ef_star",
                    "ef_spark", "ef_flare", "ef_cloud", "ef_rain", "ef_snow"});
    AddSequence(0, {"display_landscape", "display_portrait", "display_landscape_flipped", "display_portrait_flipped"});
    // Not in numeric order: phy_joint_angle is 8 and the motor speed listed after it is 7. Turning
    // this into a sequence would swap the two.
    AddAll({{"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
            {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
            {"phy_joint_reaction_torque", 6}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
            {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
            {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
            {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
            {"phy_joint_frequency", 18}});
    // One bit for each kind of drawing: shapes and joints together are 3.
    AddAll({{"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2}, {"phy_debug_render_coms", 4},
            {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16}, {"phy_debug_render_core_shapes", 32},
            {"phy_debug_render_collision_pairs", 64}});
    AddSequence(0, {"audio_falloff_none", "audio_falloff_inverse_distance", "audio_falloff_inverse_distance_clamped",
                    "audio_falloff_linear_distance", "audio_falloff_linear_distance_clamped",
                    "audio_falloff_exponent_distance", "audio_falloff_exponent_distance_clamped"});
    AddAll({{"audio_old_system", 0}, {"audio_new_system", 1}, {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2}});
    AddSequence(0, {"ov_friends", "ov_community", "ov_players", "ov_settings", "ov_gamegroup", "ov_achievements"});
    AddSequence(0, {"lb_sort_none", "lb_sort_ascending", "lb_sort_descending"});
    AddSequence(0, {"lb_disp_none", "lb_disp_numeric", "lb_disp_time_sec", "lb_disp_time_ms"});
    AddAll({{"ugc_result_success", 1}, {"ugc_filetype_community", 0}, {"ugc_filetype_microtrans", 1}});
    AddAll({{"ugc_visiblity_public", 0}, {"ugc_visiblity_friends_only", 1}, {"ugc_visiblity_private", 2}});
    // These names mix upper and lower case, and Code_Constant_Lookup needs the exact spelling.
    AddSequence(0, {"ugc_query_RankedByVote", "ugc_query_RankedByPublicationDate",
                    "ugc_query_AcceptedForGameRankedByAcceptanceDate", "ugc_query_RankedByTrend",
                    "ugc_query_FavoritedByFriendsRankedByPublicationDate",
                    "ugc_query_CreatedByFriendsRankedByPublicationDate", "ugc_query_RankedByNumTimesReported",
                    "ugc_query_CreatedByFollowedUsersRankedByPublicationDate", "ugc_query_NotYetRated",
                    "ugc_query_RankedByTotalVotesAsc", "ugc_query_RankedByVotesUp", "ugc_query_RankedByTextSearch"});
    AddSequence(0, {"ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc", "ugc_sortorder_TitleAsc",
                    "ugc_sortorder_LastUpdatedDesc", "ugc_sortorder_SubscriptionDateDesc",
                    "ugc_sortorder_VoteScoreDesc", "ugc_sortorder_ForModeration"});
    AddSequence(0, {"ugc_list_Published", "ugc_list_VotedOn", "ugc_list_VotedUp", "ugc_list_VotedDown",
                    "ugc_list_WillVoteLater", "ugc_list_Favorited", "ugc_list_Subscribed", "ugc_list_UsedOrPlayed",
                    "ugc_list_Followed"});
    AddSequence(0, {"ugc_match_Items", "ugc_match_Items_Mtx", "ugc_match_Items_ReadyToUse", "ugc_match_Collections",
                    "ugc_match_Artwork", "ugc_match_Videos", "ugc_match_Screenshots", "ugc_match_AllGuides",
                    "ugc_match_WebGuides", "ugc_match_IntegratedGuides", "ugc_match_UsableInGame",
                    "ugc_match_ControllerBindings"});
    AddAll({{"timezone_local", 0}, {"timezone_utc", 1}});
    // Runs last, so a platform name equal to one above would be the one found.
    InitBrommetConstants();
}
