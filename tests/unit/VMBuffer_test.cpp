// Bytecode buffers: writing and growth, the instruction format, branches and label patching.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Code/Code_VMBuffer.h"

namespace {

TEST(VMBuffer, WritingFiveWordsDoublesOnce)
{
    VMWriteBuffer buffer(16);
    // Four words fill the 16 bytes; the fifth needs 20, so the capacity doubles to 32 while the
    // used count stays at 20.
    for (uint32_t i = 1; i <= 5; ++i) buffer.Write(1, i * 0x01010101u);
    EXPECT_EQ(buffer.GetSize(), 32);
    EXPECT_EQ(buffer.GetUsed(), 20);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer.ReadWord(i * 4), (i + 1) * 0x01010101u);
    EXPECT_EQ(buffer.GetData()[0], 0x01);  // little-endian
    // GetSize is the capacity until Finish trims it to the used bytes, here from 32 to 20.
    buffer.Finish();
    EXPECT_EQ(buffer.GetSize(), 20);
}

TEST(VMBuffer, OperandFormsAndSizes)
{
    VMWriteBuffer buffer(16);
    buffer.WriteDouble(1.5);
    buffer.WriteFloat(2.0f);
    buffer.WriteInt64(0x1122334455667788ull);
    buffer.WriteBool(true);
    double d;
    memcpy(&d, buffer.GetData(), 8);
    EXPECT_EQ(d, 1.5);
    // The 8-byte double and 4-byte float come first, so the 64-bit value takes bytes 12 to 19 and
    // the bool a whole word at 20.
    EXPECT_EQ(buffer.ReadWord(12), 0x55667788u);  // low word first
    EXPECT_EQ(buffer.ReadWord(16), 0x11223344u);
    EXPECT_EQ(buffer.ReadWord(20), 1u);
    struct {
        uint8_t type;
        int size;
    } cases[] = {{0x00, 8}, {0x53, 8}, {0x25, 4}, {0x06, 4}, {0x0F, 0}, {0x07, 0}};
    // The low four bits, the first type, decide the size: 0x53 gives 8 and 0x25 gives 4, whatever
    // the high four hold.
    for (auto c : cases) EXPECT_EQ(Code_OperandSize(c.type), c.size) << int(c.type);
}

TEST(VMBuffer, EmittedInstructionsStepByTheirSizes)
{
    VMWriteBuffer code(16);
    VMGenerator gen(&code);
    gen.EmitOp1Operand(VMO_PUSH, VMT_DOUBLE, 3.25);
    gen.EmitOp2(VMO_ADD, VMT_DOUBLE, VMT_INT);
    gen.EmitOp2Operand(VMO_POP, VMT_VARIABLE, VMT_DOUBLE, int64_t{VM_VAR_NO_INDEX | 100001});
    gen.EmitBreak(0xBEEF);
    gen.EmitOp1(VMO_RET, VMT_DOUBLE);
    code.Finish();

    std::vector<uint8_t> opcodes;
    // The steps are 12, 4, 8, 4 and 4 bytes, 32 in all; a wrong size would land on an operand and
    // read it as an opcode.
    for (int pos = 0; pos < code.GetSize(); pos += VMInstruction_Size(code.GetData() + pos)) {
        opcodes.push_back(VMWord_Opcode(code.ReadWord(pos)));
    }
    EXPECT_EQ(opcodes, (std::vector<uint8_t>{VMO_PUSH, VMO_ADD, VMO_POP, VMO_BREAK, VMO_RET}));
    uint32_t add = code.ReadWord(12);
    EXPECT_EQ(VMWord_Type1(add), VMT_DOUBLE);
    EXPECT_EQ(VMWord_Type2(add), VMT_INT);
    EXPECT_EQ(code.ReadWord(20), VM_VAR_NO_INDEX | 100001u);
    // The break's 16-bit value sits in the instruction word itself, so no operand word follows.
    EXPECT_EQ(code.ReadWord(24), 0xFF0FBEEFu);
}

TEST(VMBuffer, BranchesAndLabels)
{
    VMWriteBuffer code(16);
    VMGenerator gen(&code);
    VMLabel* back = gen.NewLabel("Start");
    gen.PlaceLabel(back);
    gen.EmitOp1(VMO_POPZ, VMT_INT);
    gen.EmitOp1(VMO_POPZ, VMT_INT);
    gen.EmitBranch(VMO_B, back);
    // Offsets count words from the branch's own position: from byte 8 back to 0 is -2, kept in the
    // low 24 bits as two's complement.
    EXPECT_EQ(VMWord_BranchOffset(code.ReadWord(8)), -2);
    EXPECT_EQ(code.ReadWord(8) & 0xFFFFFF, 0xFFFFFEu);

    VMLabel* end = gen.NewLabel("End");
    // The label has no position yet, so these three branches wait on its fixups list until
    // PlaceLabel fills in their offsets.
    gen.EmitBranch(VMO_BT, end);
    gen.EmitBranch(VMO_BF, end);
    gen.EmitBranch(VMO_B, end);
    for (int i = 0; i < 2; ++i) gen.EmitOp1(VMO_POPZ, VMT_INT);
    gen.PlaceLabel(end);
    // The label lands at byte 32, so the branch at 12 gets (32 - 12) / 4 = 5.
    EXPECT_EQ(code.ReadWord(12), 0xB8000005u);
    EXPECT_EQ(code.ReadWord(16), 0xB9000004u);
    EXPECT_EQ(code.ReadWord(20), 0xB7000003u);  // placed 12 bytes after the last branch
    EXPECT_EQ(end->fixups, nullptr);
    gen.FreeLabel(back);
    gen.FreeLabel(end);
}

}  // namespace
