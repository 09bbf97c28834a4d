// Hash: a map from 32-bit keys to value pointers over power-of-two buckets, with its iterator.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// How Delete and Clear release the value of a removed node.
enum EHashRelease : int {
    HASH_KEEP = 0,    // the caller keeps the value
    HASH_DELETE = 1,  // the value is an object: delete it
    HASH_FREE = 2,    // the value is a memory-manager block: free it
};

template <typename V>
struct HashNode {
    HashNode* prev;
    HashNode* next;
    int32_t key;
    V* value;
};

template <typename V>
struct HashBucket {
    HashNode<V>* head;
    HashNode<V>* tail;
};

// A key lives in bucket (key AND mask); a bucket chains its nodes in insertion order and may hold the same
// key more than once (Find and Delete take the first).
template <typename V>
class Hash {
public:
    // The owner picks a power of two; a count below 1 is taken as 1 so that every key has a bucket.
    explicit Hash(int32_t bucketCount)
    {
        if (bucketCount < 1) bucketCount = 1;
        m_buckets = static_cast<HashBucket<V>*>(MemoryManager::Alloc(
            static_cast<uint32_t>(bucketCount) * sizeof(HashBucket<V>), "Platform/Hash", __LINE__, true));
        m_mask = bucketCount - 1;
        m_count = 0;
    }

    ~Hash()
    {
        Clear(HASH_DELETE);
        MemoryManager::Free(m_buckets);
    }

    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    void Insert(int32_t key, V* value)
    {
        HashNode<V>* node =
            static_cast<HashNode<V>*>(MemoryManager::Alloc(sizeof(HashNode<V>), "Platform/Hash", __LINE__, true));
        node->key = key;
        node->value = value;
        HashBucket<V>& bucket = m_buckets[key & m_mask];
        node->prev = bucket.tail;
        if (bucket.tail != nullptr) {
            bucket.tail->next = node;
        } else {
            bucket.head = node;
        }
        bucket.tail = node;
        ++m_count;
    }

    V* Find(int32_t key) const
    {
        HashNode<V>* node = FindNode(key);
        return node != nullptr ? node->value : nullptr;
    }

    bool Delete(int32_t key, int mode)
    {
        HashNode<V>* node = FindNode(key);
        if (node == nullptr) return false;
        HashBucket<V>& bucket = m_buckets[key & m_mask];
        if (node->prev != nullptr) node->prev->next = node->next; else bucket.head = node->next;
        if (node->next != nullptr) node->next->prev = node->prev; else bucket.tail = node->prev;
        ReleaseValue(node->value, mode);
        MemoryManager::Free(node);
        --m_count;
        return true;
    }

    // Buckets are emptied from the last to the first.
    void Clear(int mode)
    {
        for (int32_t b = m_mask; b >= 0; --b) {
            HashNode<V>* node = m_buckets[b].head;
            m_buckets[b].head = nullptr;
            m_buckets[b].tail = nullptr;
            while (node != nullptr) {
                HashNode<V>* next = node->next;
                ReleaseValue(node->value, mode);
                MemoryManager::Free(node);
                node = next;
            }
        }
        m_count = 0;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetMask() const { return m_mask; }
    HashNode<V>* GetBucketHead(int32_t bucket) const { return m_buckets[bucket].head; }

private:
    HashNode<V>* FindNode(int32_t key) const
    {
        for (HashNode<V>* node = m_buckets[key & m_mask].head; node != nullptr; node = node->next) {
            if (node->key == key) return node;
        }
        return nullptr;
    }

    static void ReleaseValue(V* value, int mode)
    {
        if (value == nullptr) return;
        if (mode == HASH_DELETE) {
            delete value;
        } else if (mode == HASH_FREE) {
            MemoryManager::Free(value);
        }
    }

    HashBucket<V>* m_buckets;
    int32_t m_mask;
    int32_t m_count;
};

// Walks a Hash bucket by bucket and each bucket's chain in order; every step returns the value it reaches,
// null at the end (then the bucket index is -1).
template <typename V>
struct HashIterator {
    int32_t bucket = -1;
    HashNode<V>* node = nullptr;
    const Hash<V>* hash = nullptr;

    V* First(const Hash<V>* owner)
    {
        hash = owner;
        node = nullptr;
        return NextBucketFrom(0);
    }

    V* Next()
    {
        if (node == nullptr) return nullptr;
        if (node->next != nullptr) {
            node = node->next;
            return node->value;
        }
        return NextBucketFrom(bucket + 1);
    }

    V* Current() const { return node != nullptr ? node->value : nullptr; }

private:
    V* NextBucketFrom(int32_t start)
    {
        for (int32_t b = start; hash != nullptr && b <= hash->GetMask(); ++b) {
            if (HashNode<V>* head = hash->GetBucketHead(b)) {
                bucket = b;
                node = head;
                return node->value;
            }
        }
        bucket = -1;
        node = nullptr;
        return nullptr;
    }
};
