// The ds containers: id tables, comparison, stack, queue, list and map builtins, text forms and result maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeathTest.h"
#include "ReportCapture.h"
#include "Files/Base/Hash.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

const char BAD_ID[] = "Data structure with index does not exist.";

// Calls a builtin by name as compiled code does: the result starts undefined.
Value CallBuiltin(const char* name, std::vector<Value> args)
{
    int id = -1;
    EXPECT_TRUE(Function_FindId(name, &id)) << name;
    TRoutine routine = nullptr;
    Builtin_GetEntry(id, nullptr, &routine, nullptr);
    Value result = Value_MakeUndefined();
    routine(&result, nullptr, nullptr, int(args.size()), args.data());
    for (Value& v : args) Value_Free(&v);
    return result;
}

class Ds : public testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeAll();
        InitDsFunctions();
        g_DsPrecision = 0.00000001;
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Builtin_FreeAll();
    }

    Value Call(const char* name, std::vector<Value> args) { return CallBuiltin(name, std::move(args)); }

    double Real(const char* name, std::vector<Value> args)
    {
        Value v = Call(name, std::move(args));
        EXPECT_TRUE(Value_IsReal(&v)) << name;
        double d = v.real;
        Value_Free(&v);
        return d;
    }

    std::string Text(const char* name, std::vector<Value> args)
    {
        Value v = Call(name, std::move(args));
        std::string s = Value_IsString(&v) && v.str != nullptr ? v.str : "<none>";
        Value_Free(&v);
        return s;
    }

    // What a call printed on the console.
    std::string Printed(const char* name, std::vector<Value> args, Value* out = nullptr)
    {
        testing::internal::CaptureStdout();
        Value v = Call(name, std::move(args));
        std::string printed = testing::internal::GetCapturedStdout();
        if (out != nullptr) *out = v; else Value_Free(&v);
        return printed;
    }
};

Value R(double d) { return Value_MakeReal(d); }
Value S(const char* s) { return Value_MakeString(s); }

