// Room_Class: the live room and the lists of its instances.
#pragma once

#include <cstdint>

#include "Files/Room/Instance_Class.h"

class CPhysicsWorld;
// One of the room's eight views; only what the graphics layer reads is kept so far.
struct SRoomView {
    bool visible;
    int32_t surfaceId;  // -1 draws to the screen
};

class CRoom {
public:
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    // View 0..7, null for any other index.
    SRoomView* GetView(int index) { return index >= 0 && index < 8 ? &m_views[index] : nullptr; }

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
    int m_width = 640;
    int m_height = 480;
    SRoomView m_views[8] = {{false, -1}, {false, -1}, {false, -1}, {false, -1},
                            {false, -1}, {false, -1}, {false, -1}, {false, -1}};
    InstanceList m_active;
    InstanceList m_deactivated;
    bool m_persistent = false;
    int m_speed = 30;  // steps per second (seam)
};
