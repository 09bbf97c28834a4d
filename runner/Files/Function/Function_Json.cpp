// Function_Json: ds maps (with their nested lists and maps) to JSON text and back, through json-c. Every
// number is written as a JSON double; marked values become nested objects and arrays. Decoding is bounded by
// json-c's nesting limit, and encoding writes a container that is already being written (a cycle) as null,
// an array block met again inside itself as an empty array.
#include "Files/Function/Function_Json.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------------------

// The containers on the way from the top map to the value being written.
using SPath = std::vector<const void*>;

json_object* FromDsMap(const CDS_Map* map, SPath& path);
json_object* FromDsList(const CDS_List* list, SPath& path);

bool OnPath(const SPath& path, const void* container)
{
    for (const void* p : path) {
        if (p == container) return true;
    }
    return false;
}

json_object* FromValue(const Value* value, SPath& path)
{
    if ((value->kind & DS_MARK_MAP) != 0) {
        const CDS_Map* map = g_DsMaps.Get(Real_ToInt32(value->real));
        return map != nullptr && !OnPath(path, map) ? FromDsMap(map, path) : nullptr;
    }
    if ((value->kind & DS_MARK_LIST) != 0) {
        const CDS_List* list = g_DsLists.Get(Real_ToInt32(value->real));
        return list != nullptr && !OnPath(path, list) ? FromDsList(list, path) : nullptr;
    }
    if ((value->kind & ~VALUE_KIND_MASK) != 0) return nullptr;
    switch (value->kind) {
    case VALUE_REAL:
        return json_object_new_double(value->real);
    case VALUE_STRING:
        return json_object_new_string(value->str != nullptr ? value->str : "");
    case VALUE_ARRAY: {
        // An array block met again inside itself is written as an array without rows: empty.
        json_object* array = json_object_new_array();
        const ValueArray* block = value->arr;
        if (block == nullptr || OnPath(path, block)) return array;
        path.push_back(block);
        for (int32_t row = 0; row < block->rowCount; row++) {
            for (int32_t i = 0; i < block->rows[row].length; i++) {
                json_object_array_add(array, FromValue(&block->rows[row].values[i], path));
            }
        }
        path.pop_back();
        return array;
    }
    case VALUE_UNDEFINED:
        return json_object_new_object();
    default:
        return nullptr;
    }
}

json_object* FromDsMap(const CDS_Map* map, SPath& path)
{
    path.push_back(map);
    json_object* object = json_object_new_object();
    CDS_MapIterator walk;
    for (SMapEntry* entry = walk.First(map); entry != nullptr; entry = walk.Next()) {
        char number[16];
        const char* key = nullptr;
        if (Value_IsString(&entry->key)) {
            key = entry->key.str != nullptr ? entry->key.str : "";
        } else {
            // Keys that are neither strings nor reals are written from their real reading as well.
            snprintf(number, sizeof(number), "%d", Real_ToInt32(Value_ToReal(&entry->key)));
            key = number;
        }
        json_object_object_add(object, key, FromValue(&entry->value, path));
    }
    path.pop_back();
    return object;
}

json_object* FromDsList(const CDS_List* list, SPath& path)
{
    path.push_back(list);
    json_object* array = json_object_new_array();
    for (int i = 0; i < list->Size(); i++) json_object_array_add(array, FromValue(list->Get(i), path));
    path.pop_back();
    return array;
}

// ---------------------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------------------

int NewDsMap(json_object* object);
int NewDsList(json_object* array);

void ToValue(json_object* json, Value* out)
{
    switch (json_object_get_type(json)) {
    case json_type_null:
        *out = Value_MakeUndefined();
        break;
    case json_type_boolean:
        *out = Value_MakeReal(json_object_get_boolean(json) ? 1.0 : 0.0);
        break;
    case json_type_double:
        *out = Value_MakeReal(json_object_get_double(json));
        break;
    case json_type_int:
        *out = Value_MakeReal(json_object_get_int(json));
        break;
    case json_type_string:
        *out = Value_MakeString(json_object_get_string(json));
        break;
    default:
        *out = Value_MakeUndefined();
        break;
    }
}

// A nested object or array as a new container, its id marked; any other value through ToValue.
void ToElement(json_object* json, Value* out)
{
    json_type type = json_object_get_type(json);
    if (type == json_type_object) {
        *out = Value_MakeReal(NewDsMap(json));
        out->kind |= DS_MARK_MAP;
    } else if (type == json_type_array) {
        *out = Value_MakeReal(NewDsList(json));
        out->kind |= DS_MARK_LIST;
    } else {
        ToValue(json, out);
    }
}

