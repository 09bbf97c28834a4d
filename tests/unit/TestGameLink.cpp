// TestGameLink: a small compiled game for tests: native functions that call builtins by slot and read and
// write instance variables through the compiled-game interface, with a link step that binds its tables.
#include "TestGameLink.h"

#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Value.h"
#include "Files/Code/Value_Operators.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// The runner's side: two builtins
// ---------------------------------------------------------------------------------------------------

void F_TestAdd(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Arg_GetReal(args, 0) + Arg_GetReal(args, 1));
}

void F_TestConcat(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The joined text is a new block that goes to the owning setter, so it is not freed here.
    char* joined = String_Add(Arg_GetString(args, 0), Arg_GetString(args, 1));
    Value_SetStringOwned(result, joined);
}

// ---------------------------------------------------------------------------------------------------
// The game's side: its link tables and functions
// ---------------------------------------------------------------------------------------------------

SGameLinkBuiltin s_BuiltinAdd = {"test_add", 0};
SGameLinkBuiltin s_BuiltinConcat = {"test_concat", 0};
// Never registered by TestGameLink_Install, so its name lookup finds nothing and the Other_10
// function has an unbound slot to call.
SGameLinkBuiltin s_BuiltinMissing = {"test_missing", 0};
// The null at the end stops the link loops; a new entry has to go before it.
SGameLinkBuiltin* s_Builtins[] = {&s_BuiltinAdd, &s_BuiltinConcat, &s_BuiltinMissing, nullptr};

SGameLinkVariable s_VarCounter = {"counter", 0};
SGameLinkVariable s_VarLabel = {"label", 0};
SGameLinkVariable* s_Variables[] = {&s_VarCounter, &s_VarLabel, nullptr};

// Positions in the array from GetSlots(). They must stay below the instanceVariableCount of 2 that
// GameLink_Fill reports.
constexpr int SLOT_COUNTER = 0;
constexpr int SLOT_LABEL = 1;

void qvl_Object_thing_Create_0(CInstance* self, CInstance* other)
{
    Value a = Value_MakeReal(2.0), b = Value_MakeReal(3.0);
    Value* args[] = {&a, &b};
    // The builtin writes its result straight into the instance's slot, with no temporary between.
    // The reals need no clean-up, while the two string arguments below are freed after their call.
    Builtin_CallByIndex(self, other, &self->GetSlots()[SLOT_COUNTER], 2, s_BuiltinAdd.slot, args);

    Value s1 = Value_MakeString("a"), s2 = Value_MakeString("b");
    Value* texts[] = {&s1, &s2};
    Builtin_CallByIndex(self, other, &self->GetSlots()[SLOT_LABEL], 2, s_BuiltinConcat.slot, texts);
    Value_Free(&s1);
    Value_Free(&s2);
}

void qvl_Object_thing_Step_0(CInstance* self, CInstance* other)
{
    SWithIterator it;
    // Self and other are passed by address so that the iterator can point them at each instance in
    // turn. End gets the same variables and runs even when Begin finds no instance.
    if (WithIterator_Begin(&it, &self, &other, -3) > 0) {
        do {
            Value* counter = &self->GetSlots()[SLOT_COUNTER];
            Value sum;
            // The sum is built in a temporary, copied into the slot and then freed, so the counter
            // is not overwritten while it is being read.
            Value_AddInt(&sum, counter, 1);
            Value_Copy(counter, &sum);
            Value_Free(&sum);
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
}

void qvl_Object_thing_Other_10(CInstance* self, CInstance* other)
{
    Value result;
    Builtin_CallByIndex(self, other, &result, 0, s_BuiltinMissing.slot, nullptr);
}

void qvl_Script_add(CInstance*, CInstance*, Value* result, int argc, Value** args)
{
    // With fewer than two arguments the result stays untouched. Otherwise its old content is
    // released before the sum is written over it.
    if (argc < 2) return;
    Value_Free(result);
    Value_Add(result, args[0], args[1]);
}

// The order must match ETestGameCode, whose values index this table. The script takes more
// parameters than an event, so its pointer is stored under the event type and has to be cast back
// to its real signature before a call.
SGameLinkFunction s_Functions[TESTGAME_FUNCTIONS] = {
    {"qvl_Object_thing_Create_0", qvl_Object_thing_Create_0},
    {"qvl_Object_thing_Step_0", qvl_Object_thing_Step_0},
    {"qvl_Object_thing_Other_10", qvl_Object_thing_Other_10},
    {"qvl_Script_add", reinterpret_cast<TCompiledEvent>(reinterpret_cast<void (*)()>(qvl_Script_add))},
};

SGameLink* s_Link = nullptr;

}  // namespace

void GameLink_Fill(SGameLink* link)
{
    link->globalCount = 0;
    link->instanceVariableCount = 2;
    link->functionCount = TESTGAME_FUNCTIONS;
    link->variables = s_Variables;
    link->builtins = s_Builtins;
    link->functions = s_Functions;
}

SGameLink* TestGameLink_Install()
{
    // Clears what an earlier test registered, so the table holds just the two builtins added next.
    Builtin_FreeAll();
    Builtin_Add("test_add", F_TestAdd, 2);
    Builtin_Add("test_concat", F_TestConcat, 2);

    s_Link = new SGameLink();
    memset(s_Link, 0, sizeof *s_Link);
    GameLink_Fill(s_Link);
    for (SGameLinkBuiltin** b = s_Link->builtins; *b != nullptr; ++b) {
        // Starts at -1 for each name, so a failed lookup cannot pass on the id found for the name
        // before it. The tables are static, and this loop also overwrites slots bound by an
        // earlier install.
        int id = -1;
        Function_FindId((*b)->name, &id);
        (*b)->slot = id;
    }
    for (SGameLinkVariable** v = s_Link->variables; *v != nullptr; ++v) (*v)->id = Variable_NameToId((*v)->name);
    Code_GameLink = s_Link;
    return s_Link;
}

void TestGameLink_Remove()
{
    // The runner's pointer is cleared before the block is deleted, so it does not point at freed
    // memory in between.
    Code_GameLink = nullptr;
    delete s_Link;
    s_Link = nullptr;
    Builtin_FreeAll();
}
