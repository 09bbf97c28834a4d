// Room_Class: the live room and the lists of its instances.
#pragma once

#include "Files/Room/Instance_Class.h"

class CPhysicsWorld;

class CRoom {
public:
    InstanceList* GetActiveList() { return &m_active; }
    InstanceList* GetDeactivatedList() { return &m_deactivated; }
    InstanceListIterator GetActiveIterator() const { return m_active.GetIterator(); }
    int GetInstanceCount() const { return m_active.GetCount(); }
    bool GetPersistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

    // ---- Seam until the live room is built: the speed, the removal of destroyed instances, the
    // activation update, the background scroll and the physics world. Replaced by the room's own.
    int GetSpeed() const { return m_speed; }
    void SetSpeed(int speed) { m_speed = speed; }
    void RemoveMarked() {}
    void UpdateActivation() {}
    void ScrollBackgrounds() {}
    CPhysicsWorld* GetPhysicsWorld() const { return nullptr; }
    // ---- end of seam

private:
    InstanceList m_active;
    InstanceList m_deactivated;
    bool m_persistent = false;
    int m_speed = 30;  // steps per second (seam)
};
