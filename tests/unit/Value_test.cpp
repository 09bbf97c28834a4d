// The value type: text forms, copying, copy-on-write arrays, element access, conversions, equality,
// the saved form and the runtime errors of wrong use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_GameLink.h"
#include "TestBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------------------------------


std::string TextOf(const Value& v)
{
    int32_t capacity = 4;
    char* base = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = base;
    Value_AppendText(&cursor, &base, &capacity, &v);
    std::string text(base);
    MemoryManager::Free(base);
    return text;
}

int32_t Index2(int32_t row, int32_t column)
{
    return row * ARRAY_ROW_STRIDE + column;
}

// Writes a real into the element through the element write.
void SetReal(Value* var, int32_t index, double d)
{
    Value r = Value_MakeReal(d);
    Value_SetArrayElement(var, &r, index);
}

double ElementReal(Value* var, int32_t index)
{
    Value out;
    EXPECT_TRUE(Value_GetArrayElement(&out, var, index));
    double d = Value_ToReal(&out);
    Value_Free(&out);
    return d;
}

// Checks that a test gives back every byte it took from the memory manager.
class ValueMemory : public testing::Test {
protected:
    void SetUp() override { m_before = MemoryManager::BytesInUse(); }
    void TearDown() override { EXPECT_EQ(MemoryManager::BytesInUse(), m_before) << "memory not released"; }

private:
    int32_t m_before = 0;
};

// ---------------------------------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------------------------------

