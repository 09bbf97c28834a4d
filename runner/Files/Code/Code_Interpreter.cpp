// Code_Interpreter: the tree interpreter. Every operation returns a status; an error is recorded on the
// code object where it happens and travels up as EXEC_ERROR.
#include "Files/Code/Code_Interpreter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operator.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace {

// Every level of a tree's nesting and every run of code inside another (a script call, an event that
// code triggers) takes machine stack, so both are bounded rather than allowed to exhaust it. The nesting
// of one tree counts from 0 in each run, so that a script's depth does not add to its caller's. The runs
// together may take STACK_BUDGET bytes of stack below the outermost one: recursion well over a thousand
// calls deep, and still short of the end of the 8 MiB stack of the program's thread by room enough to
// report the error. Past it a run is refused, as a tree nested past MAX_DEPTH is.
constexpr int MAX_DEPTH = 2000;
constexpr uintptr_t STACK_BUDGET = 6 << 20;
const char* const TOO_DEEP = "Code nests too deeply.";
const char* const CALLS_TOO_DEEP = "Stack overflow: script calls nest too deeply";
int s_Depth = 0;
// Runs in progress; zero means the next one is the outermost and sets s_StackBase.
int s_Runs = 0;
uintptr_t s_StackBase = 0;  // the frame of the outermost run; the stack grows down from it

uintptr_t StackHere()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

bool StackBudgetSpent()
{
    uintptr_t here = StackHere();
    // The first test guards the unsigned subtraction, which would wrap to a huge number if this
    // frame lay above the base.
    return here < s_StackBase && s_StackBase - here > STACK_BUDGET;
}

// Counts one level for as long as it lives. A constructor cannot return a status, so whoever
// creates one must test refusal before going on. Level 2000 still runs and level 2001 is refused.
struct DepthGuard {
    const char* refusal = nullptr;
    DepthGuard()
    {
        if (++s_Depth > MAX_DEPTH) {
            refusal = TOO_DEEP;
        } else if (StackBudgetSpent()) {
            refusal = CALLS_TOO_DEEP;
        }
    }
    // Runs after a refusal too, matching the increment that was made before the test.
    ~DepthGuard() { --s_Depth; }
};

// Returns EXEC_ERROR so that a caller can record the error and leave in one statement.
int Fail(SCodeExecContext* context, int position, const char* message)
{
    Code_SetCompileError(context->code, position, message);
    return EXEC_ERROR;
}

int32_t Round(double d)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return Real_ToInt32(std::nearbyint(d));
}

// A value held for the length of one operation, released on every path.
struct Temporary {
    Value value;
    Temporary() = default;
    ~Temporary() { Value_Free(&value); }
    // A copy would hold the same value and release it a second time.
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
};

// A failed read gives 0 when the game's uninitialised-variables option is set. With the option clear a
// missing variable already reads as 0 through the variable services, so what fails is a read from noone,
// an index out of range or a local never written, and that is reported as the bytecode machine does.
bool UnsetReadsAsZero()
{
    return g_GameOptions.variableErrors;
}

// Replaces the result with a copy of the value. The result is released first, so the two must not
// be the same object. A null or empty string becomes a string value with no text copied.
void CopyConstant(Value* result, const Value* value)
{
    Value_Free(result);
    if (Value_IsString(value) && (value->str == nullptr || value->str[0] == 0)) {
        *result = Value();
        result->kind = VALUE_STRING;
        return;
    }
    Value_Copy(result, value);
}

