// Object_Class: the object template from which instances are made, and the lists of its instances.
#include "Files/Object/Object_Class.h"

CObject::CObject(int index) : m_index(index) {}

CObject::~CObject() = default;

void CObject::SetParent(CObject* parent)
{
    m_parent = parent;
    m_parentIndex = parent != nullptr ? parent->GetIndex() : -1;
}

void CObject::AddInstance(CInstance* inst)
{
    m_instances.Add(inst);
    for (CObject* o = this; o != nullptr; o = o->m_parent) o->m_recursiveInstances.Add(inst);
}

SLinkedListIterator<CInstance> CObject_GetRecursiveInstanceIterator(const CObject* object)
{
    return SLinkedListIterator<CInstance>(object->GetRecursiveInstances());
}
