// IO_Record: recording the input state of every step to a file and driving a run from such a file.
#include "Files/IO/IO_Record.h"

#include <cstdio>
#include <cstring>

#include "Files/IO/IO_Main.h"

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

uint8_t IO_RecordFlag;
uint8_t IO_PlaybackFlag;
const char* IO_RecordFileName;

namespace {

// One handle serves both modes: IO_OpenRecordFile opens it for writing or for reading, and the
// step functions test only whether it is null, not the flags. Null makes both of them do nothing.
FILE* s_RecordFile;

// Offsets of the fields inside one record.
constexpr int OFS_LAST_CHAR = 0;
// Each offset is the previous one plus the size of its field, so a changed field moves all that
// follow. The string takes 1025 units of 2 bytes: 2 + 2050 = 2052, where the last key starts.
constexpr int OFS_STRING = 2;
constexpr int OFS_LAST_KEY = 2052;
constexpr int OFS_CURRENT_KEY = 2056;
constexpr int OFS_KEY_DOWN = 2060;
constexpr int OFS_KEY_RELEASED = 2316;
constexpr int OFS_KEY_PRESSED = 2572;
// One 4-byte value per device: 2828 + 10 * 4 = 2868.
constexpr int OFS_LAST_BUTTON = 2828;
constexpr int OFS_CURRENT_BUTTON = 2868;
constexpr int OFS_BUTTON_DOWN = 2908;
constexpr int OFS_BUTTON_RELEASED = 2938;
constexpr int OFS_BUTTON_PRESSED = 2968;
constexpr int OFS_WHEEL_UP = 2998;
constexpr int OFS_WHEEL_DOWN = 3008;
// Eight bytes that hold no state: written as 0 and skipped when decoding.
constexpr int OFS_RESERVED = 3018;
constexpr int OFS_POINTER_X = 3026;
constexpr int OFS_POINTER_Y = 3030;
// Checks only the end of the layout; a wrong offset in the middle would still compile.
static_assert(OFS_POINTER_Y + 4 == IO_RECORD_SIZE, "the record layout fills the record");
static_assert(OFS_LAST_KEY - OFS_STRING == IO_STRING_UNITS * 2, "the string holds every unit");

// The [device][button] arrays are contiguous, so one copy of 10 * 3 = 30 bytes moves a whole
// array, device by device.
constexpr int BUTTON_FLAGS = IO_DEVICE_COUNT * IO_BUTTON_COUNT;

// ---------------------------------------------------------------------------------------------------
// Little-endian fields
// ---------------------------------------------------------------------------------------------------

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, int32_t value)
{
    // Shifting the unsigned form gives the two's complement bytes for negative values too: -2 is
    // stored as FE FF FF FF.
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t Get32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // overflow a signed int.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The record layout
// ---------------------------------------------------------------------------------------------------

void IO_EncodeRecord(uint8_t* record)
{
    // The step copy is recorded, not IO_RawState, so a record holds what the game read in that
    // step.
    const SIOStepState& s = IO_KeyState;
    Put16(record + OFS_LAST_CHAR, s.lastChar);
    for (int i = 0; i < IO_STRING_UNITS; ++i) Put16(record + OFS_STRING + 2 * i, s.keyboardString[i]);
    Put32(record + OFS_LAST_KEY, s.lastKey);
    Put32(record + OFS_CURRENT_KEY, s.currentKey);
    std::memcpy(record + OFS_KEY_DOWN, s.keyDown, IO_KEY_COUNT);
    std::memcpy(record + OFS_KEY_RELEASED, s.keyReleased, IO_KEY_COUNT);
    std::memcpy(record + OFS_KEY_PRESSED, s.keyPressed, IO_KEY_COUNT);
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) {
        Put32(record + OFS_LAST_BUTTON + 4 * d, s.lastButton[d]);
        Put32(record + OFS_CURRENT_BUTTON + 4 * d, s.currentButton[d]);
    }
    std::memcpy(record + OFS_BUTTON_DOWN, s.buttonDown, BUTTON_FLAGS);
    std::memcpy(record + OFS_BUTTON_RELEASED, s.buttonReleased, BUTTON_FLAGS);
    std::memcpy(record + OFS_BUTTON_PRESSED, s.buttonPressed, BUTTON_FLAGS);
    std::memcpy(record + OFS_WHEEL_UP, s.wheelUp, IO_DEVICE_COUNT);
    std::memcpy(record + OFS_WHEEL_DOWN, s.wheelDown, IO_DEVICE_COUNT);
    // The caller may pass an uninitialised buffer; this fills the one gap between the fields, so
    // every byte of the record is defined.
    std::memset(record + OFS_RESERVED, 0, OFS_POINTER_X - OFS_RESERVED);
    Put32(record + OFS_POINTER_X, IO_MousePosition.x);
    Put32(record + OFS_POINTER_Y, IO_MousePosition.y);
}

