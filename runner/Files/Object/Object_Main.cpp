// Object_Main: the object registry (an array indexed directly by object index), the OBJT chunk
// loader, parent linking, preparation and the lookups.
#include "Files/Object/Object_Main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Arena.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The arena bytes allowed for each object beside its record: about two events (an event, its slot, its
// subtype and its code take about 210 bytes) and its name. What more there is goes to further blocks.
constexpr size_t RECORD_EXTRA = 448;

// The console lines of the object preparation are written in batches of about this many bytes.
constexpr size_t CONSOLE_BATCH = 32768;

// Objects are numbered densely, so the registry is an array indexed by object index; a slot is null
// where no object has that index.
std::vector<CObject*> s_Objects;
int s_Count = 0;

// Registry walks that scripts or the console can see (the preparation lines, find by name) keep the
// order of a hash of 512 buckets keyed by object index: bucket by bucket, and within a bucket in
// insertion order, which is ascending index since indices are never reused. Below 512 objects this is
// index order.
constexpr size_t ORDER_BUCKETS = 512;

template <typename Visit>
void ForEachInRegistryOrder(Visit visit)
{
    const size_t size = s_Objects.size();
    for (size_t bucket = 0; bucket < ORDER_BUCKETS && bucket < size; ++bucket) {
        for (size_t i = bucket; i < size; i += ORDER_BUCKETS) {
            if (s_Objects[i] != nullptr && !visit(s_Objects[i])) return;
        }
    }
}

void Insert(int index, CObject* object)
{
    if (size_t(index) >= s_Objects.size()) s_Objects.resize(size_t(index) + 1, nullptr);
    ObjectArena::Delete(s_Objects[size_t(index)]);
    s_Objects[size_t(index)] = object;
}

// Closes the arena when the loader returns, whichever way.
struct SArenaLoad {
    explicit SArenaLoad(size_t bytes) { ObjectArena::Begin(bytes); }
    ~SArenaLoad() { ObjectArena::End(); }
    SArenaLoad(const SArenaLoad&) = delete;
    SArenaLoad& operator=(const SArenaLoad&) = delete;
};

// True when following parent indices up from parentIndex reaches the object itself.
bool ParentMakesCycle(const CObject* object, int parentIndex)
{
    int steps = 0;
    for (int p = parentIndex; p >= 0 && steps <= s_Count; ++steps) {
        if (p == object->GetIndex()) return true;
        const CObject* o = Object_FindByIndex(p);
        if (o == nullptr) return false;
        p = o->GetParentIndex();
    }
    return steps > s_Count;
}

}  // namespace

void Object_Init()
{
    Object_FreeAll();
}

namespace {

bool LoadObjects(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    SDataFileView file{fileBase, Data_FileSize};
    uint32_t count = 0;
    if (body == nullptr || fileBase == nullptr || body < fileBase || uint32_t(body - fileBase) > Data_FileSize ||
        length > Data_FileSize - uint32_t(body - fileBase) || length < 4) {
        return DataFile_Damaged("the OBJT chunk lies outside the data file");
    }
    uint32_t chunk = uint32_t(body - fileBase);
    file.U32(chunk, &count);
    if (count > (length - 4) / 4) {
        return DataFile_Damaged("%u objects do not fit in the OBJT chunk", count);
    }
    s_Count = int(count);
    s_Objects.reserve(count);
    // The arena is sized for the objects the chunk names, with room for a few events and a name each.
    size_t records = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record;
        file.U32(chunk + 4 + 4 * i, &record);
        if (record != 0) ++records;
    }
    SArenaLoad arena(records * (sizeof(CObject) + RECORD_EXTRA));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record;
        file.U32(chunk + 4 + 4 * i, &record);
        if (record == 0) continue;
        uint32_t nameOffset;
        if (!file.U32(record, &nameOffset)) {
            return DataFile_Damaged("object %u lies outside the data file", i);
        }
        const char* name = file.Text(nameOffset);
        if (nameOffset != 0 && name == nullptr) {
            return DataFile_Damaged("the name of object %u lies outside the data file", i);
        }
        CObject* object = ObjectArena::New<CObject>(int(i));
        Insert(int(i), object);
        if (!object->Load(file, record, Data_FormatVersion)) return false;
        object->SetName(name);
    }
    return Object_LinkParents();
}

}  // namespace

bool Object_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    if (LoadObjects(body, length, fileBase)) return true;
    // A chunk that fails leaves no objects behind, and no arena block.
    Object_FreeAll();
    return false;
}

bool Object_LinkParents()
{
    for (CObject* object : s_Objects) {
        if (object == nullptr) continue;
        int p = object->GetParentIndex();
        if (p < 0 || p > OBJECT_PARENT_LIMIT) continue;
        CObject* parent = Object_FindByIndex(p);
        if (parent == nullptr) continue;
        // Every lookup walks up the parents: a cycle would never end it.
        if (ParentMakesCycle(object, p)) {
            object->SetParent(nullptr);
            return DataFile_Damaged("object %d: parent %d makes a cycle", object->GetIndex(), p);
        }
        object->SetParentObject(parent);
    }
    return true;
}