TEST(Value, TextFormsOfScalars)
{
    struct Case {
        Value value;
        const char* text;
    };
    int probe = 0;
    char pointerText[32];
    std::snprintf(pointerText, sizeof pointerText, "%p", static_cast<void*>(&probe));
    Value vector = Value_MakeUndefined();
    vector.kind = VALUE_VECTOR;
    Value flagged = Value_MakeReal(7);
    flagged.kind |= 0x5A000000u;  // the top 8 bits never change the kind
    const Case cases[] = {
        {Value_MakeReal(3), "3"},
        {Value_MakeReal(3.14159), "3.14"},
        {Value_MakeReal(-0.5), "-0.50"},
        {Value_MakeReal(2.5), "2.50"},
        {Value_MakeReal(-0.0), "0"},
        {Value_MakeReal(-12345678901.0), "-12345678901"},
        {Value_MakeReal(std::nan("")), "NaN"},
        {Value_MakeReal(std::numeric_limits<double>::infinity()), "inf"},
        {Value_MakeReal(1e19), "10000000000000000000.00"},
        {Value_MakeInt64(-9000000000LL), "-9000000000"},
        {Value_MakeInt32(-42), "-42"},
        {Value_MakeUndefined(), "undefined"},
        {Value_MakePointer(&probe), pointerText},
        {vector, ""},
        {flagged, "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.value), c.text);

    Value text = Value_MakeString("hello");
    EXPECT_EQ(TextOf(text), "hello");
    Value_Free(&text);
    Value nullText = Value_MakeUndefined();
    nullText.kind = VALUE_STRING;
    EXPECT_EQ(TextOf(nullText), "");
}

// Every real from outside becomes an integer through these: in range it truncates toward zero, anything
// else (NaN, infinities, beyond the range) gives the smallest integer instead of undefined behaviour.
TEST(Value, RealsToIntegersAreRangeChecked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case32 {
        double real;
        int32_t expected;
    } cases32[] = {
        {-0.9, 0},          {2.9, 2},           {-2.9, -2},        {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN}, {-1.7e38, INT32_MIN}, {1e10, INT32_MIN}, {nan, INT32_MIN},    {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const Case32& c : cases32) EXPECT_EQ(Real_ToInt32(c.real), c.expected) << c.real;

    struct Case64 {
        double real;
        int64_t expected;
    } cases64[] = {
        {-7.5, -7},    {9223372036854774784.0, 9223372036854774784}, {9223372036854775808.0, INT64_MIN},
        {1e300, INT64_MIN}, {-9223372036854775808.0, INT64_MIN},    {nan, INT64_MIN},
    };
    for (const Case64& c : cases64) EXPECT_EQ(Real_ToInt64(c.real), c.expected) << c.real;
}

TEST_F(ValueMemory, ArrayTextIsMadeOfRowPieces)
{
    Value a;
    SetReal(&a, Index2(0, 0), 1);
    SetReal(&a, Index2(0, 1), 2);
    SetReal(&a, Index2(1, 0), 3);
    EXPECT_EQ(TextOf(a), "{ { 1,2 }, { 3 },  }");

    // An array that holds itself prints once and stops.
    Value_SetArrayElement(&a, &a, Index2(1, 1));
    EXPECT_EQ(TextOf(a), "{ { 1,2 }, { 3,{  } },  }");
    Value* self = Value_ArrayPeek(&a, Index2(1, 1));
    Value_Free(self);  // break the cycle so the block can go
    Value_Free(&a);

    Value empty = Value_MakeUndefined();
    empty.kind = VALUE_ARRAY;
    EXPECT_EQ(TextOf(empty), "{  }");
}

TEST_F(ValueMemory, TextBufferGrowsToNeedOrDouble)
{
    int32_t capacity = 4;
    char* base = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = base;
    TextBuffer_Append(&cursor, &base, &capacity, "ab");
    EXPECT_EQ(capacity, 4);
    TextBuffer_Append(&cursor, &base, &capacity, "cd");  // needs 5: max(3 + 2 + 1, 8)
    EXPECT_EQ(capacity, 8);
    TextBuffer_Append(&cursor, &base, &capacity, "0123456789");  // max(5 + 10 + 1, 16)
    EXPECT_EQ(capacity, 16);
    TextBuffer_Append(&cursor, &base, &capacity, nullptr);
    EXPECT_STREQ(base, "abcd0123456789");
    EXPECT_EQ(cursor, base + 14);
    MemoryManager::Free(base);
}

// ---------------------------------------------------------------------------------------------------
// Copying and copy-on-write
// ---------------------------------------------------------------------------------------------------

TEST_F(ValueMemory, CopiedStringsOutliveTheirSource)
{
    Value a = Value_MakeString("text");
    Value b = Value_MakeReal(1);
    b.flags = 0x1234;
    Value_Copy(&b, &a);
    EXPECT_NE(b.str, a.str);
    EXPECT_EQ(b.flags, 0x1234u);  // copies never carry the flags word
    Value_Free(&a);
    EXPECT_EQ(a.kind, VALUE_UNDEFINED);
    EXPECT_EQ(a.i64, 0);
    EXPECT_STREQ(b.str, "text");

    // Assigning a value to itself keeps it.
    Value_Copy(&b, &b);
    EXPECT_STREQ(b.str, "text");
    Value_Free(&b);
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
}

TEST_F(ValueMemory, WritesThroughASharerCopyAndWritesThroughTheOwnerShare)
{
    Value a, b;
    SetReal(&a, 0, 1);
    Value_Copy(&b, &a);
    ASSERT_EQ(a.arr, b.arr);
    EXPECT_EQ(a.arr->refcount, 2);
    EXPECT_EQ(a.arr->owner, &a);

    SetReal(&b, 0, 5);  // b is not the owner: it gets its own block
    EXPECT_NE(a.arr, b.arr);
    EXPECT_EQ(ElementReal(&a, 0), 1);
    EXPECT_EQ(ElementReal(&b, 0), 5);
    EXPECT_EQ(a.arr->refcount, 1);
    EXPECT_EQ(b.arr->owner, &b);

    Value c;
    Value_Copy(&c, &a);
    SetReal(&a, 0, 9);  // the owner writes in place: c sees it
    EXPECT_EQ(a.arr, c.arr);
    EXPECT_EQ(ElementReal(&c, 0), 9);

    // The owner lets go: c is the only holder, without owner, until it indexes the block.
    Value_Free(&a);
    EXPECT_EQ(c.arr->refcount, 1);
    EXPECT_EQ(c.arr->owner, nullptr);
    EXPECT_EQ(ElementReal(&c, 0), 9);
    EXPECT_EQ(c.arr->owner, &c);

    Value_Free(&b);
    Value_Free(&c);
}

TEST_F(ValueMemory, SoleHolderThatIsNotOwnerWritesInPlace)
{
    Value a, b;
    SetReal(&a, 0, 1);
    Value_Copy(&b, &a);
    Value_Free(&a);
    ValueArray* block = b.arr;
    ASSERT_EQ(block->owner, nullptr);
    SetReal(&b, 1, 2);
    EXPECT_EQ(b.arr, block);
    EXPECT_EQ(block->owner, &b);
    Value_Free(&b);
}

// b[1] = b: copy-on-write runs before the source is copied, so the element holds the block b holds from
// then on (b's own), whichever way b came to it; a keeps its block and its values.
TEST_F(ValueMemory, StoringAnArrayIntoItsOwnElementStoresItsOwnBlock)
{
    for (bool ownerGone : {false, true}) {
        Value a, b;
        SetReal(&a, 0, 1);
        SetReal(&a, 1, 2);
        Value_Copy(&b, &a);
        ValueArray* shared = a.arr;
        if (ownerGone) Value_Free(&a);  // b is the sole holder, not the owner: it writes in place

        Value_SetArrayElement(&b, &b, 1);
        EXPECT_EQ(b.arr == shared, ownerGone) << ownerGone;
        Value* element = Value_ArrayPeek(&b, 1);
        ASSERT_TRUE(Value_IsArray(element));
        EXPECT_EQ(element->arr, b.arr) << ownerGone;
        EXPECT_EQ(b.arr->owner, &b);
        if (!ownerGone) {
            EXPECT_EQ(a.arr->refcount, 1);
            EXPECT_EQ(ElementReal(&a, 1), 2);
            Value_Free(&a);
        }
        Value_Free(element);  // break the cycle so the block can go
        Value_Free(&b);
    }
}

TEST_F(ValueMemory, EveryAssignmentReleasesWhatWasThere)
{
    Value v = Value_MakeString("first");
    Value s = Value_MakeString("second");
    Value_Copy(&v, &s);
    SetReal(&v, Index2(3, 3), 1);  // the string goes, an array comes
    Value_SetArrayElement(&v, &s, Index2(3, 3));
    Value_SetArrayElement(&v, &s, Index2(3, 3));
    Value inner;
    SetReal(&inner, 2, 4);
    Value_SetArrayElement(&v, &inner, 0);
    Value_Free(&inner);
    Value_SetReal(&v, 0.5);  // the array and everything in it go
    Value_SetString(&v, "third");
    Value_SetInt64(&v, 7);
    Value_Free(&s);
    Value_Free(&v);

    void* block = Code_Alloc(100);
    EXPECT_NE(block, nullptr);
    Code_Free(block);
}

TEST_F(ValueMemory, AssignmentFromAnElementOfItself)
{
    // a = a[0] where a[0] is an array: releasing a would free the element being copied.
    Value a, inner;
    SetReal(&inner, 0, 8);
    Value_SetArrayElement(&a, &inner, 0);
    Value_Free(&inner);
    Value_Copy(&a, Value_ArrayPeek(&a, 0));
    EXPECT_EQ(ElementReal(&a, 0), 8);

    // a[5] = a[0] grows the row that holds the source.
    Value_SetArrayElement(&a, Value_ArrayPeek(&a, 0), 5);
    EXPECT_EQ(ElementReal(&a, 5), 8);
    Value_Free(&a);
}

TEST_F(ValueMemory, AssignReuseKeepsTheTextBlockAndClonesArrays)
{
    Value dest = Value_MakeString("a rather long text");
    char* block = dest.str;
    Value src = Value_MakeString("short");
    Value_AssignReuse(&dest, &src);
    EXPECT_EQ(dest.str, block);
    EXPECT_STREQ(dest.str, "short");

    Value longer = Value_MakeString("a text that no longer fits the old block");
    Value_AssignReuse(&dest, &longer);
    EXPECT_STREQ(dest.str, longer.str);

    Value array;
    SetReal(&array, 0, 3);
    Value_AssignReuse(&dest, &array);
    ASSERT_TRUE(Value_IsArray(&dest));
    EXPECT_NE(dest.arr, array.arr);  // a deep copy
    EXPECT_EQ(dest.arr->owner, &dest);
    EXPECT_EQ(ElementReal(&dest, 0), 3);

    Value nullText = Value_MakeUndefined();
    nullText.kind = VALUE_STRING;
    Value_AssignReuse(&dest, &nullText);
    EXPECT_TRUE(Value_IsString(&dest));
    EXPECT_EQ(dest.str, nullptr);

    for (Value* v : {&dest, &src, &longer, &array}) Value_Free(v);
}

// ---------------------------------------------------------------------------------------------------
// Element access
// ---------------------------------------------------------------------------------------------------

TEST_F(ValueMemory, WritingATwoDimensionalElementGrowsRowsAndColumns)
{
    Value a;
    SetReal(&a, Index2(2, 5), 7);
    ASSERT_TRUE(Value_IsArray(&a));
    ValueArray* block = a.arr;
    ASSERT_EQ(block->rowCount, 3);
    EXPECT_EQ(block->rows[0].length, 0);
    EXPECT_EQ(block->rows[0].values, nullptr);
    EXPECT_EQ(block->rows[1].length, 0);
    ASSERT_EQ(block->rows[2].length, 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_TRUE(Value_IsReal(&block->rows[2].values[c]));
        EXPECT_EQ(block->rows[2].values[c].real, 0.0);
    }
    EXPECT_EQ(block->rows[2].values[5].real, 7.0);
    Value_Free(&a);
}

TEST_F(ValueMemory, OutOfRangeReadsAndNegativeWritesSetTheIndexError)
{
    Value a;
    SetReal(&a, Index2(1, 0), 4);
    EXPECT_EQ(ElementReal(&a, 32000), 4);  // row 1, column 0

    struct Case {
        int32_t index;
        int32_t first, second, rowCount, rowLength;
    };
    const Case reads[] = {
        {-1, 0, -1, 2, 0},
        {Index2(1, 1), 1, 1, 2, 1},
        {Index2(5, 0), 5, 0, 2, -1},
    };
    for (const Case& c : reads) {
        Variable_IndexError = false;
        Value out = Value_MakeString("old");
        EXPECT_FALSE(Value_GetArrayElement(&out, &a, c.index));
        EXPECT_TRUE(Value_IsReal(&out));
        EXPECT_EQ(out.real, 0.0);
        EXPECT_TRUE(Variable_IndexError);
        EXPECT_EQ(g_IndexError.first, c.first);
        EXPECT_EQ(g_IndexError.second, c.second);
        EXPECT_EQ(g_IndexError.rowCount, c.rowCount);
        EXPECT_EQ(g_IndexError.rowLength, c.rowLength);
    }

    Variable_IndexError = false;
    SetReal(&a, -32000, 9);  // row -1, column 0: nothing stored
    EXPECT_TRUE(Variable_IndexError);
    EXPECT_EQ(g_IndexError.first, -1);
    EXPECT_EQ(g_IndexError.second, 0);
    EXPECT_EQ(a.arr->rowCount, 2);
    EXPECT_EQ(Value_ArrayWriteSlot(&a, -5), nullptr);

    // Reading with an array that has no block at all.
    Value noBlock = Value_MakeUndefined();
    noBlock.kind = VALUE_ARRAY;
    Value out;
    EXPECT_FALSE(Value_GetArrayElement(&out, &noBlock, 0));
    EXPECT_EQ(g_IndexError.rowCount, 0);
    EXPECT_EQ(g_IndexError.rowLength, -1);
    Value_Free(&a);
}

TEST_F(ValueMemory, WriteSlotMakesAnArrayAndPeekNeverGrows)
{
    Value v = Value_MakeString("was a string");
    Value* slot = Value_ArrayWriteSlot(&v, Index2(1, 2));
    ASSERT_NE(slot, nullptr);
    Value_SetString(slot, "cell");
    EXPECT_EQ(v.arr->owner, &v);
    EXPECT_EQ(Value_ArrayPeek(&v, Index2(1, 2)), slot);
    EXPECT_EQ(Value_ArrayPeek(&v, Index2(1, 3)), nullptr);
    EXPECT_EQ(Value_ArrayPeek(&v, Index2(4, 0)), nullptr);
    EXPECT_EQ(Value_ArrayPeek(&v, -1), nullptr);
    EXPECT_EQ(v.arr->rowCount, 2);

    // A slot written through a sharer belongs to its own copy.
    Value other;
    Value_Copy(&other, &v);
    Value* theirs = Value_ArrayWriteSlot(&other, Index2(1, 2));
    EXPECT_NE(other.arr, v.arr);
    EXPECT_STREQ(theirs->str, "cell");
    Value_Free(&other);
    Value_Free(&v);
}

TEST_F(ValueMemory, WholeValueReadsAndWritesWithTheNoIndexMarker)
{
    Value a, b = Value_MakeReal(2);
    SetReal(&a, 0, 1);
    Value out;
    EXPECT_TRUE(Value_GetArrayElement(&out, &a, ARRAY_INDEX_NONE));
    EXPECT_EQ(out.arr, a.arr);
    Value_SetArrayElement(&b, &out, ARRAY_INDEX_NONE);
    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->refcount, 3);

    Value scalar = Value_MakeReal(6);
    EXPECT_TRUE(Value_GetArrayElement(&out, &scalar, ARRAY_INDEX_NONE));
    EXPECT_EQ(out.real, 6);
    for (Value* v : {&a, &b, &out}) Value_Free(v);
}

// ---------------------------------------------------------------------------------------------------
// Equality and conversions
// ---------------------------------------------------------------------------------------------------

TEST(Value, EqualityTable)
{
    int probe = 0;
    Value one = Value_MakeReal(1), nearOne = Value_MakeReal(1 + 1e-11), farOne = Value_MakeReal(1 + 1e-9);
    Value nan = Value_MakeReal(std::nan(""));
    Value int1 = Value_MakeInt32(1), int1b = Value_MakeInt32(1), big = Value_MakeInt64(1LL << 40);
    Value big2 = Value_MakeInt64((1LL << 40) + 1), undef1 = Value_MakeUndefined(), undef2 = Value_MakeUndefined();
    Value p1 = Value_MakePointer(&probe), p2 = Value_MakePointer(&probe), p3 = Value_MakePointer(nullptr);
    Value s1 = Value_MakeString("abc"), s2 = Value_MakeString("abc"), s3 = Value_MakeString("abd");
    Value nullText = Value_MakeUndefined(), nullText2 = Value_MakeUndefined();
    nullText.kind = nullText2.kind = VALUE_STRING;
    Value array;
    SetReal(&array, 0, 1);
    Value flaggedOne = one;
    flaggedOne.kind |= 0x01000000u;

    struct Case {
        const Value* a;
        const Value* b;
        bool equal;
    };
    const Case cases[] = {
        {&one, &nearOne, true},   {&one, &farOne, false},      {&nan, &nan, false},     {&one, &int1, false},
        {&int1, &int1b, true},    {&big, &big, true},          {&big, &big2, false},    {&undef1, &undef2, true},
        {&p1, &p2, true},         {&p1, &p3, false},           {&s1, &s2, true},        {&s1, &s3, false},
        {&nullText, &nullText2, true}, {&nullText, &s1, false}, {&array, &array, false}, {&one, &flaggedOne, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value_Equal(c.a, c.b), c.equal) << TextOf(*c.a) << " vs " << TextOf(*c.b);
    }

    // The epsilon is the math builtins' own.
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    EXPECT_TRUE(Value_Equal(&one, &farOne));
    g_MathEpsilon = saved;
    for (Value* v : {&s1, &s2, &s3, &array}) Value_Free(v);
}

TEST(Value, ConversionsByKind)
{
    int probe = 0;
    Value s = Value_MakeString("12.5abc");
    EXPECT_EQ(Value_ToReal(&s), 12.5);
    EXPECT_EQ(Value_ToInt64(&s), 12);
    Value_SetString(&s, "ff");
    EXPECT_EQ(Value_ToPointer(&s), 255);
    EXPECT_EQ(Value_ToReal(&s), 0.0);
    Value_Free(&s);
    s.kind = VALUE_STRING;  // a string value without text converts to 0
    EXPECT_EQ(Value_ToReal(&s), 0.0);
    EXPECT_EQ(Value_ToInt64(&s), 0);
    EXPECT_EQ(Value_ToPointer(&s), 0);

    Value r = Value_MakeReal(-2.7);
    EXPECT_EQ(Value_ToInt64(&r), -2);
    EXPECT_EQ(Value_ToPointer(&r), -2);
    r.real = std::nan("");
    EXPECT_EQ(Value_ToInt64(&r), INT64_MIN);
    r.real = 1e30;
    EXPECT_EQ(Value_ToInt64(&r), INT64_MIN);

    Value i32 = Value_MakeInt32(-1);
    EXPECT_EQ(Value_ToReal(&i32), -1.0);
    EXPECT_EQ(Value_ToInt64(&i32), -1);
    EXPECT_EQ(Value_ToPointer(&i32), intptr_t(0xFFFFFFFF));

    Value i64 = Value_MakeInt64(1LL << 53);
    EXPECT_EQ(Value_ToReal(&i64), 9007199254740992.0);

    Value p = Value_MakePointer(&probe);
    EXPECT_EQ(Value_ToPointer(&p), reinterpret_cast<intptr_t>(&probe));
    EXPECT_EQ(Value_ToInt64(&p), static_cast<int64_t>(reinterpret_cast<uintptr_t>(&probe)));
    EXPECT_EQ(Value_ToReal(&p), static_cast<double>(reinterpret_cast<uintptr_t>(&probe)));
}

// ---------------------------------------------------------------------------------------------------
// Runtime errors
// ---------------------------------------------------------------------------------------------------

TEST(ValueDeathTest, WrongUseEndsTheProgramWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Value real = Value_MakeReal(1);
    Value out;
    EXPECT_EXIT(Value_GetArrayElement(&out, &real, 3), testing::ExitedWithCode(1), "");
    Value undefined = Value_MakeUndefined();
    EXPECT_EXIT(Value_ToReal(&undefined), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(Value_ToInt64(&undefined), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(Value_ToPointer(&undefined), testing::ExitedWithCode(1), "");
    Value lossy = Value_MakeInt64((1LL << 53) + 1);
    EXPECT_EXIT(Value_ToReal(&lossy), testing::ExitedWithCode(1), "");
}

TEST(ValueDeathTest, ErrorMessagesGoToTheConsole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The console writes to standard output; the death test reads standard error, so route it there.
    Value real = Value_MakeReal(1);
    Value out;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Value_GetArrayElement(&out, &real, 3);
        },
        testing::ExitedWithCode(1), "FATAL ERROR in\n(.|\n)*\n\n\ntrying to index a variable which is not an array\n");
    Value lossy = Value_MakeInt64(INT64_MAX);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Value_ToReal(&lossy);
        },
        testing::ExitedWithCode(1), "FATAL ERROR in\n(.|\n)*\n\n\n conversion results in loss of data\n");
    Value vector = Value_MakeUndefined();
    vector.kind = VALUE_VECTOR;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Value_ToInt64(&vector);
        },
        testing::ExitedWithCode(1), "FATAL ERROR in\n(.|\n)*\n\n\n argument incorrect type\n");
}

