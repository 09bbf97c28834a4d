// Tests of the room and game requests and of the run globals' start values.
#include <gtest/gtest.h>

#include "Files/Code/Code_Error.h"

#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Global.h"

TEST(RoomCommands, RequestsSetThePendingRoomCode)
{
    New_Room = -1;
    Command_GameEnd();
    EXPECT_EQ(New_Room, -100);
    Command_GameRestart();
    EXPECT_EQ(New_Room, -200);
    New_Room = -1;

    // With no room in the table every room request is fatal and stops the run; the transition has no effect.
    Run_TransitionKind = 7;
    testing::internal::CaptureStdout();
    Command_RoomGoto(4, 12);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(New_Room, -400);
    EXPECT_EQ(Run_TransitionKind, 0);
    EXPECT_NE(log.find("Unexisting room number: 4"), std::string::npos);

    Run_RoomIndex = -1;  // the empty room order's first and last entry
    // A fatal report silences every later one until the game ends; each request is checked on its own.
    Code_ErrorEnded = false;
    testing::internal::CaptureStdout();
    Command_RoomNext(0);
    Code_ErrorEnded = false;
    Command_RoomPrevious(0);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Moving to next room after the last room."), std::string::npos);
    EXPECT_NE(log.find("Moving to previous room before the first room."), std::string::npos);
    New_Room = -1;
    Run_RoomIndex = 0;
}

TEST(RoomCommands, ScreenSaveWithoutANameOnlyReports)
{
    Code_ErrorEnded = false;  // an earlier fatal report in this process would silence this one
    testing::internal::CaptureStdout();
    Command_ScreenSave("");
    Command_ScreenSave(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Trying to save screen to empty image file name."),
              std::string::npos);
}

TEST(RunGlobals, StartValuesAndRelease)
{
    Run_Score = 9;
    Run_Lives = 3;
    Run_DrawEvents = false;
    Run_InitGlobals();
    EXPECT_EQ(Run_Score, 0);
    EXPECT_EQ(Run_Lives, -1);
    EXPECT_DOUBLE_EQ(Run_Health, 100.0);
    EXPECT_TRUE(Run_ShowScore);
    EXPECT_FALSE(Run_ShowLives);
    EXPECT_STREQ(Run_CaptionHealth, "Health: ");
    EXPECT_EQ(Run_CaptionScore, nullptr);
    EXPECT_EQ(Run_CursorSprite, -1);
    EXPECT_TRUE(Run_DrawEvents);
    EXPECT_EQ(Run_ApplicationSurface.id, APPLICATION_SURFACE_ID);
    EXPECT_EQ(Run_ApplicationSurface.width, -1);
    Run_FreeGlobals();
    EXPECT_EQ(Run_CaptionHealth, nullptr);
}