void FillDsMap(json_object* object, CDS_Map* map)
{
    json_object_object_foreach(object, name, member)
    {
        if (member == nullptr || json_object_get_type(member) == json_type_null) continue;
        Value key = Value_MakeString(name);
        Value value;
        ToElement(member, &value);
        if (!map->Add(&key, &value)) {
            // The key is there already: the new value, and any container made for it, is dropped.
            if ((value.kind & DS_MARK_MAP) != 0) g_DsMaps.Destroy(Real_ToInt32(value.real));
            if ((value.kind & DS_MARK_LIST) != 0) g_DsLists.Destroy(Real_ToInt32(value.real));
            value.kind &= VALUE_KIND_MASK;
        }
        Value_Free(&key);
        Value_Free(&value);
    }
}

// A container is filled before it takes its id, so the containers nested in it take theirs first.
int NewDsMap(json_object* object)
{
    CDS_Map* map = new CDS_Map(CDS_Map::DEFAULT_BUCKETS);
    FillDsMap(object, map);
    int id = DsMapAllocIndex();
    g_DsMaps.slots[id] = map;
    return id;
}

int NewDsList(json_object* array)
{
    CDS_List* list = new CDS_List();
    size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; i++) {
        json_object* element = json_object_array_get_idx(array, i);
        Value value;
        if (element == nullptr || json_object_get_type(element) == json_type_null) {
            value = Value_MakeReal(0.0);
        } else {
            ToElement(element, &value);
        }
        list->Add(&value);
        value.kind &= VALUE_KIND_MASK;
        Value_Free(&value);
    }
    int id = DsListAllocIndex();
    g_DsLists.slots[id] = list;
    return id;
}

// A new memory-manager text: format with the one text argument.
char* Wrap(const char* format, const char* text)
{
    size_t length = strlen(format) + strlen(text) + 1;
    auto* out = static_cast<char*>(MemoryManager::Alloc(uint32_t(length), __FILE__, __LINE__, true));
    snprintf(out, length, format, text);
    return out;
}

}  // namespace

void Json_EncodeDsMap(int mapId, char** text)
{
    const CDS_Map* map = g_DsMaps.Get(mapId);
    if (map == nullptr || text == nullptr) return;
    SPath path;
    json_object* object = FromDsMap(map, path);
    const char* printed = json_object_to_json_string(object);
    MemoryManager::Free(*text);
    *text = printed != nullptr ? String_Duplicate(printed) : nullptr;
    json_object_put(object);
}

int Json_DecodeToDsMap(const char* text, int mapId)
{
    if (text == nullptr) return -1;
    json_object* object = json_tokener_parse(text);
    if (object == nullptr) return -1;
    int id = -1;
    if (json_object_get_type(object) == json_type_object) {
        if (mapId >= 0) {
            CDS_Map* map = g_DsMaps.Get(mapId);
            if (map != nullptr) FillDsMap(object, map);
        } else {
            id = NewDsMap(object);
        }
    }
    json_object_put(object);
    return id;
}

void F_JsonEncode(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    (void)self, (void)other, (void)argc;
    Value_Free(result);
    Value_SetString(result, "");
    char* text = nullptr;
    Json_EncodeDsMap(Real_ToInt32(Value_ToReal(&args[0])), &text);
    if (text != nullptr) {
        Value_Free(result);
        Value_SetStringOwned(result, text);
    }
}

int Json_Decode(const char* text)
{
    // The first and last characters that are not white space decide how the text is read.
    const char* first = text;
    while (*first != '\0' && isspace(static_cast<unsigned char>(*first))) first++;
    const char* last = text + strlen(text);
    while (last > first && isspace(static_cast<unsigned char>(last[-1]))) last--;
    char* wrapped = nullptr;
    const char* parsed = text;
    if (last > first && *first == '{' && last[-1] == '}') {
        parsed = text;
    } else if (last > first && *first == '[' && last[-1] == ']') {
        parsed = wrapped = Wrap("{ \"default\" : %s }", text);
    } else {
        parsed = wrapped = Wrap("{ \"default\" : \"%s\" }", text);
    }
    int id = -1;
    json_object* object = json_tokener_parse(parsed);
    if (object == nullptr) {
        MemoryManager::Free(wrapped);
        parsed = wrapped = Wrap("{ \"default\" : \"%s\" }", text);
        object = json_tokener_parse(parsed);
    }
    if (object != nullptr) {
        id = json_object_get_type(object) == json_type_object ? NewDsMap(object) : -1;
        json_object_put(object);
    }
    MemoryManager::Free(wrapped);
    return id;
}

void F_JsonDecode(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    (void)self, (void)other, (void)argc;
    Value_Free(result);
    Value_SetReal(result, -1.0);
    char number[400];
    const char* text = nullptr;
    if (Value_IsReal(&args[0])) {
        snprintf(number, sizeof(number), "{ \"default\" : \"%.2f\" }", args[0].real);
        text = number;
    } else if (Value_IsString(&args[0])) {
        text = args[0].str != nullptr ? args[0].str : "";
    } else {
        return;
    }
    Value_SetReal(result, Json_Decode(text));
}
