// IAP_Main: the store layer behind the in-app purchase builtins: the store status, the product and purchase
// tables, the requests that pass a gate by the store status, and the store's answers queued under a mutex
// and delivered once per frame as the purchase async event with its map in iap_data.
#pragma once

#include <cstdint>

class CDS_Map;
class IAPProduct;
class IAPPurchase;
struct Value;

enum ERequestKind { REQUEST_ACTIVATE = 0, REQUEST_ACQUIRE = 1, REQUEST_CONSUME = 2, REQUEST_DETAILS = 3, REQUEST_RESTORE = 4 };

// The ds map id of the event being delivered (the value of iap_data); -1 until the first delivery.
extern int32_t IAP_Data;

// Creates the mutex that the answers are queued under, once (the store builtins' registration).
void IAP_Init();
// Delivers every queued store answer (the async stage, once per frame, main thread).
void IAP_DispatchEvents();

// The store's result entry points; callable from any thread.
void IAP_OnStoreStatus(int32_t status);
void IAP_OnProductDetails(const char* json);
void IAP_OnPurchase(const char* json);
void IAP_OnConsume(const char* json);
void IAP_OnRestore(int32_t result);

// A request or event map of count triples {key, real, text}: each key holds the text when it is not null,
// else the real. It is not entered in the ds_map id table.
CDS_Map* IAP_CreateMap(int count, ...);
// Runs the request, defers it or drops it by the store status; the layer owns the map from here.
void IAP_SubmitRequest(CDS_Map* request, int kind);

// Appends an empty product to the table; its index.
int IAP_AddProduct();
// Product by a real index (nearest) or by an exact id text; -1 when none.
int IAP_FindProduct(const Value* key);
// A new purchase in the first empty slot of the table, or appended; its slot.
int IAP_NewPurchase();
// A real key is a slot (nearest, not checked); a text the first slot of that order id; -1 otherwise.
int IAP_FindPurchase(const Value* key);

// The store status (-2 not activated, -1 unavailable, 0 activating, 1 available, 2 busy, 3 restoring).
int32_t IAP_GetStoreStatus();
int IAP_ProductCount();
IAPProduct* IAP_GetProduct(int index);
int IAP_PurchaseCount();
// Null for an index outside the table and for an empty slot.
IAPPurchase* IAP_GetPurchase(int index);
// Releases the tables, the queues and the mutex, and sets everything back to its start (tests and shut-down).
void IAP_Reset();
