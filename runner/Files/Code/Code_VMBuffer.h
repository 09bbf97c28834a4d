// Code_VMBuffer: byte buffers of bytecode and debug information, the growing write buffer of the
// generator, the instruction word format and jump labels.
#pragma once

#include <cstdint>

// A sized run of bytes: owned when made by the generator, a view of the data file otherwise (a view is
// never destroyed; its creator clears data first when it must be).
class VMBuffer {
public:
    VMBuffer() = default;
    virtual ~VMBuffer();

    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    uint8_t* GetData() const { return m_data; }
    int32_t GetSize() const { return m_size; }

    int32_t m_size = 0;
    uint8_t* m_data = nullptr;
    bool m_owned = false;  // a view of the data file is never freed
    int8_t m_verdict = 0;  // the bytecode check: 0 not made yet, 1 passed, -1 failed
    // From the bytecode check: the items that each exit and return leaves beneath it, which leaving
    // releases. Records {offset, count, count type bytes from the bottom}, owned; null when none own
    // memory.
    uint8_t* m_exitItems = nullptr;
    int32_t m_exitItemsSize = 0;
    // The string constants of code compiled at run time, owned; a push of a string whose operand has the
    // top bit set names one of these instead of the data file's string table.
    char** m_strings = nullptr;
    int32_t m_stringCount = 0;
    // The machine's internal form of the checked code, made when it first runs (VM_Threaded), owned.
    struct SVMPrepared* m_prepared = nullptr;

    // Keeps a copy of the text and gives its operand (the top bit set).
    uint32_t AddString(const char* text);
    // The text of such an operand, null when it names none.
    const char* GetString(uint32_t operand) const;
};

constexpr uint32_t VM_OWN_STRING = 0x80000000u;

// While writing, the size holds the capacity; Finish turns it into the bytes written.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int capacity);
    ~VMWriteBuffer() override = default;

    // Doubles the capacity until bytes more fit.
    void Reserve(int bytes);
    // Appends count 32-bit words, little-endian.
    void Write(int count, ...);
    void WriteDouble(double d);
    void WriteFloat(float f);
    void WriteInt(uint32_t n);
    void WriteInt64(uint64_t n);
    void WriteBool(bool b);

    int GetFree() const { return m_size - GetUsed(); }
    int GetUsed() const { return static_cast<int>(m_cursor - m_data); }
    uint8_t* GetCursor() const { return m_cursor; }
    void Finish() { m_size = GetUsed(); }

    // The 32-bit word at a byte offset (for patching).
    uint32_t ReadWord(int offset) const;
    void PatchWord(int offset, uint32_t word);

private:
    void PutWord(uint32_t word);

    uint8_t* m_cursor = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Instruction format: opcode in bits 24-31, type nibbles in 16-19 and 20-23, a 16-bit immediate in 0-15;
// branches carry a signed 24-bit word offset in 0-23
// ---------------------------------------------------------------------------------------------------

enum EVMType : uint8_t {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT = 2,
    VMT_LONG = 3,
    VMT_BOOL = 4,
    VMT_VARIABLE = 5,
    VMT_STRING = 6,
    VMT_IMMEDIATE = 15,
};

enum EVMOpcode : uint8_t {
    VMO_CONV = 0x03, VMO_MUL = 0x04, VMO_DIV = 0x05, VMO_REM = 0x06, VMO_MOD = 0x07, VMO_ADD = 0x08,
    VMO_SUB = 0x09, VMO_AND = 0x0A, VMO_OR = 0x0B, VMO_XOR = 0x0C, VMO_NEG = 0x0D, VMO_NOT = 0x0E,
    VMO_SHL = 0x0F, VMO_SHR = 0x10, VMO_SLT = 0x11, VMO_SLE = 0x12, VMO_SEQ = 0x13, VMO_SNE = 0x14,
    VMO_SGE = 0x15, VMO_SGT = 0x16, VMO_POP = 0x41, VMO_DUP = 0x82, VMO_RET = 0x9D, VMO_EXIT = 0x9E,
    VMO_POPZ = 0x9F, VMO_B = 0xB7, VMO_BT = 0xB8, VMO_BF = 0xB9, VMO_PUSHENV = 0xBB, VMO_POPENV = 0xBC,
    VMO_PUSH = 0xC0, VMO_CALL = 0xDA, VMO_BREAK = 0xFF,
};

