// IAPProduct_Class: one product that the game sells: its texts as the store (or the script) gives them,
// read from a store's JSON answer or a script's ds map, and written into a script's ds map.
#pragma once

#include <cstdint>

struct Value;

struct json_object;

class IAPProduct {
public:
    IAPProduct() = default;
    ~IAPProduct() { Clear(); }
    IAPProduct(const IAPProduct&) = delete;
    IAPProduct& operator=(const IAPProduct&) = delete;

    const char* GetId() const { return m_id; }
    void SetId(const char* text);
    const char* GetTitle() const { return m_title; }
    void SetTitle(const char* text);
    const char* GetDescription() const { return m_description; }
    void SetDescription(const char* text);
    const char* GetPrice() const { return m_price; }
    void SetPrice(const char* text);
    const char* GetType() const { return m_type; }
    void SetType(const char* text);
    bool IsVerified() const { return m_verified; }
    void SetVerified() { m_verified = true; }

    void Clear();
    // The five texts; the verified flag is unchanged.
    void CopyFrom(const IAPProduct& other);
    // Texts from the object's string members (keys compared ignoring case); anything but an object gives none.
    void ParseJson(json_object* object);
    void ReadFromMap(int mapId);
    void WriteToMap(int mapId) const;
    // 0 consumable, 2 subscription (case ignored), 1 any other type and none.
    int32_t GetTypeCode() const;

private:
    char* m_id = nullptr;
    char* m_title = nullptr;
    char* m_description = nullptr;
    char* m_price = nullptr;
    char* m_type = nullptr;
    bool m_verified = false;
};

// Stores a private copy of text in *field, reusing its block when that holds the text and its end;
// null releases the block.
void IAP_SetText(char** field, const char* text);
// Reads a key of a script's map through the ds_map_find_value builtin into out (released first), so a map
// that does not exist is reported as that builtin reports it; undefined when the
// builtin is not registered or writes nothing.
void IAP_MapFindValue(int mapId, const char* key, Value* out);
