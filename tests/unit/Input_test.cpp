// The input state: per-step key and button flags, keyboard_string, the keyboard map and virtual keys.
#include <gtest/gtest.h>

#include <string>

#include "InputFixture.h"

namespace {

constexpr unsigned XK_A = 0x61;
constexpr unsigned XK_SHIFT_L = 0xFFE1;
constexpr unsigned XK_RIGHT = 0xFF53;
constexpr unsigned XK_RETURN = 0xFF0D;
constexpr unsigned XK_BACKSPACE = 0xFF08;
constexpr unsigned XK_DELETE = 0xFFFF;

class Input : public InputFixture {
protected:
    static void Type(const std::string& text)
    {
        for (char c : text) {
            Press(static_cast<unsigned char>(c), c);
            Release(static_cast<unsigned char>(c), c);
        }
    }
};

TEST_F(Input, PressAndReleaseBetweenStepsShowBothInTheNextStep)
{
    // A tap shorter than a step is not lost: the step sees it pressed and released, not held.
    Press(XK_A, 'a');
    Release(XK_A, 'a');
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased(65));
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(IO_GetLastKey(), 65);
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased(65));
}

TEST_F(Input, HeldKeyIsPressedOnlyInItsFirstStep)
{
    Press(XK_RIGHT, 0);
    const bool pressed[] = {true, false, false};
    for (bool expected : pressed) {
        IO_Update();
        EXPECT_EQ(IO_KeyPressed(39), expected);
        EXPECT_TRUE(IO_KeyDown(39));
        EXPECT_FALSE(IO_KeyReleased(39));
    }
    Release(XK_RIGHT, 0);
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased(39));
    EXPECT_FALSE(IO_KeyDown(39));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(Input, CurrentKeyFallsBackToTheKeyStillHeld)
{
    Press(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 160);
    Press(XK_A, 'A');
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    Release(XK_A, 'A');
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 160);
    Release(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 65);
}

TEST_F(Input, LeftAndRightModifiersMergeIntoTheGenericKey)
{
    Press(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(160));
    EXPECT_TRUE(IO_KeyDown(16));
    EXPECT_TRUE(IO_KeyPressed(16));
    Release(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(16));
    EXPECT_TRUE(IO_KeyReleased(16));

    IO_SetKeyboardMap(160, 200);
    Press(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(200));
    EXPECT_TRUE(IO_KeyDown(16));
    EXPECT_FALSE(IO_KeyDown(160));

    // A map entry outside 0..255 drops the key and takes no part in the merge.
    Release(XK_SHIFT_L, 0);
    IO_SetKeyboardMap(160, 300);
    Press(XK_SHIFT_L, 0);
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(16));
    EXPECT_EQ(IO_GetKeyboardMap(160), 300);
    IO_ResetKeyboardMap();
    EXPECT_EQ(IO_GetKeyboardMap(160), 160);
    EXPECT_EQ(IO_GetKeyboardMap(999), 999);
}

TEST_F(Input, ScriptSetKeysLastOnlyAsLongAsTheRules)
{
    IO_SetCurrentKey(65);
    EXPECT_EQ(IO_GetCurrentKey(), 65);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    IO_SetCurrentKey(256);
    EXPECT_EQ(IO_GetCurrentKey(), 0);

    Press(XK_RIGHT, 0);
    IO_Update();
    IO_SetLastKey(65);
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 65);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

TEST_F(Input, KeyClearForgetsAHeldKeyInBothCopies)
{
    Press(XK_A, 'a');
    IO_Update();
    IO_KeyClear(65);
    EXPECT_FALSE(IO_KeyDown(65));
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(65));
}

TEST_F(Input, ClearForgetsKeysTextAndButtons)
{
    Type("hi");
    Press(XK_A, 'a');
    IO_OnMouseButtonDown(1);
    IO_Update();
    IO_Clear();
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetCurrentButton(0), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastChar(), 0);
    Type("x");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
}

TEST_F(Input, KeyboardStringEditing)
{
    Type("ab");
    Press(XK_RETURN, 13);
    Press(0xFF09, 9);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    EXPECT_EQ(IO_GetLastChar(), 9);

    Press(XK_BACKSPACE, 8);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "a");
    Press(XK_BACKSPACE, 8);
    Press(XK_BACKSPACE, 8);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");

    Press(XK_DELETE, 127);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(46));
    EXPECT_STREQ(IO_GetKeyboardString(), "\x7F");

    // Latin-1 characters are appended as their code and read back as UTF-8.
    IO_SetKeyboardString("");
    Press(0xE9, static_cast<char>(0xE9));
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
}

TEST_F(Input, FullKeyboardStringStartsAgainFromItsLastCharacter)
{
    std::string text(1022, 'a');
    text += 'b';
    IO_SetKeyboardString(text.c_str());
    Type("c");
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "bc");
}