void IO_DecodeRecord(const uint8_t* record)
{
    SIOStepState& s = IO_KeyState;
    s.lastChar = Get16(record + OFS_LAST_CHAR);
    for (int i = 0; i < IO_STRING_UNITS; ++i) s.keyboardString[i] = Get16(record + OFS_STRING + 2 * i);
    s.lastKey = Get32(record + OFS_LAST_KEY);
    s.currentKey = Get32(record + OFS_CURRENT_KEY);
    std::memcpy(s.keyDown, record + OFS_KEY_DOWN, IO_KEY_COUNT);
    std::memcpy(s.keyReleased, record + OFS_KEY_RELEASED, IO_KEY_COUNT);
    std::memcpy(s.keyPressed, record + OFS_KEY_PRESSED, IO_KEY_COUNT);
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) {
        s.lastButton[d] = Get32(record + OFS_LAST_BUTTON + 4 * d);
        s.currentButton[d] = Get32(record + OFS_CURRENT_BUTTON + 4 * d);
    }
    std::memcpy(s.buttonDown, record + OFS_BUTTON_DOWN, BUTTON_FLAGS);
    std::memcpy(s.buttonReleased, record + OFS_BUTTON_RELEASED, BUTTON_FLAGS);
    std::memcpy(s.buttonPressed, record + OFS_BUTTON_PRESSED, BUTTON_FLAGS);
    std::memcpy(s.wheelUp, record + OFS_WHEEL_UP, IO_DEVICE_COUNT);
    std::memcpy(s.wheelDown, record + OFS_WHEEL_DOWN, IO_DEVICE_COUNT);
    IO_MousePosition = {Get32(record + OFS_POINTER_X), Get32(record + OFS_POINTER_Y)};
    // The position is kept in two places, and both must agree after a decode.
    IO_PointerPositions[0] = IO_MousePosition;
}

// ---------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------

void IO_OpenRecordFile()
{
    // Closing first lets a repeated call start over without leaking the handle, and leaves it null
    // if the function returns early.
    IO_CloseRecordFile();
    if ((!IO_RecordFlag && !IO_PlaybackFlag) || IO_RecordFileName == nullptr) return;

    // This mode empties an existing file of that name.
    const char* mode = "w+b";
    if (IO_PlaybackFlag) {
        // With both flags set, clearing this one leaves playback as the only active mode.
        IO_RecordFlag = 0;
        mode = "rb";
    }
    // When the file does not open, recording simply does not happen; playback stays on, so the game gets
    // no input at all.
    s_RecordFile = std::fopen(IO_RecordFileName, mode);
    if (s_RecordFile == nullptr) return;
    // Must come before the first read or write on the stream.
    std::setvbuf(s_RecordFile, nullptr, _IONBF, 0);
}

void IO_CloseRecordFile()
{
    if (s_RecordFile != nullptr) std::fclose(s_RecordFile);
    s_RecordFile = nullptr;
}

void IO_RecordStep()
{
    if (s_RecordFile == nullptr) return;
    uint8_t record[IO_RECORD_SIZE];
    IO_EncodeRecord(record);
    std::fwrite(record, 1, sizeof record, s_RecordFile);
    std::fflush(s_RecordFile);
}

void IO_PlaybackStep()
{
    if (s_RecordFile == nullptr) return;
    // A short last record changes only the fields it covers: it is laid over the present state.
    uint8_t record[IO_RECORD_SIZE];
    // The buffer is filled from the present state first, so bytes that the read does not reach
    // decode back to their own values. If 2060 bytes arrive, the last character, string and two
    // keys change, and everything from the key flags on stays.
    IO_EncodeRecord(record);
    // With an item size of 1 the result counts bytes, so a partial record is told apart from the
    // end of the file.
    size_t got = std::fread(record, 1, sizeof record, s_RecordFile);
    if (got == 0) return;  // the end: held keys and buttons of the last record stay
    IO_DecodeRecord(record);
}
