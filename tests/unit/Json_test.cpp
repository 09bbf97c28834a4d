// JSON encoding and decoding of ds maps: the value mapping both ways, nested containers, round trips through
// json-c itself, damaged texts and self-referencing maps.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "BuiltinCall.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Drives json_encode and json_decode through CallBuiltin and checks the results two ways: encoded
// text is parsed again by json-c, and decoded maps are read back through the ds_map and ds_list
// builtins. The helpers take map ids as doubles, as the builtins do, so one call's result can be
// passed straight to the next. Maps and lists live in global tables, which is why the fixture
// empties them after a test. The last test skips the builtins for encoding and decoding and calls
// Json_EncodeDsMap and Json_DecodeToDsMap directly.
class Json : public ::testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeAll();
        InitFileFunctions();
        InitDsFunctions();
    }
    void TearDown() override
    {
        // Containers left by a test must go here: later tests expect an empty map table, and the
        // id test counts on ids being handed out from 0 again.
        Ds_FreeAll();
        Builtin_FreeAll();
    }

    static OwnedValue Find(double map, const char* key) { return CallBuiltin("ds_map_find_value", {Real(map), Text(key)}); }
    static uint32_t Marks(double map, const char* key)
    {
        Value k = Value_MakeString(key);
        // The result of DsMapGet is used unchecked, so the map must exist. The entry belongs to
        // the map and stays valid after the lookup key is freed.
        SMapEntry* entry = DsMapGet(int(map))->Find(&k);
        Value_Free(&k);
        // An absent key gives all bits set, so it cannot be mistaken for an entry without marks,
        // which gives 0.
        return entry != nullptr ? entry->value.kind & DS_MARKS : 0xFFFFFFFFu;
    }
    static std::string Encode(double map) { return CallBuiltin("json_encode", {Real(map)}).Text(); }
    static double Decode(const char* text) { return CallBuiltin("json_decode", {Text(text)}).Real(); }

    // The member of a parsed JSON object text, printed by json-c ("<none>" when absent).
    static std::string Member(const std::string& text, const char* key)
    {
        json_object* object = json_tokener_parse(text.c_str());
        if (object == nullptr) return "<unparsable>";
        json_object* member = nullptr;
        std::string result = json_object_object_get_ex(object, key, &member)
                                 ? json_object_to_json_string_ext(member, JSON_C_TO_STRING_PLAIN)
                                 : "<none>";
        // The printed text and the member both belong to the object, so the text had to be copied
        // into result before this release.
        json_object_put(object);
        return result;
    }
};

}  // namespace

TEST_F(Json, EncodesValuesNestedContainersAndKeysAsJsonCReadsThem)
{
    double map = CallBuiltin("ds_map_create", {}).Real();
    double list = CallBuiltin("ds_list_create", {}).Real();
    double inner = CallBuiltin("ds_map_create", {}).Real();
    double plain = CallBuiltin("ds_list_create", {}).Real();
    CallBuiltin("ds_list_add", {Real(list), Real(1), Text("two")});
    CallBuiltin("ds_map_add", {Real(inner), Text("deep"), Real(-0.5)});
    CallBuiltin("ds_map_add", {Real(map), Text("a"), Real(1)});
    CallBuiltin("ds_map_add", {Real(map), Text("s"), Text("q\"uote")});
    // A real key is cut to a whole number when it becomes a member name: 2.7 is looked up as "2"
    // below, not "3".
    CallBuiltin("ds_map_add", {Real(map), Real(2.7), Text("real key")});
    CallBuiltin("ds_map_add_list", {Real(map), Text("list"), Real(list)});
    CallBuiltin("ds_map_add_map", {Real(map), Text("map"), Real(inner)});
    // Added with ds_map_add, the list's id carries no mark and is just a number. If the id is 1,
    // the member reads "1.0" and not a JSON array.
    CallBuiltin("ds_map_add", {Real(map), Text("unmarked"), Real(plain)});
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    CallBuiltin("ds_map_add", {Real(map), Text("undef"), undefined});

    std::string text = Encode(map);
    EXPECT_EQ(Member(text, "a"), "1.0");
    EXPECT_EQ(Member(text, "s"), "\"q\\\"uote\"");
    EXPECT_EQ(Member(text, "2"), "\"real key\"");
    EXPECT_EQ(Member(text, "list"), "[1.0,\"two\"]");
    EXPECT_EQ(Member(text, "map"), "{\"deep\":-0.5}");
    EXPECT_EQ(Member(text, "unmarked"), std::to_string(int(plain)) + ".0");
    // An undefined value is written as an empty object, not as null.
    EXPECT_EQ(Member(text, "undef"), "{}");

    // Ours reads back what we wrote.
    double back = Decode(text.c_str());
    ASSERT_GE(back, 0);
    EXPECT_EQ(Find(back, "s").Text(), "q\"uote");
    // The marks must survive the round trip, since they are what tells a nested container's id
    // from an ordinary number.
    EXPECT_EQ(Marks(back, "list"), DS_MARK_LIST);
    EXPECT_EQ(CallBuiltin("ds_list_find_value", {Find(back, "list"), Real(1)}).Text(), "two");
    EXPECT_EQ(Marks(back, "map"), DS_MARK_MAP);
    EXPECT_EQ(Find(Find(back, "map").Real(), "deep").Real(), -0.5);

    EXPECT_EQ(Encode(-1), "");
    EXPECT_EQ(Encode(999), "");
}