TEST_F(Input, SetKeyboardStringKeepsAtMost1024Characters)
{
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "\xE2\x82\xAC";  // three UTF-8 bytes each
    IO_SetKeyboardString(text.c_str());
    EXPECT_EQ(IO_KeyboardStringLength, 1024);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), text.substr(0, 1024 * 3));
    IO_Update();  // the raw copy holds the same text
    EXPECT_EQ(std::string(IO_GetKeyboardString()), text.substr(0, 1024 * 3));

    IO_SetKeyboardString("h\xC3\xA9llo");
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9llo");
    EXPECT_EQ(IO_KeyboardStringLength, 5);
    IO_SetKeyboardString("\xE2\x82");  // cut short before the terminator
    EXPECT_EQ(IO_KeyboardStringLength, 1);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_KeyboardStringLength, 0);
}

TEST_F(Input, SetLastCharWidensAsASignedByte)
{
    IO_SetLastChar(static_cast<char>(0xE9));
    EXPECT_EQ(IO_GetLastChar(), 0xFFE9);
    IO_SetLastChar('a');
    EXPECT_EQ(IO_GetLastChar(), 'a');
}

TEST_F(Input, MouseButtonsPerStep)
{
    IO_OnX11Button(1, 10, 20, true);
    IO_OnX11Button(1, 11, 21, false);
    IO_Update();
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_PointerPositions[0].x, 11);
    EXPECT_EQ(IO_MousePosition.y, 21);

    // X11 button 3 is the right button; held, it is pressed once.
    IO_OnX11Button(3, 0, 0, true);
    IO_Update();
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    EXPECT_EQ(IO_GetCurrentButton(0), 2);
    IO_Update();
    EXPECT_FALSE(IO_ButtonPressed(2, 0));
    EXPECT_TRUE(IO_ButtonDown(2, 0));

    // Releasing another button leaves no current button although the right one is still held.
    IO_OnX11Button(2, 0, 0, true);
    IO_OnX11Button(2, 0, 0, false);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentButton(0), 0);
    EXPECT_EQ(IO_GetLastButton(0), 3);
    EXPECT_TRUE(IO_ButtonDown(2, 0));
}

TEST_F(Input, WheelButtonsSetTheWheelFlagsAndNoButton)
{
    // A notch up (X11 button 4) is a press and a release within one step: the step sees the wheel turned up.
    IO_OnX11Button(4, 50, 60, true);
    IO_OnX11Button(4, 50, 60, false);
    IO_Update();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    EXPECT_EQ(IO_GetLastButton(0), 0);
    EXPECT_FALSE(IO_ButtonPressed(1, 0) || IO_ButtonPressed(2, 0) || IO_ButtonPressed(3, 0));
    EXPECT_EQ(IO_PointerPositions[0].x, 50);
    // The flag lasts one step.
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0));
    IO_OnX11Button(5, 50, 60, true);
    IO_OnX11Button(5, 50, 60, false);
    IO_Update();
    EXPECT_TRUE(IO_WheelDown(0));
    EXPECT_FALSE(IO_WheelUp(0));
    // Sideways scrolling (6, 7) and the side buttons (8, 9) are no button and no wheel.
    for (unsigned b : {6u, 7u, 8u, 9u}) {
        IO_OnX11Button(b, 50, 60, true);
        IO_OnX11Button(b, 50, 60, false);
    }
    IO_OnPointerMotion(70, 80);
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0) || IO_WheelDown(0));
    EXPECT_EQ(IO_GetLastButton(0), 0);
    EXPECT_EQ(IO_PointerPositions[0].y, 80);
    for (int d = 1; d < IO_DEVICE_COUNT; ++d) {
        EXPECT_EQ(IO_PointerPositions[d].x, 0);
        EXPECT_FALSE(IO_WheelUp(d));
        EXPECT_EQ(IO_GetCurrentButton(d), 0);
    }
}

// The pointer moves by the distance between the server's events; a warp of the game is matched with them
// by serial number, so that motion made before the server carried the warp out still counts, once.
TEST_F(Input, PointerWarpsKeepEveryMoveOnce)
{
    // 'e' a pointer event at (x, y) with that serial, 'w' a warp of the game to (x, y) with the serial of
    // its request, 'q' the server's answer to a query of the pointer, 's' a step that must see the pointer
    // at (x, y).
    struct SOp {
        char op;
        int x, y;
        unsigned long serial;
    };
    const SOp ops[] = {
        {'e', 480, 272, 100}, {'s', 480, 272, 0},
        // The step read 480 and warps back there (request 110). Before the server carries it out the
        // player moves 260 to the right (events 105, 108); then come the warp's own event and more motion.
        {'w', 480, 272, 110}, {'e', 600, 272, 105}, {'e', 740, 272, 108}, {'e', 480, 272, 110},
        {'e', 483, 270, 111}, {'s', 743, 270, 0},
        // A warp to where the pointer already is makes no event: the next motion counts from its target.
        {'w', 480, 272, 120}, {'s', 480, 272, 0}, {'e', 477, 272, 125}, {'s', 477, 272, 0},
        // Motion made before a warp and seen after it moves the position once; the step after, the
        // position follows the pointer again (the warp's target and what moved since).
        {'w', 100, 100, 130}, {'e', 487, 272, 129}, {'e', 100, 100, 130}, {'s', 110, 100, 0},
        {'s', 100, 100, 0},
        // A move out of the window makes no event: the query that comes before the warp (request 140, the
        // warp 141) finds the pointer there, and the move counts after the warp. An event made before the
        // query and taken after it is passed over; those made after it count.
        {'e', 480, 272, 135}, {'s', 480, 272, 0},
        {'w', 480, 272, 141}, {'q', 970, 272, 140}, {'e', 700, 272, 139}, {'e', 480, 272, 141},
        {'s', 970, 272, 0},
        {'w', 480, 272, 150}, {'e', 470, 272, 151}, {'s', 470, 272, 0},
    };
    int i = 0;
    for (const SOp& op : ops) {
        if (op.op == 'e') IO_OnPointerEvent(op.x, op.y, op.serial);
        if (op.op == 'w') IO_OnPointerWarp(op.x, op.y, op.serial);
        if (op.op == 'q') IO_OnPointerQuery(op.x, op.y, op.serial);
        if (op.op == 's') {
            IO_Update();
            EXPECT_EQ(IO_PointerPositions[0].x, op.x) << "operation " << i;
            EXPECT_EQ(IO_PointerPositions[0].y, op.y) << "operation " << i;
        }
        ++i;
    }
}