bool Object_CheckSprites()
{
    for (const CObject* object : s_Objects) {
        if (object == nullptr) continue;
        const int sprites[2] = {object->GetSpriteIndex(), object->GetMaskIndex()};
        for (int k = 0; k < 2; ++k) {
            if (sprites[k] < 0 || Sprite_Exists(sprites[k])) continue;
            return DataFile_Damaged("object %d (%s) names %s %d, which does not exist", object->GetIndex(),
                                    Object_GetName(object->GetIndex()), k == 0 ? "sprite" : "mask sprite", sprites[k]);
        }
    }
    return true;
}

bool Object_Prepare()
{
    g_Console.Output("Preparing %d objects:\n", s_Count);
    // Every object has its line. A console write each would cost more than the rest of the preparation,
    // so the lines go out in batches; when text code is compiled, a failure prints an error, and the
    // lines before it are written first.
    const bool compilesText = !Code_HasBytecode && !Code_CompiledGameMode;
    std::string lines;
    auto flush = [&lines]() {
        if (!lines.empty()) g_Console.Output("%s", lines.c_str());
        lines.clear();
    };
    bool compiled = true;
    ForEachInRegistryOrder([&](CObject* object) {
        lines += "\tObjects ";
        lines += std::to_string(object->GetIndex());
        lines += ": ";
        if (object->GetName() != nullptr) lines += object->GetName();
        lines += '\n';
        if (compilesText || lines.size() >= CONSOLE_BATCH) flush();
        Event_CurrentObject = object->GetIndex();
        compiled = object->Compile();
        return compiled;
    });
    flush();
    if (!compiled) return false;
    return Object_LinkParents();
}

int Object_GetCount()
{
    return s_Count;
}

int Object_GetTableSize()
{
    return int(s_Objects.size());
}

std::vector<CObject*> Object_InRegistryOrder()
{
    std::vector<CObject*> objects;
    ForEachInRegistryOrder([&](CObject* object) {
        objects.push_back(object);
        return true;
    });
    return objects;
}

CObject* Object_FindByIndex(int index)
{
    return (index >= 0 && size_t(index) < s_Objects.size()) ? s_Objects[size_t(index)] : nullptr;
}

bool Object_Exists(int index)
{
    return Object_FindByIndex(index) != nullptr;
}

const char* Object_GetName(int index)
{
    const CObject* object = Object_FindByIndex(index);
    return (object != nullptr && object->GetName() != nullptr) ? object->GetName() : "<undefined>";
}

int Object_Find(const char* name)
{
    if (name == nullptr) return -1;
    int found = -1;
    ForEachInRegistryOrder([&](const CObject* object) {
        if (object->GetName() == nullptr || std::strcmp(object->GetName(), name) != 0) return true;
        found = object->GetIndex();
        return false;
    });
    return found;
}

int Object_Add()
{
    int index = s_Count;
    char text[32];
    int length = std::snprintf(text, sizeof text, "__newobject%d", index);
    char* name = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    std::memcpy(name, text, size_t(length) + 1);
    CObject* object = new CObject(index);
    object->AssignName(name);
    Insert(index, object);
    ++s_Count;
    return index;
}

bool Object_Delete(int index)
{
    CObject* object = Object_FindByIndex(index);
    if (object == nullptr) return true;
    // Nothing may keep a pointer to the freed object: children and instances let go of it, and the
    // ancestors' lists drop the instances of the subtree that is cut off from them.
    SLinkedListIterator<CInstance> subtree = object->GetRecursiveInstanceIterator();
    for (CInstance* inst = subtree.Current(); inst != nullptr; inst = subtree.Next()) {
        for (CObject* a = object->GetParent(); a != nullptr; a = a->GetParent()) a->RemoveRecursiveInstance(inst);
    }
    for (CObject* o : s_Objects) {
        if (o != nullptr && o->GetParent() == object) o->SetParentObject(nullptr);
    }
    SLinkedListIterator<CInstance> walk = object->GetInstanceIterator();
    for (CInstance* inst = walk.Current(); inst != nullptr; inst = walk.Next()) {
        if (inst->i_object == object) inst->i_object = nullptr;
    }
    s_Objects[size_t(index)] = nullptr;
    ObjectArena::Delete(object);
    return true;
}

void Object_ClearInstanceLists()
{
    for (CObject* object : s_Objects) {
        if (object != nullptr) object->ClearInstanceLists();
    }
}

void Object_FreeAll()
{
    s_Count = 0;
    for (size_t i = s_Objects.size(); i-- > 0;) ObjectArena::Delete(s_Objects[i]);
    s_Objects.clear();
    s_Objects.shrink_to_fit();
    ObjectArena::Release();
}
