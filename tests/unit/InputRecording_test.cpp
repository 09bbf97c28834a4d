// Input recording and playback: the record layout, replaying a run, short and odd files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InputFixture.h"

namespace {

constexpr unsigned XK_A = 0x61;
constexpr unsigned XK_B = 0x62;
constexpr unsigned XK_RIGHT = 0xFF53;

class InputRecording : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        path_ = ::testing::TempDir() + "input_recording_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".rec";
        std::remove(path_.c_str());
    }

    void TearDown() override
    {
        InputFixture::TearDown();
        std::remove(path_.c_str());
    }

    // Restarts the input with the given switches, as a new game of the runner would.
    void Restart(bool record, bool playback)
    {
        IO_End();
        IO_RecordFlag = record;
        IO_PlaybackFlag = playback;
        IO_RecordFileName = path_.c_str();
        IO_Init();
    }

    long FileSize() const
    {
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (f == nullptr) return -1;
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fclose(f);
        return size;
    }

    void WriteFile(const std::vector<uint8_t>& bytes) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // One record of the current step state.
    static std::vector<uint8_t> Record()
    {
        std::vector<uint8_t> record(IO_RECORD_SIZE);
        IO_EncodeRecord(record.data());
        return record;
    }

    std::string path_;
};

TEST_F(InputRecording, RecordLayout)
{
    Press(XK_A, 'a');
    IO_OnX11Button(3, 0x123, -2, true);
    IO_Update();
    IO_SetLastButton(2, 9);
    std::vector<uint8_t> r = Record();

    EXPECT_EQ(r[0], 'a');
    EXPECT_EQ(r[2], 'a');  // the keyboard string's first unit
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ(r[2052], 65);  // last key, little-endian
    EXPECT_EQ(r[2055], 0);
    EXPECT_EQ(r[2056], 65);  // current key
    EXPECT_EQ(r[2060 + 65], 1);
    EXPECT_EQ(r[2572 + 65], 1);
    EXPECT_EQ(r[2316 + 65], 0);
    EXPECT_EQ(r[2828], 2);  // last button of device 0
    EXPECT_EQ(r[2828 + 4 * 9], 2);
    EXPECT_EQ(r[2868], 2);          // current button of device 0
    EXPECT_EQ(r[2908 + 1], 1);      // right button of device 0 down
    EXPECT_EQ(r[2968 + 1], 1);      // and pressed
    for (int i = 3018; i < 3026; ++i) EXPECT_EQ(r[i], 0) << "reserved byte " << i;
    EXPECT_EQ(r[3026], 0x23);
    EXPECT_EQ(r[3027], 0x01);
    EXPECT_EQ(r[3030], 0xFE);  // y = -2
    EXPECT_EQ(r[3033], 0xFF);
}

// What steps of a recorded run showed: is the key pressed, down, released.
struct SeenKey {
    bool pressed;
    bool down;
    bool released;
};

TEST_F(InputRecording, RecordedRunPlaysBackToTheSameState)
{
    Restart(true, false);
    Press(XK_RIGHT, 0);
    IO_OnPointerMotion(640, 300);
    IO_Update();
    IO_SetKeyboardString("h\xC3\xA9");
    IO_Update();
    Release(XK_RIGHT, 0);
    IO_Update();
    const SeenKey expected[] = {{true, true, false}, {false, true, false}, {false, false, true}};
    EXPECT_EQ(FileSize(), 3 * IO_RECORD_SIZE);

    Restart(false, true);
    IO_OnMouseButtonDown(1);  // live input is ignored during playback
    Press(XK_A, 'a');
    for (const SeenKey& seen : expected) {
        IO_Update();
        EXPECT_EQ(IO_KeyPressed(39), seen.pressed);
        EXPECT_EQ(IO_KeyDown(39), seen.down);
        EXPECT_EQ(IO_KeyReleased(39), seen.released);
        EXPECT_FALSE(IO_ButtonDown(1, 0));
        EXPECT_FALSE(IO_KeyDown(65));
        EXPECT_EQ(IO_PointerPositions[0].x, 640);
        EXPECT_EQ(IO_MousePosition.y, 300);
    }
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9");
    EXPECT_EQ(IO_GetLastKey(), 39);

    // Past the end the held state of the last record stays and no flags fire.
    IO_Update();
    EXPECT_FALSE(IO_KeyReleased(39));
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9");
    EXPECT_FALSE(IO_ButtonDown(1, 0));
}

