// Push: the queue of push-notification events (see the header), guarded by "PushQMutex".
#include "Files/Run/Push.h"

#include <mutex>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

// Collects events in a singly linked list under a mutex that the first added event creates.
// Push_QueueEvent wraps its arguments in a PushEvent, Push_AddEvent puts it at the head, and
// Push_FreeAll empties the list. Push_DispatchEvents does nothing, so events stay queued until
// then.
CMutex* s_Mutex = nullptr;
PushEvent* s_Head = nullptr;
std::once_flag s_Once;

void Push_InitQueue()
{
    // The once flag makes the first use safe from any thread.
    std::call_once(s_Once, [] {
        s_Mutex = new CMutex("PushQMutex");
        s_Head = nullptr;
    });
}

}  // namespace

PushEvent::PushEvent(bool f, int32_t t, const char* value) : flag(f), type(t), text(String_Duplicate(value)) {}

PushEvent::~PushEvent()
{
    MemoryManager::Free(text);
}

void Push_QueueEvent(bool flag, int32_t type, const char* text)
{
    Push_AddEvent(new PushEvent(flag, type, text));
}

// Takes ownership: the event must come from new, since Push_FreeAll deletes it.
void Push_AddEvent(PushEvent* event)
{
    g_Console.Output("Queue PushEvent: type=%d\n", event->type);
    Push_InitQueue();
    s_Mutex->Lock();
    event->next = s_Head;
    s_Head = event;
    s_Mutex->Unlock();
}

void Push_DispatchEvents() {}

PushEvent* Push_Head()
{
    return s_Head;
}

void Push_FreeAll()
{
    // No mutex means that no event was ever added, so there is nothing to free.
    if (s_Mutex == nullptr) return;
    s_Mutex->Lock();
    while (s_Head != nullptr) {
        PushEvent* next = s_Head->next;
        delete s_Head;
        s_Head = next;
    }
    s_Mutex->Unlock();
}
