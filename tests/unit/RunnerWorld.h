// RunnerWorld: a test fixture with a current room, an object registry and instances registered by id, so
// that targets, with-statements and variable access find them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"

class RunnerWorld : public testing::Test {
protected:
    void SetUp() override
    {
        Object_Init();
        Run_Room = &m_room;
        New_Room = -1;
        Run_ChainedGame = false;
        Code_ErrorEnded = false;
    }

    void TearDown() override
    {
        Run_ChangedObjectList.Clear();
        Run_ActivationList.Clear();
        Run_DepthChangedList.Clear();
        // The fixture owns its instances: the room lets go of them before they are deleted.
        for (InstanceList* list : {m_room.GetActiveList(), m_room.GetDeactivatedList()}) {
            while (CInstance* head = list->GetHead()) list->Remove(head, 0);
        }
        for (CInstance* inst : m_instances) {
            inst->RemoveFromIDRegistry();
            delete inst;
        }
        m_instances.clear();
        Run_Room = nullptr;
        Object_FreeAll();
        Run_ChainedGame = false;
        New_Room = -1;
        Code_ErrorEnded = false;  // a fatal report in one test must not silence the next
    }

    // A new object, optionally a child of parent.
    int AddObject(int parent = -1)
    {
        int index = Object_Add();
        if (parent >= 0) Object_FindByIndex(index)->SetParent(Object_FindByIndex(parent));
        return index;
    }

    // An instance in the room's active list, the id registry and its object's lists.
    CInstance* AddInstance(int object, float depth = 0.0f)
    {
        int id = 100000 + static_cast<int>(m_instances.size()) + 1;
        CInstance* inst = new CInstance(0.0f, 0.0f, id, object, true);
        inst->i_depth = depth;
        inst->AddToIDRegistry();
        m_room.GetActiveList()->InsertByDepth(inst);
        m_instances.push_back(inst);
        return inst;
    }

    CRoom m_room;
    std::vector<CInstance*> m_instances;
};