TEST_F(Ds, LowestFreeIdIsReusedAndKindsHaveTheirOwnTables)
{
    EXPECT_EQ(Real("ds_list_create", {}), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    EXPECT_EQ(Real("ds_list_create", {}), 2);
    Call("ds_list_destroy", {R(1)});
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    EXPECT_EQ(Real("ds_list_create", {}), 3);
    EXPECT_EQ(Real("ds_stack_create", {}), 0);
    EXPECT_EQ(Real("ds_exists", {R(0), R(3)}), 1);
    EXPECT_EQ(Real("ds_exists", {R(0), R(2)}), 1);
    EXPECT_EQ(Real("ds_exists", {R(0), R(7)}), 0);
    EXPECT_EQ(Real("ds_exists", {R(0), R(4)}), 0);
}

TEST_F(Ds, BadIdsReportWithoutWritingAResult)
{
    Value result;
    EXPECT_NE(Printed("ds_stack_size", {R(0)}, &result).find(BAD_ID), std::string::npos);
    EXPECT_TRUE(Value_IsUndefined(&result));
    EXPECT_NE(Printed("ds_map_find_value", {R(-1), S("a")}).find(BAD_ID), std::string::npos);
    EXPECT_NE(Printed("ds_list_add", {R(0)}).find(BAD_ID), std::string::npos);
    EXPECT_EQ(Printed("ds_queue_enqueue", {R(5)}), "");
    EXPECT_NE(Printed("ds_map_destroy", {R(0)}).find(BAD_ID), std::string::npos);

    // Destroying twice: lists and maps pass over an empty slot, stacks report it.
    Real("ds_list_create", {});
    Real("ds_stack_create", {});
    EXPECT_EQ(Printed("ds_list_destroy", {R(0)}), "");
    EXPECT_EQ(Printed("ds_list_destroy", {R(0)}), "");
    EXPECT_EQ(Printed("ds_stack_destroy", {R(0)}), "");
    EXPECT_NE(Printed("ds_stack_destroy", {R(0)}).find(BAD_ID), std::string::npos);
    // An id beyond the 32-bit range is invalid, not wrapped.
    Real("ds_stack_create", {});
    EXPECT_NE(Printed("ds_stack_size", {R(4294967296.0)}).find(BAD_ID), std::string::npos);
    // Just past either end of the range, and its lowest number.
    EXPECT_NE(Printed("ds_stack_size", {R(2147483648.0)}).find(BAD_ID), std::string::npos);
    EXPECT_NE(Printed("ds_stack_size", {R(-2147483648.0)}).find(BAD_ID), std::string::npos);
    EXPECT_NE(Printed("ds_stack_size", {R(-2147483649.0)}).find(BAD_ID), std::string::npos);
}

TEST_F(Ds, IdsRoundHalfToEvenExceptPushAndFindIndex)
{
    for (int i = 0; i < 4; ++i) Real("ds_stack_create", {});
    Call("ds_stack_push", {R(2.7), R(9)});  // truncated: stack 2
    EXPECT_EQ(Real("ds_stack_size", {R(2)}), 1);
    EXPECT_EQ(Real("ds_stack_size", {R(2.7)}), 0);  // rounded: stack 3
    EXPECT_EQ(Real("ds_stack_size", {R(1.5)}), 1);
    EXPECT_EQ(Real("ds_stack_size", {R(2.5)}), 1);
    EXPECT_EQ(Real("ds_stack_size", {R(-0.4)}), 0);
}

TEST_F(Ds, ContainerComparison)
{
    struct Case {
        Value a, b;
        double precision;
        int expected;
    } cases[] = {
        {R(1.0), R(1.4), 0.5, 0},
        {R(1.0), R(1.5), 0.5, -1},
        {R(0.1), R(0.1000000001), 1e-8, 0},
        {R(16777216.0), R(16777217.0), 1e-30, 0},
        {R(1.0), R(1.0), 0.0, 1},
        {S("abc"), S("abd"), 1e-8, -1},
        {R(1.0), S("a"), 1e-8, -1},
        {S("a"), R(1.0), 1e-8, 1},
        {Value_MakeInt64(5), Value_MakeInt64(5), 1e-8, 1},
        {Value_MakeUndefined(), Value_MakeUndefined(), 1e-8, 1},
    };
    for (Case& c : cases) {
        g_DsPrecision = c.precision;
        EXPECT_EQ(DsValueCompare(&c.a, &c.b), c.expected) << c.a.real << " " << c.b.real;
        Value_Free(&c.a);
        Value_Free(&c.b);
    }
    Value missing1 = S(nullptr), missing2 = S(nullptr);
    EXPECT_EQ(DsValueCompare(&missing1, &missing2), 1);
    Real("ds_list_create", {});
    Call("ds_set_precision", {R(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
}

TEST_F(Ds, StackAndQueueOrder)
{
    Real("ds_stack_create", {});
    Call("ds_stack_push", {R(0), R(1), R(2), R(3)});
    EXPECT_EQ(Real("ds_stack_top", {R(0)}), 3);
    EXPECT_EQ(Real("ds_stack_pop", {R(0)}), 3);
    EXPECT_EQ(Real("ds_stack_pop", {R(0)}), 2);
    EXPECT_EQ(Real("ds_stack_pop", {R(0)}), 1);
    EXPECT_EQ(Real("ds_stack_pop", {R(0)}), 0);
    EXPECT_EQ(Real("ds_stack_size", {R(0)}), 0);

    Real("ds_queue_create", {});
    for (int i = 1; i <= 20; ++i) Call("ds_queue_enqueue", {R(0), R(i)});
    for (int i = 1; i <= 17; ++i) EXPECT_EQ(Real("ds_queue_dequeue", {R(0)}), i);
    EXPECT_EQ(Real("ds_queue_size", {R(0)}), 3);
    EXPECT_EQ(Real("ds_queue_head", {R(0)}), 18);
    EXPECT_EQ(Real("ds_queue_tail", {R(0)}), 20);
    // Compacted: the text holds tail 3 and head 0.
    EXPECT_EQ(Text("ds_queue_write", {R(0)}).substr(0, 24), "C90000000300000000000000");

    // Strings survive copies and the stack's popped leftovers are released with it.
    Real("ds_stack_create", {});
    Call("ds_stack_push", {R(1), S("x"), S("y")});
    Value popped = Call("ds_stack_pop", {R(1)});
    Value_Free(&popped);
    Call("ds_stack_copy", {R(0), R(1)});
    EXPECT_EQ(Text("ds_stack_pop", {R(0)}), "x");
}

TEST_F(Ds, ExactTextForms)
{
    Real("ds_stack_create", {});
    Call("ds_stack_push", {R(0), R(1)});
    EXPECT_EQ(Text("ds_stack_write", {R(0)}), "650000000100000000000000000000000000F03F");

    Real("ds_list_create", {});
    Call("ds_list_add", {R(0), S("abc")});
    EXPECT_EQ(Text("ds_list_write", {R(0)}), "2D010000010000000100000003000000616263");

    Real("ds_queue_create", {});
    Call("ds_queue_enqueue", {R(0), R(7)});
    std::string queue = Text("ds_queue_write", {R(0)});
    EXPECT_EQ(queue.size(), 416u);
    EXPECT_EQ(queue.substr(0, 32), "C9000000010000000000000010000000");

    Real("ds_map_create", {});
    Call("ds_map_add", {R(0), S("a"), R(1)});
    EXPECT_EQ(Text("ds_map_write", {R(0)}), "1:61:3FF0");
    Real("ds_map_create", {});
    EXPECT_EQ(Text("ds_map_write", {R(1)}), "");
    Call("ds_map_add", {R(1), R(0.1), S("")});
    Call("ds_map_add", {R(1), R(-0.0), R(0.5)});
    Call("ds_map_add", {R(1), R(0.0), R(0.0)});
    std::string text = Text("ds_map_write", {R(1)});

    // Read back: same entries in the same order; lower-case hex reads like upper case.
    Real("ds_map_create", {});
    Call("ds_map_read", {R(2), S(text.c_str())});
    EXPECT_EQ(Text("ds_map_write", {R(2)}), text);
    Call("ds_stack_read", {R(0), S("650000000100000000000000000000000000f03f0")});
    EXPECT_EQ(Real("ds_stack_top", {R(0)}), 1);
}

TEST_F(Ds, TextsOfAnotherKindOrHostileShapeChangeNothingAndNeverOverrun)
{
    Real("ds_list_create", {});
    Call("ds_list_add", {R(0), R(5)});
    Call("ds_list_read", {R(0), S("650000000100000000000000000000000000F03F")});
    EXPECT_EQ(Real("ds_list_find_value", {R(0), R(0)}), 5);

    const char* hostile[] = {
        "2D010000",                                  // count missing
        "2D010000FFFFFF7F",                          // huge count
        "2D01000000000080",                          // negative count
        "2D0100000100000001000000FFFFFF7F41",        // string longer than the bytes
        "2D01000001000000020000000000FF7F",          // array with a huge row count
        "2D010000010000000000",                      // real cut short
        "2D0100000100000000000040",                  // a marked element
    };
    for (const char* text : hostile) {
        Call("ds_list_read", {R(0), S(text)});
        double size = Real("ds_list_size", {R(0)});
        EXPECT_LE(size, 1) << text;
    }
    Real("ds_queue_create", {});
    Call("ds_queue_read", {R(0), S("C9000000050000000300000001000000000000000000000000000000")});
    EXPECT_EQ(Real("ds_queue_size", {R(0)}), 0);
    Call("ds_queue_enqueue", {R(0), R(4)});
    EXPECT_EQ(Real("ds_queue_dequeue", {R(0)}), 4);

    Real("ds_map_create", {});
    const char* maps[] = {"3", "3:", "3:6", "1:61:", "0:::::,,,", "0:FFFFFFFFFFFFFFFFFFFF:1", "2:zz:zz,9"};
    for (const char* text : maps) {
        Call("ds_map_read", {R(0), S(text)});
        Text("ds_map_write", {R(0)});
    }
}

// A list read from a text has storage for the count read only: setting past its end after reading a shorter
// list gives new real 0 slots, not what the list held before.
TEST_F(Ds, AListReadFromATextKeepsNoStorageOfItsOwnPast)
{
    Real("ds_list_create", {});
    for (int i = 0; i < 10; ++i) Call("ds_list_add", {R(0), S("old")});
    Real("ds_list_create", {});
    std::string empty = Text("ds_list_write", {R(1)});
    Call("ds_list_read", {R(0), S(empty.c_str())});
    EXPECT_EQ(Real("ds_list_size", {R(0)}), 0);
    Call("ds_list_set", {R(0), R(3), R(9)});
    EXPECT_EQ(Real("ds_list_size", {R(0)}), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Real("ds_list_find_value", {R(0), R(i)}), 0) << i;
}

TEST_F(Ds, ArrayTextsOfAnyDepthReadBackAndAnArrayThatHoldsItselfEnds)
{
    // Arrays nested two hundred deep read back exactly.
    Value nested = R(7);
    for (int i = 0; i < 200; ++i) {
        Value outer = Value_MakeUndefined();
        Value_SetArrayElement(&outer, &nested, 0);
        Value_Free(&nested);
        nested = outer;
    }
    Real("ds_list_create", {});
    Call("ds_list_add", {R(0), nested});
    std::string text = Text("ds_list_write", {R(0)});
    Real("ds_list_create", {});
    Call("ds_list_read", {R(1), S(text.c_str())});
    EXPECT_EQ(Text("ds_list_write", {R(1)}), text);

    // At the repeat an array that holds itself is written as an array without rows.
    Value self = Value_MakeUndefined();
    Value one = R(1);
    Value_SetArrayElement(&self, &one, 0);
    Value_SetArrayElement(&self, &self, 1);
    Real("ds_list_create", {});
    Value shared = Value_MakeUndefined();
    Value_Copy(&shared, &self);
    Call("ds_list_add", {R(2), shared});
    EXPECT_EQ(Text("ds_list_write", {R(2)}),
              "2D01000001000000" "0200000001000000" "02000000" "00000000000000000000F03F" "0200000000000000");
    Value_Free(Value_ArrayPeek(&self, 1));  // break the cycle so the block can go
    Value_Free(&self);
}

TEST_F(Ds, MapFieldDigitsCountFromZeroBelowAAndFromSevenAbove)
{
    // "3H" is 3 × 16 + ('H' - '7'), kept to a byte: the key "1".
    Real("ds_map_create", {});
    Call("ds_map_read", {R(0), S("1:3H:3FF0")});
    EXPECT_EQ(Real("ds_map_find_value", {R(0), S("1")}), 1);
}

TEST_F(Ds, ListSetAtTheLastPositionAScriptCanNameStoresNothing)
{
    Real("ds_list_create", {});
    Call("ds_list_set", {R(0), R(2147483647.0), R(1)});
    Value v = Call("ds_list_set_post", {R(0), R(2147483647.0), R(1)});
    Value_Free(&v);
    EXPECT_EQ(Real("ds_list_size", {R(0)}), 0);
}

TEST_F(Ds, MapIterationFollowsTheKeyCrcBucket)
{
    Real("ds_map_create", {});
    for (const char* key : {"a", "b", "c"}) Call("ds_map_add", {R(0), S(key), R(1)});
    EXPECT_EQ(Text("ds_map_find_first", {R(0)}), "b");
    EXPECT_EQ(Text("ds_map_find_next", {R(0), S("b")}), "c");
    EXPECT_EQ(Text("ds_map_find_next", {R(0), S("c")}), "a");
    EXPECT_EQ(Text("ds_map_find_last", {R(0)}), "a");
    EXPECT_EQ(Text("ds_map_find_previous", {R(0), S("c")}), "b");
    Value v = Call("ds_map_find_next", {R(0), S("a")});
    EXPECT_TRUE(Value_IsUndefined(&v));

    int id = BuildDsMap(6, "id", 1.0, nullptr, "url", 0.0, "u", "result", 0.0, "r", "http_status", 200.0, nullptr,
                        "response_headers", 3.0, nullptr, "status", 0.0, nullptr);
    std::string order;
    CDS_MapIterator it;
    for (SMapEntry* e = it.First(DsMapGet(id)); e != nullptr; e = it.Next()) order += std::string(e->key.str) + " ";
    EXPECT_EQ(order, "http_status response_headers id url status result ");

    // A key deleted and added again moves behind the others of its bucket; "1" and 1 differ.
    Call("ds_map_add", {R(0), R(1), R(2)});
    EXPECT_EQ(Real("ds_map_exists", {R(0), S("1")}), 0);
    EXPECT_EQ(Real("ds_map_add", {R(0), S("a"), R(5)}), 0);
    EXPECT_EQ(Real("ds_map_find_value", {R(0), S("a")}), 1);
    EXPECT_EQ(Real("ds_map_set_post", {R(0), S("z"), R(4)}), 4);
    EXPECT_EQ(Real("ds_map_set_post", {R(0), S("z"), R(6)}), 4);
    Value missing = Call("ds_map_find_value", {R(0), S("nope")});
    EXPECT_TRUE(Value_IsUndefined(&missing));
    Call("ds_map_copy", {R(0), R(0)});
    EXPECT_EQ(Real("ds_map_size", {R(0)}), 0);
}

TEST_F(Ds, ListOperations)
{
    Real("ds_list_create", {});
    Call("ds_list_add", {R(0), R(3), S("b"), R(1), S("a"), R(2)});
    Call("ds_list_sort", {R(0), R(1)});
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) {
        Value v = Call("ds_list_find_value", {R(0), R(i)});
        got.push_back(Value_IsString(&v) ? v.str : std::to_string(int(v.real)));
        Value_Free(&v);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3", "a", "b"}));
    Call("ds_list_sort", {R(0), R(0)});
    EXPECT_EQ(Text("ds_list_find_value", {R(0), R(0)}), "b");
    // The flag is the argument's real payload, read without a kind check: undefined is no error.
    EXPECT_EQ(ReportOf([&] { Call("ds_list_sort", {R(0), Value_MakeUndefined()}); }), "");

    Real("ds_list_create", {});
    Call("ds_list_set", {R(1), R(3), R(9)});
    EXPECT_EQ(Real("ds_list_size", {R(1)}), 4);
    EXPECT_EQ(Real("ds_list_find_value", {R(1), R(1)}), 0);
    Call("ds_list_insert", {R(1), R(5), R(1)});
    EXPECT_EQ(Real("ds_list_size", {R(1)}), 4);
    Call("ds_list_insert", {R(1), R(4), S("end")});
    EXPECT_EQ(Text("ds_list_find_value", {R(1), R(4)}), "end");
    EXPECT_EQ(Real("ds_list_set_post", {R(1), R(3), R(5)}), 9);
    EXPECT_EQ(Real("ds_list_set_pre", {R(1), R(3), R(6)}), 6);
    EXPECT_EQ(Real("ds_list_find_index", {R(1), R(6.000000001)}), 3);
    Call("ds_list_delete", {R(1), R(0)});
    EXPECT_EQ(Real("ds_list_size", {R(1)}), 4);
    Call("ds_list_shuffle", {R(1)});
    EXPECT_EQ(Real("ds_list_size", {R(1)}), 4);

    // Adds grow by an eighth of the capacity, at least 16 slots.
    CDS_List list;
    Value filler = R(0);
    int expected[][2] = {{16, 16}, {17, 32}, {33, 48}};
    for (auto& step : expected) {
        while (list.Size() < step[0]) list.Add(&filler);
        EXPECT_EQ(list.Capacity(), step[1]) << step[0];
    }
    while (list.Size() < 300) {
        int before = list.Capacity();
        while (list.Size() < before) list.Add(&filler);
        list.Add(&filler);
        EXPECT_EQ(list.Capacity(), before + (before / 8 > 16 ? before / 8 : 16));
    }
}

TEST_F(Ds, NestedContainersDieWithTheirOwner)
{
    Real("ds_map_create", {});   // 0
    Real("ds_list_create", {});  // 0
    Real("ds_list_create", {});  // 1
    EXPECT_EQ(Real("ds_map_add_list", {R(0), S("l"), R(0)}), 1);
    EXPECT_NE(Printed("ds_map_add_list", {R(0), S("x"), R(7)}).find("Invalid list index for value"),
              std::string::npos);
    EXPECT_NE(Printed("ds_map_add_map", {R(0), S("x"), S("0")}).find("Invalid map index for value"),
              std::string::npos);
    EXPECT_EQ(Real("ds_map_find_value", {R(0), S("l")}), 0);
    Call("ds_map_destroy", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(0), R(2)}), 0);
    EXPECT_EQ(Real("ds_exists", {R(1), R(2)}), 1);

    // A list that marks itself and a pair of maps that mark each other are destroyed once.
    Call("ds_list_add", {R(1), R(1)});
    Call("ds_list_mark_as_list", {R(1), R(0)});
    Call("ds_list_clear", {R(1)});
    EXPECT_EQ(Real("ds_exists", {R(1), R(2)}), 0);
    Real("ds_map_create", {});
    Real("ds_map_create", {});
    Call("ds_map_add_map", {R(0), S("m"), R(1)});
    Call("ds_map_add_map", {R(1), S("m"), R(0)});
    Call("ds_map_clear", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(0), R(1)}), 0);
    EXPECT_EQ(Real("ds_exists", {R(1), R(1)}), 0);

    // Among real keys and values, a mark alone names the nested container: a clear or a destroy that finds
    // nothing but reals still finds it; a map of plain reals cleared takes new entries at once.
    EXPECT_EQ(Real("ds_list_create", {}), 0);
    EXPECT_EQ(Real("ds_map_create", {}), 0);
    for (int i = 0; i < 40; ++i) Call("ds_map_add", {R(0), R(i), R(i * 2)});
    Call("ds_map_clear", {R(0)});
    EXPECT_EQ(Real("ds_map_size", {R(0)}), 0);
    EXPECT_EQ(Real("ds_map_add", {R(0), R(3), R(9)}), 1);
    EXPECT_EQ(Real("ds_map_find_value", {R(0), R(3)}), 9);
    EXPECT_EQ(Real("ds_map_add_list", {R(0), R(5), R(0)}), 1);
    Call("ds_map_clear", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(0), R(2)}), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    for (int i = 0; i < 40; ++i) Call("ds_list_add", {R(0), R(i)});
    Call("ds_list_set", {R(0), R(20), R(1)});
    Call("ds_list_mark_as_list", {R(0), R(20)});
    Call("ds_list_destroy", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(1), R(2)}), 0);
    Call("ds_map_destroy", {R(0)});

    // A marked element is written as its kind word alone and reads back unmarked.
    Real("ds_list_create", {});
    Call("ds_list_add", {R(0), R(3)});
    Call("ds_list_mark_as_list", {R(0), R(0)});
    EXPECT_EQ(Text("ds_list_write", {R(0)}), "2D0100000100000000000040");

    // An element that carries both marks names its list when no map of that id lives, in a list; a map's
    // entry so marked names only the map.
    Call("ds_list_clear", {R(0)});
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    Call("ds_list_add", {R(0), R(1)});
    Call("ds_list_mark_as_list", {R(0), R(0)});
    Call("ds_list_mark_as_map", {R(0), R(0)});
    Call("ds_list_clear", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(1), R(2)}), 0);
    EXPECT_EQ(Real("ds_list_create", {}), 1);
    EXPECT_EQ(Real("ds_map_create", {}), 0);
    Value both = R(1);
    both.kind |= DS_MARKS;
    Call("ds_map_add", {R(0), S("k"), both});
    Call("ds_map_clear", {R(0)});
    EXPECT_EQ(Real("ds_exists", {R(1), R(2)}), 1);
}