// Works out which variable a node means without reading it, so that reads and assignments share
// the same rules. Target and index expressions run here, once for each call; on an error the
// outputs may be only partly set.
int VariableRef(SCodeExecContext* context, SCodeNode* node, int* instance, int* id, int* index)
{
    // A variable without brackets is the whole value (the variable services' "no index").
    *id = node->id;
    *index = ARRAY_INDEX_NONE;
    if (node->kind == NODE_SIMPLE_VARIABLE) {
        *instance = node->instance;
        return EXEC_OK;
    }
    Temporary target;
    if (Code_Exec_Expression(context, &node->children[0], &target.value) != EXEC_OK) return EXEC_ERROR;
    if (!Value_IsReal(&target.value)) return Fail(context, node->children[0].position, "Wrong type of variable index");
    *instance = Round(target.value.real);
    int indexes[2] = {0, 0};
    for (int k = 1; k < node->childCount && k <= 2; ++k) {
        Temporary index;
        SCodeNode* child = &node->children[k];
        if (Code_Exec_Expression(context, child, &index.value) != EXEC_OK) return EXEC_ERROR;
        if (!Value_IsReal(&index.value)) return Fail(context, child->position, "Wrong type of array index");
        int n = Round(index.value.real);
        if (n < 0) return Fail(context, child->position, "Negative array index");
        // Each index stays below 32000 so that no two pairs fold into the same number.
        if (n >= 32000) return Fail(context, child->position, "Array index >= 32000");
        indexes[k - 1] = n;
    }
    // For example [1, 5] gives 32005, while [5] and [0, 5] both give 5.
    if (node->childCount > 1) *index = node->childCount > 2 ? indexes[0] * 32000 + indexes[1] : indexes[0];
    return EXEC_OK;
}

// Negative targets name a scope, and other values go to the variable services. The output is
// released first, so it holds no old value if the read fails; ReadFailed then decides between 0
// and an error.
bool Read(SCodeExecContext* context, int instance, int id, int index, Value* out)
{
    Value_Free(out);
    switch (instance) {
    // The list of locals is created by the first Store, so a read before that fails here.
    case -7: return context->locals != nullptr && context->locals->GetValue(id, index, out);
    // Target -6 is settled at the time of access: the global if the name has been declared global
    // by then, otherwise the variable of self.
    case -6: return Variable_IsGlobal(id) ? Variable_GetGlobal(id, index, out) : Variable_GetValue(context->self, id, index, out);
    case -5: return Variable_GetGlobal(id, index, out);
    case -4: return false;
    case -2: return Variable_GetValue(context->other, id, index, out);
    case -1: return Variable_GetValue(context->self, id, index, out);
    default: return Variable_GetValueByTarget(instance, id, index, out);
    }
}

// Turns a failed read into 0 or into a recorded error. Callers go on as after a normal read when
// it returns EXEC_OK.
int ReadFailed(SCodeExecContext* context, int position, int id, int index, Value* out)
{
    if (UnsetReadsAsZero()) {
        Value_Free(out);
        *out = Value_MakeReal(0.0);
        return EXEC_OK;
    }
    std::string message = std::string("Unknown variable ") + Variable_IdToName(id);
    // The index is blamed only where one other than 0 was given; a read without brackets or of
    // element 0 is reported as an unknown variable alone.
    if (index != ARRAY_INDEX_NONE && index != 0) message += " or array index out of bounds";
    return Fail(context, position, message.c_str());
}

// The writing counterpart of Read, with the same meaning for each target. False lets Assignment
// report the error at its own position.
bool Store(SCodeExecContext* context, int instance, int id, int index, const Value* value)
{
    switch (instance) {
    case -7:
        // Created on the first write and left in the context for the statements that follow.
        if (context->locals == nullptr) context->locals = new CVariableList();
        context->locals->SetValue(id, index, value);
        return true;
    case -6:
        if (Variable_IsGlobal(id)) {
            Variable_SetGlobal(id, index, value);
            return true;
        }
        return Variable_SetValue(context->self, id, index, value);
    case -5: Variable_SetGlobal(id, index, value); return true;
    case -4: return false;
    case -2: return Variable_SetValue(context->other, id, index, value);
    case -1: return Variable_SetValue(context->self, id, index, value);
    default: return Variable_SetValueByTarget(instance, id, index, value);
    }
}

