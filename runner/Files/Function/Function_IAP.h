// Function_IAP: the in-app purchase builtins and the store layer behind them: the store status, the
// product and purchase tables, the deferred requests, and the store's answers queued under a mutex and
// delivered once per frame as the purchase async event with its map in iap_data.
#pragma once

#include <cstdint>

class IAPProduct;
class IAPPurchase;

// The ds map id of the event being delivered (the value of iap_data); -1 until the first delivery.
extern int32_t IAP_Data;

// Creates the mutex and registers the fourteen iap_ builtins (called by the maker-platform registrar).
void InitIAPFunctions();
// Delivers every queued store answer (the async stage, once per frame, main thread).
void IAP_DispatchEvents();

// The store's result entry points; callable from any thread.
void IAP_OnStoreStatus(int32_t status);
void IAP_OnProductDetails(const char* json);
void IAP_OnPurchase(const char* json);
void IAP_OnConsume(const char* json);
void IAP_OnRestore(int32_t result);

// The store status (-2 not activated, -1 unavailable, 0 activating, 1 available, 2 busy, 3 restoring).
int32_t IAP_GetStoreStatus();
int IAP_ProductCount();
IAPProduct* IAP_GetProduct(int index);
int IAP_PurchaseCount();
// Null for an index outside the table and for an empty slot.
IAPPurchase* IAP_GetPurchase(int index);
// Releases the tables, the queues and the mutex, and sets everything back to its start (tests and shut-down).
void IAP_Reset();