// ---------------------------------------------------------------------------------------------------
// Saved form
// ---------------------------------------------------------------------------------------------------

TEST_F(ValueMemory, SavedArrayOfTwoRowsReadsBackOwnedByTheReader)
{
    Value a;
    SetReal(&a, Index2(0, 0), 1.5);
    Value text = Value_MakeString("two");
    Value_SetArrayElement(&a, &text, Index2(0, 1));
    Value_Free(&text);
    Value nullText = Value_MakeUndefined();
    nullText.kind = VALUE_STRING;
    Value_SetArrayElement(&a, &nullText, Index2(1, 2));
    Value undefined = Value_MakeUndefined();
    Value_SetArrayElement(&a, &undefined, Index2(1, 0));

    TestBuffer buffer;
    Value_Serialise(&a, &buffer);
    // kind, rows, row 0 length, real (kind + 8), string (kind + "two\0"), row 1 length, three elements
    EXPECT_EQ(buffer.bytes.size(), size_t(4 + 4 + 4 + 12 + 8 + 4 + 4 + 12 + 6));

    buffer.position = 0;
    Value b = Value_MakeString("overwritten");
    ASSERT_TRUE(Value_Deserialise(&b, &buffer));
    ASSERT_TRUE(Value_IsArray(&b));
    EXPECT_EQ(b.arr->owner, &b);
    EXPECT_EQ(b.arr->refcount, 1);
    ASSERT_EQ(b.arr->rowCount, 2);
    EXPECT_EQ(b.arr->rows[0].length, 2);
    EXPECT_EQ(b.arr->rows[1].length, 3);
    EXPECT_EQ(TextOf(b), TextOf(a));
    EXPECT_TRUE(Value_IsUndefined(Value_ArrayPeek(&b, Index2(1, 0))));
    Value* restoredNull = Value_ArrayPeek(&b, Index2(1, 2));
    EXPECT_TRUE(Value_IsString(restoredNull));
    EXPECT_EQ(restoredNull->str, nullptr);
    EXPECT_EQ(buffer.position, buffer.bytes.size());
    Value_Free(&a);
    Value_Free(&b);
}

