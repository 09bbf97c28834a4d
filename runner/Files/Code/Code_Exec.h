// Code_Exec: the execution entries that run a code object in its fastest form.
#pragma once

class CCode;
class CInstance;
struct Value;

// Runs the code: the compiled function, the bytecode, the parse tree or the constant. Reports nothing.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, Value* result);
// Code_Run; a failure shows the compile error as a non-fatal report.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, Value* result);
// Code_Run; a failure turns the result into the string "ERROR".
bool Code_ExecuteValue(CInstance* self, CInstance* other, CCode* code, Value* result);

// The tree interpreter: a program run or an expression evaluation; -1 on failure.
int Code_Interpret(CInstance* self, CInstance* other, CCode* code, Value* result);
