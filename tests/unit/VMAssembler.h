// VMAssembler: writes small bytecode programs for the machine's tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"

class VMAssembler {
public:
    VMAssembler() : m_buffer(64), m_gen(&m_buffer) {}
    ~VMAssembler()
    {
        for (VMLabel* label : m_labels) m_gen.FreeLabel(label);
    }

    VMAssembler(const VMAssembler&) = delete;
    VMAssembler& operator=(const VMAssembler&) = delete;

    VMAssembler& Word(uint32_t word)
    {
        m_buffer.Write(1, word);
        return *this;
    }
    VMAssembler& Op(uint8_t opcode, int type1 = 0, int type2 = 0)
    {
        m_gen.EmitOp2(opcode, uint8_t(type1), uint8_t(type2));
        return *this;
    }
    VMAssembler& PushD(double d)
    {
        m_gen.EmitOp1Operand(VMO_PUSH, VMT_DOUBLE, d);
        return *this;
    }
    VMAssembler& PushF(float f)
    {
        m_gen.EmitOp1Operand(VMO_PUSH, VMT_FLOAT, double(f));
        return *this;
    }
    VMAssembler& PushI(int32_t n)
    {
        m_gen.EmitOp1Operand(VMO_PUSH, VMT_INT, int64_t(n));
        return *this;
    }
    VMAssembler& PushL(int64_t n)
    {
        m_gen.EmitOp1Operand(VMO_PUSH, VMT_LONG, n);
        return *this;
    }
    VMAssembler& PushB(int32_t word)
    {
        Word(uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_BOOL) << 16);
        return Word(uint32_t(word));
    }
    VMAssembler& PushE(int16_t n) { return Word(uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_IMMEDIATE) << 16 | uint16_t(n)); }
    // A string item: entry index of the evaluation string table.
    VMAssembler& PushS(uint32_t index)
    {
        Word(uint32_t(VMO_PUSH) << 24 | 7u << 16);
        return Word(index);
    }
    // A variable read with the target in the immediate and no array index; extra reference bits may be added.
    VMAssembler& PushV(int16_t target, int id, uint32_t bits = VM_VAR_NO_INDEX)
    {
        Word(uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_VARIABLE) << 16 | uint16_t(target));
        return Word(uint32_t(id) | VM_VAR_TARGET_IMMEDIATE | bits);
    }
    // A store of the item of valueType on top into the variable.
    VMAssembler& PopV(int16_t target, int id, int valueType, uint32_t bits = VM_VAR_NO_INDEX)
    {
        Word(uint32_t(VMO_POP) << 24 | uint32_t(valueType) << 20 | uint32_t(VMT_VARIABLE) << 16 | uint16_t(target));
        return Word(uint32_t(id) | VM_VAR_TARGET_IMMEDIATE | bits);
    }
    VMAssembler& Call(int32_t id, int argc)
    {
        Word(uint32_t(VMO_CALL) << 24 | uint32_t(VMT_INT) << 16 | uint16_t(argc));
        return Word(uint32_t(id));
    }
    VMAssembler& Branch(uint8_t opcode, int label)
    {
        m_gen.EmitBranch(opcode, LabelAt(label));
        return *this;
    }
    // popenv in its drop form (types byte 0xF0).
    VMAssembler& PopEnvDrop() { return Word(uint32_t(VMO_POPENV) << 24 | 0xF0u << 16); }
    VMAssembler& Place(int label)
    {
        m_gen.PlaceLabel(LabelAt(label));
        return *this;
    }

    VMBuffer* Finish()
    {
        m_buffer.Finish();
        return &m_buffer;
    }

private:
    VMLabel* LabelAt(int label)
    {
        while (int(m_labels.size()) <= label) m_labels.push_back(m_gen.NewLabel("label"));
        return m_labels[size_t(label)];
    }

    VMWriteBuffer m_buffer;
    VMGenerator m_gen;
    std::vector<VMLabel*> m_labels;
};
