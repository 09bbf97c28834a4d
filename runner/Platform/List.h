// List, SLinkedList and TStringList: the runner's growable pointer list and its two linked lists.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// List: a set of pointers in insertion order; it never holds the same pointer twice
// ---------------------------------------------------------------------------------------------------

template <typename T>
class List {
public:
    static constexpr int32_t INITIAL_CAPACITY = 32;

    // Every list starts with 32 slots whatever capacity the caller asks for.
    explicit List(int32_t = INITIAL_CAPACITY) { Allocate(INITIAL_CAPACITY); }
    ~List() { Free(); }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Returns the item's index: its old one when it is already present (count unchanged), else the new one.
    // The storage doubles when full, before the search.
    int32_t AddUnique(T* item)
    {
        if (m_count == m_capacity) {
            if (m_capacity == 0) {
                Allocate(INITIAL_CAPACITY);
            } else {
                m_capacity *= 2;
                MemoryManager::ReAllocTyped(&m_items, static_cast<uint32_t>(m_capacity) * sizeof(T*), "Platform/List",
                                            __LINE__);
            }
        }
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == item) return i;
        }
        m_items[m_count] = item;
        return m_count++;
    }

    // Takes the item out, keeping the order of the others; false when it is not present.
    bool Remove(T* item)
    {
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] != item) continue;
            for (int32_t j = i + 1; j < m_count; ++j) m_items[j - 1] = m_items[j];
            --m_count;
            return true;
        }
        return false;
    }

    T* Get(int32_t index) const { return (index < 0 || index >= m_count) ? nullptr : m_items[index]; }

    void Clear() { m_count = 0; }

    void Free()
    {
        MemoryManager::Free(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    void Allocate(int32_t capacity)
    {
        m_items = static_cast<T**>(
            MemoryManager::Alloc(static_cast<uint32_t>(capacity) * sizeof(T*), "Platform/List", __LINE__, true));
        m_capacity = capacity;
        m_count = 0;
    }

    T** m_items = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

// ---------------------------------------------------------------------------------------------------
// SLinkedList: a doubly linked list of item pointers; the list owns its nodes, never its items
// ---------------------------------------------------------------------------------------------------

template <typename T>
struct SLinkedListNode {
    SLinkedListNode* next;
    SLinkedListNode* prev;
    T* item;
};

template <typename T>
class SLinkedList {
public:
    SLinkedList() = default;
    ~SLinkedList()
    {
        for (SLinkedListNode<T>* node = m_head; node != nullptr;) {
            SLinkedListNode<T>* next = node->next;
            MemoryManager::Free(node);
            node = next;
        }
    }

    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    void Add(T* item)
    {
        ++m_count;
        SLinkedListNode<T>* node = static_cast<SLinkedListNode<T>*>(
            MemoryManager::Alloc(sizeof(SLinkedListNode<T>), "Platform/SLinkedList", __LINE__, true));
        node->item = item;
        node->prev = m_tail;
        if (m_tail != nullptr) m_tail->next = node; else m_head = node;
        m_tail = node;
    }

    // Unlinks the first node holding the item; mode 1 deletes the item, 2 frees its block, 0 keeps it.
    // False when no node holds it.
    bool Remove(T* item, int mode)
    {
        for (SLinkedListNode<T>* node = m_head; node != nullptr; node = node->next) {
            if (node->item != item) continue;
            if (node->prev != nullptr) node->prev->next = node->next; else m_head = node->next;
            if (node->next != nullptr) node->next->prev = node->prev; else m_tail = node->prev;
            --m_count;
            MemoryManager::Free(node);
            Release(item, mode);
            return true;
        }
        return false;
    }

    // Frees every node, treating each item by mode as Remove does.
    void Clear(int mode)
    {
        SLinkedListNode<T>* node = m_head;
        m_head = m_tail = nullptr;
        m_count = 0;
        while (node != nullptr) {
            SLinkedListNode<T>* next = node->next;
            T* item = node->item;
            MemoryManager::Free(node);
            Release(item, mode);
            node = next;
        }
    }

    SLinkedListNode<T>* GetHead() const { return m_head; }
    SLinkedListNode<T>* GetTail() const { return m_tail; }
    int32_t GetCount() const { return m_count; }

private:
    static void Release(T* item, int mode)
    {
        if (item == nullptr) return;
        if (mode == 1) {
            delete item;
        } else if (mode == 2) {
            MemoryManager::Free(item);
        }
    }

    SLinkedListNode<T>* m_head = nullptr;
    SLinkedListNode<T>* m_tail = nullptr;
    int32_t m_count = 0;
};

// The iterator is one node pointer, starting at the list's head.
template <typename T>
struct SLinkedListIterator {
    SLinkedListNode<T>* node;

    explicit SLinkedListIterator(const SLinkedList<T>& list) : node(list.GetHead()) {}

    T* Current() const { return node != nullptr ? node->item : nullptr; }

    T* Next()
    {
        if (node != nullptr) node = node->next;
        return Current();
    }
};

// ---------------------------------------------------------------------------------------------------
// TStringList: a singly linked list of text pointers; texts are stored, not copied
// ---------------------------------------------------------------------------------------------------

struct TStringListNode {
    TStringListNode* next;
    const char* text;
};

class TStringList {
public:
    TStringList() = default;
    ~TStringList() { Clear(); }

    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Add(const char* text)
    {
        ++m_count;
        TStringListNode* node = static_cast<TStringListNode*>(
            MemoryManager::Alloc(sizeof(TStringListNode), "Platform/TStringList", __LINE__, true));
        node->text = text;
        if (m_tail != nullptr) m_tail->next = node; else m_head = node;
        m_tail = node;
    }

    TStringListNode* GetHead() const { return m_head; }
    int32_t GetCount() const { return m_count; }

    // The text of that node (from 0), null past the end.
    const char* Get(int32_t index) const
    {
        TStringListNode* node = m_head;
        for (int32_t i = 0; node != nullptr && i < index; i++) node = node->next;
        return index >= 0 && node != nullptr ? node->text : nullptr;
    }

    // Frees every node and the character block the list owns; count 0.
    void Clear()
    {
        for (TStringListNode* node = m_head; node != nullptr;) {
            TStringListNode* next = node->next;
            MemoryManager::Free(node);
            node = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
        MemoryManager::Free(m_characters);
        m_characters = nullptr;
    }

    // Hands the list a block of the memory manager that its texts point into (text layout cuts its lines
    // out of one such block); it is freed with the list.
    void SetCharacters(void* block)
    {
        MemoryManager::Free(m_characters);
        m_characters = block;
    }

private:
    TStringListNode* m_head = nullptr;
    TStringListNode* m_tail = nullptr;
    int32_t m_count = 0;
    void* m_characters = nullptr;
};