// Evaluates the arguments in order, stopping at the first failure, then picks the kind of function
// by the range its id lies in.
int Call(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    Value args[16];
    // Arguments past the sixteenth are neither evaluated nor passed.
    int count = node->childCount < 16 ? node->childCount : 16;
    int status = EXEC_OK;
    for (int k = 0; k < count && status == EXEC_OK; ++k) status = Code_Exec_Expression(context, &node->children[k], &args[k]);
    if (status == EXEC_OK) {
        int id = node->id;
        // Must be tested first, because the last branch takes every id still left as a script.
        if (id >= FUNCTION_ID_EXTENSION) {
            if (!Extension_Call(id - FUNCTION_ID_EXTENSION, context->self, context->other, count, args, result))
                status = EXEC_ERROR;
        } else if (id < FUNCTION_ID_SCRIPT) {
            SBuiltinFunction* function = Builtin_GetFunction(id);
            Value_Free(result);
            *result = Value_MakeReal(0.0);
            // The result has been set to 0 already, so a function without a routine gives 0 and is
            // not an error.
            if (function != nullptr && function->routine != nullptr) {
                function->callCount++;
                Builtin_Call(function, result, context->self, context->other, count, args);
            }
        } else if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
            // script_execute outside compiled-game mode, as the bytecode machine runs it: the first argument
            // names the script, which gets the rest.
            if (count == 0) {
                Value_Free(result);
                *result = Value_MakeReal(0.0);
            } else if (!Script_Execute(Arg_GetInt32(args, 0), context->self, context->other, count - 1, result, args + 1)) {
                status = EXEC_ERROR;
            }
        } else if (!Script_Execute(id - FUNCTION_ID_SCRIPT, context->self, context->other, count, result, args)) {
            status = EXEC_ERROR;
        }
    }
    // Runs on failure as well; entries that were not reached are still default values.
    for (Value& arg : args) Value_Free(&arg);
    return status;
}

int ReadVariable(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    int instance, id, index;
    if (VariableRef(context, node, &instance, &id, &index) != EXEC_OK) return EXEC_ERROR;
    if (Read(context, instance, id, index, result)) return EXEC_OK;
    return ReadFailed(context, node->position, id, index, result);
}

// The target and its indexes are settled before the value is computed, so in a[i] = f() a change
// that f makes to i does not move the element written. The result is left holding the value that
// was stored.
int Assignment(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    SCodeNode* target = &node->children[0];
    int instance, id, index;
    if (VariableRef(context, target, &instance, &id, &index) != EXEC_OK) return EXEC_ERROR;
    Temporary value;
    if (Code_Exec_Expression(context, &node->children[1], &value.value) != EXEC_OK) return EXEC_ERROR;
    if (node->id == 101) {
        CopyConstant(result, &value.value);
    } else {
        // The result takes the old value, and the operator below then combines the new one into it
        // in place. This uses the reference already worked out, so a compound assignment evaluates
        // its index expressions once.
        if (!Read(context, instance, id, index, result) &&
            ReadFailed(context, node->position, id, index, result) != EXEC_OK) {
            return EXEC_ERROR;
        }
        int op;
        // Maps each compound token to the binary operator that does its work: 102 becomes 210, the
        // token for addition.
        switch (node->id) {
        case 102: op = 210; break;
        case 103: op = 211; break;
        case 104: op = 212; break;
        case 105: op = 213; break;
        case 114: op = 217; break;
        case 115: op = 218; break;
        case 116: op = 219; break;
        default: op = 0; break;
        }
        if (!Code_Operator_Binary(context->code, node->position, op, result, &value.value)) return EXEC_ERROR;
    }
    if (!Store(context, instance, id, index, result)) return Fail(context, node->position, "Cannot assign to the variable");
    return EXEC_OK;
}

// A condition's truth: above 0.5 in double precision for if; 0.5 or more in single precision for loops.
bool LoopTruth(double d)
{
    // Written as a negated comparison so that NaN counts as true. At exactly 0.5 a loop goes on,
    // while the if statement, which asks for more than 0.5, does not run its branch.
    return !(0.5f > float(d));
}

