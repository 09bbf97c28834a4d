// Object_Main: the object registry, a hash of objects keyed by object index.
#include "Files/Object/Object_Main.h"

#include "Files/Object/Object_Class.h"
#include "Platform/Hash.h"

namespace {

constexpr int kObjectBuckets = 512;

Hash<CObject>* s_Objects = nullptr;
int s_NextIndex = 0;

}  // namespace

void Object_Init()
{
    Object_FreeAll();
    s_Objects = new Hash<CObject>(kObjectBuckets);
}

int Object_Add()
{
    if (s_Objects == nullptr) s_Objects = new Hash<CObject>(kObjectBuckets);
    int index = s_NextIndex++;
    s_Objects->Insert(index, new CObject(index));
    return index;
}

CObject* Object_FindByIndex(int index)
{
    return s_Objects != nullptr ? s_Objects->Find(index) : nullptr;
}

bool Object_Exists(int index)
{
    return Object_FindByIndex(index) != nullptr;
}

const char* Object_GetName(int index)
{
    CObject* object = Object_FindByIndex(index);
    return object != nullptr && object->GetName() != nullptr ? object->GetName() : "<undefined>";
}

void Object_FreeAll()
{
    delete s_Objects;
    s_Objects = nullptr;
    s_NextIndex = 0;
}
