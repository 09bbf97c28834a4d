// IBuffer: a byte buffer with typed writes and reads of values.
#include "Files/Buffer/IBuffer.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

// The text that stands for a null text in the buffer.
const char NULL_TEXT_MARKER[] = "\x04";

}  // namespace

IBuffer::~IBuffer()
{
    Value_Free(&m_scratch);
}

void IBuffer::WriteS32(int32_t n)
{
    Value_SetReal(&m_scratch, n);
    Write(BUFFER_S32, &m_scratch);
}

void IBuffer::WriteF64(double d)
{
    Value_SetReal(&m_scratch, d);
    Write(BUFFER_F64, &m_scratch);
}

// The scratch value borrows the text for the one write and lets go of it without freeing it.
void IBuffer::WriteString(const char* text)
{
    Value_Free(&m_scratch);
    m_scratch.kind = VALUE_STRING;
    m_scratch.str = const_cast<char*>(text != nullptr ? text : NULL_TEXT_MARKER);
    Write(BUFFER_STRING, &m_scratch);
    m_scratch = Value_MakeReal(0.0);
}

void IBuffer::WriteBool(bool b)
{
    Value_SetReal(&m_scratch, b ? 1.0 : 0.0);
    Write(BUFFER_S32, &m_scratch);
}

bool IBuffer::ReadBool()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_S32, &m_scratch);
    return !Value_IsReal(&m_scratch) || m_scratch.real != 0.0;
}

int32_t IBuffer::ReadS32()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_S32, &m_scratch);
    double d = Value_IsReal(&m_scratch) ? m_scratch.real : 0.0;
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int32_t>(d);
}

double IBuffer::ReadF64()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_F64, &m_scratch);
    return Value_IsReal(&m_scratch) ? m_scratch.real : 0.0;
}

// The text the read left in the scratch value is handed over as the new copy.
char* IBuffer::ReadString()
{
    Value_SetReal(&m_scratch, 0.0);
    if (Read(BUFFER_STRING, &m_scratch) != 0 || !Value_IsString(&m_scratch)) {
        Value_SetReal(&m_scratch, 0.0);
        return nullptr;
    }
    char* text = m_scratch.str;
    m_scratch = Value_MakeReal(0.0);
    if (text != nullptr && std::strcmp(text, NULL_TEXT_MARKER) == 0) {
        MemoryManager::Free(text);
        return nullptr;
    }
    return text;
}