TEST_F(Input, ButtonClearAndScriptSetButtons)
{
    IO_OnMouseButtonDown(1);
    IO_Update();
    IO_ButtonClear(1, 0);
    IO_Update();
    EXPECT_FALSE(IO_ButtonDown(1, 0));

    IO_SetLastButton(3, 5);
    IO_SetCurrentButton(4, 5);
    EXPECT_EQ(IO_GetLastButton(5), 3);
    EXPECT_EQ(IO_GetCurrentButton(5), 0);
}

TEST_F(Input, OutOfRangeArgumentsGiveNothing)
{
    Press(XK_A, 'a');
    IO_OnMouseButtonDown(1);
    IO_OnMouseButtonDown(4);
    IO_OnMouseButtonDown(0);
    IO_Update();
    for (int k : {-1, 256, 100000}) {
        EXPECT_FALSE(IO_KeyDown(k));
        EXPECT_FALSE(IO_KeyPressed(k));
        EXPECT_FALSE(IO_KeyReleased(k));
        IO_KeyClear(k);
    }
    for (int d : {-1, 10}) {
        EXPECT_FALSE(IO_ButtonDown(1, d));
        EXPECT_EQ(IO_GetCurrentButton(d), 0);
        EXPECT_FALSE(IO_WheelUp(d));
        IO_SetLastButton(1, d);
        IO_ButtonClear(1, d);
    }
    for (int b : {0, 4}) EXPECT_FALSE(IO_ButtonDown(b, 0));
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetLastButton(0), 1);
}

TEST_F(Input, VirtualKeySlots)
{
    SVirtualKey* first = IO_FindFreeVirtualKey();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    first->flags = IO_VIRTUAL_KEY_IN_USE;
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 1);

    for (SVirtualKey* vk; (vk = IO_FindFreeVirtualKey()) != nullptr;) vk->flags = IO_VIRTUAL_KEY_IN_USE;
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);

    IO_DeleteVirtualKey(-1);
    IO_DeleteVirtualKey(128);
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    IO_DeleteVirtualKey(77);
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 77);
    IO_DeleteAllVirtualKeys();
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 0);

    IO_End();
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
    IO_DeleteAllVirtualKeys();
    IO_Init();
}

TEST_F(Input, VirtualKeyTouchesBecomeKeyAndButtonFlags)
{
    SVirtualKey* space = IO_FindFreeVirtualKey();
    *space = {IO_VIRTUAL_KEY_IN_USE, space->index, 0, 0, 100, 50, 100, 50, 0, 0, 32, 0};
    SVirtualKey* click = IO_FindFreeVirtualKey();
    *click = {IO_VIRTUAL_KEY_IN_USE, click->index, 200, 0, 300, 50, 100, 50, 0, 0, 0, 1};
    // Window pixels are halved into GUI coordinates.
    const float gui[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    auto touch = [](int x, int y) { IO_TouchPoints[0] = {IO_TOUCH_NEW, x, y, {0, 0}}; };
    auto step = [] { IO_Update(); };
    IO_GUIMatrix = gui;

    touch(20, 20);
    step();
    EXPECT_TRUE(IO_KeyPressed(32));
    EXPECT_FALSE(IO_KeyDown(32));
    EXPECT_EQ(IO_TouchPoints[0].flags, 0u);
    touch(20, 20);
    step();
    EXPECT_TRUE(IO_KeyDown(32));
    EXPECT_FALSE(IO_KeyPressed(32));
    step();
    EXPECT_TRUE(IO_KeyReleased(32));

    touch(500, 20);  // GUI x 250: the mouse button's key
    step();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    touch(200, 20);  // GUI x 100: the right edge lies outside
    step();
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_FALSE(IO_KeyPressed(32));

    // Without a GUI matrix a touch cannot be placed and is only dropped.
    IO_GUIMatrix = nullptr;
    touch(20, 20);
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed(32));
    EXPECT_EQ(IO_TouchPoints[0].flags, 0u);
}

}  // namespace