// A row long enough to move while it is read: every nested block read back is owned by the element where
// it finally sits, so that after the outer array goes, the copy-on-write rule still sees one owner.
TEST_F(ValueMemory, NestedArraysReadBackOwnedWhereTheirElementsSit)
{
    Value a;
    for (int32_t i = 0; i < 20; ++i) {
        Value inner;
        SetReal(&inner, 0, i);
        Value_SetArrayElement(&a, &inner, i);
        Value_Free(&inner);
    }
    TestBuffer buffer;
    Value_Serialise(&a, &buffer);
    Value_Free(&a);
    buffer.position = 0;
    ASSERT_TRUE(Value_Deserialise(&a, &buffer));
    for (int32_t i = 0; i < 20; ++i) {
        Value* element = Value_ArrayPeek(&a, i);
        ASSERT_TRUE(Value_IsArray(element));
        EXPECT_EQ(element->arr->owner, element) << i;
    }

    // b = a[0]; a = 0; c = b; c[0] = 9: the block has lost its owner, c takes it and writes in place.
    Value b;
    ASSERT_TRUE(Value_GetArrayElement(&b, &a, 0));
    Value zero = Value_MakeReal(0);
    Value_Copy(&a, &zero);
    Value c;
    Value_Copy(&c, &b);
    SetReal(&c, 0, 9);
    EXPECT_EQ(c.arr, b.arr);
    EXPECT_EQ(ElementReal(&b, 0), 9);
    Value_Free(&b);
    Value_Free(&c);
}

