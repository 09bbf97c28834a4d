// Code_Interpreter: the tree interpreter, which runs a compiled syntax tree directly (with "-oldexec").
#pragma once

class CCode;
class CInstance;
class CVariableList;
struct SCodeNode;
struct Value;

struct SCodeExecContext {
    CInstance* self;
    CInstance* other;
    CVariableList* locals;  // made on the first write to a local, deleted when the run ends
    CCode* code;            // errors are recorded on it
};

// Statuses of a node's execution.
constexpr int EXEC_OK = 0;
constexpr int EXEC_ERROR = -1;
constexpr int EXEC_EXIT = -2;
constexpr int EXEC_BREAK = -3;
constexpr int EXEC_CONTINUE = -4;

// Runs the context's code object: its tree as an expression or as a program. The tree's nesting counts
// from 0 here, whatever run this one is nested in.
int Code_Exec_Root(SCodeExecContext* context, Value* result);
int Code_Exec_Program(SCodeExecContext* context, SCodeNode* root, Value* result);
int Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, Value* result);
int Code_Exec_Statement(SCodeExecContext* context, SCodeNode* node, Value* result);