TEST_F(Ds, ResultMapsAndQueueServices)
{
    int a = BuildDsMap(2, "k", 1.0, nullptr, "k", 2.0, nullptr);
    EXPECT_EQ(DsMapGet(a)->Size(), 1);
    Value key = S("k");
    EXPECT_EQ(DsMapGet(a)->Find(&key)->value.real, 1);
    int b = BuildDsMap(1, "t", 5.0, "text");
    Value_SetString(&key, "t");
    EXPECT_STREQ(DsMapGet(b)->Find(&key)->value.str, "text");
    Value_Free(&key);
    EXPECT_NE(a, b);
    DestroyDsMap(a);
    EXPECT_EQ(DsMapGet(a), nullptr);
    EXPECT_EQ(BuildDsMap(0), a);
    EXPECT_TRUE(DsMapAddStringDirect(b, "s", "v"));
    EXPECT_FALSE(DsMapAddRealDirect(b, "s", 1));
    EXPECT_FALSE(DsMapAddRealDirect(99, "s", 1));

    EXPECT_EQ(DsQueueSize(-1), 0);
    int q = CreateDsQueue();
    EnqueueDsQueue(q, 2, 1.0, (const char*)nullptr, 0.0, "two");
    EXPECT_EQ(DsQueueSize(q), 2);
    Value out = Value_MakeUndefined();
    DsQueueDequeue(q, &out);
    EXPECT_EQ(out.real, 1);
    DsQueueDequeue(q, &out);
    EXPECT_STREQ(out.str, "two");
    Value_Free(&out);

    int list = DsListCreate();
    int map = DsMapCreate();
    DsListAddMap(list, map);
    DsMapAddList(map, "l", DsListCreate());
    Call("ds_list_destroy", {R(list)});
    EXPECT_EQ(DsMapGet(map), nullptr);
}

}  // namespace

