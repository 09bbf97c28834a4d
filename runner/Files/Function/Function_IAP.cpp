// Function_IAP: the in-app purchase builtins: each reads its arguments and hands a request to the store
// layer or reads its tables; the activation's argument names the products (a ds list of product maps or a
// JSON text).
#include "Files/Function/Function_IAP.h"

#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Json.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/IAP/IAPPurchase_Class.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Support/Support_Data_Structures.h"

// Builtins share one signature; most use only some of its parameters.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// ---------------------------------------------------------------------------------------------------
// Products from the activation's argument
// ---------------------------------------------------------------------------------------------------

void IAP_AddProductsFromList(int listId)
{
    // A bad list id is reported and adds nothing, yet F_IAPActivate still submits its request
    // afterwards.
    CDS_List* list = g_DsLists.Get(listId);
    if (list == nullptr) {
        Ds_ReportBadId();
        return;
    }
    int n = list->Size();
    for (int i = 0; i < n; i++) {
        const Value* v = list->Get(i);
        // The negated comparison also skips NaN, for which v->real >= 0 is false; testing v->real
        // < 0 would let it through. Entries that are no usable map id are passed over silently and
        // the loop goes on with the next one.
        if (v == nullptr || !Value_IsReal(v) || !(v->real >= 0)) continue;
        IAP_GetProduct(IAP_AddProduct())->ReadFromMap(Real_ToInt32(v->real));
    }
}

// Adds one product for each top-level key of the JSON object. With {"gem": {...}} the decoder
// gives a map whose key "gem" becomes the product's id and whose value is the id of a nested map
// with the product's fields. The decoded map is temporary and belongs to this function. A negative
// id from the decoder ends it before anything is added.
void IAP_AddProductsFromJson(const char* text)
{
    int decoded = Json_Decode(text);
    if (decoded < 0) return;
    CDS_Map* map = DsMapGet(decoded);
    // FindNext continues from the key of the current entry, so the map must stay unchanged until
    // the loop ends. A null map skips the loop.
    for (SMapEntry* e = map != nullptr ? map->FindFirst() : nullptr; e != nullptr; e = map->FindNext(&e->key)) {
        IAPProduct* product = IAP_GetProduct(IAP_AddProduct());
        // The key goes in first, so ReadFromMap, which runs after it, has the last word on a field
        // that both of them set.
        if (Value_IsString(&e->key)) product->SetId(e->key.str);
        // A number is the id of the map the decoder made for the product's object.
        if (Value_IsReal(&e->value)) {
            // Ids travel as doubles; rounding to the nearest keeps one such as 4.9999999 from
            // being cut down to 4.
            int32_t nested = Real_ToInt32(std::nearbyint(e->value.real));
            if (nested >= 0) product->ReadFromMap(nested);
        }
    }
    // Clearing destroys the per-product maps the decoder nested in it.
    DsMapClear(decoded);
    DestroyDsMap(decoded);
}

// ---------------------------------------------------------------------------------------------------
// Builtins
// ---------------------------------------------------------------------------------------------------

void ReportProductMissing(const Value* key)
{
    // A null text must not reach %s, so a key that is not a string, or has no text, prints as an
    // empty name.
    g_Console.Output("BILLING(R): Error, product %s does not exist\n", Value_IsString(key) && key->str != nullptr ? key->str : "");
}

// Products are added before the activation request is submitted, so they are in the table by the
// time the request exists. An argument that is neither a number nor a text adds no products but
// still activates.
BUILTIN(F_IAPActivate)
{
    if (argc < 1) return;
    if (Value_IsReal(&args[0])) {
        IAP_AddProductsFromList(Real_ToInt32(std::nearbyint(args[0].real)));
    } else if (Value_IsString(&args[0]) && args[0].str != nullptr) {
        IAP_AddProductsFromJson(args[0].str);
    }
    // After the count, the entries of IAP_CreateMap come in threes: key, number, string. A numeric
    // entry passes nullptr as its string and a text entry passes 0.0 as its number. The count must
    // match the number of triples.
    IAP_SubmitRequest(IAP_CreateMap(1, "type", double(REQUEST_ACTIVATE), nullptr), REQUEST_ACTIVATE);
}

BUILTIN(F_IAPStatus)
{
    Value_Free(result);
    Value_SetReal(result, double(IAP_GetStoreStatus()));
}

// Starts a purchase and answers the index of its slot, or -1 when the product is unknown. The
// answer says only that a request was submitted, not that the purchase succeeded.
BUILTIN(F_IAPAcquire)
{
    if (argc != 2) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    if (Value_IsReal(&args[0])) {
        ShowErrorReport("Illegal argument to iap_acquire() - product_id must be a string", false);
        return;
    }
    Value_Free(result);
    // Set before the search, so that the early return for an unknown product leaves -1 as the
    // answer.
    Value_SetReal(result, -1.0);
    int index = IAP_FindProduct(&args[0]);
    if (index < 0) {
        ReportProductMissing(&args[0]);
        return;
    }
    const char* id = IAP_GetProduct(index)->GetId();
    // The slot must exist before the request is built, because its index travels along as
    // "purchaseIndex" and is also what the script gets back.
    int slot = IAP_NewPurchase();
    IAP_GetPurchase(slot)->SetProductId(id);
    // A payload that is not a string is sent as none.
    const char* payload = Value_IsString(&args[1]) ? args[1].str : nullptr;
    IAP_SubmitRequest(IAP_CreateMap(4, "type", double(REQUEST_ACQUIRE), nullptr, "product", 0.0, id, "payload", 0.0, payload,
                                    "purchaseIndex", double(slot), nullptr),
                      REQUEST_ACQUIRE);
    Value_SetReal(result, double(slot));
}

