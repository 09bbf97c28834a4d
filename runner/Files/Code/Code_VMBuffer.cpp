// Code_VMBuffer: byte buffers of bytecode and debug information, the growing write buffer of the
// generator, the instruction word format and jump labels.
#include "Files/Code/Code_VMBuffer.h"

#include <cstdarg>
#include <cstring>

#include "Files/Code/VM_Handlers.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

// Stores bytecode as little-endian 32-bit words and keeps the strings that the code names. The
// emitters build an instruction word and append it, with its operand, through the write buffer,
// which grows as needed. Branches go through labels: one to a placed label gets its offset at
// once, others wait as fixups until PlaceLabel patches them. Positions are kept as byte offsets
// because growing can move the data. On destruction the data is freed only if owned, while the
// exit items, strings and prepared form are released in either case.
VMBuffer::~VMBuffer()
{
    if (m_owned) MemoryManager::Free(m_data);
    m_data = nullptr;
    MemoryManager::Free(m_exitItems);
    m_exitItems = nullptr;
    for (int32_t i = 0; i < m_stringCount; ++i) MemoryManager::Free(m_strings[i]);
    MemoryManager::Free(m_strings);
    m_strings = nullptr;
    VM_FreePrepared(m_prepared);
    m_prepared = nullptr;
}

uint32_t VMBuffer::AddString(const char* text)
{
    // Equal texts share one entry, and null counts as the empty text both here and when stored.
    for (int32_t i = 0; i < m_stringCount; ++i) {
        if (strcmp(m_strings[i], text != nullptr ? text : "") == 0) return VM_OWN_STRING | uint32_t(i);
    }
    // Only the array of pointers can move; the texts are separate blocks, so pointers from
    // GetString stay good while strings are added.
    m_strings = static_cast<char**>(
        MemoryManager::ReAlloc(m_strings, uint32_t((m_stringCount + 1) * sizeof(char*)), __FILE__, __LINE__));
    m_strings[m_stringCount] = String_Duplicate(text != nullptr ? text : "");
    // The second distinct text gets slot 1 and operand 0x80000001.
    return VM_OWN_STRING | uint32_t(m_stringCount++);
}

const char* VMBuffer::GetString(uint32_t operand) const
{
    // The top bit is dropped without being tested, so the caller must first know that the operand
    // names one of these strings.
    uint32_t index = operand & ~VM_OWN_STRING;
    return index < uint32_t(m_stringCount) ? m_strings[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// VMWriteBuffer
// ---------------------------------------------------------------------------------------------------

VMWriteBuffer::VMWriteBuffer(int capacity)
{
    // Reserve grows by doubling, which would never end from a capacity of 0.
    if (capacity < 4) capacity = 4;
    m_data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(capacity), __FILE__, __LINE__, true));
    m_owned = true;
    m_size = capacity;
    m_cursor = m_data;
}

void VMWriteBuffer::Reserve(int bytes)
{
    if (GetFree() >= bytes) return;
    int used = GetUsed();
    // With capacity 16, 12 bytes used and 12 wanted, 4 are free, so the capacity doubles once to
    // 32.
    int capacity = m_size;
    while (capacity - used < bytes) capacity *= 2;
    m_data = static_cast<uint8_t*>(
        MemoryManager::ReAlloc(m_data, static_cast<uint32_t>(capacity), __FILE__, __LINE__));
    m_size = capacity;
    // The block may have moved, so the cursor is rebuilt from the count taken before. Pointers
    // from GetData or GetCursor do not survive this call.
    m_cursor = m_data + used;
}

// Does not check for room: the caller must have reserved 4 bytes. Shifting out single bytes keeps
// the order the same on any host.
void VMWriteBuffer::PutWord(uint32_t word)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    memcpy(m_cursor, bytes, 4);
    m_cursor += 4;
}

void VMWriteBuffer::Write(int count, ...)
{
    Reserve(4 * count);
    va_list args;
    va_start(args, count);
    // Each argument is read as 32 bits, so a double or a 64-bit integer must go through its own
    // writer.
    for (int i = 0; i < count; ++i) PutWord(va_arg(args, uint32_t));
    va_end(args);
}

void VMWriteBuffer::WriteDouble(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    WriteInt64(bits);
}

void VMWriteBuffer::WriteFloat(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    WriteInt(bits);
}

void VMWriteBuffer::WriteInt(uint32_t n)
{
    Reserve(4);
    PutWord(n);
}

void VMWriteBuffer::WriteInt64(uint64_t n)
{
    Reserve(8);
    // The low word goes first, so the 8 bytes as a whole are little-endian too.
    PutWord(static_cast<uint32_t>(n));
    PutWord(static_cast<uint32_t>(n >> 32));
}

void VMWriteBuffer::WriteBool(bool b)
{
    WriteInt(b ? 1u : 0u);
}

