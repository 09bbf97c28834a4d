// ChunkBuilder: little-endian fields, pooled texts and deferred references of one chunk body.
#include "datafile/ChunkBuilder.h"

#include <cstring>

namespace DataFile {

// Needs at + 3 to be inside the vector, as nothing here checks it; bytes 78 56 34 12 (hex) read as
// 0x12345678.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(value >> (8 * i));
}

uint32_t StringPool::Add(const std::string& text)
{
    auto found = m_Index.find(text);
    if (found != m_Index.end()) return found->second;
    // Taken before the push, so the index is the text's position in m_Texts; entries are never
    // removed, so it stays valid.
    uint32_t index = uint32_t(m_Texts.size());
    m_Texts.push_back(text);
    m_Index.emplace(text, index);
    return index;
}

void ChunkBuilder::U16(uint16_t value)
{
    U8(uint8_t(value));
    U8(uint8_t(value >> 8));
}

void ChunkBuilder::U32(uint32_t value)
{
    for (int i = 0; i < 4; i++) U8(uint8_t(value >> (8 * i)));
}

void ChunkBuilder::F32(float value)
{
    uint32_t bits;
    // Copies the bit pattern, not the numeric value: 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void ChunkBuilder::Bytes(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Body.insert(m_Body.end(), bytes, bytes + size);
}

void ChunkBuilder::SetU32(uint32_t at, uint32_t value)
{
    PutU32(m_Body, at, value);
}

void ChunkBuilder::Text(const std::string& text)
{
    // The pool entry starts with the length word; the reference is to the text after it.
    LabelRef(StringPool::Label(m_Pool.Add(text)), 4);
}

void ChunkBuilder::TextOrNone(const std::optional<std::string>& text)
{
    // The zero gets no Reference, so it stays 0 when references are resolved.
    if (text) Text(*text);
    else U32(0);
}

// Only records the reference; the caller must write the four bytes at `at` itself, as Local does
// with U32(0).
void ChunkBuilder::LocalAt(uint32_t at, uint32_t localOffset)
{
    Reference reference;
    reference.at = at;
    reference.localOffset = localOffset;
    m_References.push_back(reference);
}

void ChunkBuilder::LabelRef(const std::string& label, uint32_t addend)
{
    Reference reference;
    // Must be read before U32(0) below grows the body, or it would point past the placeholder.
    reference.at = Here();
    reference.local = false;
    reference.label = label;
    reference.addend = addend;
    m_References.push_back(reference);
    U32(0);
}

void ChunkBuilder::DefineLabel(const std::string& label)
{
    // On a duplicate, emplace keeps the first position.
    if (!m_Labels.emplace(label, Here()).second) Fail("label defined twice: " + label);
}

uint32_t ChunkBuilder::OffsetList(uint32_t count)
{
    U32(count);
    // Read after the count: called at offset 0 with count 3, it returns 4, and the first record
    // can start at 16.
    uint32_t list = Here();
    Zeros(size_t(count) * 4);
    return list;
}

// Does not stop the writer; callers return or carry on themselves.
void ChunkBuilder::Fail(const std::string& message)
{
    if (m_Error.empty()) m_Error = message;
}

}  // namespace DataFile
