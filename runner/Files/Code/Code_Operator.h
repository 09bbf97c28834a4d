// Code_Operator: the operators of the run-time compiler's tree path, in place on values: the constant
// folding of the checks and the tree interpreter use them.
#pragma once

class CCode;
struct Value;

// Applies the unary operator (a token kind) to the operand; false with an error recorded at the position.
bool Code_Operator_Unary(CCode* code, int position, int op, Value* operand);
// left = left op right; false with an error recorded at the position and left unchanged.
bool Code_Operator_Binary(CCode* code, int position, int op, Value* left, const Value* right);