uint32_t VMWriteBuffer::ReadWord(int offset) const
{
    // The offset is not checked; it must lie within words already written. Reading bytes needs no
    // alignment.
    const uint8_t* p = m_data + offset;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void VMWriteBuffer::PatchWord(int offset, uint32_t word)
{
    uint8_t* p = m_data + offset;
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
    p[2] = static_cast<uint8_t>(word >> 16);
    p[3] = static_cast<uint8_t>(word >> 24);
}

// ---------------------------------------------------------------------------------------------------
// Instruction format
// ---------------------------------------------------------------------------------------------------

int Code_OperandSize(uint8_t typeByte)
{
    // These sizes must agree with what WriteOperand writes, or a reader would lose step with the
    // code. An immediate has its value in the word itself and adds nothing.
    switch (typeByte & 0xF) {
    case VMT_DOUBLE:
    case VMT_LONG: return 8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
    case VMT_VARIABLE:
    case VMT_STRING: return 4;
    default: return 0;
    }
}

int VMInstruction_Size(const uint8_t* data)
{
    uint8_t opcode = data[3];
    // Bit 0x40 of the opcode marks instructions with an operand: a push (0xC0) of a double takes 4
    // + 8 = 12 bytes. VMO_BREAK has the bit as well, but its type 15 adds no bytes.
    if (opcode & 0x40) return 4 + Code_OperandSize(data[2]);
    return 4;
}

// ---------------------------------------------------------------------------------------------------
// Emitters and labels
// ---------------------------------------------------------------------------------------------------

void VMGenerator::EmitOp1(uint8_t opcode, uint8_t type)
{
    m_code->Write(1, static_cast<uint32_t>(opcode) << 24 | static_cast<uint32_t>(type) << 16);
}

void VMGenerator::EmitOp2(uint8_t opcode, uint8_t type1, uint8_t type2)
{
    // The first type takes the low nibble: VMO_CONV with types 2 and 5 gives 0x03520000.
    m_code->Write(1, static_cast<uint32_t>(opcode) << 24 | static_cast<uint32_t>(type1 | type2 << 4) << 16);
}

void VMGenerator::WriteOperand(uint8_t type, double real, int64_t integer)
{
    switch (type) {
    case VMT_DOUBLE: m_code->WriteDouble(real); break;
    case VMT_FLOAT: m_code->WriteFloat(static_cast<float>(real)); break;
    case VMT_INT:
    case VMT_VARIABLE:
    case VMT_STRING: m_code->WriteInt(static_cast<uint32_t>(integer)); break;
    case VMT_LONG: m_code->WriteInt64(static_cast<uint64_t>(integer)); break;
    case VMT_BOOL: m_code->WriteBool(integer != 0); break;
    default: break;
    }
}

void VMGenerator::EmitOp1Operand(uint8_t opcode, uint8_t type, double operand)
{
    EmitOp1(opcode, type);
    // Both forms of the number are passed on, and the type picks the one that is written.
    WriteOperand(type, operand, Real_ToInt64(operand));
}

void VMGenerator::EmitOp1Operand(uint8_t opcode, uint8_t type, int64_t operand)
{
    EmitOp1(opcode, type);
    WriteOperand(type, static_cast<double>(operand), operand);
}

void VMGenerator::EmitOp2Operand(uint8_t opcode, uint8_t type1, uint8_t type2, int64_t operand)
{
    EmitOp2(opcode, type1, type2);
    // Only the first type decides the operand's size, as it does in VMInstruction_Size.
    WriteOperand(type1, static_cast<double>(operand), operand);
}

void VMGenerator::EmitBreak(uint16_t value)
{
    m_code->Write(1, 0xFFu << 24 | 0x0Fu << 16 | value);
}

void VMGenerator::EmitBranch(uint8_t opcode, VMLabel* label)
{
    // Taken before the word is written, since offsets count from the branch word itself, not from
    // the one after it.
    int here = m_code->GetUsed();
    if (label->placed) {
        // A backward branch: from 20 to a label at 8 the offset is -12 / 4 = -3, stored as
        // 0xFFFFFD. VMWord_BranchOffset restores the sign.
        uint32_t offset = static_cast<uint32_t>((label->position - here) / 4) & 0xFFFFFF;
        m_code->Write(1, static_cast<uint32_t>(opcode) << 24 | offset);
        return;
    }
    VMFixup* fixup = static_cast<VMFixup*>(MemoryManager::Alloc(sizeof(VMFixup), __FILE__, __LINE__, true));
    fixup->position = here;
    fixup->next = label->fixups;
    label->fixups = fixup;
    m_code->Write(1, static_cast<uint32_t>(opcode) << 24);
}

VMLabel* VMGenerator::NewLabel(const char* name)
{
    VMLabel* label = static_cast<VMLabel*>(MemoryManager::Alloc(sizeof(VMLabel), __FILE__, __LINE__, true));
    // Keeps the pointer, not a copy, so the text must outlive the label.
    label->name = name;
    return label;
}

void VMGenerator::PlaceLabel(VMLabel* label)
{
    label->position = m_code->GetUsed();
    label->placed = true;
    while (label->fixups != nullptr) {
        VMFixup* fixup = label->fixups;
        uint32_t word = m_code->ReadWord(fixup->position);
        // A branch at 8 with the label at 24 gets 16 / 4 = 4. The mask below keeps the opcode in
        // the top byte.
        uint32_t offset = static_cast<uint32_t>((label->position - fixup->position) / 4) & 0xFFFFFF;
        m_code->PatchWord(fixup->position, (word & 0xFF000000u) | offset);
        label->fixups = fixup->next;
        MemoryManager::Free(fixup);
    }
}

void VMGenerator::FreeLabel(VMLabel* label)
{
    if (label == nullptr) return;
    // Fixups remain only if the label was never placed; their branches then keep offset 0.
    while (label->fixups != nullptr) {
        VMFixup* next = label->fixups->next;
        MemoryManager::Free(label->fixups);
        label->fixups = next;
    }
    MemoryManager::Free(label);
}
