// Room_Class: the live room and the lists of its instances.
#pragma once

#include "Files/Room/Instance_Class.h"

class CRoom {
public:
    InstanceList* GetActiveList() { return &m_active; }
    InstanceList* GetDeactivatedList() { return &m_deactivated; }
    InstanceListIterator GetActiveIterator() const { return m_active.GetIterator(); }
    int GetInstanceCount() const { return m_active.GetCount(); }
    bool GetPersistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

private:
    InstanceList m_active;
    InstanceList m_deactivated;
    bool m_persistent = false;
};
