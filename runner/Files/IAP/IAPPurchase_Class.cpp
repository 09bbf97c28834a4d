// IAPPurchase_Class: the purchase record.
#include "Files/IAP/IAPPurchase_Class.h"

#include <json-c/json.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Files/IAP/IAPProduct_Class.h"
#include "Files/Support/Support_Data_Structures.h"

// Holds one purchase as five owned texts and three numbers, filled from a JSON object and written
// into a script's map. The texts share IAP_SetText with the product record, so they follow the
// same ownership. ParseJson overwrites only the members it finds and hands the purchase index back
// to its caller, since the record does not store it.
void IAPPurchase::SetOrderId(const char* text) { IAP_SetText(&m_orderId, text); }
void IAPPurchase::SetProductId(const char* text) { IAP_SetText(&m_productId, text); }
void IAPPurchase::SetReceipt(const char* text) { IAP_SetText(&m_receipt, text); }
void IAPPurchase::SetToken(const char* text) { IAP_SetText(&m_token, text); }
void IAPPurchase::SetPayload(const char* text) { IAP_SetText(&m_payload, text); }

void IAPPurchase::Clear()
{
    // Only the texts are released; response, time and state keep their values.
    for (char** field : {&m_orderId, &m_productId, &m_receipt, &m_token, &m_payload}) IAP_SetText(field, nullptr);
}

void IAPPurchase::CopyFrom(const IAPPurchase& other)
{
    SetProductId(other.m_productId);
    SetOrderId(other.m_orderId);
    SetReceipt(other.m_receipt);
    SetToken(other.m_token);
    SetPayload(other.m_payload);
    m_response = other.m_response;
    m_time = other.m_time;
    m_state = other.m_state;
}

namespace {

// json-c's integer of a value; a string is read with "%d" (0 when that fails).
int32_t IntOf(json_object* value)
{
    if (json_object_is_type(value, json_type_string)) {
        int n = 0;
        // Reading stops at the first character that is not part of the number, so "12abc" gives
        // 12.
        return sscanf(json_object_get_string(value), "%d", &n) == 1 ? n : 0;
    }
    return json_object_get_int(value);
}

// The time as a double (a string read with "%lf"), truncated toward zero; out-of-range values give 0.
int64_t TimeOf(json_object* value)
{
    double d = 0;
    if (json_object_is_type(value, json_type_string)) {
        if (sscanf(json_object_get_string(value), "%lf", &d) != 1) d = 0;
    } else {
        d = json_object_get_double(value);
    }
    // The bound lies just under 2^63, about 9.22e18, beyond which the conversion to int64_t is
    // undefined. NaN passes both comparisons, so it needs the isfinite test.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return 0;
    // 1.9 becomes 1 and -1.9 becomes -1.
    return int64_t(d);
}

}  // namespace

int32_t IAPPurchase::ParseJson(json_object* object)
{
    // -1 tells the caller that the object named no purchaseIndex.
    int32_t index = -1;
    if (object == nullptr || !json_object_is_type(object, json_type_object)) return index;
    json_object_object_foreach(object, key, value)
    {
        if (value == nullptr) continue;
        // For a member that is not a string, json-c gives its JSON text, so an orderId of 123 is
        // stored as "123" and a receipt object as its serialized form. The text belongs to the
        // value, and the setters copy it.
        const char* text = json_object_get_string(value);
        if (strcasecmp(key, "orderId") == 0) {
            SetOrderId(text);
        } else if (strcasecmp(key, "productId") == 0) {
            SetProductId(text);
        } else if (strcasecmp(key, "purchaseState") == 0) {
            m_state = IntOf(value);
        } else if (strcasecmp(key, "purchaseTime") == 0) {
            m_time = TimeOf(value);
        } else if (strcasecmp(key, "purchaseToken") == 0) {
            SetToken(text);
        } else if (strcasecmp(key, "response") == 0) {
            m_response = IntOf(value);
        } else if (strcasecmp(key, "developerPayload") == 0) {
            SetPayload(text);
        } else if (strcasecmp(key, "receipt") == 0) {
            SetReceipt(text);
        } else if (strcasecmp(key, "purchaseIndex") == 0) {
            index = IntOf(value);
        }
    }
    return index;
}

void IAPPurchase::WriteToMap(int mapId) const
{
    DsMapClear(mapId);
    // The texts are passed on even when null, with no test as in the product's map.
    DsMapAddString(mapId, "product", m_productId);
    DsMapAddString(mapId, "order", m_orderId);
    DsMapAddString(mapId, "receipt", m_receipt);
    DsMapAddString(mapId, "payload", m_payload);
    DsMapAddString(mapId, "token", m_token);
    DsMapAddReal(mapId, "status", double(m_state));
    // A double holds whole numbers exactly up to 2^53; larger times may be rounded.
    DsMapAddReal(mapId, "time", double(m_time));
    DsMapAddReal(mapId, "response", double(m_response));
}