// Runs the four loop kinds. A break or continue from the body is dealt with here, while exit and
// errors pass up to the caller.
int Loop(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    SCodeNode* children = node->children;
    // Sorts out how the body ended: continue and normal completion go on, break stops with
    // EXEC_OK, and any other status stops and is returned unchanged.
    auto body = [&](SCodeNode* statement, bool* stop) {
        int status = Code_Exec_Statement(context, statement, result);
        *stop = false;
        if (status == EXEC_BREAK) {
            *stop = true;
            return EXEC_OK;
        }
        if (status == EXEC_CONTINUE || status == EXEC_OK) return EXEC_OK;
        *stop = true;
        return status;
    };
    bool stop = false;
    switch (node->kind) {
    case 16:
        for (;;) {
            // Declared inside the loop so that each pass releases its own condition value.
            Temporary condition;
            if (Code_Exec_Expression(context, &children[0], &condition.value) != EXEC_OK) return EXEC_ERROR;
            if (!Value_IsReal(&condition.value)) return Fail(context, children[0].position, "bool expression expected");
            if (!LoopTruth(condition.value.real)) return EXEC_OK;
            Value_Free(result);
            int status = body(&children[1], &stop);
            if (stop) return status;
        }
    case 17:
        for (;;) {
            int status = body(&children[0], &stop);
            if (stop) return status;
            Temporary condition;
            if (Code_Exec_Expression(context, &children[1], &condition.value) != EXEC_OK) return EXEC_ERROR;
            if (!Value_IsReal(&condition.value)) return Fail(context, children[1].position, "bool expression expected");
            // Only 0.5 or more ends the loop, so a NaN condition goes on.
            if (float(condition.value.real) >= 0.5f) return EXEC_OK;
        }
    case 18: {
        // One value serves the first statement, the condition and the step in turn, and is
        // released between them.
        Temporary scratch;
        int status = Code_Exec_Statement(context, &children[0], &scratch.value);
        // The loop has not begun yet, so a break or continue here is passed to the construct
        // around it.
        if (status != EXEC_OK) return status;
        for (;;) {
            Value_Free(&scratch.value);
            if (Code_Exec_Expression(context, &children[1], &scratch.value) != EXEC_OK) return EXEC_ERROR;
            if (!Value_IsReal(&scratch.value)) return Fail(context, children[1].position, "Expression expected");
            if (!LoopTruth(scratch.value.real)) return EXEC_OK;
            status = body(&children[3], &stop);
            if (stop) return status;
            Value_Free(&scratch.value);
            status = Code_Exec_Statement(context, &children[2], &scratch.value);
            if (status != EXEC_OK) return status;
        }
    }
    default: {
        Temporary count;
        if (Code_Exec_Expression(context, &children[0], &count.value) != EXEC_OK) return EXEC_ERROR;
        if (!Value_IsReal(&count.value)) return Fail(context, children[0].position, "Repeat count must be a number");
        // The count is evaluated and rounded once, so the body cannot change the number of passes.
        // 2.5 gives two passes; zero or less gives none.
        int32_t passes = Round(count.value.real);
        for (int32_t pass = 0; pass < passes; ++pass) {
            int status = body(&children[1], &stop);
            if (stop) return status;
        }
        return EXEC_OK;
    }
    }
}

// Runs the body as the given instance, with the previous self as its other. Both are put back
// whatever the status, since the statements after the with use the same context.
int WithBody(SCodeExecContext* context, CInstance* instance, SCodeNode* body, Value* result)
{
    CInstance* self = context->self;
    CInstance* other = context->other;
    context->self = instance;
    context->other = self;
    int status = Code_Exec_Statement(context, body, result);
    context->self = self;
    context->other = other;
    return status;
}