// Variable operand bits.
constexpr uint32_t VM_VAR_ID_MASK = 0x1FFFFFFFu;
constexpr uint32_t VM_VAR_TARGET_IMMEDIATE = 1u << 29;
constexpr uint32_t VM_VAR_INSTANCE_ID = 1u << 30;
constexpr uint32_t VM_VAR_NO_INDEX = 1u << 31;

// Operand bytes that follow a word whose first type is the low nibble of typeByte.
int Code_OperandSize(uint8_t typeByte);

inline uint8_t VMWord_Opcode(uint32_t word) { return static_cast<uint8_t>(word >> 24); }
inline uint8_t VMWord_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint8_t VMWord_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline int16_t VMWord_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
// The signed 24-bit word offset of a branch.
inline int32_t VMWord_BranchOffset(uint32_t word)
{
    int32_t offset = static_cast<int32_t>(word & 0xFFFFFF);
    return offset >= 0x800000 ? offset - 0x1000000 : offset;
}
// The byte size of the instruction at data (the word plus its operand bytes).
int VMInstruction_Size(const uint8_t* data);

// ---------------------------------------------------------------------------------------------------
// Jump labels
// ---------------------------------------------------------------------------------------------------

struct VMFixup {
    VMFixup* next;
    int32_t position;  // byte offset of a branch word waiting for the label
};

struct VMLabel {
    VMLabel* link;
    const char* name;
    int32_t position;
    VMFixup* fixups;
    bool placed;
    int32_t breakCount;
};

struct SCodeNode;

// The bytecode generator: instruction words and labels written into a code buffer, and the translation of
// a checked syntax tree, with a stack of the static types that the code leaves on the machine's stack.
class VMGenerator {
public:
    explicit VMGenerator(VMWriteBuffer* code) : m_code(code) {}

    // The code of a program (a block; nothing for any other root) or of an expression, which leaves one
    // value.
    void GenProgram(SCodeNode* root);
    void GenValue(SCodeNode* root);
    // When given, every statement appends {code offset, source position} to it: the debug information that
    // maps the code back to source lines (ascending code offsets).
    void SetDebugInfo(VMWriteBuffer* debug) { m_debug = debug; }

    void EmitOp1(uint8_t opcode, uint8_t type);
    void EmitOp2(uint8_t opcode, uint8_t type1, uint8_t type2);
    // The operand in the form of type (types 2, 5 and 6 as one int word; others add nothing).
    void EmitOp1Operand(uint8_t opcode, uint8_t type, double operand);
    void EmitOp1Operand(uint8_t opcode, uint8_t type, int64_t operand);
    void EmitOp2Operand(uint8_t opcode, uint8_t type1, uint8_t type2, int64_t operand);
    void EmitBreak(uint16_t value);
    // A branch to the label; a label not yet placed gets a fixup and offset 0.
    void EmitBranch(uint8_t opcode, VMLabel* label);

    VMLabel* NewLabel(const char* name);
    // Places the label at the end of the code and patches its waiting branches.
    void PlaceLabel(VMLabel* label);
    void FreeLabel(VMLabel* label);

private:
    void WriteOperand(uint8_t type, double real, int64_t integer);

    void PushType(int type);
    int PopType();
    int PeekType() const;
    void ConvertTo(int type);
    void Consume(int type);
    void GenConstant(const SCodeNode* node);
    void GenExpression(SCodeNode* node);
    void GenUnary(SCodeNode* node);
    void GenBinary(SCodeNode* node);
    void GenCall(SCodeNode* node);
    // The target and index code of a variable and its reference word; false when the node is not one.
    bool GenVariableReference(SCodeNode* node, uint32_t* word, uint32_t* reference);
    void GenPushVariable(SCodeNode* node);
    void GenPopVariable(SCodeNode* node, int valueType);
    void GenAssignment(SCodeNode* node);
    void GenStatement(SCodeNode* node);
    void GenSwitch(SCodeNode* node);
    void GenBreakOrContinue(bool isBreak);

    VMWriteBuffer* m_code;
    VMWriteBuffer* m_debug = nullptr;
    int m_types[1024] = {};
    int m_typeCount = 0;
    VMLabel* m_continue = nullptr;
    VMLabel* m_break = nullptr;
    // Switch values on the machine's stack since the innermost continue target was set: a continue drops
    // them before it jumps.
    int m_switchTypes[1024] = {};
    int m_switchCount = 0;
};
