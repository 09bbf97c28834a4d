// Object_Class: the object template from which instances are made, and the lists of its instances.
#pragma once

#include <cstdint>

#include "Platform/List.h"

class CInstance;

class CObject {
public:
    explicit CObject(int index);
    ~CObject();

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    int GetIndex() const { return m_index; }
    // The object's name (borrowed, normally from the data file); null until named.
    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    int GetParentIndex() const { return m_parentIndex; }
    CObject* GetParent() const { return m_parent; }
    // Stores the parent object (and its index); the chain must stay acyclic.
    void SetParent(CObject* parent);

    // Appends the instance to this object's own list and to the with-descendants list of this object
    // and of every ancestor.
    void AddInstance(CInstance* inst);

    const SLinkedList<CInstance>& GetInstances() const { return m_instances; }
    // The instances of this object and of all its descendants.
    const SLinkedList<CInstance>& GetRecursiveInstances() const { return m_recursiveInstances; }

private:
    int32_t m_index;
    const char* m_name = nullptr;
    int32_t m_parentIndex = -1;
    CObject* m_parent = nullptr;
    SLinkedList<CInstance> m_instances;
    SLinkedList<CInstance> m_recursiveInstances;
};

// Positions an iterator at the first instance of the object and its descendants.
SLinkedListIterator<CInstance> CObject_GetRecursiveInstanceIterator(const CObject* object);