TEST_F(ValueMemory, SavedScalarsKeepTheirKindWord)
{
    Value values[] = {Value_MakeReal(-0.25), Value_MakeInt32(5), Value_MakeUndefined(), Value_MakeReal(8)};
    values[3].kind |= 0x03000000u;
    TestBuffer buffer;
    for (const Value& v : values) Value_Serialise(&v, &buffer);
    buffer.position = 0;
    Value out;
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.real, -0.25);
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.kind, VALUE_INT32);  // the saved form keeps the integer kinds' payload
    EXPECT_EQ(out.i32, 5);
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_TRUE(Value_IsUndefined(&out));
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.kind, 0x03000000u);
    EXPECT_EQ(out.real, 8);
}

TEST_F(ValueMemory, DamagedSavedFormsAreRefused)
{
    Value a;
    SetReal(&a, Index2(1, 3), 2);
    TestBuffer whole;
    Value_Serialise(&a, &whole);
    Value_Free(&a);

    // Every cut of a saved array is either refused or reads a defined value; nothing leaks.
    for (size_t cut = 0; cut < whole.bytes.size(); ++cut) {
        TestBuffer buffer;
        buffer.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + static_cast<long>(cut));
        Value out;
        if (!Value_Deserialise(&out, &buffer)) {
            EXPECT_TRUE(Value_IsUndefined(&out)) << cut;
        }
        Value_Free(&out);
    }

    struct Case {
        std::vector<int32_t> words;
    };
    const Case cases[] = {
        {{VALUE_ARRAY, -1}},                  // negative row count
        {{VALUE_ARRAY, 0x7FFFFFFF, 1}},       // a row count far beyond the data
        {{VALUE_ARRAY, 1, -4}},               // negative row length
        {{VALUE_ARRAY, 1, 0x7FFFFFFF, 0}},    // a row length far beyond the data
        {{VALUE_ARRAY, 1, 3, VALUE_ARRAY, 1, 1}},  // rows that fit the bytes left, nested data that ends
        {{VALUE_ARRAY, 2, 2, 42, 42}},        // elements of no kind read nothing more, then the data ends
    };
    for (const Case& c : cases) {
        TestBuffer buffer;
        for (int32_t w : c.words) buffer.WriteS32(w);
        buffer.position = 0;
        Value out = Value_MakeString("before");
        EXPECT_FALSE(Value_Deserialise(&out, &buffer));
        EXPECT_TRUE(Value_IsUndefined(&out));
    }
}