// Resolves the target either to one instance, run directly, or to a walk over the matching ones.
int With(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    Temporary target;
    if (Code_Exec_Expression(context, &node->children[0], &target.value) != EXEC_OK) return EXEC_ERROR;
    if (!Value_IsReal(&target.value)) return Fail(context, node->children[0].position, "Object id expected");
    int value = Round(target.value.real);
    SCodeNode* body = &node->children[1];
    CInstance* single = nullptr;
    switch (value) {
    case -7: return Fail(context, node->position, "Cannot use local in with statement.");
    case -5: return Fail(context, node->position, "Cannot use global in with statement.");
    case -4: return EXEC_OK;
    case -1:
    case -6: single = context->self; break;
    case -2: single = context->other; break;
    default:
        if (value >= 100000) {
            single = CInstance::FindByID(value);
            // An id that is not found, or whose instance is no longer live, makes the with do
            // nothing; it is not an error.
            if (single == nullptr || !single->IsLive()) return EXEC_OK;
        }
        break;
    }
    // The extra tests catch a self or other that is null, which would otherwise be taken for an
    // object target further down.
    if (single != nullptr || value == -1 || value == -6 || value == -2) {
        if (single == nullptr) return EXEC_OK;
        int status = WithBody(context, single, body, result);
        return status == EXEC_CONTINUE ? EXEC_OK : status;
    }
    // Of the negative targets still left, only -3 goes on to the walk.
    if (value < 0 && value != -3) return EXEC_OK;
    // All instances of the room's active list, or those of an object and its descendants, in list order;
    // the walk moves on before the body runs, so that the body may destroy the instance it runs for.
    int status = EXEC_OK;
    Command_FindInTarget(value, [&](CInstance* instance) {
        status = WithBody(context, instance, body, result);
        // A continue ends the body for this instance only, so it is cleared before the test below,
        // where true ends the walk.
        if (status == EXEC_CONTINUE) status = EXEC_OK;
        return status != EXEC_OK;
    });
    // A break has done its work by stopping the walk; exit and errors go on up.
    return status == EXEC_BREAK ? EXEC_OK : status;
}

// Kinds must be the same, so the number 1 does not match the string "1". Reals must be exactly
// equal, with no tolerance. A null string matches only another null one.
bool CaseMatches(const Value* a, const Value* b)
{
    if (Value_GetKind(a) != Value_GetKind(b)) return false;
    if (Value_IsReal(a)) return a->real == b->real;
    if (Value_IsString(a)) return a->str == b->str || (a->str != nullptr && b->str != nullptr && std::strcmp(a->str, b->str) == 0);
    return false;
}

// Finds the starting label first and then runs the statements after it. Case expressions are
// evaluated in order only until one matches.
int Switch(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    Temporary value;
    if (Code_Exec_Expression(context, &node->children[0], &value.value) != EXEC_OK) return EXEC_ERROR;
    int start = -1;
    for (int k = 1; k < node->childCount && start < 0; ++k) {
        SCodeNode* clause = &node->children[k];
        // A default is taken where it stands, so cases written after it are not tried.
        if (clause->kind == 28) {
            start = k;
        } else if (clause->kind == 27 || clause->kind == NODE_CONSTANT_CASE) {
            Temporary label;
            if (Code_Exec_Expression(context, &clause->children[0], &label.value) != EXEC_OK) return EXEC_ERROR;
            if (CaseMatches(&value.value, &label.value)) start = k;
        }
    }
    if (start < 0) return EXEC_OK;
    for (int k = start + 1; k < node->childCount; ++k) {
        SCodeNode* statement = &node->children[k];
        // Later labels are stepped over, which lets one case fall through into the next.
        if (statement->kind == 27 || statement->kind == 28 || statement->kind == NODE_CONSTANT_CASE) continue;
        int status = Code_Exec_Statement(context, statement, result);
        if (status == EXEC_BREAK) return EXEC_OK;
        // A continue is not for the switch: it goes up to the loop around it, as exit and errors
        // do.
        if (status != EXEC_OK) return status;
    }
    return EXEC_OK;
}

}  // namespace

// Entry point for one run of code, also for a run started inside another. The nesting depth is set
// aside and counted from 0, then restored for the caller, while the stack base stays that of the
// outermost run so that the byte budget covers them all.
int Code_Exec_Root(SCodeExecContext* context, Value* result)
{
    SCodeNode* root = context->code->GetRootNode();
    if (s_Runs == 0) s_StackBase = StackHere();
    int depth = s_Depth;
    s_Depth = 0;
    ++s_Runs;
    // A code object compiled as an expression has no block at its root and would be refused by
    // Code_Exec_Program.
    int status = context->code->GetKind() == CODE_KIND_EXPRESSION ? Code_Exec_Expression(context, root, result)
                                                                   : Code_Exec_Program(context, root, result);
    --s_Runs;
    s_Depth = depth;
    return status;
}

int Code_Exec_Program(SCodeExecContext* context, SCodeNode* root, Value* result)
{
    if (root->kind == NODE_EMPTY_PROGRAM) return EXEC_OK;
    if (root->kind != NODE_BLOCK) return Fail(context, root->position, "This is not a program.");
    return Code_Exec_Statement(context, root, result);
}

