// ChunkBuilder: one chunk body being written, with its references to be resolved once the file is laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace DataFile {

// Every distinct text once, in the order first asked for. The STRG writer places them; a reference to
// text i resolves through the label StringPool::Label(i).
class StringPool {
public:
    uint32_t Add(const std::string& text);
    uint32_t Count() const { return uint32_t(m_Texts.size()); }
    const std::string& Text(uint32_t index) const { return m_Texts[index]; }
    static std::string Label(uint32_t index) { return "str:" + std::to_string(index); }

private:
    std::vector<std::string> m_Texts;
    std::unordered_map<std::string, uint32_t> m_Index;
};

// A u32 in a body that becomes an absolute file offset: either a place in the same body, or a label
// (defined by any chunk) plus an addend.
struct Reference {
    uint32_t at = 0;
    bool local = true;
    uint32_t localOffset = 0;
    std::string label;
    uint32_t addend = 0;
};

// Labels name places that other chunks point to ("str:<i>" pool entries, "code:<k>" bytecode starts);
// each is defined once in the whole file.
class ChunkBuilder {
public:
    explicit ChunkBuilder(StringPool& pool) : m_Pool(pool) {}

    uint32_t Here() const { return uint32_t(m_Body.size()); }
    void U8(uint8_t value) { m_Body.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(uint32_t(value)); }
    void F32(float value);
    void Bool(bool value) { U32(value ? 1 : 0); }
    void Bytes(const void* data, size_t size);
    void Zeros(size_t count) { m_Body.insert(m_Body.end(), count, 0); }
    void Align4() { Zeros((4 - m_Body.size() % 4) % 4); }
    void SetU32(uint32_t at, uint32_t value);

    // The absolute offset of a pool text (its first byte), or 0 for no text.
    void Text(const std::string& text);
    void TextOrNone(const std::optional<std::string>& text);
    // The absolute offset of a place in this body.
    void Local(uint32_t localOffset) { LocalAt(Here(), localOffset); U32(0); }
    void LocalAt(uint32_t at, uint32_t localOffset);
    void LabelRef(const std::string& label, uint32_t addend = 0);
    void DefineLabel(const std::string& label);

    // A counted offset list: the count, then count zero words; the start of the words is returned, and
    // PointEntryHere makes entry i point at the current place.
    uint32_t OffsetList(uint32_t count);
    void PointEntryHere(uint32_t list, uint32_t i) { LocalAt(list + 4 * i, Here()); }

    // A resource list: an offset list over the slots, each present slot's record written right after
    // by writeRecord(record, index); an empty slot keeps offset 0.
    template <typename Record, typename WriteRecord>
    void RecordList(const std::vector<std::optional<Record>>& slots, WriteRecord writeRecord)
    {
        uint32_t list = OffsetList(uint32_t(slots.size()));
        for (uint32_t i = 0; i < slots.size(); i++) {
            if (!slots[i]) continue;
            PointEntryHere(list, i);
            writeRecord(*slots[i], i);
        }
    }

    // The first failure is kept; the file is not written when any chunk failed.
    void Fail(const std::string& message);
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    StringPool& Pool() { return m_Pool; }
    std::vector<uint8_t>& Body() { return m_Body; }
    const std::vector<uint8_t>& Body() const { return m_Body; }
    const std::vector<Reference>& References() const { return m_References; }
    const std::unordered_map<std::string, uint32_t>& Labels() const { return m_Labels; }

private:
    StringPool& m_Pool;
    std::vector<uint8_t> m_Body;
    std::vector<Reference> m_References;
    std::unordered_map<std::string, uint32_t> m_Labels;
    std::string m_Error;
};

// Little-endian word access to a byte vector, shared by the writers that patch bytes in place.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

}  // namespace DataFile
