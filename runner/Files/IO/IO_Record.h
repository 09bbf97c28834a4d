// IO_Record: recording the input state of every step to a file and driving a run from such a file.
#pragma once

#include <cstdint>

// One record per step, no header, little-endian.
constexpr int IO_RECORD_SIZE = 3034;

// Set by the command line ("-record", "-playback"); the file name is the parser's copy.
extern uint8_t IO_RecordFlag;
extern uint8_t IO_PlaybackFlag;
extern const char* IO_RecordFileName;

// Opens the file asked for (playback wins over recording); called by IO_Init.
void IO_OpenRecordFile();
// Closes the file and forgets it; called by IO_End.
void IO_CloseRecordFile();

// Writes the step state as the next record and flushes the file.
void IO_RecordStep();
// Reads the next record into the step state. A short last record sets the fields it covers; past the end
// the state keeps what the last record gave.
void IO_PlaybackStep();

// The record layout itself: the step state to bytes, and bytes to the step state.
void IO_EncodeRecord(uint8_t* record);
void IO_DecodeRecord(const uint8_t* record);
