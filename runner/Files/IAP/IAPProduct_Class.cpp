// IAPProduct_Class: the product record and the text fields both records share.
#include "Files/IAP/IAPProduct_Class.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// Keeps a product's texts as private copies and moves them between a store's JSON, a script's map
// and other records. The setters all go through IAP_SetText, so a text field is either null or a
// memory-manager block that belongs to the record. ParseJson and ReadFromMap set only the fields
// they find and leave the rest as they were, so a record can be filled from several sources in
// turn. WriteToMap goes the other way and replaces the map's whole content.
void IAP_SetText(char** field, const char* text)
{
    if (text == nullptr) {
        MemoryManager::Free(*field);
        *field = nullptr;
        return;
    }
    // A field set to its own pointer already holds the text.
    if (*field == text) return;
    size_t size = strlen(text) + 1;
    // "abc" needs 4 bytes with its end, so a block of 4 or more is reused and keeps its size.
    if (*field != nullptr && MemoryManager::GetSize(*field) >= size) {
        // The text may be a tail of this same field, so the ranges can overlap. Such a tail always
        // fits the block, so it never reaches the Free below, which would release it before the
        // copy.
        memmove(*field, text, size);
        return;
    }
    MemoryManager::Free(*field);
    *field = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    memcpy(*field, text, size);
}

void IAPProduct::SetId(const char* text) { IAP_SetText(&m_id, text); }
void IAPProduct::SetTitle(const char* text) { IAP_SetText(&m_title, text); }
void IAPProduct::SetDescription(const char* text) { IAP_SetText(&m_description, text); }
void IAPProduct::SetPrice(const char* text) { IAP_SetText(&m_price, text); }
void IAPProduct::SetType(const char* text) { IAP_SetText(&m_type, text); }

void IAPProduct::Clear()
{
    for (char** field : {&m_id, &m_title, &m_description, &m_price, &m_type}) IAP_SetText(field, nullptr);
}

void IAPProduct::CopyFrom(const IAPProduct& other)
{
    // A null text in the other record releases the one held here, so no old text survives the
    // copy.
    SetId(other.m_id);
    SetTitle(other.m_title);
    SetDescription(other.m_description);
    SetPrice(other.m_price);
    SetType(other.m_type);
}

void IAPProduct::ParseJson(json_object* object)
{
    if (object == nullptr || !json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, key, value)
    {
        // A JSON null arrives as a null pointer. Numbers are skipped too: a price of 1.99 counts
        // only when it is quoted.
        if (value == nullptr || !json_object_is_type(value, json_type_string)) continue;
        const char* text = json_object_get_string(value);
        if (strcasecmp(key, "productId") == 0) {
            SetId(text);
        } else if (strcasecmp(key, "title") == 0) {
            SetTitle(text);
        } else if (strcasecmp(key, "price") == 0) {
            SetPrice(text);
        } else if (strcasecmp(key, "description") == 0) {
            SetDescription(text);
        } else if (strcasecmp(key, "type") == 0) {
            SetType(text);
        }
    }
}

namespace {

// A temporary read from a script's map, released when it goes.
struct SMapRead {
    Value value = Value_MakeUndefined();
    SMapRead(int mapId, const char* key) { IAP_MapFindValue(mapId, key, &value); }
    ~SMapRead() { Value_Free(&value); }
    // A copy would release the same value a second time.
    SMapRead(const SMapRead&) = delete;
    SMapRead& operator=(const SMapRead&) = delete;
    // The text of a string with text; null for every other value.
    const char* Text() const { return Value_IsString(&value) ? value.str : nullptr; }
};

}  // namespace

void IAPProduct::ReadFromMap(int mapId)
{
    // Text() points into the value this object holds, so the object must live until the setter has
    // copied it.
    SMapRead id(mapId, "id");
    if (id.Text() != nullptr) SetId(id.Text());
    SMapRead title(mapId, "title");
    if (title.Text() != nullptr) SetTitle(title.Text());
    SMapRead description(mapId, "description");
    if (description.Text() != nullptr) SetDescription(description.Text());
    SMapRead price(mapId, "price");
    if (price.Text() != nullptr) {
        SetPrice(price.Text());
    } else if (Value_IsReal(&price.value)) {
        // The longest double takes 309 digits, a sign and two decimals, which fits; 1.5 becomes
        // "1.50".
        char text[512];
        snprintf(text, sizeof(text), "%.2f", price.value.real);
        SetPrice(text);
    }
    SMapRead type(mapId, "type");
    if (type.Text() != nullptr) {
        SetType(type.Text());
    } else {
        // The second key is looked up only when "type" gives no text.
        SMapRead itemType(mapId, "itemType");
        if (itemType.Text() != nullptr) SetType(itemType.Text());
    }
}

void IAPProduct::WriteToMap(int mapId) const
{
    DsMapClear(mapId);
    // The id is passed on even when null, while the other texts are left out.
    DsMapAddString(mapId, "id", m_id);
    if (m_title != nullptr) DsMapAddString(mapId, "title", m_title);
    if (m_description != nullptr) DsMapAddString(mapId, "description", m_description);
    if (m_price != nullptr) DsMapAddString(mapId, "price", m_price);
    if (m_type != nullptr) DsMapAddString(mapId, "type", m_type);
    DsMapAddReal(mapId, "verified", m_verified ? 1.0 : 0.0);
}

int32_t IAPProduct::GetTypeCode() const
{
    if (m_type != nullptr && strcasecmp(m_type, "consumable") == 0) return 0;
    if (m_type != nullptr && strcasecmp(m_type, "subscription") == 0) return 2;
    return 1;
}

void IAP_MapFindValue(int mapId, const char* key, Value* out)
{
    // A map that does not exist leaves the value as a missing key does: undefined, which sets nothing.
    Value_Free(out);
    *out = Value_MakeUndefined();
    int id = -1;
    // Without the builtin, out stays undefined and the caller's field is left unchanged.
    if (!Function_FindId("ds_map_find_value", &id)) return;
    Value args[2] = {Value_MakeReal(mapId), Value_MakeString(key)};
    Builtin_GetFunction(id)->routine(out, nullptr, nullptr, 2, args);
    Value_Free(&args[1]);
}