TEST_F(Ds, AllContainerBuiltinsAreRegisteredInTheirFixedOrder)
{
    int first = -1;
    int last = -1;
    int save = -1;
    int priority = -1;
    int grid = -1;
    ASSERT_TRUE(Function_FindId("ds_set_precision", &first));
    ASSERT_TRUE(Function_FindId("ds_grid_sort", &last));
    ASSERT_TRUE(Function_FindId("ds_map_secure_save", &save));
    ASSERT_TRUE(Function_FindId("ds_priority_create", &priority));
    ASSERT_TRUE(Function_FindId("ds_grid_create", &grid));
    EXPECT_EQ(last - first, 127);
    EXPECT_EQ(save - first, 70);
    EXPECT_EQ(priority - first, 72);
    EXPECT_EQ(grid - first, 88);
}

TEST_F(Ds, PriorityQueueOrder)
{
    EXPECT_EQ(Real("ds_priority_create", {}), 0);
    Call("ds_priority_add", {R(0), S("a"), R(5)});
    Call("ds_priority_add", {R(0), S("b"), R(1)});
    Call("ds_priority_add", {R(0), S("c"), R(3)});
    EXPECT_EQ(Text("ds_priority_find_min", {R(0)}), "b");
    EXPECT_EQ(Text("ds_priority_find_max", {R(0)}), "a");
    EXPECT_EQ(Text("ds_priority_delete_min", {R(0)}), "b");
    EXPECT_EQ(Real("ds_priority_size", {R(0)}), 2);
    // c took b's position: the text lists priorities 5, 3 before the values a, c.
    Real("ds_priority_create", {});
    Call("ds_priority_add", {R(1), S("a"), R(5)});
    Call("ds_priority_add", {R(1), S("c"), R(3)});
    EXPECT_EQ(Text("ds_priority_write", {R(0)}), Text("ds_priority_write", {R(1)}));

    // Equal priorities (within the precision): the earliest added wins both ways.
    Call("ds_priority_clear", {R(0)});
    Call("ds_priority_add", {R(0), S("first"), R(2)});
    Call("ds_priority_add", {R(0), S("second"), R(2.000000001)});
    EXPECT_EQ(Text("ds_priority_find_min", {R(0)}), "first");
    EXPECT_EQ(Text("ds_priority_find_max", {R(0)}), "first");
    // A string priority is above every real.
    Call("ds_priority_add", {R(0), S("text"), S("a")});
    Call("ds_priority_add", {R(0), S("big"), R(100)});
    EXPECT_EQ(Text("ds_priority_find_max", {R(0)}), "text");

    // Duplicated values: change and delete act on the first only.
    Call("ds_priority_clear", {R(0)});
    Call("ds_priority_add", {R(0), R(7), R(1)});
    Call("ds_priority_add", {R(0), R(7), R(2)});
    Call("ds_priority_change_priority", {R(0), R(7), R(9)});
    EXPECT_EQ(Real("ds_priority_find_priority", {R(0), R(7)}), 9);
    Call("ds_priority_delete_value", {R(0), R(7)});
    EXPECT_EQ(Real("ds_priority_find_priority", {R(0), R(7)}), 2);
    Value none = Call("ds_priority_find_priority", {R(0), R(8)});
    EXPECT_TRUE(Value_IsUndefined(&none));

    // The find builtins hand out whole copies, container marks included, as the delete builtins do.
    Call("ds_priority_clear", {R(0)});
    Value marked = R(3);
    marked.kind |= DS_MARK_LIST;
    Value markedPriority = R(4);
    markedPriority.kind |= DS_MARK_MAP;
    Call("ds_priority_add", {R(0), R(7), markedPriority});
    Value priority = Call("ds_priority_find_priority", {R(0), R(7)});
    EXPECT_EQ(priority.kind, VALUE_REAL | DS_MARK_MAP);
    Call("ds_priority_clear", {R(0)});
    Call("ds_priority_add", {R(0), marked, R(4)});
    for (const char* name : {"ds_priority_find_min", "ds_priority_find_max", "ds_priority_delete_min"}) {
        Value v = Call(name, {R(0)});
        EXPECT_EQ(v.kind, VALUE_REAL | DS_MARK_LIST) << name;
        EXPECT_EQ(v.real, 3) << name;
    }

    // Empty: delete gives real 0, find gives undefined.
    Call("ds_priority_clear", {R(0)});
    EXPECT_EQ(Real("ds_priority_delete_min", {R(0)}), 0);
    Value empty = Call("ds_priority_find_min", {R(0)});
    EXPECT_TRUE(Value_IsUndefined(&empty));
    EXPECT_EQ(Real("ds_priority_empty", {R(0)}), 1);
}

TEST_F(Ds, PriorityAndGridTextsReadBackByteExact)
{
    Real("ds_priority_create", {});
    Call("ds_priority_add", {R(0), S("abc"), R(1)});
    // 501, count 1, the priority real 1.0, then the value string abc.
    std::string text = Text("ds_priority_write", {R(0)});
    EXPECT_EQ(text, "F50100000100000000000000000000000000F03F0100000003000000616263");
    Real("ds_priority_create", {});
    Call("ds_priority_read", {R(1), S(text.c_str())});
    EXPECT_EQ(Text("ds_priority_write", {R(1)}), text);

    Real("ds_grid_create", {R(2), R(1)});
    Call("ds_grid_set", {R(0), R(1), R(0), S("x")});
    // 601, width 2, height 1, then cell (0,0) real 0 and cell (1,0) string x, column by column.
    std::string grid = Text("ds_grid_write", {R(0)});
    EXPECT_EQ(grid, "590200000200000001000000000000000000000000000000010000000100000078");
    Real("ds_grid_create", {R(5), R(5)});
    Call("ds_grid_read", {R(1), S(grid.c_str())});
    EXPECT_EQ(Real("ds_grid_width", {R(1)}), 2);
    EXPECT_EQ(Text("ds_grid_write", {R(1)}), grid);

    // Other kinds and damaged sizes leave the grid and the queue as they were.
    const char* hostile[] = {
        "650000000000000000",                          // a stack text
        "59020000FFFFFFFF01000000",                    // negative width
        "59020000FFFF0000FFFF0000",                    // a cell count far beyond the bytes
        "5902000000000100000001000000000000",          // 65536 x 1 with one cell's bytes
    };
    for (const char* t : hostile) {
        Call("ds_grid_read", {R(1), S(t)});
        EXPECT_EQ(Text("ds_grid_write", {R(1)}), grid) << t;
    }
    Call("ds_priority_read", {R(1), S("F5010000FFFFFF7F")});
    EXPECT_EQ(Real("ds_priority_size", {R(1)}), 0);
}

