// Code_Phase3: the run-time compiler's parser: symbols to the syntax tree of a program or an expression.
#pragma once

#include <cstdint>

class CCode;
struct SCodeNode;
struct SCodeSymbolList;

// Node kinds beyond the statement kinds, which are their keywords' token kinds.
constexpr int32_t NODE_EMPTY_PROGRAM = -2;
constexpr int32_t NODE_EMPTY = -1;
constexpr int32_t NODE_CONSTANT = 5;
constexpr int32_t NODE_CALL = 6;
constexpr int32_t NODE_VARIABLE = 7;
constexpr int32_t NODE_SIMPLE_VARIABLE = 8;
constexpr int32_t NODE_CONSTANT_CASE = 31;
constexpr int32_t NODE_ASSIGN = 101;
constexpr int32_t NODE_BLOCK = 1000;
constexpr int32_t NODE_UNARY = 1010;
constexpr int32_t NODE_BINARY = 1011;

// The instance code of a variable written without a dot.
constexpr double INSTANCE_NOT_SPECIFIED = -6;

bool Code_Phase3_ParseProgram(CCode* code, SCodeSymbolList* symbols, SCodeNode* root);
bool Code_Phase3_ParseExpression(CCode* code, SCodeSymbolList* symbols, SCodeNode* root);
// A deep copy of source into destination, whose own children and value are released first.
void Code_CopyNode(SCodeNode* destination, const SCodeNode* source);
// Appends a fresh child (kind -1 at the position) and returns it; earlier child pointers move.
SCodeNode* Code_AddChild(SCodeNode* node, int32_t position);
