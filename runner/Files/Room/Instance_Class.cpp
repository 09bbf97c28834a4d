// Instance_Class: a running instance of an object, the instance-id registry and the depth-ordered
// instance list that rooms keep.
#include "Files/Room/Instance_Class.h"

#include "Files/Code/Code_GameLink.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

uint64_t Run_Stamp = 0;

uint64_t NextCreationStamp()
{
    return Run_Stamp++;
}

namespace {

constexpr int kIdBuckets = 512;
Hash<CInstance>* s_IdRegistry = nullptr;

Hash<CInstance>* IdRegistry()
{
    if (s_IdRegistry == nullptr) s_IdRegistry = new Hash<CInstance>(kIdBuckets);
    return s_IdRegistry;
}

}  // namespace

CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists)
{
    i_createstamp = Run_Stamp;
    i_x = x;
    i_y = y;
    i_id = id;
    SetObjectIndex(objectIndex, addToObjectLists);
    i_xstart = i_xprevious = x;
    i_ystart = i_yprevious = y;
    for (int32_t& alarm : i_timer) alarm = -1;
    if (Code_GameLink != nullptr && Code_GameLink->instanceVariableCount > 0) {
        uint32_t count = static_cast<uint32_t>(Code_GameLink->instanceVariableCount);
        i_slots = static_cast<Value*>(MemoryManager::Alloc(count * sizeof(Value), __FILE__, __LINE__, true));
    } else {
        i_variables = new CVariableList();
    }
    i_bboxdirty = true;
}

CInstance::~CInstance()
{
    if (i_slots != nullptr) {
        uint32_t count = MemoryManager::GetSize(i_slots) / sizeof(Value);
        for (uint32_t i = 0; i < count; ++i) Value_Free(&i_slots[i]);
        MemoryManager::Free(i_slots);
    }
    delete i_variables;
}

void CInstance::SetObjectIndex(int objectIndex, bool addToObjectLists)
{
    i_objindex = objectIndex == -1 ? 0 : objectIndex;
    i_object = Object_FindByIndex(objectIndex);
    if (i_object == nullptr) return;
    if (addToObjectLists) i_object->AddInstance(this);
    i_bboxdirty = true;
}

void CInstance::SetAlarm(int index, int steps)
{
    if (index >= 0 && index < 12) i_timer[index] = steps;
}

int CInstance::GetAlarm(int index) const
{
    return index >= 0 && index < 12 ? i_timer[index] : -1;
}

void CInstance::AddToIDRegistry()
{
    IdRegistry()->Insert(i_id, this);
}

void CInstance::RemoveFromIDRegistry()
{
    IdRegistry()->Delete(i_id, HASH_KEEP);
}

CInstance* CInstance::FindByID(int id)
{
    if (id < 0 || s_IdRegistry == nullptr) return nullptr;
    return s_IdRegistry->Find(id);
}

void CInstance::DeleteAll()
{
    if (s_IdRegistry != nullptr) s_IdRegistry->Clear(HASH_DELETE);
}

// ---------------------------------------------------------------------------------------------------
// InstanceList
// ---------------------------------------------------------------------------------------------------

void InstanceList::InsertByDepth(CInstance* inst)
{
    ++m_count;
    inst->i_sorteddepth = inst->i_depth;
    if (m_head == nullptr) {
        m_head = m_tail = inst;
        inst->SetListNext(nullptr);
        inst->SetListPrev(nullptr);
        return;
    }
    CInstance* e = m_head;
    while (e != nullptr && !(e->i_sorteddepth > inst->i_depth)) e = e->GetListNext();
    if (e == nullptr) {
        inst->SetListPrev(m_tail);
        inst->SetListNext(nullptr);
        m_tail->SetListNext(inst);
        m_tail = inst;
        return;
    }
    CInstance* before = e->GetListPrev();
    inst->SetListPrev(before);
    inst->SetListNext(e);
    e->SetListPrev(inst);
    if (before == nullptr) {
        m_head = inst;
    } else {
        before->SetListNext(inst);
    }
}

bool InstanceList::Remove(CInstance* inst, int mode)
{
    CInstance* prev = inst->GetListPrev();
    CInstance* next = inst->GetListNext();
    if (prev != nullptr) prev->SetListNext(next); else m_head = next;
    if (next != nullptr) next->SetListPrev(prev); else m_tail = prev;
    --m_count;
    if (mode == 1) delete inst;
    return true;
}

// ---- Seam until instance motion and sprites are built.
int CInstance::GetImageNumber() const
{
    return 0;
}

void CInstance::ApplyFrictionGravity() {}

bool CInstance::StepPath()
{
    return false;
}

void CInstance::SetPosition(float x, float y)
{
    i_x = x;
    i_y = y;
    i_bboxdirty = true;
}

void CInstance::ApplyObjectChange()
{
    i_previousobject = nullptr;
}
// ---- end of seam
