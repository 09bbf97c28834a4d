// Buffer_fuzz: libFuzzer target over what a buffer takes in from outside: a file's bytes copied in
// (IBuffer::LoadFromMemory, the core of buffer loading) at any offsets and sizes, Base64 text decoded
// into the buffer and on its own, then every value type read back until the end, as a game reads a loaded
// save. Input: buffer kind, alignment, start size, source offset, size, destination offset (one byte or
// one 16-bit word each), then the file bytes; the same bytes are the Base64 text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

namespace {

int16_t Word(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    constexpr size_t FIELDS = 10;
    if (size < FIELDS || size > 0x10000) return 0;
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    int kind = input[0] % 4;
    int alignment = input[1];
    int start = uint16_t(Word(input + 2)) % 4096;
    int sourceOffset = Word(input + 4);
    int count = Word(input + 6);
    int destOffset = Word(input + 8);
    const uint8_t* bytes = input + FIELDS;
    int length = int(size - FIELDS);

    IBuffer buffer(start, kind, alignment);
    buffer.LoadFromMemory(bytes, length, sourceOffset, count, destOffset);

    // The same bytes as Base64 text (up to its first zero byte), into the buffer and on their own.
    std::vector<char> text(bytes, bytes + length);
    text.push_back('\0');
    buffer.Base64Decode(text.data(), destOffset, count);
    std::vector<uint8_t> decoded(size_t(length) * 3 / 4 + 4);
    Base64_Decode(text.data(), int(decoded.size()), decoded.data(), true);

    // Every value type read back from the start to the end of the used bytes.
    buffer.Seek(0, 0);
    Value value = Value_MakeReal(0.0);
    for (int reads = 0; reads < 256; reads++) {
        int type = BUFFER_U8 + reads % (BUFFER_TEXT - BUFFER_U8 + 1);
        int before = buffer.GetPosition();
        buffer.Read(type, &value);
        Value_Free(&value);
        bool stuck = buffer.GetPosition() >= buffer.GetUsedSize() && buffer.GetPosition() == before;
        if (kind != BUFFER_WRAP && stuck) break;
    }
    for (int at = -2; at < buffer.GetSize() + 2 && at < 64; at += 7) {
        buffer.Peek(at, BUFFER_STRING, &value);
        Value_Free(&value);
    }
    return 0;
}