TEST_F(Ds, GridCellsAndBounds)
{
    EXPECT_EQ(Real("ds_grid_create", {R(3), R(3)}), 0);
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(2), R(2)}), 0);
    EXPECT_EQ(Printed("ds_grid_set", {R(0), R(3), R(1), R(5)}),
              "Grid 0, index out of bounds writing [3,1] - size is [3,3]\n");
    EXPECT_EQ(Printed("ds_grid_get", {R(0), R(3), R(1)}), "");
    // 1.5 and 2.5 both address column 2.
    Call("ds_grid_set", {R(0), R(1.5), R(0), R(4)});
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(2.5), R(0)}), 4);
    EXPECT_EQ(Real("ds_grid_set_post", {R(0), R(2), R(0), R(6)}), 4);
    EXPECT_EQ(Real("ds_grid_set_pre", {R(0), R(2), R(0), R(8)}), 8);

    // Coordinates convert as ids do: NaN and reals beyond 32 bits become -2147483648, outside every grid,
    // in both accessor modes.
    const struct {
        double x, y;
        const char* line;
    } far[] = {
        {std::nan(""), 0, "Grid 0, index out of bounds writing [-2147483648,0] - size is [3,3]\n"},
        {0, std::nan(""), "Grid 0, index out of bounds writing [0,-2147483648] - size is [3,3]\n"},
        {3e9, 0, "Grid 0, index out of bounds writing [-2147483648,0] - size is [3,3]\n"},
        {-3e9, 1, "Grid 0, index out of bounds writing [-2147483648,1] - size is [3,3]\n"},
    };
    Call("ds_grid_set", {R(0), R(0), R(0), R(7)});
    for (const auto& c : far) {
        EXPECT_EQ(Printed("ds_grid_set", {R(0), R(c.x), R(c.y), R(5)}), c.line) << c.x << "," << c.y;
        EXPECT_EQ(Real("ds_grid_get", {R(0), R(c.x), R(c.y)}), 0) << c.x << "," << c.y;
        SetDsGridAccessors(false);
        EXPECT_EQ(Printed("ds_grid_set", {R(0), R(c.x), R(c.y), R(5)}), "") << c.x << "," << c.y;
        EXPECT_EQ(Real("ds_grid_get", {R(0), R(c.x), R(c.y)}), 0) << c.x << "," << c.y;
        SetDsGridAccessors(true);
        EXPECT_EQ(Real("ds_grid_get", {R(0), R(0), R(0)}), 7) << c.x << "," << c.y;
    }

    Call("ds_grid_set", {R(0), R(0), R(0), S("ab")});
    Call("ds_grid_add", {R(0), R(0), R(0), S("cd")});
    EXPECT_EQ(Text("ds_grid_get", {R(0), R(0), R(0)}), "abcd");
    Call("ds_grid_multiply", {R(0), R(0), R(0), R(3)});
    EXPECT_EQ(Text("ds_grid_get", {R(0), R(0), R(0)}), "abcd");
    std::string long1(700, 'x');
    Call("ds_grid_add", {R(0), R(0), R(0), S(long1.c_str())});
    Call("ds_grid_add", {R(0), R(0), R(0), S(long1.c_str())});
    EXPECT_EQ(Text("ds_grid_get", {R(0), R(0), R(0)}).size(), 1023u);
    Call("ds_grid_add", {R(0), R(0), R(0), R(2)});
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(0), R(0)}), 2);

    // Resize 3 x 3 to 2 x 4 keeps (0..1, 0..2) and adds row 3 as 0.
    Call("ds_grid_set", {R(0), R(1), R(2), R(12)});
    Call("ds_grid_resize", {R(0), R(2), R(4)});
    EXPECT_EQ(Real("ds_grid_width", {R(0)}), 2);
    EXPECT_EQ(Real("ds_grid_height", {R(0)}), 4);
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(1), R(2)}), 12);
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(1), R(3)}), 0);

    // Sizes whose cell count is too large are refused without a report, never wrapped; the id table is untouched.
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Real("ds_grid_create", {R(65536), R(65536)}), -1); }), "");
    EXPECT_EQ(Real("ds_grid_create", {R(4294967297.0), R(1)}), -1);
    EXPECT_EQ(Real("ds_grid_create", {R(0), R(7)}), 1);
    // A grid of more than 2^24 cells (a quarter of a gigabyte of values) is made all the same.
    EXPECT_EQ(Real("ds_grid_create", {R(16777217), R(1)}), 2);
    EXPECT_EQ(Real("ds_grid_width", {R(2)}), 16777217);
    Call("ds_grid_destroy", {R(2)});
    EXPECT_EQ(Real("ds_grid_get", {R(1), R(0), R(0)}), 0);
    Call("ds_grid_resize", {R(0), R(100000), R(100000)});
    EXPECT_EQ(Real("ds_grid_width", {R(0)}), 2);
    // A size that is not a number is not 0 or less: it is refused with the sizes no grid has, and the game goes on.
    EXPECT_EQ(ReportOf([&] { Call("ds_grid_resize", {R(0), R(std::nan("")), R(4)}); }), "");
    EXPECT_EQ(ReportOf([&] { Call("ds_grid_resize", {R(0), R(2), R(-std::nan(""))}); }), "");
    EXPECT_EQ(Real("ds_grid_width", {R(0)}), 2);
    EXPECT_EQ(Real("ds_grid_height", {R(0)}), 4);
    // A dimension of 0 or less is the fatal error that ends the game at once; 0.3 passes the test.
    RUNNER_EXPECT_EXIT(Call("ds_grid_resize", {R(0), R(0), R(4)}), 1, "Can not resize a grid with a dimension of 0");
    Call("ds_grid_resize", {R(0), R(0.3), R(4)});
    EXPECT_EQ(Real("ds_grid_width", {R(0)}), 0);
    Call("ds_grid_resize", {R(0), R(2), R(4)});
    EXPECT_EQ(Real("ds_grid_width", {R(9)}), 0);

    // Release mode binds the accessors that report nothing and back; they still never reach outside a grid.
    SetDsGridAccessors(false);
    Call("ds_grid_set", {R(0), R(1), R(1), R(3)});
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(1), R(1)}), 3);
    EXPECT_EQ(Printed("ds_grid_set", {R(0), R(2), R(0), R(1)}), "");
    EXPECT_EQ(Printed("ds_grid_set", {R(9), R(0), R(0), R(1)}), "");
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(-1), R(70000)}), 0);
    SetDsGridAccessors(true);
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(9), R(9)}), 0);
}

TEST_F(Ds, GridRegionsAndDisksClipAtTheEdges)
{
    Real("ds_grid_create", {R(5), R(5)});
    // Corners in any order, clipped to the grid.
    Call("ds_grid_set_region", {R(0), R(1), R(1), R(-5), R(-5), R(1)});
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(4), R(4)}), 4);
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(1), R(1), R(0), R(0)}), 4);
    Call("ds_grid_add_region", {R(0), R(3), R(3), R(99), R(99), R(2)});
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(3), R(3), R(4), R(4)}), 8);
    Call("ds_grid_multiply_region", {R(0), R(0), R(0), R(4), R(4), R(10)});
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(4), R(4)}), 120);

    // A disk of radius 1 around (2, 2) covers five cells; radius 0 one cell or none.
    Call("ds_grid_clear", {R(0), R(0)});
    Call("ds_grid_set_disk", {R(0), R(2), R(2), R(1), R(1)});
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(4), R(4)}), 5);
    for (auto [x, y] : {std::pair{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}}) {
        EXPECT_EQ(Real("ds_grid_get", {R(0), R(x), R(y)}), 1) << x << "," << y;
    }
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {R(0), R(2), R(2), R(0)}), 1);
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {R(0), R(2.5), R(2), R(0)}), 0);
    // A disk over the corner is clipped; one reaching far outside does not wrap.
    Call("ds_grid_add_disk", {R(0), R(0), R(0), R(1.5), R(10)});
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {R(0), R(0), R(0), R(1.5)}), 40);
    EXPECT_EQ(Real("ds_grid_get_disk_mean", {R(0), R(1e300), R(0), R(5)}), 0);
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {R(0), R(2), R(2), R(1e300)}), 45);
    // Far corners convert to -2147483648 like any real beyond 32 bits: this rectangle is one empty cell.
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(-1e300), R(-1e300), R(1e300), R(1e300)}), 0);
}

