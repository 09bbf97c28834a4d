// The interaction builtins: the keyboard and mouse queries, the high-score table and its file in the save
// area, the dialog kit's line breaking and typing, and the asynchronous dialogs when no dialog can be shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ReportCapture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/Platform/Linux/InputQuery.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Score.h"
#include "Files/Support/Support_Data_Structures.h"
#include "TempSaveArea.h"

namespace {

class Interaction : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        Builtin_FreeAll();
        InitInteractionFunctions();
        std::memset(&IO_KeyState, 0, sizeof IO_KeyState);
        HighScore_SetText(&HighScore_Settings.nobody, "<nobody>");
        HighScore_Init();
        HighScore_Table.changed = false;
    }

    void TearDown() override
    {
        std::memset(&IO_KeyState, 0, sizeof IO_KeyState);
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }

    static std::string Table()
    {
        std::string out;
        for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
            const char* name = HighScore_GetName(place);
            out += std::string(name != nullptr ? name : "(none)") + "=" + std::to_string(HighScore_GetValue(place)) + " ";
        }
        return out;
    }
};

TEST_F(Interaction, KeyboardCheckCoversNoKeyAnyKeyAndRange)
{
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(1)}).Real(), 0);
    IO_KeyState.keyDown[65] = 1;
    IO_KeyState.keyPressed[65] = 1;
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(1)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(65)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(256)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("keyboard_check", {Real(-3)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("keyboard_check_pressed", {Real(65)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("keyboard_check_released", {Real(65)}).Real(), 0);
    EXPECT_TRUE(IO_KeyboardCheck(65));
    EXPECT_FALSE(IO_KeyboardCheck(66));
}

// The numeric arguments are read without a kind check: undefined, a string or an array reads as 0 (no key,
// no button, place 0), never as the fatal argument error; integers read as their number.
TEST_F(Interaction, ArgumentsOfOtherKindsReadAsZero)
{
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    OwnedValue array;
    array.v = Value_MakeUndefined();
    Value element = Value_MakeReal(65);
    ValueArray_SetElement(&array.v, &element, 0);
    OwnedValue whole;
    whole.v = Value_MakeInt64(65);
    IO_KeyState.keyDown[65] = 1;
    IO_KeyState.buttonDown[0][0] = 1;
    for (const OwnedValue* arg : {&undefined, &array}) {
        std::vector<double> got;
        std::string message = MessageOf([&] {
            got.push_back(CallBuiltin("keyboard_check", {*arg}).Real());  // key 0: no key down, but 65 is
            got.push_back(CallBuiltin("keyboard_check_pressed", {*arg}).Real());
            got.push_back(CallBuiltin("keyboard_check_released", {*arg}).Real());
            got.push_back(CallBuiltin("mouse_check_button", {*arg}).Real());  // button 0: none held
            got.push_back(CallBuiltin("mouse_check_button_pressed", {*arg}).Real());
            got.push_back(CallBuiltin("keyboard_get_map", {*arg}).Real());
            CallBuiltin("keyboard_clear", {*arg});
            CallBuiltin("mouse_clear", {*arg});
            CallBuiltin("splash_set_size", {*arg, *arg});
        });
        EXPECT_EQ(message, "");
        EXPECT_EQ(got, (std::vector<double>{0, 1, 1, 0, 1, 0}));
    }
    EXPECT_EQ(CallBuiltin("keyboard_check", {Text("65")}).Real(), 0);
    EXPECT_EQ(CallBuiltin("keyboard_check", {whole}).Real(), 1);
}

TEST_F(Interaction, MouseButtonRule)
{
    IO_KeyState.buttonDown[0][1] = 1;  // the right button of the system mouse
    EXPECT_EQ(CallBuiltin("mouse_check_button", {Real(-1)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {Real(2)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {Real(4)}).Real(), 0);
    CallBuiltin("mouse_clear", {Real(-1.4)});
    EXPECT_EQ(CallBuiltin("mouse_check_button", {Real(-1)}).Real(), 0);
}

TEST_F(Interaction, HighScoresRankAndIgnoreScoresThatAreNotHigher)
{
    EXPECT_EQ(CallBuiltin("highscore_name", {Real(1)}).Text(), "<nobody>");
    CallBuiltin("highscore_add", {Text("a"), Real(0)});
    EXPECT_FALSE(HighScore_Table.changed);
    CallBuiltin("highscore_add", {Text("a"), Real(50)});
    CallBuiltin("highscore_add", {Text("b"), Real(70)});
    CallBuiltin("highscore_add", {Text("c"), Real(60)});
    CallBuiltin("highscore_add", {Text("d"), Real(60)});  // equal scores rank below
    Run_Score = 1200;
    CallBuiltin("highscore_add_current", {});
    EXPECT_EQ(Table(), "DEFAULT=1200 b=70 c=60 d=60 a=50 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 ");
    EXPECT_EQ(CallBuiltin("highscore_value", {Real(2.5)}).Real(), 70);  // halves to even: place 2
    EXPECT_EQ(CallBuiltin("highscore_value", {Real(3.5)}).Real(), 60);
    EXPECT_EQ(CallBuiltin("highscore_value", {Real(11)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("highscore_name", {Real(0)}).Text(), "<no text>");
    CallBuiltin("highscore_set_strings", {Text("Top"), Text("nobody here"), Text("esc")});
    CallBuiltin("highscore_clear", {});
    EXPECT_EQ(CallBuiltin("highscore_name", {Real(10)}).Text(), "nobody here");
}

TEST_F(Interaction, HighScoreFileRoundTripsAndDamageKeepsTheTable)
{
    HighScore_Add("abcde", 900);
    HighScore_Add(nullptr, 800);
    HighScore_SaveIfChanged();
    std::string bytes = ReadRaw(SaveDir() + "hiscore.dat");
    ASSERT_EQ(bytes.size(), 8u + 16u + 8u + 8u * 16u);
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(bytes.substr(12, 8), std::string("abcde\xF0\xF0\xF0"));
    EXPECT_FALSE(HighScore_Table.changed);

    HighScore_Clear();
    HighScore_LoadFile();
    EXPECT_EQ(Table(), "abcde=900 (none)=800 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 "
                       "<nobody>=0 <nobody>=0 ");

    // Damaged files: each leaves the table as it was, with no crash and no message.
    std::string longName = bytes.substr(0, 8) + std::string("\x00\x10\0\0", 4) + bytes.substr(12);
    const std::string damaged[] = {
        "",
        "HISX" + bytes.substr(4),
        bytes.substr(0, 4) + std::string("\xFF\xFF\0\0", 4) + bytes.substr(8),  // length beyond the file
        bytes.substr(0, 60),                                                    // cut short
        longName,                                                                // a 4096-byte name
        bytes.substr(0, 4) + std::string("\x0A\0\0\0", 4) + bytes.substr(8),   // entries past the length word
    };
    for (const std::string& file : damaged) {
        WriteRaw(SaveDir() + "hiscore.dat", file);
        HighScore_Clear();
        HighScore_Add("keep", 5);
        std::string before = Table();
        testing::internal::CaptureStdout();
        HighScore_LoadFile();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << file.size();
        EXPECT_EQ(Table(), before) << file.size();
    }

    // A name over 256 bytes at place 2 stops the reading there: place 1 holds the file's entry.
    WriteRaw(SaveDir() + "hiscore.dat", bytes.substr(0, 24) + std::string("\x00\x10\0\0", 4) + bytes.substr(28));
    HighScore_Clear();
    HighScore_Add("keep", 5);
    HighScore_LoadFile();
    EXPECT_EQ(Table(), "abcde=900 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 "
                       "<nobody>=0 <nobody>=0 ");
}

// The score file's path is built in a 1024-byte buffer: under a save area whose path makes it longer, the
// table is neither read nor written.
TEST_F(Interaction, HighScoreFileIsNotUsedWhenItsPathPassesItsBuffer)
{
    HighScore_Add("abcde", 900);
    HighScore_SaveIfChanged();
    std::string bytes = ReadRaw(SaveDir() + "hiscore.dat");
    ASSERT_FALSE(bytes.empty());

    std::string home = root;
    for (int i = 0; i < 5; ++i) home += "/" + std::string(200, char('a' + i));
    std::string saveDir = home + "/.config/testgame/";
    ASSERT_GT(saveDir.size() + std::strlen("hiscore.dat"), 1024u);
    setenv("HOME", home.c_str(), 1);
    Platform_FreeSavePrePend();
    testing::internal::CaptureStdout();
    std::string prefix = Platform_GetSavePrePend();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(prefix, saveDir);

    WriteRaw(saveDir + "hiscore.dat", bytes);
    HighScore_Clear();
    HighScore_LoadFile();
    EXPECT_EQ(HighScore_GetValue(1), 0);
    HighScore_Add("later", 700);
    HighScore_SaveIfChanged();
    EXPECT_EQ(ReadRaw(saveDir + "hiscore.dat"), bytes);
}

// Collects the lines that the label painter would draw.
void CollectLine(void* user, const char* start, int length)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(start, size_t(length)));
}

TEST_F(Interaction, LabelLinesBreakAfterBlanksAndCollapseLineBreaks)
{
    std::vector<std::string> lines;
    std::string text = "aaaa bbbb, cccc.dddddddddd";
    XDialog_BreakLines(text.c_str(), 12, CollectLine, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa bbbb, ", "cccc.", "dddddddddd"}));
    lines.clear();
    XDialog_BreakLines("one\r\n\r\ntwo and more words", 10, CollectLine, &lines);
    // A last piece that exactly fills a line is still broken at its last blank.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two and ", "more ", "words"}));
    lines.clear();
    XDialog_BreakLines(std::string(25, 'x').c_str(), 10, CollectLine, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}));
}

TEST_F(Interaction, TextFieldsTypeUpToTheirLimitAndScroll)
{
    XDialog dialog = {};
    dialog.width = 480;
    dialog.height = 240;
    static char buffer[2048];
    std::memset(buffer, 0, sizeof buffer);
    std::memset(buffer, 'x', 60);
    XDialog_AddTextField(&dialog, 20, 84, buffer);
    EXPECT_EQ(dialog.controls[0].width, 440);
    EXPECT_EQ(dialog.controls[0].scroll, 12);  // the last 48 characters show
    EXPECT_EQ(dialog.caretPos, 60);
    XDialog_TypeKey(&dialog, 0xFF0D, "\r", 1);  // Return does nothing
    EXPECT_EQ(std::strlen(buffer), 60u);
    XDialog_TypeKey(&dialog, 0xFF08, "", 0);
    EXPECT_EQ(std::strlen(buffer), 59u);
    for (int i = 0; i < 2000; ++i) XDialog_TypeKey(&dialog, 'y', "y", 1);
    EXPECT_EQ(std::strlen(buffer), 1022u);
    EXPECT_EQ(dialog.controls[0].scroll, 1022 - 48);
}

// A key that edits nothing still scrolls the field to its caret and repaints it: a prefilled password
// longer than its field, clicked into with scroll 0, shows its end after an arrow key.
TEST_F(Interaction, KeysThatEditNothingStillScrollTheFieldToItsCaret)
{
    XDialog dialog = {};
    dialog.width = 480;
    dialog.height = 240;
    static char name[1024];
    static char password[1024];
    std::memset(name, 0, sizeof name);
    std::memset(password, 0, sizeof password);
    std::memset(password, 's', 50);
    XDialog_AddTextField(&dialog, 110, 40, name);
    XDialog_AddTextField(&dialog, 110, 80, password);
    XDialogControl* field = &dialog.controls[1];
    field->password = true;
    EXPECT_EQ(field->scroll, 0);  // only the first field starts scrolled to its end
    XDialog_HandleButton(&dialog, 120, 90, true);
    ASSERT_EQ(dialog.focusedField, field);
    EXPECT_EQ(dialog.caretPos, 50);
    EXPECT_EQ(field->scroll, 0);  // a click leaves the scroll as it was
    for (unsigned long keysym : {0xFF51ul /* Left */, 0xFF0Dul /* Return */, 0xFF09ul /* Tab */, 0xFF1Bul /* Escape */}) {
        field->scroll = 0;
        field->dirty = false;
        XDialog_TypeKey(&dialog, keysym, keysym == 0xFF0D ? "\r" : "", keysym == 0xFF0D ? 1 : 0);
        EXPECT_EQ(std::strlen(password), 50u) << keysym;
        EXPECT_EQ(dialog.caretPos, 50) << keysym;
        EXPECT_EQ(field->scroll, 50 - 38) << keysym;  // 38 characters show in a 350-pixel field
        EXPECT_TRUE(field->dirty) << keysym;
    }
}

TEST_F(Interaction, AsynchronousDialogsWithoutADialogAreCancelled)
{
    g_CommandLine.headless = true;
    int first = int(CallBuiltin("get_string_async", {Text("Name?"), Text("abc")}).Real());
    int second = int(CallBuiltin("show_question_async", {Text("Sure?")}).Real());
    EXPECT_GT(second, first);
    EXPECT_EQ(CallBuiltin("show_question", {Text("Quit?")}).Real(), 0);
    // Both requests are finished with status 0 in creation order.
    std::vector<int> ids;
    std::vector<int> statuses;
    while (Async_RequestList != nullptr) {
        HTTP_REQ_CONTEXT* oldest = Async_RequestList;
        while (oldest->next != nullptr) oldest = oldest->next;
        ASSERT_EQ(oldest->state, ASYNC_STATE_FINISHED);
        int map = -1;
        EXPECT_EQ(oldest->completion(oldest, nullptr, &map), 63);
        CDS_Map* m = DsMapGet(map);
        ASSERT_NE(m, nullptr);
        Value id = Value_MakeString("id"), status = Value_MakeString("status");
        ids.push_back(int(m->Find(&id)->value.real));
        statuses.push_back(int(m->Find(&status)->value.real));
        Value_Free(&id);
        Value_Free(&status);
        DestroyDsMap(map);
        HTTP_REQ_CONTEXT** link = &Async_RequestList;
        while (*link != oldest) link = &(*link)->next;
        *link = nullptr;
        delete oldest;
    }
    g_CommandLine.headless = false;
    EXPECT_EQ(ids, (std::vector<int>{first, second}));
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    EXPECT_EQ(InputQuery_QueueLength(), 0);
}

}  // namespace
