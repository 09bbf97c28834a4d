// IAP_Main: the store layer behind the in-app purchase builtins (see the header). Requests pass a gate by
// the store status (run, deferred or dropped); this platform's store is unavailable, so activation answers
// status -1. Answers are queued under "comsiapevents" and delivered once per frame on the main thread.
#include "Files/IAP/IAP_Main.h"

#include <json-c/json.h>
#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/IAP/IAPPurchase_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Events.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Async.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

// Carries in-app purchase requests to the platform's store and brings its answers back to scripts.
// A request map enters through IAP_SubmitRequest, which by the store status runs it, parks it in a
// ds_queue or deletes it. The store's entry points only queue an answer under the mutex.
// IAP_DispatchEvents later drains that queue and, for each answer, updates tables and status, may
// start one parked request, and fires the purchase event with the map's id in IAP_Data. IAP_Init
// has to run before the first activation, because answers are dropped while there is no mutex.
int32_t IAP_Data = -1;

namespace {

// Picks the object lists in PerformPurchaseEvent and is also the number given to
// Async_EventObserver, so both see the same event.
constexpr int IAP_ASYNC_EVENT = 66;

// A request waiting in the deferred queue.
struct SIAPRequest {
    // Owned by the table entry while the request waits; IAP_ExecuteRequest deletes it after
    // running it.
    CDS_Map* map;
};

// A store answer waiting for delivery: its map and, for the JSON answers, the parsed document.
struct SIAPEvent {
    CDS_Map* map;
    // One json-c reference, given up after the answer is handled or when the event is dropped;
    // null for the status and restore answers.
    json_object* document;
};

// The entries that the two ds_queues stand for. A queue holds the real index of its entry here, never an
// address: a value that names no live entry (one a script put there, or one already taken) is dropped.
// An entry is live while its map is not null.
template <class T>
struct SLiveTable {
    T* items = nullptr;
    // Slots allocated, free ones included, not the number of live entries.
    int count = 0;

    // Reuses the lowest free slot. With all 8 slots live the scan stops at 8, the block grows to
    // 16 and the item goes to index 8. The item's map must not be null, or its slot would still
    // count as free.
    int Add(const T& item)
    {
        int index = 0;
        while (index < count && items[index].map != nullptr) index++;
        if (index == count) {
            MemoryManager::ReAllocTyped(&items, uint32_t(sizeof(T) * size_t(count + 8)), __FILE__, __LINE__);
            for (int i = count; i < count + 8; i++) items[i] = T{};
            count += 8;
        }
        items[index] = item;
        return index;
    }
    // The entry a queued value names, which stops being live; false for any other value.
    bool Take(const Value* handle, T* out)
    {
        if (!Value_IsReal(handle)) return false;
        double real = handle->real;
        // The negated range test also refuses NaN, and it stands before the cast because
        // converting an out-of-range double to int is undefined. With count 8, 3.0 names slot 3,
        // while -1.0, 3.5 and 8.0 are refused.
        if (!(real >= 0.0 && real < double(count)) || real != std::floor(real)) return false;
        T& item = items[int(real)];
        if (item.map == nullptr) return false;
        *out = item;
        // The map now belongs to *out. Emptying the slot lets Add reuse it and keeps IAP_Reset
        // from deleting the map as well.
        item = T{};
        return true;
    }
    // Gives back the array only; IAP_Reset deletes what the live entries own first.
    void Free()
    {
        MemoryManager::Free(items);
        *this = SLiveTable{};
    }
};

// A first-in first-out list of T in a memory-manager block.
template <class T>
struct SFifo {
    T* items = nullptr;
    int head = 0;
    int count = 0;
    int capacity = 0;
    void Push(const T& item)
    {
        // Room left at the front by Pop is used before the block grows. With capacity 8, head 3
        // and count 5, the five items slide to the front and the new one lands at index 5; with
        // head 0 and count 8 the capacity doubles to 16. Items move as raw bytes, so T has to be
        // trivially copyable.
        if (head + count >= capacity) {
            if (head > 0) {
                memmove(items, items + head, sizeof(T) * size_t(count));
                head = 0;
            }
            if (count >= capacity) {
                capacity = capacity == 0 ? 8 : capacity * 2;
                MemoryManager::ReAllocTyped(&items, uint32_t(sizeof(T) * size_t(capacity)), __FILE__, __LINE__);
            }
        }
        items[head + count++] = item;
    }
    bool Pop(T* out)
    {
        if (count == 0) return false;
        *out = items[head++];
        if (--count == 0) head = 0;
        return true;
    }
    void Free()
    {
        MemoryManager::Free(items);
        *this = SFifo{};
    }
};

// Changed only when a request starts, when an answer is delivered, and by IAP_Reset. The store's
// entry points leave it alone, so a posted answer does not affect the gate until the next
// dispatch.
int32_t s_StoreStatus = -2;
// Guards the event queue and s_Events between the posting entry points and IAP_DispatchEvents. The
// status, the two tables and the deferred requests are used without it.
CMutex* s_Mutex = nullptr;
IAPProduct** s_Products = nullptr;
int s_ProductCount = 0;
int s_ProductCapacity = 0;
// Slots may be null: a consumed purchase leaves a hole so that the indices of the others do not
// shift.
IAPPurchase** s_Purchases = nullptr;
int s_PurchaseCount = 0;
int s_PurchaseCapacity = 0;
// The deferred-request queue and the event queue are ds_queues, made at their first use; -1 until then.
int32_t s_DeferredQueue = -1;
int32_t s_EventQueue = -1;
SLiveTable<SIAPRequest> s_Requests;
SLiveTable<SIAPEvent> s_Events;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Maps of requests and events (not entered in the ds_map id table while they wait)
// ---------------------------------------------------------------------------------------------------

CDS_Map* IAP_CreateMap(int count, ...)
{
    // The arguments are read with fixed types, so each real has to be passed as a double (0.0, not
    // 0) and count must equal the number of triples.
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; i++) {
        const char* key = va_arg(args, const char*);
        double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddKeyValue(key, real, text);
    }
    va_end(args);
    return map;
}

