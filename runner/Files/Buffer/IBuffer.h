// IBuffer: a byte buffer with typed writes and reads of values.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

// Data types of the typed operations used by saved forms.
enum EBufferDataType : int {
    BUFFER_S32 = 6,
    BUFFER_F64 = 9,
    BUFFER_STRING = 11,
};

// Virtual operations in slot order: destructor, Write, Read; the further operations of the byte buffers
// (Seek, Peek, Poke, Save, Load, ...) follow Read in that order when they are built.
class IBuffer {
public:
    virtual ~IBuffer();

    // Writes the value as the data type at the position: 0 done, -1 unsupported type or null text, -2 no room.
    virtual int Write(int type, const Value* value) = 0;
    // Reads the data type at the position into out: 0 (out holds the value, or real -3 past the end),
    // -1 unsupported type.
    virtual int Read(int type, Value* out) = 0;

    // Typed helpers over Write and Read through the scratch value.
    void WriteS32(int32_t n);
    void WriteF64(double d);
    // A null text is written as the one-character text of code 4.
    void WriteString(const char* text);
    int32_t ReadS32();
    // A flag as a signed 32-bit 0 or 1; reading gives true for anything but 0 (NaN included).
    void WriteBool(bool b);
    bool ReadBool();
    double ReadF64();
    // A new memory-manager text, or null for the null marker and for a failed read.
    char* ReadString();

protected:
    IBuffer() = default;

    Value m_scratch;
};