TEST_F(InputRecording, HundredStepsMakeHundredRecords)
{
    Restart(true, false);
    for (int i = 0; i < 100; ++i) IO_Update();
    EXPECT_EQ(FileSize(), 303400);
}

TEST_F(InputRecording, PlaybackWinsOverRecording)
{
    Restart(true, false);
    Press(XK_A, 'a');
    IO_Update();
    Restart(true, true);
    EXPECT_EQ(IO_RecordFlag, 0);
    for (int i = 0; i < 3; ++i) IO_Update();
    EXPECT_EQ(FileSize(), IO_RECORD_SIZE);
    EXPECT_TRUE(IO_KeyDown(65));
}

TEST_F(InputRecording, MissingFiles)
{
    // A record file that cannot be made: the game runs on live input, and nothing is said.
    path_ = ::testing::TempDir() + "no_such_dir/input.rec";
    testing::internal::CaptureStdout();
    Restart(true, false);
    Press(XK_A, 'a');
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(65));

    // A playback file that cannot be read: no input at all.
    Restart(false, true);
    Press(XK_A, 'a');
    IO_Update();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(InputRecording, ShortLastRecordSetsTheFieldsItCovers)
{
    Press(XK_A, 'a');
    IO_OnPointerMotion(10, 20);
    IO_Update();
    std::vector<uint8_t> bytes = Record();
    Release(XK_A, 'a');
    Press(XK_B, 'b');
    IO_OnPointerMotion(30, 40);
    IO_Update();
    std::vector<uint8_t> second = Record();
    // Cut just before the key pressed flags: the string, the keys, the down and released flags arrive.
    bytes.insert(bytes.end(), second.begin(), second.begin() + 2572);
    WriteFile(bytes);

    testing::internal::CaptureStdout();
    Restart(false, true);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(65));
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    EXPECT_EQ(IO_GetCurrentKey(), 66);
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyReleased(65));
    EXPECT_TRUE(IO_KeyDown(66));
    EXPECT_FALSE(IO_KeyPressed(66));  // not in the file: cleared as in every step
    EXPECT_EQ(IO_MousePosition.x, 10);
    IO_Update();  // the end of the file
    EXPECT_TRUE(IO_KeyDown(66));
    EXPECT_FALSE(IO_KeyReleased(65));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A file shorter than one record gives just the fields it holds.
    WriteFile({'c', 0, 'c', 0, 0, 0, 0});
    Restart(false, true);
    IO_Update();
    EXPECT_EQ(IO_GetLastChar(), 'c');
    EXPECT_STREQ(IO_GetKeyboardString(), "c");
}

TEST_F(InputRecording, RecordsPlayBackAsTheyStand)
{
    // Values live input never makes are still only numbers and flags: they replay as written.
    IO_Update();
    std::vector<uint8_t> odd = Record();
    for (int i = 2; i < 2052; i += 2) odd[i] = 'x';  // no terminator in the keyboard string
    odd[2057] = 0x01;                                // current key 300
    odd[2056] = 0x2C;
    odd[2868] = 4;  // current button 4 of device 0
    Press(XK_A, 'a');
    IO_Update();
    std::vector<uint8_t> next = Record();
    odd.insert(odd.end(), next.begin(), next.end());
    WriteFile(odd);

    testing::internal::CaptureStdout();
    Restart(false, true);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), 300);
    EXPECT_EQ(IO_GetCurrentButton(0), 4);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(IO_STRING_UNITS, 'x'));
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