// The entry's value as it lies in the map (a text only borrowed from it); false when the key is missing.
static bool MapFind(CDS_Map* map, const char* key, Value* out)
{
    Value k = Value_MakeString(key);
    SMapEntry* entry = map->Find(&k);
    // The key is needed for the lookup only and is freed before the result is tested, so both ways
    // out release it.
    Value_Free(&k);
    if (entry == nullptr) return false;
    DsMapEntry_GetValue(entry, out);
    return true;
}

static const char* MapText(CDS_Map* map, const char* key)
{
    Value v;
    return MapFind(map, key, &v) && Value_IsString(&v) ? v.str : nullptr;
}

// The nearest integer of a real entry; fallback when the key is missing or not a real.
static int32_t MapInt(CDS_Map* map, const char* key, int32_t fallback)
{
    Value v;
    if (!MapFind(map, key, &v) || !Value_IsReal(&v)) return fallback;
    // Halves go to the even neighbour in the default rounding mode: 1.5 and 2.5 both give 2.
    return Real_ToInt32(std::nearbyint(v.real));
}

static void MapAdd(CDS_Map* map, const char* key, double real, const char* text)
{
    map->AddKeyValue(key, real, text);
}

// Enqueues an entry's index; false (after the bad-id report) when the id names no queue any more.
static bool EnqueueHandle(int32_t queue, int handle)
{
    // Tested before the call, which still runs for a dead id so that its report appears. On false
    // the caller has to empty the table entry it just added.
    bool live = g_DsQueues.Get(queue) != nullptr;
    EnqueueDsQueue(queue, 1, double(handle), static_cast<const char*>(nullptr));
    return live;
}

// ---------------------------------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------------------------------

int IAP_AddProduct()
{
    // The capacity goes 0, 8, 16 and so on. The array holds pointers, so growing it does not move
    // the products themselves.
    if (s_ProductCount >= s_ProductCapacity) {
        s_ProductCapacity = s_ProductCapacity == 0 ? 8 : s_ProductCapacity * 2;
        MemoryManager::ReAllocTyped(&s_Products, uint32_t(sizeof(IAPProduct*) * size_t(s_ProductCapacity)), __FILE__, __LINE__);
    }
    s_Products[s_ProductCount] = new IAPProduct();
    return s_ProductCount++;
}

