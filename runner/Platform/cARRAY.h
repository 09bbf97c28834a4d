// cARRAY_CLASS, cARRAY_CLASS_NO_DELETE, cARRAY_STRUCTURE, cARRAY_MEMORY: length-plus-items arrays sized
// exactly by SetLength, differing in how they release their elements.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// The shared sizing rule
// ---------------------------------------------------------------------------------------------------

// SetLength(0) releases the first length elements by the policy and frees the storage. Any other length
// grows the storage through ReAlloc, which never shrinks: a shorter length keeps the storage and the elements
// beyond it are neither released nor cleared. No accessor checks bounds; callers check against the length.
template <typename E, typename Policy>
class cARRAY_Base {
public:
    cARRAY_Base() = default;
    ~cARRAY_Base() { SetLength(0); }

    cARRAY_Base(const cARRAY_Base&) = delete;
    cARRAY_Base& operator=(const cARRAY_Base&) = delete;

    void SetLength(int32_t n)
    {
        if (n < 0) n = 0;
        if (Policy::SAME_LENGTH_RETURNS && n == m_length) return;
        if (n == 0) {
            if (m_items != nullptr) {
                for (int32_t i = 0; i < m_length; ++i) Policy::Release(m_items[i]);
                MemoryManager::Free(m_items);
                m_items = nullptr;
            }
        } else {
            MemoryManager::ReAllocTyped(&m_items, static_cast<uint32_t>(n) * sizeof(E), Policy::TAG, __LINE__);
        }
        m_length = n;
    }

    int32_t GetLength() const { return m_length; }
    E Get(int32_t index) const { return m_items[index]; }
    void Set(int32_t index, E item) { m_items[index] = item; }
    E* GetItems() const { return m_items; }

protected:
    int32_t m_length = 0;
    E* m_items = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Release policies
// ---------------------------------------------------------------------------------------------------

template <typename T>
struct cARRAY_ClassPolicy {
    static constexpr bool SAME_LENGTH_RETURNS = true;
    static constexpr const char* TAG = "Files/Platform/cARRAY_CLASS";
    static void Release(T*& item)
    {
        delete item;
        item = nullptr;
    }
};

template <typename T>
struct cARRAY_NoDeletePolicy {
    static constexpr bool SAME_LENGTH_RETURNS = true;
    static constexpr const char* TAG = "cARRAY_CLASS_NO_DELETE";
    static void Release(T*& item) { item = nullptr; }
};

template <typename T>
struct cARRAY_StructurePolicy {
    static_assert(std::is_trivially_copyable_v<T>, "cARRAY_STRUCTURE holds plain elements");
    static constexpr bool SAME_LENGTH_RETURNS = false;
    static constexpr const char* TAG = "Files/Platform/cARRAY_STRUCTURE";
    static void Release(T& item) { std::memset(static_cast<void*>(&item), 0, sizeof(T)); }
};

template <typename T>
struct cARRAY_MemoryPolicy {
    static constexpr bool SAME_LENGTH_RETURNS = false;
    static constexpr const char* TAG = "cARRAY_MEMORY";
    static void Release(T& block)
    {
        if (MemoryManager::IsManaged(block)) MemoryManager::Free(block);
        block = nullptr;
    }
};

// ---------------------------------------------------------------------------------------------------
// The four arrays
// ---------------------------------------------------------------------------------------------------

// Object pointers; SetLength(0) deletes every non-null object.
template <typename T>
class cARRAY_CLASS : public cARRAY_Base<T*, cARRAY_ClassPolicy<T>> {};

// Object pointers that the array never deletes.
template <typename T>
class cARRAY_CLASS_NO_DELETE : public cARRAY_Base<T*, cARRAY_NoDeletePolicy<T>> {};

// Plain elements stored in place.
template <typename T>
class cARRAY_STRUCTURE : public cARRAY_Base<T, cARRAY_StructurePolicy<T>> {};

// Memory-manager blocks (T is a pointer type); Set does not free the block it replaces.
template <typename T>
class cARRAY_MEMORY : public cARRAY_Base<T, cARRAY_MemoryPolicy<T>> {
    static_assert(std::is_pointer_v<T>, "cARRAY_MEMORY holds block pointers");
    using Base = cARRAY_Base<T, cARRAY_MemoryPolicy<T>>;

public:
    // Grows by one and moves the slots from index on up by one.
    void Insert(int32_t index, T block)
    {
        int32_t length = this->m_length;
        if (index < 0) index = 0;
        if (index > length) index = length;
        Base::SetLength(length + 1);
        std::memmove(static_cast<void*>(this->m_items + index + 1), static_cast<const void*>(this->m_items + index),
                     static_cast<size_t>(length - index) * sizeof(T));
        this->m_items[index] = block;
    }

    // Frees every managed block and empties the array.
    void Clear() { Base::SetLength(0); }
};
