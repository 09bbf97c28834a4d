// Run_Async: the queue through which asynchronous results become events: the request base class, the
// request list, the async stage that delivers finished requests, and the ready-made ds-map events.
#include "Files/Run/Run_Async.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Object/Object_Events.h"
#include "Files/Run/Push.h"
#include "Files/Run/ScriptCallback.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// Delivers asynchronous results as events from a linked list of requests. A request links itself
// at the head when constructed. HandleAsyncEvents walks the list, lets each active request advance
// through its process routine, raises progress events, and for a finished request runs completion,
// event, cleanup and deletion in that order. Async_LoadMap holds the current event's ds map only
// around that event. The Async_Post functions feed in ready-made maps as requests that are already
// finished.
HTTP_REQ_CONTEXT* Async_RequestList = nullptr;
int32_t Async_NextRequestId = 0;
int32_t Async_LoadMap = -1;
void (*Async_EventObserver)(int eventType) = nullptr;

namespace {

constexpr int PROGRESS_EVENT = 62;

int DsMapEventCompletion(HTTP_REQ_CONTEXT*, void* userData, int* mapIdOut)
{
    const auto* record = static_cast<const SAsyncDsMapEvent*>(userData);
    *mapIdOut = record->mapId;
    return record->eventType;
}

void DsMapEventCleanup(HTTP_REQ_CONTEXT* request)
{
    auto* record = static_cast<SAsyncDsMapEvent*>(request->userData);
    if (record == nullptr) return;
    DestroyDsMap(record->mapId);
    if (record->bufferId >= 0) BufferPool_Delete(record->bufferId);
    MemoryManager::Free(record);
    request->userData = nullptr;
}

void DeleteLoadMap()
{
    if (Async_LoadMap >= 0) DestroyDsMap(Async_LoadMap);
    Async_LoadMap = -1;
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* urlText, int size, TAsyncCompletion onComplete,
                                   TAsyncCleanup onCleanup, void* user)
{
    if (size > 0) {
        data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
        std::memset(data, 0xFF, size_t(size));
    }
    dataCapacity = size;
    completion = onComplete;
    cleanup = onCleanup;
    userData = user;
    next = Async_RequestList;
    Async_RequestList = this;
    id = Async_NextRequestId++;
    url = urlText != nullptr ? String_Duplicate(urlText) : nullptr;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MemoryManager::Free(data);
    MemoryManager::Free(url);
    if (headerMap >= 0) DestroyDsMap(headerMap);
}

void HandleAsyncEvents()
{
    // The store's and the push notifications' answers first, then the posted script calls, and the HTTP
    // transport advances its transfer.
    IAP_DispatchEvents();
    Push_DispatchEvents();
    ScriptCallback_Dispatch();
    LoadSave_HttpPoll();
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* request = Async_RequestList;
    while (request != nullptr) {
        HTTP_REQ_CONTEXT* successor = request->next;
        // Inactive requests stay in the list, untouched even when finished.
        if (!request->active) {
            previous = request;
            request = successor;
            continue;
        }
        // Runs before the state is tested, so a transfer that finishes here is delivered in this
        // same visit.
        if (request->process != nullptr) request->process(request);
        if (request->state == ASYNC_STATE_IN_PROGRESS && request->completion != nullptr) {
            Async_LoadMap = -1;
            Async_BuildHttpProgressMap(request, request->userData, &Async_LoadMap);
            PerformAsyncEvent(PROGRESS_EVENT);
            DeleteLoadMap();
        } else if (request->state == ASYNC_STATE_FINISHED) {
            // Unlinked before the completion and the event run, so that requests they add at the
            // head stay in the list.
            if (previous != nullptr) {
                previous->next = successor;
            } else {
                Async_RequestList = successor;
            }
            // With -1, a completion that writes no map leaves DeleteLoadMap nothing to destroy.
            Async_LoadMap = -1;
            int type = request->completion != nullptr ? request->completion(request, request->userData, &Async_LoadMap) : 0;
            // A lower type, or the 0 of a request without a completion, raises no event, but the
            // map's deletion, the cleanup and the request's deletion still follow.
            if (type >= 60) {
                if (Async_EventObserver != nullptr) Async_EventObserver(type);
                PerformAsyncEvent(type);
            }
            DeleteLoadMap();
            if (request->cleanup != nullptr) request->cleanup(request);
            delete request;
            // The event and the routines may have added or finished requests: start again at the head.
            previous = nullptr;
            // Active requests already visited are visited again in this call, so their process
            // routine and progress event can run more than once.
            request = Async_RequestList;
            continue;
        }
        previous = request;
        request = successor;
    }
}

void Async_PostDsMapEvent(int dsMapId, int eventType)
{
    Async_PostDsMapBufferEvent(dsMapId, -1, eventType);
}

void Async_PostDsMapBufferEvent(int dsMapId, int bufferId, int eventType)
{
    auto* record = static_cast<SAsyncDsMapEvent*>(MemoryManager::Alloc(sizeof(SAsyncDsMapEvent), __FILE__, __LINE__, true));
    record->mapId = dsMapId;
    record->eventType = eventType;
    record->bufferId = bufferId;
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, DsMapEventCompletion, DsMapEventCleanup, record);
    // Marked finished at once, so the next pass of HandleAsyncEvents delivers it. Posted from a
    // finished request's event, it goes out in the same call, because the walk restarts at the
    // head.
    request->state = ASYNC_STATE_FINISHED;
}

void Async_ParseResponseHeaders(HTTP_REQ_CONTEXT* request, char* headerText)
{
    if (headerText == nullptr) return;
    int map = DsMapCreate();
    request->headerMap = map;
    char* save = nullptr;
    for (char* token = strtok_r(headerText, "\r\n", &save); token != nullptr; token = strtok_r(nullptr, "\r\n", &save)) {
        // A line without ": ", such as a status line, is skipped. "Server: x" gives the key
        // "Server" and the value "x", which starts two characters on from the colon.
        char* separator = std::strstr(token, ": ");
        if (separator == nullptr) continue;
        *separator = '\0';
        // A repeated header keeps its first value.
        DsMapAddStringDirect(map, token, separator + 2);
    }
}

// The map is built from five triples of key, number and string. A contentLength not yet set is
// reported as -1. HandleAsyncEvents raises the event itself and ignores the returned type.
int Async_BuildHttpProgressMap(HTTP_REQ_CONTEXT* request, void*, int* mapIdOut)
{
    *mapIdOut = BuildDsMap(5, "id", double(request->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                           request->url != nullptr ? request->url : "", "contentLength",
                           double(request->contentLength), nullptr, "sizeDownloaded", double(request->dataLength),
                           nullptr);
    return PROGRESS_EVENT;
}
