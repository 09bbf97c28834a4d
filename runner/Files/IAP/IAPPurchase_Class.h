// IAPPurchase_Class: one purchase of a product: the store's order, receipt and token texts, the payload
// given at purchase, the response code, the time and the purchase state.
#pragma once

#include <cstdint>

struct json_object;

class IAPPurchase {
public:
    IAPPurchase() = default;
    ~IAPPurchase() { Clear(); }
    IAPPurchase(const IAPPurchase&) = delete;
    IAPPurchase& operator=(const IAPPurchase&) = delete;

    const char* GetOrderId() const { return m_orderId; }
    void SetOrderId(const char* text);
    const char* GetProductId() const { return m_productId; }
    void SetProductId(const char* text);
    const char* GetReceipt() const { return m_receipt; }
    void SetReceipt(const char* text);
    const char* GetToken() const { return m_token; }
    void SetToken(const char* text);
    const char* GetPayload() const { return m_payload; }
    void SetPayload(const char* text);
    int32_t GetResponse() const { return m_response; }
    void SetResponse(int32_t value) { m_response = value; }
    // Milliseconds since 1970 do not fit 32 bits: the time is kept whole.
    int64_t GetTime() const { return m_time; }
    void SetTime(int64_t value) { m_time = value; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t value) { m_state = value; }

    void Clear();
    void CopyFrom(const IAPPurchase& other);
    // Fields from the object's members (keys compared ignoring case); returns its "purchaseIndex", or -1.
    // Anything but an object sets nothing.
    int32_t ParseJson(json_object* object);
    void WriteToMap(int mapId) const;

private:
    char* m_orderId = nullptr;
    char* m_productId = nullptr;
    char* m_receipt = nullptr;
    char* m_token = nullptr;
    char* m_payload = nullptr;
    int32_t m_response = 0;
    int64_t m_time = 0;
    int32_t m_state = -2;
};
