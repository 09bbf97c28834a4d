// A fresh input state for each test: no recording, a new virtual key table, the first update done.
#pragma once

#include <gtest/gtest.h>

#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/Linux/IOM.h"

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        IO_RecordFlag = 0;
        IO_PlaybackFlag = 0;
        IO_RecordFileName = nullptr;
        IO_OnPointerMotion(0, 0);
        IO_GUIMatrix = nullptr;
        IO_Init();
        IO_Update();
    }

    void TearDown() override
    {
        IO_End();
        IO_RecordFlag = 0;
        IO_PlaybackFlag = 0;
        IO_RecordFileName = nullptr;
        IO_GUIMatrix = nullptr;
    }

    // What the event pump does for a key press and a key release.
    static void Press(unsigned keysym, char ch)
    {
        IO_OnKeyDown(keysym, ch);
        IO_OnKeyChar(keysym, ch);
    }
    static void Release(unsigned keysym, char ch) { IO_OnKeyUp(keysym, ch); }
};