// A kind word of a kind no value has is read alone: the value takes it with no payload, and the next value
// starts right after it, inside an array as well.
TEST_F(ValueMemory, UnknownKindWordsReadNothingMore)
{
    TestBuffer buffer;
    const int32_t words[] = {9, 0x0100002A, VALUE_ARRAY, 1, 2, 9, VALUE_UNDEFINED};
    for (int32_t w : words) buffer.WriteS32(w);
    Value last = Value_MakeReal(1.5);
    Value_Serialise(&last, &buffer);
    buffer.position = 0;

    Value out = Value_MakeString("before");
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.kind, 9u);
    EXPECT_EQ(out.i64, 0);
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.kind, 0x0100002Au);
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    ASSERT_TRUE(Value_IsArray(&out));
    ASSERT_EQ(out.arr->rowCount, 1);
    ASSERT_EQ(out.arr->rows[0].length, 2);
    EXPECT_EQ(out.arr->rows[0].values[0].kind, 9u);
    EXPECT_TRUE(Value_IsUndefined(&out.arr->rows[0].values[1]));
    ASSERT_TRUE(Value_Deserialise(&out, &buffer));
    EXPECT_EQ(out.real, 1.5);
    EXPECT_EQ(buffer.position, buffer.bytes.size());
    EXPECT_FALSE(buffer.GetReadShort());
    Value_Free(&out);
}

