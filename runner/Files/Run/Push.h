// Push: the thread-safe queue of push-notification events that a platform's notification service fills;
// this platform delivers none of them.
#pragma once

#include <cstdint>

// One queued push event; the list is newest first.
struct PushEvent {
    PushEvent(bool flag, int32_t type, const char* text);
    ~PushEvent();
    PushEvent(const PushEvent&) = delete;
    PushEvent& operator=(const PushEvent&) = delete;

    PushEvent* next = nullptr;
    bool flag;
    int32_t type;
    char* text;
};

// A platform's notification service queues its events here (any thread).
void Push_QueueEvent(bool flag, int32_t type, const char* text);
void Push_AddEvent(PushEvent* event);
// The per-frame delivery: nothing on this platform.
void Push_DispatchEvents();
// The head of the list (tests); null when empty.
PushEvent* Push_Head();
// Frees every queued event (shut-down and tests).
void Push_FreeAll();
