// Event_Main: the code of one object event or timeline moment (the event performer's own units replace
// this with the whole event record; the data-file loader needs only its loading and compiling).
#include "Files/Object/Event_Main.h"

#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Runner/Runner_Form.h"

namespace {

// Builds event code from an action list inside the loaded data file and compiles it when it came
// as text. Load turns the list pointer into a file offset so that the DataFile functions can check
// each range before it is read. Compile then acts only on code made from text.
constexpr uint32_t kActionRecordSize = 64;
constexpr uint32_t kActionCodeIndexAt = 32;
// These four bytes end the 64-byte record, so one range check covers both words.
constexpr uint32_t kActionSourceAt = 60;

bool TextMode()
{
    return !Code_HasBytecode && !Code_CompiledGameMode;
}

}  // namespace

CEvent::~CEvent()
{
    delete m_code;
}

bool CEvent::Load(const uint8_t* actionList)
{
    const uint8_t* data = g_LoadedGame.data;
    // A pointer below the data would turn into a huge offset in the subtraction that follows.
    if (actionList == nullptr || data == nullptr || actionList < data) return DataFile_Damaged("an action list is missing");
    uint32_t listOffset = uint32_t(actionList - data);
    if (DataFile_At(listOffset, 8, "action list") == nullptr) return false;
    const uint8_t* action = DataFile_At(DataFile_U32(actionList + 4), kActionRecordSize, "action record");
    if (action == nullptr) return DataFile_Damaged("an action list has no first action");

    delete m_code;
    // Cleared at once because the text branch can still fail, and the destructor would then delete
    // the old code twice.
    m_code = nullptr;
    if (TextMode()) {
        const char* text = DataFile_Text(DataFile_U32(action + kActionSourceAt), "action text");
        if (DataFile_HasFault()) return false;
        m_sourceText = text != nullptr ? text : "";
        m_code = CCode::CCodeFromText(m_sourceText, false);
    } else {
        m_sourceText = "";
        m_code = CCode::CCodeFromIndex(int32_t(DataFile_U32(action + kActionCodeIndexAt)), false);
    }
    return true;
}

bool CEvent::Compile()
{
    if (!TextMode() || m_code == nullptr) return true;
    if (m_code->Compile("Object.event")) return true;
    char message[1024];
    snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s",
             m_code->GetCompileError() != nullptr ? m_code->GetCompileError() : "");
    RuntimeError("%s", message);
    return false;
}