// Evaluates a node into the result. Operators work in place: the first operand is computed into
// the result itself and the operator then replaces it.
int Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    DepthGuard guard;
    if (guard.refusal != nullptr) return Fail(context, node->position, guard.refusal);
    switch (node->kind) {
    case NODE_CONSTANT: CopyConstant(result, &node->value); return EXEC_OK;
    case NODE_CALL: return Call(context, node, result);
    case NODE_VARIABLE:
    case NODE_SIMPLE_VARIABLE: return ReadVariable(context, node, result);
    case NODE_UNARY:
        if (Code_Exec_Expression(context, &node->children[0], result) != EXEC_OK) return EXEC_ERROR;
        return Code_Operator_Unary(context->code, node->children[0].position, node->id, result) ? EXEC_OK : EXEC_ERROR;
    // Both operands are evaluated before the operator is applied, so a logical operator does not
    // skip its right side.
    case NODE_BINARY: {
        if (Code_Exec_Expression(context, &node->children[0], result) != EXEC_OK) return EXEC_ERROR;
        // The right side needs its own storage, because the result still holds the left one.
        Temporary right;
        if (Code_Exec_Expression(context, &node->children[1], &right.value) != EXEC_OK) return EXEC_ERROR;
        return Code_Operator_Binary(context->code, node->children[1].position, node->id, result, &right.value) ? EXEC_OK
                                                                                                             : EXEC_ERROR;
    }
    default: return Fail(context, node->position, "(Sub-)expression expected.");
    }
}

// Runs one statement and returns how it ended. EXEC_BREAK, EXEC_CONTINUE and EXEC_EXIT are not
// errors: they travel up through the blocks until a loop, with, switch or the end of the run takes
// them.
int Code_Exec_Statement(SCodeExecContext* context, SCodeNode* node, Value* result)
{
    DepthGuard guard;
    if (guard.refusal != nullptr) return Fail(context, node->position, guard.refusal);
    switch (node->kind) {
    case NODE_CALL: return Call(context, node, result);
    case 13: {
        Temporary condition;
        if (Code_Exec_Expression(context, &node->children[0], &condition.value) != EXEC_OK) return EXEC_ERROR;
        if (!Value_IsReal(&condition.value)) return Fail(context, node->children[0].position, "Expression expected");
        // NaN fails this comparison and takes the else branch, unlike in the loops.
        if (condition.value.real > 0.5) return Code_Exec_Statement(context, &node->children[1], result);
        if (node->childCount > 2) return Code_Exec_Statement(context, &node->children[2], result);
        return EXEC_OK;
    }
    case 16:
    case 17:
    case 18:
    case 20: return Loop(context, node, result);
    case 21: return EXEC_EXIT;
    case 22: return EXEC_BREAK;
    case 23: return EXEC_CONTINUE;
    case 24: return With(context, node, result);
    // The value is left in the result, and the run then ends the same way as for exit.
    case 25: return Code_Exec_Expression(context, &node->children[0], result) == EXEC_OK ? EXEC_EXIT : EXEC_ERROR;
    case 26: return Switch(context, node, result);
    // Switch steps over its own labels, so one that arrives here stands outside any switch.
    case 27: return Fail(context, node->position, "Case statement only allowed inside switch statement.");
    case 28: return Fail(context, node->position, "Default statement only allowed inside switch statement.");
    case 29: return EXEC_OK;
    case 30:
        // Names become global when this statement runs, so a -6 access made earlier still went to
        // self.
        for (int k = 0; k < node->childCount; ++k) Variable_DeclareGlobal(node->children[k].id);
        return EXEC_OK;
    case NODE_ASSIGN: return Assignment(context, node, result);
    case NODE_BLOCK:
        for (int k = 0; k < node->childCount; ++k) {
            // Released before each statement, so that what is left at the end comes from the last
            // statement run.
            Value_Free(result);
            int status = Code_Exec_Statement(context, &node->children[k], result);
            if (status != EXEC_OK) return status;
        }
        return EXEC_OK;
    default: return Fail(context, node->position, "Statement expected.");
    }
}