TEST_F(Ds, GridRegionCornersConvertAsIdsDo)
{
    Real("ds_grid_create", {R(5), R(5)});
    Real("ds_grid_create", {R(5), R(5)});
    Call("ds_grid_clear", {R(1), R(1)});
    const double NaN = std::nan("");
    // NaN and reals beyond 32 bits become -2147483648: a corner far left or above, never column or row 0.
    const struct {
        const char* name;
        std::vector<double> args;  // after the grid id
        double cellsSet;
    } cases[] = {
        {"ds_grid_set_region", {NaN, 0, -1, 3, 1}, 0},
        {"ds_grid_set_region", {0, 0, 3e9, 4, 1}, 5},
        {"ds_grid_set_region", {1, 1e300, 2, 3, 1}, 8},
        {"ds_grid_add_region", {-3e9, 0, 3e9, 4, 1}, 0},
        {"ds_grid_set_grid_region", {1, 0, 0, 4, 4, NaN, 0}, 0},
        {"ds_grid_set_grid_region", {1, 2147483647, 0, 3e9, 4, 0, 0}, 25},
    };
    for (const auto& c : cases) {
        Call("ds_grid_clear", {R(0), R(0)});
        std::vector<Value> args{R(0)};
        for (double a : c.args) args.push_back(R(a));
        Call(c.name, args);
        EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(4), R(4)}), c.cellsSet) << c.name << " " << c.args[0];
    }
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(3e9), R(4)}), 5);
}

TEST_F(Ds, GridStatisticsAndSearches)
{
    Real("ds_grid_create", {R(3), R(2)});
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        bool written;
        double expected;
    };
    Call("ds_grid_set", {R(0), R(1), R(0), R(4)});
    Call("ds_grid_set", {R(0), R(2), R(1), R(-2)});
    Call("ds_grid_set", {R(0), R(0), R(1), S("s")});
    const Case cases[] = {
        {"ds_grid_get_sum", 0, 0, 2, 1, true, 2},
        {"ds_grid_get_mean", 0, 0, 2, 1, true, 2.0 / 5},
        {"ds_grid_get_mean", 0, 1, 0, 1, true, 0},      // one string cell
        {"ds_grid_get_sum", 1, 0, 1, 0, true, 4},       // one cell
        {"ds_grid_get_mean", 1, 0, 1, 0, true, 4},
        {"ds_grid_get_max", 1, 0, 1, 0, true, 4},
        {"ds_grid_get_sum", 5, 5, 9, 9, true, 0},       // empty region
        {"ds_grid_get_mean", 5, 5, 9, 9, true, 0},
        {"ds_grid_get_max", 5, 5, 9, 9, false, 0},
        {"ds_grid_get_min", 5, 5, 9, 9, false, 0},
        {"ds_grid_get_max", 1, 0, 2, 1, true, 4},
        {"ds_grid_get_min", 1, 0, 2, 1, true, -2},
    };
    for (const Case& c : cases) {
        Value v = Call(c.name, {R(0), R(c.x1), R(c.y1), R(c.x2), R(c.y2)});
        EXPECT_EQ(!Value_IsUndefined(&v), c.written) << c.name << " " << c.x1;
        if (c.written) EXPECT_DOUBLE_EQ(Value_ToReal(&v), c.expected) << c.name << " " << c.x1;
        Value_Free(&v);
    }
    // The first visited cell decides the kind that competes.
    Call("ds_grid_set", {R(0), R(0), R(0), S("b")});
    EXPECT_EQ(Text("ds_grid_get_max", {R(0), R(0), R(0), R(2), R(1)}), "s");
    EXPECT_EQ(Text("ds_grid_get_min", {R(0), R(0), R(0), R(2), R(1)}), "b");

    // Searches go column by column.
    Call("ds_grid_set", {R(0), R(2), R(0), R(-2)});
    EXPECT_EQ(Real("ds_grid_value_x", {R(0), R(0), R(0), R(2), R(1), R(-2)}), 2);
    EXPECT_EQ(Real("ds_grid_value_y", {R(0), R(0), R(0), R(2), R(1), R(-2)}), 0);
    EXPECT_EQ(Real("ds_grid_value_exists", {R(0), R(0), R(0), R(2), R(1), R(77)}), 0);
    EXPECT_EQ(Real("ds_grid_value_x", {R(0), R(0), R(0), R(2), R(1), R(77)}), -1);
    EXPECT_EQ(Real("ds_grid_value_disk_exists", {R(0), R(0), R(1), R(0), S("s")}), 1);
    EXPECT_EQ(Real("ds_grid_value_disk_y", {R(0), R(2), R(1), R(0.5), R(-2)}), 1);
}

TEST_F(Ds, GridSortShuffleAndGridRegions)
{
    Real("ds_grid_create", {R(2), R(4)});
    const Value keys[] = {R(3), S("b"), R(1), S("a")};
    for (int y = 0; y < 4; ++y) {
        Value key;
        Value_Copy(&key, &keys[y]);
        Call("ds_grid_set", {R(0), R(0), R(y), key});
        Call("ds_grid_set", {R(0), R(1), R(y), R(y)});
    }
    Call("ds_grid_sort", {R(0), R(0), R(1)});
    std::vector<double> order;
    for (int y = 0; y < 4; ++y) order.push_back(Real("ds_grid_get", {R(0), R(1), R(y)}));
    EXPECT_EQ(order, (std::vector<double>{3, 1, 2, 0}));
    Call("ds_grid_sort", {R(0.7), R(0), R(0)});  // id truncated to 0
    order.clear();
    for (int y = 0; y < 4; ++y) order.push_back(Real("ds_grid_get", {R(0), R(1), R(y)}));
    EXPECT_EQ(order, (std::vector<double>{0, 2, 1, 3}));
    Call("ds_grid_sort", {R(0), R(0), S("up")});  // not a real: nothing happens
    Call("ds_grid_sort", {R(0), R(2), R(1)});     // column outside
    EXPECT_EQ(Real("ds_grid_get", {R(0), R(1), R(0)}), 0);

    // A shuffle moves cells anywhere in the grid and keeps every one of them: the sum over the whole grid
    // stays (strings count nothing in a sum), whatever the random state left by earlier tests.
    double before = Real("ds_grid_get_sum", {R(0), R(0), R(0), R(1), R(3)});
    Call("ds_grid_shuffle", {R(0)});
    EXPECT_EQ(Real("ds_grid_get_sum", {R(0), R(0), R(0), R(1), R(3)}), before);
    for (Value& k : const_cast<Value(&)[4]>(keys)) Value_Free(&k);

    // A region moved one column right inside its own grid reads each cell before it is overwritten.
    Real("ds_grid_create", {R(4), R(1)});
    for (int x = 0; x < 4; ++x) Call("ds_grid_set", {R(1), R(x), R(0), R(x + 1)});
    Call("ds_grid_set_grid_region", {R(1), R(1), R(0), R(0), R(2), R(0), R(1), R(0)});
    order.clear();
    for (int x = 0; x < 4; ++x) order.push_back(Real("ds_grid_get", {R(1), R(x), R(0)}));
    EXPECT_EQ(order, (std::vector<double>{1, 1, 2, 3}));
    // A negative xpos drops the columns that would land left of the grid.
    Real("ds_grid_create", {R(4), R(1)});
    Call("ds_grid_add_grid_region", {R(2), R(1), R(0), R(0), R(3), R(0), R(-2), R(0)});
    order.clear();
    for (int x = 0; x < 4; ++x) order.push_back(Real("ds_grid_get", {R(2), R(x), R(0)}));
    EXPECT_EQ(order, (std::vector<double>{2, 3, 0, 0}));
    EXPECT_NE(Printed("ds_grid_set_grid_region", {R(2), R(9), R(0), R(0), R(1), R(1), R(0), R(0)}).find(BAD_ID),
              std::string::npos);
}

