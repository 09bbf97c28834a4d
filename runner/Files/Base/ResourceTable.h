// ResourceTable: the slot table of a resource registry: an owned object and an owned name per index,
// slots never reused, both arrays grown through the memory manager to exactly the slot count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class CResourceTable {
public:
    int Count() const { return m_Count; }
    T* Get(int index) const { return index >= 0 && index < m_Count ? m_Items[index] : nullptr; }
    // The slot's own name, null when it has none or the index is outside the table.
    const char* Name(int index) const { return index >= 0 && index < m_Count ? m_Names[index] : nullptr; }

    // Grows (or shrinks) both arrays to count slots; new slots are empty.
    void Resize(int count)
    {
        MemoryManager::ReAllocTyped(&m_Items, uint32_t(count) * uint32_t(sizeof(T*)), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&m_Names, uint32_t(count) * uint32_t(sizeof(char*)), __FILE__, __LINE__);
        for (int i = m_Count; i < count; i++) {
            m_Items[i] = nullptr;
            m_Names[i] = nullptr;
        }
        m_Count = count;
    }

    // Puts item in a slot (deleting what it held) with a copy of name (null for none).
    void Set(int index, T* item, const char* name)
    {
        delete m_Items[index];
        m_Items[index] = item;
        SetName(index, name);
    }

    // The copy is made before the old name is freed, so name may be the slot's own.
    void SetName(int index, const char* name)
    {
        char* copy = nullptr;
        if (name != nullptr) {
            uint32_t size = uint32_t(std::strlen(name) + 1);
            copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            std::memcpy(copy, name, size);
        }
        MemoryManager::Free(m_Names[index]);
        m_Names[index] = copy;
    }

    // Appends a slot holding item, named prefix followed by its index; the new index.
    int Append(T* item, const char* prefix)
    {
        int index = m_Count;
        Resize(m_Count + 1);
        char name[64];
        std::snprintf(name, sizeof name, "%s%d", prefix, index);
        Set(index, item, name);
        return index;
    }

    // The lowest index whose slot holds an item with exactly this name; -1 when none.
    int Find(const char* name) const
    {
        if (name == nullptr) return -1;
        for (int i = 0; i < m_Count; i++) {
            if (m_Items[i] != nullptr && m_Names[i] != nullptr && std::strcmp(m_Names[i], name) == 0) return i;
        }
        return -1;
    }

    // Empties one slot; false when it held nothing.
    bool Delete(int index)
    {
        if (Get(index) == nullptr) return false;
        Set(index, nullptr, nullptr);
        return true;
    }

    // Deletes every item and name and both arrays.
    void FreeAll()
    {
        for (int i = 0; i < m_Count; i++) Set(i, nullptr, nullptr);
        MemoryManager::Free(m_Items);
        MemoryManager::Free(m_Names);
        m_Items = nullptr;
        m_Names = nullptr;
        m_Count = 0;
    }

private:
    T** m_Items = nullptr;
    char** m_Names = nullptr;
    int m_Count = 0;
};
