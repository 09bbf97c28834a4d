// IAPProduct_Class: the product record and the text fields both records share.
#include "Files/IAP/IAPProduct_Class.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

void IAP_SetText(char** field, const char* text)
{
    if (text == nullptr) {
        MemoryManager::Free(*field);
        *field = nullptr;
        return;
    }
    if (*field == text) return;
    size_t size = strlen(text) + 1;
    if (*field != nullptr && MemoryManager::GetSize(*field) >= size) {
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

// The value of a key of a live map, null when the map or the key is missing.
const Value* MapValue(int mapId, const char* key)
{
    CDS_Map* map = DsMapGet(mapId);
    if (map == nullptr) return nullptr;
    Value k = Value_MakeString(key);
    SMapEntry* entry = map->Find(&k);
    Value_Free(&k);
    return entry != nullptr ? &entry->value : nullptr;
}

// The text of a key whose value is a string with text; null for every other value.
const char* MapText(int mapId, const char* key)
{
    const Value* v = MapValue(mapId, key);
    return v != nullptr && Value_IsString(v) ? v->str : nullptr;
}

}  // namespace

void IAPProduct::ReadFromMap(int mapId)
{
    if (const char* text = MapText(mapId, "id")) SetId(text);
    if (const char* text = MapText(mapId, "title")) SetTitle(text);
    if (const char* text = MapText(mapId, "description")) SetDescription(text);
    const Value* price = MapValue(mapId, "price");
    if (price != nullptr && Value_IsString(price) && price->str != nullptr) {
        SetPrice(price->str);
    } else if (price != nullptr && Value_IsReal(price)) {
        char text[512];
        snprintf(text, sizeof(text), "%.2f", price->real);
        SetPrice(text);
    }
    const char* type = MapText(mapId, "type");
    if (type == nullptr) type = MapText(mapId, "itemType");
    if (type != nullptr) SetType(type);
}

void IAPProduct::WriteToMap(int mapId) const
{
    DsMapClear(mapId);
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
