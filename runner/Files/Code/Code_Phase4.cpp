// Code_Phase4: the run-time compiler's checks, one post-order walk over the tree.
#include "Files/Code/Code_Phase4.h"

#include <cmath>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operator.h"
#include "Files/Code/Code_Phase3.h"

namespace {

// Rewrites a parsed tree in place, from the leaves up, so that a parent sees what became of its
// children. Names declared as locals get their own instance code, plain variables with a constant
// instance are simplified, operators on constants are folded and constant case labels get their
// own kind. The table of locals and the error flag are shared by the whole walk, so the entry
// point resets both before it starts. The first error stops the walk and leaves the tree partly
// rewritten.
constexpr int MAX_LOCALS = 10001;
int s_Locals[MAX_LOCALS];
int s_LocalCount = 0;

bool IsLocal(int id)
{
    for (int k = 0; k < s_LocalCount; ++k) {
        if (s_Locals[k] == id) return true;
    }
    return false;
}

// Replaces the node by a constant holding value (taken over); its children are released.
void BecomeConstant(SCodeNode* node, Value value)
{
    Code_FreeNode(node, false);
    node->kind = NODE_CONSTANT;
    node->value = value;
}

void Check(CCode* code, SCodeNode* node)
{
    for (int k = 0; k < node->childCount && !Code_ErrorHappened; ++k) Check(code, &node->children[k]);
    if (Code_ErrorHappened) return;
    switch (node->kind) {
    case 29:
        // Declarations past the table's room are not marked local; their names stay instance variables.
        for (int k = 0; k < node->childCount && s_LocalCount < MAX_LOCALS; ++k) s_Locals[s_LocalCount++] = node->children[k].id;
        break;
    case NODE_VARIABLE: {
        SCodeNode* instance = &node->children[0];
        // The table fills as the walk goes, so only uses after the declaration in tree order
        // match. An indexed local gets -7 too, but its extra child keeps it out of the
        // simplification below.
        if (instance->kind == NODE_CONSTANT && Value_IsReal(&instance->value) &&
            instance->value.real == INSTANCE_NOT_SPECIFIED && IsLocal(node->id)) {
            instance->value.real = -7;
        }
        if (node->childCount <= 1 && instance->kind == NODE_CONSTANT) {
            if (!Value_IsReal(&instance->value)) {
                Code_SetCompileError(code, instance->position, "Left hand side must be a real value.");
                return;
            }
            node->kind = NODE_SIMPLE_VARIABLE;
            // Rounds to nearest, halves to even in the default rounding mode: 2.5 gives instance
            // 2.
            node->instance = Real_ToInt32(std::nearbyint(instance->value.real));
        }
        break;
    }
    case NODE_UNARY: {
        SCodeNode* operand = &node->children[0];
        if (operand->kind != NODE_CONSTANT) break;
        Value value = operand->value;
        // The value now belongs to the local variable. Without this reset, BecomeConstant would
        // release it along with the operand.
        operand->value = Value();
        int position = operand->position;
        int op = node->id;
        BecomeConstant(node, value);
        Code_Operator_Unary(code, position, op, &node->value);
        break;
    }
    case NODE_BINARY: {
        SCodeNode* left = &node->children[0];
        SCodeNode* right = &node->children[1];
        if (left->kind != NODE_CONSTANT || right->kind != NODE_CONSTANT) break;
        Value result;
        // Computes on a copy, so the operands stay whole if the operator fails and can be released
        // if it succeeds.
        Value_Copy(&result, &left->value);
        if (Code_Operator_Binary(code, right->position, node->id, &result, &right->value)) {
            BecomeConstant(node, result);
        } else {
            Value_Free(&result);
        }
        break;
    }
    case 27:
        // The label was folded before this test, so "case 1 + 2" counts as constant as well.
        if (node->children[0].kind == NODE_CONSTANT) node->kind = NODE_CONSTANT_CASE;
        break;
    default: break;
    }
}

}  // namespace

bool Code_Phase4_Check(CCode* code, SCodeNode* root)
{
    s_LocalCount = 0;
    Code_ErrorHappened = false;
    Check(code, root);
    return !Code_ErrorHappened;
}