// Product by a real index (nearest) or by an exact id text; -1 when none.
int IAP_FindProduct(const Value* key)
{
    if (Value_IsReal(key)) {
        // Rounded first, then checked: with two products, 1.4 gives index 1, while 1.6 rounds to 2
        // and gives -1.
        int32_t index = Real_ToInt32(std::nearbyint(key->real));
        return index >= 0 && index < s_ProductCount ? index : -1;
    }
    const char* text = Value_IsString(key) ? key->str : nullptr;
    if (text == nullptr) return -1;
    for (int i = 0; i < s_ProductCount; i++) {
        const char* id = s_Products[i]->GetId();
        if (id != nullptr && strcmp(id, text) == 0) return i;
    }
    return -1;
}

static int FindProductById(const char* id)
{
    Value key = Value_MakeString(id);
    int index = IAP_FindProduct(&key);
    Value_Free(&key);
    return index;
}

int IAP_NewPurchase()
{
    // Holes left by IAP_InvalidatePurchases are filled first, so after a consume the same slot
    // number can come to name a different purchase.
    for (int i = 0; i < s_PurchaseCount; i++) {
        if (s_Purchases[i] == nullptr) {
            s_Purchases[i] = new IAPPurchase();
            return i;
        }
    }
    if (s_PurchaseCount >= s_PurchaseCapacity) {
        s_PurchaseCapacity = s_PurchaseCapacity == 0 ? 8 : s_PurchaseCapacity * 2;
        MemoryManager::ReAllocTyped(&s_Purchases, uint32_t(sizeof(IAPPurchase*) * size_t(s_PurchaseCapacity)), __FILE__, __LINE__);
    }
    s_Purchases[s_PurchaseCount] = new IAPPurchase();
    return s_PurchaseCount++;
}

// A real key is a slot (nearest, not checked); a text the first slot of that order id; -1 otherwise.
int IAP_FindPurchase(const Value* key)
{
    // The slot may lie outside the table or be empty; IAP_GetPurchase answers null in both cases.
    if (Value_IsReal(key)) return Real_ToInt32(std::nearbyint(key->real));
    const char* text = Value_IsString(key) ? key->str : nullptr;
    if (text == nullptr) return -1;
    for (int i = 0; i < s_PurchaseCount; i++) {
        const char* order = s_Purchases[i] != nullptr ? s_Purchases[i]->GetOrderId() : nullptr;
        if (order != nullptr && strcmp(order, text) == 0) return i;
    }
    return -1;
}

static int IAP_FindPurchaseByProduct(const char* productId)
{
    for (int i = 0; i < s_PurchaseCount; i++) {
        IAPPurchase* p = s_Purchases[i];
        // Only state 0 matches, so a purchase in another state is not found, and not overwritten,
        // through its product alone.
        if (p != nullptr && p->GetProductId() != nullptr && strcmp(p->GetProductId(), productId) == 0 && p->GetState() == 0)
            return i;
    }
    return -1;
}

