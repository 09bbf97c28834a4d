// TFont: the platform font descriptor (face name, size, style bits, two integer attributes) behind the
// runner's IKJFont interface.
#include "Files/Platform/TFont.h"

#include <cstring>

#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

TFont::~TFont()
{
    MemoryManager::Free(m_Name);
}

IKJFont* TFont::SetAttribute(int32_t value)
{
    m_Attribute = value;
    return Changed();
}

char* TFont::GetName()
{
    return m_Name != nullptr ? String_Duplicate(m_Name) : nullptr;
}

IKJFont* TFont::SetName(const char* name)
{
    if (name == nullptr) {
        MemoryManager::Free(m_Name);
        m_Name = nullptr;
        return Changed();
    }
    uint32_t bytes = uint32_t(std::strlen(name)) + 1;
    if (m_Name == nullptr || MemoryManager::GetSize(m_Name) < bytes) {
        MemoryManager::Free(m_Name);
        m_Name = static_cast<char*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    std::memmove(m_Name, name, bytes);
    return Changed();
}

IKJFont* TFont::SetSize(int32_t size)
{
    m_Size = size;
    return Changed();
}

IKJFont* TFont::SetStyle(int32_t style)
{
    m_Style = style;
    return Changed();
}

int32_t TFont::Assign(IKJFont* other)
{
    m_Attribute = other->GetAttribute();
    // The other's name arrives as a copy of its own, which this font keeps.
    char* name = other->GetName();
    MemoryManager::Free(m_Name);
    m_Name = name;
    m_Size = other->GetSize();
    m_Style = other->GetStyle();
    Changed();
    m_Extra = other->GetExtra();
    return m_Extra;
}