// A wrap buffer never runs out: arrays that nest through its wrapped bytes without end are refused.
TEST_F(ValueMemory, EndlessNestingInAWrapBufferIsRefused)
{
    Buffer_Standard buffer(12, BUFFER_WRAP, 1);
    const int32_t words[] = {VALUE_ARRAY, 1, 1};
    for (int32_t w : words) buffer.WriteS32(w);
    ASSERT_EQ(buffer.GetPosition(), 0);
    Value out;
    EXPECT_FALSE(Value_Deserialise(&out, &buffer));
    EXPECT_TRUE(Value_IsUndefined(&out));
}

// An array nested depth deep: each level holds the next as its only element, the innermost holds 7.
Value NestedChain(int depth)
{
    Value a;
    SetReal(&a, 0, 7);
    for (int level = 1; level < depth; ++level) {
        Value outer;
        Value_SetArrayElement(&outer, &a, 0);
        Value_Copy(&a, &outer);
        Value_Free(&outer);
    }
    return a;
}

std::string NestedChainText(int depth)
{
    std::string text;
    for (int level = 0; level < depth; ++level) text += "{ { ";
    text += "7";
    for (int level = 0; level < depth; ++level) text += " },  }";
    return text;
}

// Arrays nest as deep as a script makes them: the text form, the saved form, its reading and the release
// reach every level, far beyond what nested calls could; a block met twice, not inside itself, shows
// both times.
TEST_F(ValueMemory, NestedArraysOfAnyDepthPrintSaveAndReadBackWhole)
{
    for (int depth : {65, 200000}) {
        Value a = NestedChain(depth);
        std::string expected = NestedChainText(depth);
        EXPECT_TRUE(TextOf(a) == expected) << depth;

        TestBuffer buffer;
        Value_Serialise(&a, &buffer);
        EXPECT_EQ(buffer.bytes.size(), size_t(depth) * 12 + 12) << depth;
        buffer.position = 0;
        Value b;
        ASSERT_TRUE(Value_Deserialise(&b, &buffer)) << depth;
        EXPECT_EQ(buffer.position, buffer.bytes.size());
        EXPECT_TRUE(TextOf(b) == expected) << depth;
        Value_Free(&a);
        Value_Free(&b);
    }

    Value inner = NestedChain(40);
    Value outer;
    for (int32_t i = 0; i < 3; ++i) Value_SetArrayElement(&outer, &inner, i);
    std::string once = NestedChainText(40);
    EXPECT_EQ(TextOf(outer), "{ { " + once + "," + once + "," + once + " },  }");
    TestBuffer buffer;
    Value_Serialise(&outer, &buffer);
    buffer.position = 0;
    Value back;
    ASSERT_TRUE(Value_Deserialise(&back, &buffer));
    EXPECT_EQ(TextOf(back), TextOf(outer));
    Value_Free(&inner);
    Value_Free(&outer);
    Value_Free(&back);
}

TEST_F(ValueMemory, AnArrayHoldingItselfSavesAsAFiniteForm)
{
    Value a;
    SetReal(&a, 0, 1);
    Value_SetArrayElement(&a, &a, 1);
    TestBuffer buffer;
    Value_Serialise(&a, &buffer);
    buffer.position = 0;
    Value b;
    ASSERT_TRUE(Value_Deserialise(&b, &buffer));
    EXPECT_EQ(TextOf(b), "{ { 1,{  } },  }");
    Value_Free(Value_ArrayPeek(&a, 1));
    Value_Free(&a);
    Value_Free(&b);
}

}  // namespace
