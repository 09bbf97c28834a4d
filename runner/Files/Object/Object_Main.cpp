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

void Object_FreeAll()
{
    delete s_Objects;
    s_Objects = nullptr;
    s_NextIndex = 0;
}

// ---- Seam of the data-file loader: replaced by the object registry's own loader and preparation ----
bool Object_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Object_Prepare()
{
    return true;
}
