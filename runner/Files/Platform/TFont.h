// TFont: the platform font descriptor (face name, size, style bits, two integer attributes) behind the
// runner's IKJFont interface.
#pragma once

#include <cstdint>

class IKJFont {
public:
    virtual ~IKJFont() {}
    virtual int32_t GetAttribute() = 0;
    virtual IKJFont* SetAttribute(int32_t value) = 0;
    // A new memory-manager copy of the name that the caller owns; null without a name.
    virtual char* GetName() = 0;
    virtual IKJFont* SetName(const char* name) = 0;
    virtual int32_t GetSize() = 0;
    virtual IKJFont* SetSize(int32_t size) = 0;
    virtual IKJFont* SetStyle(int32_t style) = 0;
    virtual int32_t GetStyle() = 0;
    virtual int32_t Assign(IKJFont* other) = 0;
    virtual int32_t GetExtra() = 0;
};

// Style bits.
constexpr int32_t TFONT_BOLD = 1;
constexpr int32_t TFONT_ITALIC = 2;

class TFont : public IKJFont {
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    int32_t GetAttribute() override { return m_Attribute; }
    IKJFont* SetAttribute(int32_t value) override;
    char* GetName() override;
    // Copies the text, reusing the name's block when it is large enough; null frees the name.
    IKJFont* SetName(const char* name) override;
    int32_t GetSize() override { return m_Size; }
    IKJFont* SetSize(int32_t size) override;
    IKJFont* SetStyle(int32_t style) override;
    int32_t GetStyle() override { return m_Style; }
    // Takes every field of other; returns other's extra attribute, which becomes this one's.
    int32_t Assign(IKJFont* other) override;
    int32_t GetExtra() override { return m_Extra; }

    // The hook every setter calls last; setters return what it returns, so that they can be chained.
    TFont* Changed() { return this; }
    // The name's block itself (not a copy), for tests and callers that only look.
    const char* PeekName() const { return m_Name; }

private:
    int32_t m_Attribute = 0;
    char* m_Name = nullptr;
    int32_t m_Size = 0;
    int32_t m_Style = 0;
    int32_t m_Extra = 0;
};
