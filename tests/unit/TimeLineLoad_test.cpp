// TimeLineLoad: the TMLN chunk read over a small hand-made image: the moments' first actions are read
// wherever their offsets point, and only a read outside the file is damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The image: the word at 32 (a code index) and at 60 (a text offset) of the file's start, the TMLN body
// at 128, one timeline record at 160 with two moments, their action lists at 192 and 200, an action
// record at 208, and the texts from 300.
constexpr uint32_t BODY = 128, RECORD = 160, LIST = 192, LIST_AT_START = 200, ACTION = 208;
constexpr uint32_t NAME = 300, START_TEXT = 310, ACTION_TEXT = 320, SIZE = 340;

void Put(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

std::vector<uint8_t> Image(uint32_t firstListAction)
{
    std::vector<uint8_t> bytes(SIZE, 0);
    Put(bytes, 32, 3);
    Put(bytes, 60, START_TEXT);
    Put(bytes, BODY, 1);
    Put(bytes, BODY + 4, RECORD);
    Put(bytes, RECORD, NAME);
    Put(bytes, RECORD + 4, 2);
    const uint32_t moments[4] = {5, LIST, 9, LIST_AT_START};
    for (int i = 0; i < 4; i++) Put(bytes, RECORD + 8 + 4 * i, moments[i]);
    Put(bytes, LIST, 1);
    Put(bytes, LIST + 4, ACTION);
    Put(bytes, LIST_AT_START, 1);
    Put(bytes, LIST_AT_START + 4, firstListAction);
    Put(bytes, ACTION + 32, 7);
    Put(bytes, ACTION + 60, ACTION_TEXT);
    std::memcpy(&bytes[NAME], "tl_flash", 9);
    std::memcpy(&bytes[START_TEXT], "x = 1", 6);
    std::memcpy(&bytes[ACTION_TEXT], "y = 2", 6);
    return bytes;
}

class TimeLineLoad : public testing::Test {
protected:
    void SetUp() override
    {
        m_bytecode = Code_HasBytecode;
        m_compiled = Code_CompiledGameMode;
        Code_CompiledGameMode = false;
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        Runner_SetGameData(nullptr, 0);
        DataFile_ClearFault();
        Code_HasBytecode = m_bytecode;
        Code_CompiledGameMode = m_compiled;
    }
    static bool Load(const std::vector<uint8_t>& bytes)
    {
        TimeLine_FreeAll();
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, true));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        DataFile_ClearFault();
        testing::internal::CaptureStdout();
        bool loaded = TimeLine_Load(data + BODY, RECORD - BODY, data);
        testing::internal::GetCapturedStdout();
        return loaded;
    }
    static const CEvent* Moment(int k)
    {
        const CTimeLine* line = TimeLine_Get(0);
        if (line == nullptr) return nullptr;
        TMomentAction action = line->GetEvent(k);
        return (action & 1) == 0 ? reinterpret_cast<const CEvent*>(action) : nullptr;
    }
    bool m_bytecode = true;
    bool m_compiled = true;
};

}  // namespace

// A moment whose first action lies at offset 0 reads its action record from the start of the file: the
// code index at 32, or the script text whose offset stands at 60.
TEST_F(TimeLineLoad, AFirstActionAtOffsetZeroIsReadFromTheStartOfTheFile)
{
    for (bool bytecode : {true, false}) {
        Code_HasBytecode = bytecode;
        ASSERT_TRUE(Load(Image(0))) << bytecode << ": " << DataFile_FaultText();
        EXPECT_FALSE(DataFile_HasFault());
        ASSERT_EQ(TimeLine_GetCount(), 1);
        EXPECT_STREQ(TimeLine_GetName(0), "tl_flash");
        ASSERT_EQ(TimeLine_Get(0)->GetCount(), 2);
        EXPECT_EQ(TimeLine_Get(0)->GetTime(1), 9);
        const CEvent* plain = Moment(0);
        const CEvent* atStart = Moment(1);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(atStart, nullptr);
        ASSERT_NE(atStart->GetCode(), nullptr);
        if (bytecode) {
            EXPECT_EQ(plain->GetCode()->GetIndex(), 7);
            EXPECT_EQ(atStart->GetCode()->GetIndex(), 3);
            EXPECT_STREQ(atStart->GetSourceText(), "");
        } else {
            EXPECT_STREQ(plain->GetSourceText(), "y = 2");
            EXPECT_STREQ(atStart->GetSourceText(), "x = 1");
        }
    }
}

// An action list or an action record that starts past the end of the file, or one whose words lie past
// it, is damage.
TEST_F(TimeLineLoad, ActionsOutsideTheFileAreDamage)
{
    struct Case {
        bool bytecode;
        uint32_t list, action;
    } cases[] = {{true, SIZE, 0},        {true, 0xFFFFFFFCu, 0},          {true, LIST_AT_START, SIZE},
                 {true, LIST_AT_START, 0xFFFFFFE0u}, {false, LIST_AT_START, SIZE - 40}};
    for (const Case& c : cases) {
        Code_HasBytecode = c.bytecode;
        std::vector<uint8_t> bytes = Image(c.action);
        Put(bytes, RECORD + 20, c.list);
        EXPECT_FALSE(Load(bytes)) << c.list << " " << c.action;
        EXPECT_TRUE(DataFile_HasFault());
    }
}