// A nested map is filled before it takes its id: inner maps take the lower free ids, the top map the last.
TEST_F(Json, NestedMapsTakeTheirIdsBeforeTheirOwner)
{
    // These two maps occupy ids 0 and 1. Decoding then finishes the innermost map first: the one
    // holding "c" takes 2, the one holding "b" takes 3, and the top map takes 4.
    CallBuiltin("ds_map_create", {});
    CallBuiltin("ds_map_create", {});
    double top = Decode("{\"a\":{\"b\":{\"c\":1}}}");
    EXPECT_EQ(top, 4);
    EXPECT_EQ(Find(top, "a").Real(), 3);
    EXPECT_EQ(Find(3, "b").Real(), 2);
    EXPECT_EQ(Find(2, "c").Real(), 1);
}

TEST_F(Json, DecodesWhatJsonCWrites)
{
    json_object* object = json_object_new_object();
    json_object* array = json_object_new_array();
    json_object_array_add(array, json_object_new_int(1));
    // A null pointer is how json-c represents JSON null, both here and for "gone" below.
    json_object_array_add(array, nullptr);
    json_object_array_add(array, json_object_new_boolean(1));
    json_object* nested = json_object_new_object();
    json_object_object_add(nested, "x", json_object_new_string("y"));
    json_object_array_add(array, nested);
    json_object_object_add(object, "arr", array);
    json_object_object_add(object, "gone", nullptr);
    json_object_object_add(object, "no", json_object_new_boolean(0));
    json_object_object_add(object, "big", json_object_new_int(123456));
    std::string text = json_object_to_json_string(object);
    // Adding a value to a json-c array or object hands over its ownership, so this one release
    // frees the whole tree. The text was copied out first.
    json_object_put(object);

    double map = Decode(text.c_str());
    ASSERT_GE(map, 0);
    // Four members went in, but the null one is dropped, which leaves "arr", "no" and "big".
    EXPECT_EQ(CallBuiltin("ds_map_size", {Real(map)}).Real(), 3);
    EXPECT_EQ(CallBuiltin("ds_map_exists", {Real(map), Text("gone")}).Real(), 0);
    EXPECT_EQ(Find(map, "no").Real(), 0);
    EXPECT_EQ(Find(map, "big").Real(), 123456);
    double list = Find(map, "arr").Real();
    // Inside an array a null is kept and reads as 0, so later elements hold their positions: true
    // is still at index 2 and the nested object at index 3.
    EXPECT_EQ(CallBuiltin("ds_list_size", {Real(list)}).Real(), 4);
    EXPECT_EQ(CallBuiltin("ds_list_find_value", {Real(list), Real(1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("ds_list_find_value", {Real(list), Real(2)}).Real(), 1);
    double inner = CallBuiltin("ds_list_find_value", {Real(list), Real(3)}).Real();
    EXPECT_EQ(Find(inner, "x").Text(), "y");

    // Destroying the top map takes the nested containers with it.
    CallBuiltin("ds_map_destroy", {Real(map)});
    EXPECT_EQ(CallBuiltin("ds_exists", {Real(list), Real(DS_KIND_LIST)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("ds_exists", {Real(inner), Real(DS_KIND_MAP)}).Real(), 0);
}

TEST_F(Json, TextsThatAreNoObjectBecomeTheDefaultMember)
{
    struct Case {
        const char* text;
        const char* expected;  // the default member as text, or null for a list
    } cases[] = {{"word", "word"}, {"", ""}, {"  [1, 2]  ", nullptr}, {"4", "4"}};
    for (const Case& c : cases) {
        double map = Decode(c.text);
        ASSERT_GE(map, 0) << c.text;
        if (c.expected != nullptr) {
            EXPECT_EQ(Find(map, "default").Text(), c.expected) << c.text;
        } else {
            // The array text, blanks around it included, becomes a real list, and its id is stored
            // under "default" with the list mark.
            EXPECT_EQ(Marks(map, "default"), DS_MARK_LIST);
        }
    }
    // A real argument is turned into text before parsing, with two decimals here, so 3.14159
    // arrives as "3.14".
    double real = CallBuiltin("json_decode", {Real(3.14159)}).Real();
    EXPECT_EQ(Find(real, "default").Text(), "3.14");
}

TEST_F(Json, DamagedTextsGiveMinusOneAndNoMap)
{
    const char* damaged[] = {"a\"b", "{\"a\": }", "{\"a\": [1, 2}", "{\"a\"", "{\"a\":\"\\u12\"}",
                             "\"unterminated"};
    for (const char* text : damaged) {
        EXPECT_EQ(Decode(text), -1) << text;
    }
    // Maps begun before the damage was met must be released too, or the count would show them.
    EXPECT_EQ(g_DsMaps.count, 0);
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    EXPECT_EQ(CallBuiltin("json_decode", {undefined}).Real(), -1);
    // Nesting deeper than the parser's limit is refused rather than followed.
    std::string deep;
    // The braces balance, 10000 on each side, so the text is well formed and its depth is the sole
    // reason for refusal.
    for (int i = 0; i < 10000; i++) deep += "{\"a\":";
    deep += "1" + std::string(10000, '}');
    EXPECT_EQ(Decode(deep.c_str()), -1);
}

TEST_F(Json, AMapThatHoldsItselfEncodesTheCycleAsNull)
{
    double map = CallBuiltin("ds_map_create", {}).Real();
    double list = CallBuiltin("ds_list_create", {}).Real();
    CallBuiltin("ds_map_add_list", {Real(map), Text("l"), Real(list)});
    CallBuiltin("ds_list_add", {Real(list), Real(map)});
    // Without this mark the map's id at position 0 would encode as a plain number and there would
    // be no cycle to detect.
    CallBuiltin("ds_list_mark_as_map", {Real(list), Real(0)});
    EXPECT_EQ(Member(Encode(map), "l"), "[null]");
}

TEST_F(Json, AnArrayThatHoldsItselfEncodesTheRepeatAsAnEmptyArray)
{
    double map = CallBuiltin("ds_map_create", {}).Real();
    OwnedValue array;
    OwnedValue one = Real(1);
    Value_SetArrayElement(&array.v, &one.v, 0);
    // The array already holds 1 at index 0 and now holds itself at index 1. The encoder writes the
    // outer array and replaces the inner repeat with [], whereas a repeated map becomes null.
    Value_SetArrayElement(&array.v, &array.v, 1);
    CallBuiltin("ds_map_add", {Real(map), Text("a"), array});
    EXPECT_EQ(Member(Encode(map), "a"), "[1.0,[]]");
    Value_Free(Value_ArrayPeek(&array.v, 1));  // break the cycle so the block can go
}

TEST_F(Json, ServicesForOtherCodeFillAndMake)
{
    char* text = nullptr;
    // No map 7 exists, and the output pointer keeps its null.
    Json_EncodeDsMap(7, &text);
    EXPECT_EQ(text, nullptr);
    int made = Json_DecodeToDsMap("{\"k\": \"v\"}", -1);
    ASSERT_GE(made, 0);
    // Given an existing map, the decoder fills it and returns -1 even on success. With -1 as the
    // target, as in the calls around this one, the result is the new map's id, or -1 on failure.
    EXPECT_EQ(Json_DecodeToDsMap("{\"k\": \"other\", \"n\": 2}", made), -1);
    EXPECT_EQ(Find(made, "k").Text(), "v");  // an existing key keeps its value
    EXPECT_EQ(Find(made, "n").Real(), 2);
    EXPECT_EQ(Json_DecodeToDsMap("{broken", -1), -1);
    Json_EncodeDsMap(made, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Member(text, "n"), "2.0");
    // The encoded text is the caller's to release, through MemoryManager.
    MemoryManager::Free(text);
}
