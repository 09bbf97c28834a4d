// Event_Main: the code of one object event or timeline moment (the event performer's own units replace
// this with the whole event record; the data-file loader needs only its loading and compiling).
#pragma once

#include <cstdint>

class CCode;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the first action of an action list {u32 count, offsets...} of the data file: its code index
    // (bytecode or compiled game) or, in a game with neither, its script text. A list or action record
    // outside the file is damage: false.
    bool Load(const uint8_t* actionList);
    // Compiles code that came as text; true when there was nothing to compile.
    bool Compile();

    CCode* GetCode() const { return m_code; }
    const char* GetSourceText() const { return m_sourceText; }

private:
    CCode* m_code = nullptr;
    const char* m_sourceText = nullptr;
};