class DsSecure : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        Builtin_FreeAll();
        InitDsFunctions();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }

    Value Run(const char* name, std::vector<Value> args) { return CallBuiltin(name, std::move(args)); }

    double Load(const char* file)
    {
        Value v = Run("ds_map_secure_load", {S(file)});
        return v.real;
    }

    std::string ReadSaved(const char* file)
    {
        std::ifstream in(SaveDir() + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void WriteSaved(const char* file, const std::string& bytes)
    {
        std::ofstream(SaveDir() + file, std::ios::binary) << bytes;
    }
};

TEST_F(DsSecure, FilesCarryTheDeviceKeyAndATamperedKeyIsRefused)
{
    // A map id that names nothing saves the Base64 of "{ }" and its zero byte behind the key.
    Value r = Run("ds_map_secure_save", {R(3), S("a.dat")});
    EXPECT_EQ(r.real, 0);
    std::string saved = ReadSaved("a.dat");
    char* key = DsMapSecureKey();
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(std::string(key).size(), 80u);
    EXPECT_EQ(std::string(key).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(saved, std::string(key) + "eyB9AA==");
    MemoryManager::Free(key);
    Run("ds_map_secure_save", {R(0), S("b.dat")});
    EXPECT_EQ(ReadSaved("b.dat").substr(0, 80), saved.substr(0, 80));

    // Refused with -1 and no message: a changed key character, a file shorter than the key, a map text.
    std::string tampered = saved;
    tampered[17] = tampered[17] == '0' ? '1' : '0';
    WriteSaved("t.dat", tampered);
    WriteSaved("short.dat", saved.substr(0, 40));
    WriteSaved("map.dat", "92010000");
    for (const char* file : {"t.dat", "short.dat", "map.dat"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Load(file), -1) << file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << file;
    }
    EXPECT_EQ(g_DsMaps.count, 0);
    // A missing file and a name that is not a string give -1; a name leaving the save area writes nothing.
    EXPECT_EQ(Load("missing.dat"), -1);
    Value notText = Run("ds_map_secure_load", {R(1)});
    EXPECT_EQ(notText.real, -1);
    // A write that fails is not reported either.
    std::filesystem::create_directories(SaveDir() + "taken.dat/x");
    testing::internal::CaptureStdout();
    Run("ds_map_secure_save", {R(0), S("taken.dat")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Run("ds_map_secure_save", {R(0), S("../escape.dat")});
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/escape.dat"));
}

// The map's position table and its sorted-once-before-a-walk bucket array, against a model: a walk goes
// by the key's CRC bucket, then by insertion within the bucket, whatever adds and deletes came between.
// The hash of a number key is the CRC-32 of its eight payload bytes, whether or not its four low bytes are
// zero (whole numbers below 2^21, which take a shorter way) and whether it is a real or a 64-bit integer.
TEST_F(DsSecure, AFileOfAnySizeAFileCanHaveIsRead)
{
    // Past the Base64 padding nothing is decoded: the body is "{ }" however long the file.
    Run("ds_map_secure_save", {R(3), S("big.dat")});
    {
        std::ofstream out(SaveDir() + "big.dat", std::ios::binary | std::ios::app);
        const std::string filler(1 << 20, ' ');
        for (int i = 0; i < 260; ++i) out << filler;
    }
    EXPECT_GE(Load("big.dat"), 0);
    std::remove((SaveDir() + "big.dat").c_str());
}

TEST(DsMapIndex, NumberKeyHashIsTheCrcOfItsPayload)
{
    auto crcOf = [](const Value& v) {
        uint8_t bytes[8];
        std::memcpy(bytes, &v.i64, 8);
        return CRC32_Buffer(bytes, 8);
    };
    const Value keys[] = {
        Value_MakeReal(0.0),         Value_MakeReal(1.0),          Value_MakeReal(599.0),
        Value_MakeReal(-2097151.0),  Value_MakeReal(2097153.0),    Value_MakeReal(0.1),
        Value_MakeReal(-3.5),        Value_MakeReal(1e300),        Value_MakeInt64(0),
        Value_MakeInt64(0x100000000), Value_MakeInt64(-1),         Value_MakeInt64(0x12345678),
    };
    for (const Value& key : keys) EXPECT_EQ(DsMapKeyHash(&key), crcOf(key)) << key.i64;
}

// A 64-bit integer key with the bits of a real has the real's hash and stands before it in the search:
// the two stay apart, and each is found as itself.
TEST(DsMapIndex, AnIntegerKeyWithARealsBitsDoesNotHideTheReal)
{
    CDS_Map map(8);
    Value real = Value_MakeReal(1.0);
    Value integer = Value_MakeInt64(real.i64);
    ASSERT_EQ(DsMapKeyHash(&real), DsMapKeyHash(&integer));
    Value first = Value_MakeReal(10), second = Value_MakeReal(20);
    ASSERT_TRUE(map.Add(&integer, &first));
    EXPECT_EQ(map.Find(&real), nullptr);
    ASSERT_TRUE(map.Add(&real, &second));
    EXPECT_FALSE(map.Add(&real, &first));
    EXPECT_EQ(map.Size(), 2);
    ASSERT_NE(map.Find(&real), nullptr);
    EXPECT_EQ(map.Find(&real)->value.real, 20);
    EXPECT_EQ(map.Find(&real)->key.kind & VALUE_KIND_MASK, uint32_t(VALUE_REAL));
    ASSERT_NE(map.Find(&integer), nullptr);
    EXPECT_EQ(map.Find(&integer)->value.real, 10);
}

TEST(DsMapIndex, WalksAndFindsFollowTheModelThroughAddsAndDeletes)
{
    for (int buckets : {8, 4096}) {
        CDS_Map map(buckets);
        std::vector<double> model;
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        auto bucketOf = [&](double key) {
            uint8_t bytes[8];
            std::memcpy(bytes, &key, 8);
            return CRC32_Buffer(bytes, 8) & uint32_t(buckets - 1);
        };
        for (int step = 0; step < 3000; ++step) {
            double key = next() % 600;
            Value k = Value_MakeReal(key), v = Value_MakeReal(step);
            auto at = std::find(model.begin(), model.end(), key);
            if (next() % 3 == 0) {
                ASSERT_EQ(map.Delete(&k), at != model.end());
                if (at != model.end()) model.erase(at);
            } else {
                ASSERT_EQ(map.Add(&k, &v), at == model.end());
                if (at == model.end()) model.push_back(key);
            }
            ASSERT_EQ(map.Size(), int(model.size()));
            ASSERT_EQ(map.Exists(&k), std::find(model.begin(), model.end(), key) != model.end());
            if (step % 97 != 0) continue;
            std::vector<double> expected = model;
            std::stable_sort(expected.begin(), expected.end(), [&](double a, double b) { return bucketOf(a) < bucketOf(b); });
            std::vector<double> walked;
            CDS_MapIterator it;
            for (SMapEntry* e = it.First(&map); e != nullptr; e = it.Next()) walked.push_back(e->key.real);
            ASSERT_EQ(walked, expected) << buckets << " buckets, step " << step;
            if (!expected.empty()) {
                EXPECT_EQ(map.FindLast()->key.real, expected.back());
            }
        }
    }
}

// Entries live in blocks the maps share between them once emptied: maps made, filled with text keys and
// values, cleared, refilled, copied and destroyed in turn keep every entry their own.
TEST(DsMapIndex, MapsMadeAndDestroyedInTurnKeepTheirOwnEntries)
{
    auto key = [](int map, int i) { return Value_MakeString(("k" + std::to_string(map) + "_" + std::to_string(i)).c_str()); };
    for (int round = 0; round < 3; ++round) {
        std::vector<CDS_Map*> maps;
        for (int m = 0; m < 4; ++m) {
            auto* map = new CDS_Map();
            int count = 40 + 700 * m;
            for (int i = 0; i < count; ++i) {
                Value k = key(m, i), v = Value_MakeString(std::to_string(i * 7 + m).c_str());
                ASSERT_TRUE(map->Add(&k, &v));
                Value_Free(&k);
                Value_Free(&v);
            }
            if (m == 2) {
                // Emptied and filled again: the blocks go and come back.
                map->Clear();
                for (int i = 0; i < count; ++i) {
                    Value k = key(m, i), v = Value_MakeString(std::to_string(i * 7 + m).c_str());
                    ASSERT_TRUE(map->Add(&k, &v));
                    Value_Free(&k);
                    Value_Free(&v);
                }
            }
            for (int i = 0; i < count; i += 3) {
                Value k = key(m, i);
                ASSERT_TRUE(map->Delete(&k));
                Value_Free(&k);
            }
            maps.push_back(map);
        }
        CDS_Map copy;
        copy.Copy(maps[1]);
        for (int m = 0; m < 4; ++m) {
            int count = 40 + 700 * m;
            EXPECT_EQ(maps[m]->Size(), count - (count + 2) / 3);
            for (int i = 0; i < count; ++i) {
                Value k = key(m, i);
                SMapEntry* e = maps[m]->Find(&k);
                if (i % 3 == 0) {
                    EXPECT_EQ(e, nullptr) << m << " " << i;
                } else {
                    ASSERT_NE(e, nullptr) << m << " " << i;
                    EXPECT_STREQ(e->value.str, std::to_string(i * 7 + m).c_str());
                }
                Value_Free(&k);
            }
        }
        delete maps[0];
        delete maps[3];
        EXPECT_EQ(copy.Size(), maps[1]->Size());
        Value k = key(1, 1);
        ASSERT_NE(copy.Find(&k), nullptr);
        EXPECT_STREQ(copy.Find(&k)->value.str, "8");
        Value_Free(&k);
        delete maps[1];
        delete maps[2];
    }
}

// Every change a map knows, against a model, with walks at random points between them: a value replaced or
// set keeps its entry's place, a key deleted and added again goes behind its bucket, and the neighbours of
// find_next and find_previous follow the walk. Long runs of adds and deletes without a walk between them
// stay right as well.
TEST(DsMapIndex, SetsReplacesAndDeletesBetweenWalksKeepTheWalkOrder)
{
    for (int buckets : {4, 64}) {
        CDS_Map map(buckets);
        struct SEntry {
            double key;
            double value;
        };
        std::vector<SEntry> model;  // insertion order
        uint32_t seed = 777;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        auto bucketOf = [&](double key) {
            uint8_t bytes[8];
            std::memcpy(bytes, &key, 8);
            return CRC32_Buffer(bytes, 8) & uint32_t(buckets - 1);
        };
        auto find = [&](double key) {
            return std::find_if(model.begin(), model.end(), [&](const SEntry& e) { return e.key == key; });
        };
        for (int step = 0; step < 6000; ++step) {
            double key = next() % 300;
            Value k = Value_MakeReal(key), v = Value_MakeReal(step);
            auto at = find(key);
            switch (next() % 4) {
            case 0:
                ASSERT_EQ(map.Delete(&k), at != model.end());
                if (at != model.end()) model.erase(at);
                break;
            case 1:
                map.Set(&k, &v, nullptr);
                if (at != model.end()) at->value = step; else model.push_back({key, double(step)});
                break;
            case 2:
                ASSERT_EQ(map.Replace(&k, &v), at != model.end());
                if (at != model.end()) at->value = step; else model.push_back({key, double(step)});
                break;
            default:
                ASSERT_EQ(map.Add(&k, &v), at == model.end());
                if (at == model.end()) model.push_back({key, double(step)});
                break;
            }
            ASSERT_EQ(map.Size(), int(model.size()));
            // Walks come often at first and then rarely, so that long runs of changes lie between them.
            if (next() % (step < 1000 ? 5 : 400) != 0) continue;
            std::vector<SEntry> expected = model;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const SEntry& a, const SEntry& b) { return bucketOf(a.key) < bucketOf(b.key); });
            std::vector<double> walked, wanted;
            CDS_MapIterator it;
            for (SMapEntry* e = it.First(&map); e != nullptr; e = it.Next()) walked.push_back(e->key.real);
            for (const SEntry& e : expected) wanted.push_back(e.key);
            ASSERT_EQ(walked, wanted) << buckets << " buckets, step " << step;
            for (size_t i = 0; i < expected.size(); ++i) {
                Value probe = Value_MakeReal(expected[i].key);
                ASSERT_EQ(map.Find(&probe)->value.real, expected[i].value);
                SMapEntry* after = map.FindNext(&probe);
                SMapEntry* before = map.FindPrevious(&probe);
                if (i + 1 < expected.size()) {
                    ASSERT_NE(after, nullptr);
                    EXPECT_EQ(after->key.real, expected[i + 1].key);
                } else {
                    EXPECT_EQ(after, nullptr);
                }
                if (i > 0) {
                    ASSERT_NE(before, nullptr);
                    EXPECT_EQ(before->key.real, expected[i - 1].key);
                } else {
                    EXPECT_EQ(before, nullptr);
                }
            }
        }
        map.Clear();
        EXPECT_EQ(map.FindFirst(), nullptr);
    }
}

// A text that holds one key twice gives both entries, in the order of the text: the first is the one found,
// and once it is deleted the second is.
TEST(DsMapIndex, ATextWithAKeyTwiceKeepsBothAndFindsTheFirst)
{
    CDS_Map map;
    // Real key 1 with the values 2 and 4, then real key 2 with the value 1.
    ASSERT_TRUE(map.Read("0:3FF0:40,0:3FF0:4010,0:40:3FF0", false));
    EXPECT_EQ(map.Size(), 3);
    Value one = Value_MakeReal(1.0);
    ASSERT_NE(map.Find(&one), nullptr);
    EXPECT_EQ(map.Find(&one)->value.real, 2.0);
    char* text = nullptr;
    map.Write(&text);
    CDS_Map back;
    back.Read(text, false);
    char* again = nullptr;
    back.Write(&again);
    EXPECT_STREQ(again, text);
    MemoryManager::Free(text);
    MemoryManager::Free(again);
    ASSERT_TRUE(map.Delete(&one));
    ASSERT_NE(map.Find(&one), nullptr);
    EXPECT_EQ(map.Find(&one)->value.real, 4.0);
    ASSERT_TRUE(map.Delete(&one));
    EXPECT_EQ(map.Find(&one), nullptr);
    EXPECT_EQ(map.Size(), 1);
}

// The capacity follows the list's own rule (16 slots at a time, then an eighth more) whatever the storage
// beneath it holds, and the slots a set past the end or a copy takes up are real 0.
TEST(DsListStorage, CapacityFollowsTheRuleAndUnusedSlotsStayZero)
{
    CDS_List list;
    Value text = Value_MakeString("t");
    std::vector<std::pair<int, int>> capacityAfter = {{1, 16}, {16, 16}, {17, 32}, {129, 144}, {145, 162}, {163, 182}};
    int added = 0;
    for (auto [count, capacity] : capacityAfter) {
        while (added < count) {
            list.Add(&text);
            ++added;
        }
        EXPECT_EQ(list.Capacity(), capacity) << count;
    }
    Value_Free(&text);
    Value v = Value_MakeReal(7);
    list.Set(400, &v, nullptr);
    EXPECT_EQ(list.Capacity(), 417);
    EXPECT_EQ(list.Size(), 401);
    for (int i = 163; i < 400; ++i) {
        ASSERT_EQ(list.Get(i)->kind, uint32_t(VALUE_REAL)) << i;
        ASSERT_EQ(list.Get(i)->real, 0.0) << i;
    }
    CDS_List copy;
    copy.Copy(&list);
    EXPECT_EQ(copy.Capacity(), 417);
    EXPECT_STREQ(copy.Get(162)->str, "t");
    EXPECT_EQ(copy.Get(400)->real, 7.0);
    // Large storage grows with its new pages asked for first: what it held stays, and the slots it gains
    // are zero.
    Value w = Value_MakeReal(9);
    list.Set(3000, &w, nullptr);
    EXPECT_EQ(list.Size(), 3001);
    EXPECT_STREQ(list.Get(0)->str, "t");
    EXPECT_STREQ(list.Get(162)->str, "t");
    EXPECT_EQ(list.Get(400)->real, 7.0);
    EXPECT_EQ(list.Get(3000)->real, 9.0);
    for (int i = 401; i < 3000; ++i) {
        ASSERT_EQ(list.Get(i)->kind, uint32_t(VALUE_REAL)) << i;
        ASSERT_EQ(list.Get(i)->real, 0.0) << i;
    }
}