static void IAP_InvalidatePurchases(const char* productId, const char* token)
{
    if (productId == nullptr || token == nullptr) return;
    for (int i = 0; i < s_PurchaseCount; i++) {
        IAPPurchase* p = s_Purchases[i];
        if (p == nullptr || p->GetProductId() == nullptr || p->GetToken() == nullptr) continue;
        // Both texts must match exactly, and the walk goes on after a hit, so duplicates with the
        // same product and token are all removed.
        if (strcmp(p->GetProductId(), productId) != 0 || strcmp(p->GetToken(), token) != 0) continue;
        g_Console.Output("BILLING(R): Invalidating purchase %d\n", i);
        delete p;
        s_Purchases[i] = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// This platform's store: no store at all
// ---------------------------------------------------------------------------------------------------

static void IAPStore_Activate() { IAP_OnStoreStatus(-1); }
// These stubs post no answer. A store filled in here has to report back through the matching entry
// point, because the answers are what take the status from 2 or 3 back to 1 and start the next
// deferred request.
static void IAPStore_Purchase(const char*, const char*, int32_t) {}
static void IAPStore_Consume(const char*) {}
static void IAPStore_RequestProductDetails(const char*) {}
static void IAPStore_Restore() {}

// ---------------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------------

static void IAP_ExecuteRequest(CDS_Map* request)
{
    // The kind comes from the map's own "type" entry, not from the argument of IAP_SubmitRequest,
    // so the two have to agree. A map without it lands in the default arm.
    switch (MapInt(request, "type", -1)) {
    case REQUEST_ACTIVATE:
        // Holds back other requests until the answer is delivered. Here the store call queues
        // status -1 at once, and the next dispatch turns this 0 into -1.
        s_StoreStatus = 0;
        IAPStore_Activate();
        break;
    case REQUEST_ACQUIRE: {
        s_StoreStatus = 2;
        Value slot;
        bool hasSlot = MapFind(request, "purchaseIndex", &slot) && Value_IsReal(&slot);
        // The texts belong to the request map, which is deleted below, so a store that needs them
        // after the call has to copy them. Without a real "purchaseIndex" the slot passed is -1.
        IAPStore_Purchase(MapText(request, "product"), MapText(request, "payload"),
                          hasSlot ? Real_ToInt32(slot.real) : -1);
        break;
    }
    case REQUEST_CONSUME:
        s_StoreStatus = 2;
        IAPStore_Consume(MapText(request, "product"));
        break;
    case REQUEST_DETAILS:
        s_StoreStatus = 2;
        IAPStore_RequestProductDetails(MapText(request, "product"));
        break;
    case REQUEST_RESTORE:
        s_StoreStatus = 3;
        IAPStore_Restore();
        break;
    default:
        s_StoreStatus = 1;
        break;
    }
    delete request;
}

// Each path settles the map: it is run, kept in s_Requests or deleted at the end. A details
// request made right after activation (status 0) is deferred; the same request at status -1 is
// logged and deleted.
void IAP_SubmitRequest(CDS_Map* request, int kind)
{
    switch (s_StoreStatus) {
    case -2:
    case -1:
        if (kind == REQUEST_ACTIVATE) {
            IAP_ExecuteRequest(request);
            return;
        }
        g_Console.Output("BILLING: Request ignored; Store is not available\n");
        break;
    case 0:
    case 2: {
        g_Console.Output("BILLING: Request deferred, store isn't available right now\n");
        if (s_DeferredQueue < 0) s_DeferredQueue = CreateDsQueue();
        int handle = s_Requests.Add(SIAPRequest{request});
        if (EnqueueHandle(s_DeferredQueue, handle)) return;
        // The map is deleted below, so the entry must let go of it first, or IAP_Reset would
        // delete it a second time.
        s_Requests.items[handle] = SIAPRequest{};
        break;
    }
    case 1:
        // The store is idle, so the request runs at once; IAP_ExecuteRequest then moves the status
        // on, which makes the next request wait.
        if (kind != REQUEST_ACTIVATE) {
            IAP_ExecuteRequest(request);
            return;
        }
        g_Console.Output("BILLING: Activate request ignored; Store has already loaded\n");
        break;
    default:
        break;
    }
    delete request;
}

// Runs the oldest deferred request, if any.
static void Replay()
{
    // Takes one request per call. A known kind moves the status away from 1, and its answer calls
    // Replay again, so several waiting requests run one after another, each after the answer to
    // the one before.
    if (g_DsQueues.Get(s_DeferredQueue) == nullptr || DsQueueSize(s_DeferredQueue) == 0) return;
    // Starts as a value that Take refuses, in case the dequeue leaves it untouched.
    Value handle = Value_MakeReal(-1.0);
    DsQueueDequeue(s_DeferredQueue, &handle);
    SIAPRequest request{};
    bool live = s_Requests.Take(&handle, &request);
    Value_Free(&handle);
    if (!live) return;
    g_Console.Output("BILLING: Executing deferred request=%d\n", MapInt(request.map, "type", -1));
    IAP_ExecuteRequest(request.map);
}

// ---------------------------------------------------------------------------------------------------
// Answers
// ---------------------------------------------------------------------------------------------------

static void FreeEvent(const SIAPEvent& event)
{
    delete event.map;
    if (event.document != nullptr) json_object_put(event.document);
}

// Appends to the event queue, made by the first event; the caller holds the mutex. This platform's store
// posts on the main thread, which the ds_queue table belongs to.
static void QueueEvent(CDS_Map* map, json_object* document)
{
    if (s_EventQueue < 0) s_EventQueue = CreateDsQueue();
    // From here the map and the document reference belong to the queue side: they wait in
    // s_Events, or are freed below when the queue is gone.
    int handle = s_Events.Add(SIAPEvent{map, document});
    if (EnqueueHandle(s_EventQueue, handle)) return;
    FreeEvent(s_Events.items[handle]);
    s_Events.items[handle] = SIAPEvent{};
}

// Parses a JSON answer and queues its event; a text that does not parse is reported and dropped.
static void PostJson(int type, const char* json, const char* malformed)
{
    if (s_Mutex == nullptr) return;
    s_Mutex->Lock();
    // A null pointer comes back for a text that does not parse and also for the JSON literal null,
    // so both are reported as malformed.
    json_object* document = json != nullptr ? json_tokener_parse(json) : nullptr;
    if (document == nullptr) {
        g_Console.Output(malformed, json != nullptr ? json : "");
    } else {
        QueueEvent(IAP_CreateMap(1, "type", double(type), nullptr), document);
    }
    s_Mutex->Unlock();
}

static void IAP_ProcessProductDetails(CDS_Map* map, json_object* document)
{
    IAPProduct temp;
    // Parsed into a temporary because the id that selects the table entry is known only
    // afterwards. Without an id the table stays as it is and the event still goes out, with index
    // -1.
    temp.ParseJson(document);
    int index = -1;
    if (temp.GetId() != nullptr) {
        index = FindProductById(temp.GetId());
        if (index < 0) index = IAP_AddProduct();
        s_Products[index]->CopyFrom(temp);
        s_Products[index]->SetVerified();
    }
    MapAdd(map, "product", 0.0, temp.GetId());
    MapAdd(map, "index", double(index), nullptr);
}

static void IAP_ProcessPurchase(CDS_Map* map, json_object* document)
{
    IAPPurchase temp;
    int32_t parsedIndex = temp.ParseJson(document);
    int slot = parsedIndex;
    const char* product = temp.GetProductId();
    if (product != nullptr) {
        // The answer's own index counts only if that slot holds the same product, ignoring case.
        // If it says slot 2 and "gold" but slot 2 is empty or holds "silver", the slot is searched
        // by order id, then by product in state 0, and as a last resort a new one is made.
        IAPPurchase* named = parsedIndex >= 0 && parsedIndex < s_PurchaseCount ? s_Purchases[parsedIndex] : nullptr;
        if (named == nullptr || named->GetProductId() == nullptr || strcasecmp(named->GetProductId(), product) != 0) {
            slot = -1;
            if (temp.GetOrderId() != nullptr) {
                Value key = Value_MakeString(temp.GetOrderId());
                slot = IAP_FindPurchase(&key);
                Value_Free(&key);
            }
            if (slot < 0) slot = IAP_FindPurchaseByProduct(product);
            if (slot < 0) slot = IAP_NewPurchase();
        }
        s_Purchases[slot]->CopyFrom(temp);
    }
    MapAdd(map, "index", double(slot), nullptr);
    MapAdd(map, "response", double(temp.GetResponse()), nullptr);
}

static void IAP_ProcessConsume(CDS_Map* map, json_object* document)
{
    char* product = nullptr;
    char* token = nullptr;
    bool consumed = false;
    if (document != nullptr && json_object_is_type(document, json_type_object)) {
        json_object_object_foreach(document, key, value)
        {
            // json-c gives a text for a value of any type, so the boolean true and the string
            // "true" both count as consumed below.
            const char* text = value != nullptr ? json_object_get_string(value) : nullptr;
            if (strcasecmp(key, "productId") == 0) {
                IAP_SetText(&product, text);
            } else if (strcasecmp(key, "token") == 0) {
                IAP_SetText(&token, text);
            } else if (strcasecmp(key, "consumed") == 0) {
                consumed = text != nullptr && strcasecmp(text, "true") == 0;
            }
        }
    }
    if (product != nullptr && consumed) {
        g_Console.Output("BILLING(R): Product %s has been consumed\n", product);
        IAP_InvalidatePurchases(product, token);
    }
    MapAdd(map, "product", 0.0, product);
    MapAdd(map, "consumed", consumed ? 1.0 : 0.0, nullptr);
    IAP_SetText(&product, nullptr);
    IAP_SetText(&token, nullptr);
}

// Runs before the instances' purchase event, so the keys added to the map and the new status are
// in place when scripts react.
static void IAP_HandleEvent(SIAPEvent& event)
{
    CDS_Map* map = event.map;
    Value type;
    if (!MapFind(map, "type", &type)) return;
    switch (MapInt(map, "type", -1)) {
    case 0:
        // A missing status reads as -1. When the store does not open, Replay is not called and the
        // deferred requests stay queued.
        if (MapInt(map, "status", -1) == 0) {
            s_StoreStatus = 1;
            Replay();
        } else {
            s_StoreStatus = -1;
        }
        break;
    case 1:
        IAP_ProcessProductDetails(map, event.document);
        // Details that arrive during activation are stored without opening the gate.
        if (s_StoreStatus != 0) {
            s_StoreStatus = 1;
            Replay();
        }
        break;
    case 2:
        IAP_ProcessPurchase(map, event.document);
        // A restore can bring several purchases; status 3 holds until its type 4 answer, so these
        // do not start a deferred request in between.
        if (s_StoreStatus != 0 && s_StoreStatus != 3) {
            s_StoreStatus = 1;
            Replay();
        }
        break;
    case 3:
        IAP_ProcessConsume(map, event.document);
        s_StoreStatus = 1;
        Replay();
        break;
    case 4:
        s_StoreStatus = 1;
        Replay();
        break;
    default:
        break;
    }
}

// The purchase event (7, 66) on every instance of the objects listed for it that is live, active and
// older than the pass; each instance's successor is taken before its event runs.
static void PerformPurchaseEvent()
{
    // Without this limit, a handler that creates another instance of its own object could keep the
    // walk going without end.
    uint64_t stamp = NextCreationStamp();
    for (int32_t i = 0; i < Object_EventListCounts[EVENT_OTHER][IAP_ASYNC_EVENT]; ++i) {
        const CObject* object = Object_FindByIndex(Object_EventLists[EVENT_OTHER][IAP_ASYNC_EVENT].items[i]);
        if (object == nullptr) continue;
        for (SLinkedListNode<CInstance>* node = object->GetInstances().GetHead(); node != nullptr;) {
            CInstance* inst = node->item;
            node = node->next;
            if (!inst->i_marked && !inst->i_deactivated && inst->i_createstamp <= stamp)
                PerformInstanceEvent(inst, inst, EVENT_OTHER, IAP_ASYNC_EVENT);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The store's entry points and the delivery
// ---------------------------------------------------------------------------------------------------

void IAP_Init()
{
    if (s_Mutex == nullptr) s_Mutex = new CMutex("comsiapevents");
}

void IAP_OnStoreStatus(int32_t status)
{
    if (s_Mutex == nullptr) return;
    s_Mutex->Lock();
    // Only queues the number, so the call is fine from inside IAP_ExecuteRequest: the status set
    // there stands until delivery.
    QueueEvent(IAP_CreateMap(2, "type", 0.0, nullptr, "status", double(status), nullptr), nullptr);
    s_Mutex->Unlock();
}

void IAP_OnProductDetails(const char* json)
{
    PostJson(1, json, "BILLING: FATAL ERROR Product details data malformed %s\n");
}

void IAP_OnPurchase(const char* json)
{
    PostJson(2, json, "BILLING: FATAL ERROR Purchase data malformed %s\n");
}

void IAP_OnConsume(const char* json)
{
    PostJson(3, json, "BILLING: FATAL ERROR Consume data malformed %s\n");
}

void IAP_OnRestore(int32_t result)
{
    if (s_Mutex == nullptr) return;
    s_Mutex->Lock();
    QueueEvent(IAP_CreateMap(2, "type", 4.0, nullptr, "result", double(result), nullptr), nullptr);
    s_Mutex->Unlock();
}

void IAP_DispatchEvents()
{
    if (s_Mutex == nullptr) return;
    // The queue is emptied under the mutex; delivery runs without it.
    SFifo<SIAPEvent> events;
    s_Mutex->Lock();
    if (g_DsQueues.Get(s_EventQueue) != nullptr && DsQueueSize(s_EventQueue) > 0) {
        for (int n = DsQueueSize(s_EventQueue); n > 0; n--) {
            Value handle = Value_MakeReal(-1.0);
            DsQueueDequeue(s_EventQueue, &handle);
            SIAPEvent event{};
            if (s_Events.Take(&handle, &event)) events.Push(event);
            Value_Free(&handle);
        }
        DsQueueClear(s_EventQueue);
    }
    s_Mutex->Unlock();

    SIAPEvent event;
    // Handling an event can post a new answer, through a replayed activation or a script's
    // request, and that locks the mutex again. Such an answer waits for the next dispatch, so this
    // loop works on a fixed set of events.
    while (events.Pop(&event)) {
        int id = DsMapAllocIndex();
        g_DsMaps.slots[id] = event.map;
        IAP_HandleEvent(event);
        // Only IAP_HandleEvent reads the document, so its reference is given up before scripts
        // run.
        if (event.document != nullptr) json_object_put(event.document);
        IAP_Data = id;
        if (Async_EventObserver != nullptr) Async_EventObserver(IAP_ASYNC_EVENT);
        PerformPurchaseEvent();
        // The map lasts for this one event; a script that needs the data later has to copy it.
        DestroyDsMap(id);
    }
    events.Free();
}

int32_t IAP_GetStoreStatus() { return s_StoreStatus; }
int IAP_ProductCount() { return s_ProductCount; }
IAPProduct* IAP_GetProduct(int index) { return index >= 0 && index < s_ProductCount ? s_Products[index] : nullptr; }
int IAP_PurchaseCount() { return s_PurchaseCount; }
IAPPurchase* IAP_GetPurchase(int index) { return index >= 0 && index < s_PurchaseCount ? s_Purchases[index] : nullptr; }

// No other thread may still be posting: the event table is freed without the lock and the mutex
// itself is deleted. Answers are accepted again only after a new IAP_Init.
void IAP_Reset()
{
    for (int i = 0; i < s_ProductCount; i++) delete s_Products[i];
    MemoryManager::Free(s_Products);
    s_Products = nullptr;
    s_ProductCount = s_ProductCapacity = 0;
    for (int i = 0; i < s_PurchaseCount; i++) delete s_Purchases[i];
    MemoryManager::Free(s_Purchases);
    s_Purchases = nullptr;
    s_PurchaseCount = s_PurchaseCapacity = 0;
    // Maps are deleted through the table, since the queue holds only indices; a free slot has a
    // null map, which delete ignores.
    for (int i = 0; i < s_Requests.count; i++) delete s_Requests.items[i].map;
    s_Requests.Free();
    for (int i = 0; i < s_Events.count; i++)
        if (s_Events.items[i].map != nullptr) FreeEvent(s_Events.items[i]);
    s_Events.Free();
    for (int32_t queue : {s_DeferredQueue, s_EventQueue})
        if (g_DsQueues.Get(queue) != nullptr) g_DsQueues.Destroy(queue);
    // With -1 the next request or event makes a fresh queue instead of using a destroyed id.
    s_DeferredQueue = s_EventQueue = -1;
    delete s_Mutex;
    s_Mutex = nullptr;
    s_StoreStatus = -2;
    IAP_Data = -1;
}