// Answers 0 whether or not the product was found; an unknown product shows up only as the console
// line.
BUILTIN(F_IAPConsume)
{
    if (argc != 1) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    if (Value_IsReal(&args[0])) {
        ShowErrorReport("Illegal argument to iap_consume() - product_id must be a string", false);
        return;
    }
    Value_Free(result);
    Value_SetReal(result, 0.0);
    int index = IAP_FindProduct(&args[0]);
    if (index < 0) {
        ReportProductMissing(&args[0]);
        return;
    }
    IAP_SubmitRequest(IAP_CreateMap(2, "type", double(REQUEST_CONSUME), nullptr, "product", 0.0, IAP_GetProduct(index)->GetId()),
                      REQUEST_CONSUME);
}

// Appends the product ids to the script's list without clearing it, so with two products a second
// call on the same list leaves four entries. An argument that is not a number is reported like a
// bad list id.
BUILTIN(F_IAPEnumerateProducts)
{
    if (argc != 1) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    CDS_List* list = Value_IsReal(&args[0]) ? g_DsLists.Get(Real_ToInt32(std::nearbyint(args[0].real))) : nullptr;
    if (list == nullptr) {
        Ds_ReportBadId();
        return;
    }
    for (int i = 0; i < IAP_ProductCount(); i++) {
        Value id = Value_MakeString(IAP_GetProduct(i)->GetId());
        list->Add(&id);
        // The temporary is freed in each round, which relies on the list entry not depending on it
        // after Add.
        Value_Free(&id);
    }
}

BUILTIN(F_IAPRestoreAll)
{
    IAP_SubmitRequest(IAP_CreateMap(1, "type", double(REQUEST_RESTORE), nullptr), REQUEST_RESTORE);
}

// Gives -1 for an argument that is not a number, which the callers pass on to WriteToMap as the
// map id.
int MapIdOf(const Value* v)
{
    return Value_IsReal(v) ? Real_ToInt32(std::nearbyint(v->real)) : -1;
}

// Unlike F_IAPAcquire and F_IAPConsume, an unknown product gives 0 without a console line.
BUILTIN(F_IAPProductDetails)
{
    if (argc != 2) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    Value_Free(result);
    Value_SetReal(result, 0.0);
    int index = IAP_FindProduct(&args[0]);
    if (index < 0) return;
    IAPProduct* product = IAP_GetProduct(index);
    // An unverified product gets a details request, but the call does not wait for its outcome:
    // the map is filled at once with what the table holds now, and the answer is still 1.
    if (!product->IsVerified()) {
        IAP_SubmitRequest(IAP_CreateMap(2, "type", double(REQUEST_DETAILS), nullptr, "product", 0.0, product->GetId()),
                          REQUEST_DETAILS);
    }
    product->WriteToMap(MapIdOf(&args[1]));
    Value_SetReal(result, 1.0);
}

BUILTIN(F_IAPPurchaseDetails)
{
    if (argc != 2) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    Value_Free(result);
    Value_SetReal(result, 0.0);
    // The search result is passed on unchecked; the null test on the purchase covers a search that
    // found nothing.
    IAPPurchase* purchase = IAP_GetPurchase(IAP_FindPurchase(&args[0]));
    if (purchase == nullptr) return;
    purchase->WriteToMap(MapIdOf(&args[1]));
    Value_SetReal(result, 1.0);
}

// Shared by the five retired names at the end of the table, so that a script calling one gets a
// message instead of an unknown function.
BUILTIN(IAP_Deprecated)
{
    ShowErrorMessage("IAP routine has been deprecated", true);
}

// Each row gives the script name, the handler and the argument count. Both status names lead to
// the same handler.
const SBuiltinRecord s_IAPBuiltins[] = {
    {"iap_activate", F_IAPActivate, 1},
    {"iap_status", F_IAPStatus, 0},
    {"iap_store_status", F_IAPStatus, 0},
    {"iap_acquire", F_IAPAcquire, 2},
    {"iap_consume", F_IAPConsume, 1},
    {"iap_enumerate_products", F_IAPEnumerateProducts, 1},
    {"iap_restore_all", F_IAPRestoreAll, 0},
    {"iap_product_details", F_IAPProductDetails, 2},
    {"iap_purchase_details", F_IAPPurchaseDetails, 2},
    {"iap_event_queue", IAP_Deprecated, 0},
    {"iap_product_status", IAP_Deprecated, 1},
    {"iap_is_downloaded", IAP_Deprecated, 1},
    {"iap_product_files", IAP_Deprecated, 2},
    {"iap_files_purchased", IAP_Deprecated, 0},
};

}  // namespace


void InitIAPFunctions()
{
    // The store layer is set up before the table is added, so no builtin can be reached through
    // the table ahead of it.
    IAP_Init();
    Builtin_AddTable(s_IAPBuiltins);
}
