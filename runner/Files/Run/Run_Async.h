// Run_Async: the queue through which asynchronous results become events: the request base class, the
// request list, the async stage that delivers finished requests, and the ready-made ds-map events.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;

// Called once when the request is finished: returns the async event type (60 or more raises an event)
// and may write the id of the ds map that holds the event's data into mapIdOut.
typedef int (*TAsyncCompletion)(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut);
// Called after the event, before the request is deleted.
typedef void (*TAsyncCleanup)(HTTP_REQ_CONTEXT* request);
// Called at every visit of the async stage while the request is active.
typedef void (*TAsyncProcess)(HTTP_REQ_CONTEXT* request);

// Request states.
constexpr int32_t ASYNC_STATE_STARTED = 1;
constexpr int32_t ASYNC_STATE_IN_PROGRESS = 3;  // progress events are reported
constexpr int32_t ASYNC_STATE_FINISHED = 7;

// One queued asynchronous request or result. The constructor links it at the head of the list; its
// producer sets the state to finished when the result is ready and never unlinks it.
class HTTP_REQ_CONTEXT {
public:
    // size bytes of data, every byte 0xFF (none for size 0); the url is copied (none for null).
    HTTP_REQ_CONTEXT(const char* url, int size, TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData);
    // Releases the data and the url, and the header map when there is one.
    virtual ~HTTP_REQ_CONTEXT();

    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    bool active = true;
    int32_t state = ASYNC_STATE_STARTED;
    TAsyncCompletion completion = nullptr;
    TAsyncCleanup cleanup = nullptr;
    TAsyncProcess process = nullptr;
    void* userData = nullptr;
    char* url = nullptr;
    int32_t id = 0;
    int32_t httpStatus = 200;
    int32_t headerMap = -1;
    int32_t kind = 0;  // 1 for asynchronous dialogs
    uint8_t* data = nullptr;
    int32_t dataCapacity = 0;
    int32_t dataLength = 0;
    int32_t contentLength = -1;
};

// The user data of a posted ds-map event.
struct SAsyncDsMapEvent {
    int32_t mapId;
    int32_t eventType;
    int32_t bufferId;  // -1 none
};

// The list head (newest request first), the id the next request takes, and the ds map of the async event
// being delivered (async_load; -1 while none runs).
extern HTTP_REQ_CONTEXT* Async_RequestList;
extern int32_t Async_NextRequestId;
extern int32_t Async_LoadMap;
// Test hook: called for each async event raised, with async_load (iap_data for the store events of kind 66)
// installed; null when unused.
extern void (*Async_EventObserver)(int eventType);

// The async stage: every request finished when it runs is delivered (newest first), each running
// transfer reports its progress, and each delivered request is cleaned up and deleted.
void HandleAsyncEvents();
// Queues a finished request whose event (of eventType) carries the ds map; the map is deleted after it.
void Async_PostDsMapEvent(int dsMapId, int eventType);
// The same with a buffer that is deleted after the event.
void Async_PostDsMapBufferEvent(int dsMapId, int bufferId, int eventType);
// Makes the header map of a finished transfer from its response header text (split in place).
void Async_ParseResponseHeaders(HTTP_REQ_CONTEXT* request, char* headerText);
// The progress map of a running transfer, installed through mapIdOut; returns 62.
int Async_BuildHttpProgressMap(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut);
