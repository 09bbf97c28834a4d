// In-app purchases on a platform without a store: activation answers "unavailable", products and
// purchases still work locally, store answers arrive once per frame; the product and purchase records;
// the push builtins with their queue, and the unsupported family.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <map>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ReportCapture.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_IAP.h"
#include "Files/Function/Function_Push.h"
#include "Files/IAP/IAPProduct_Class.h"
#include "Files/IAP/IAPPurchase_Class.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Run/Push.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

std::string Describe(const Value* v)
{
    if (Value_IsString(v)) return v->str != nullptr ? v->str : "<no text>";
    char text[64];
    snprintf(text, sizeof(text), "%g", Value_ToReal(v));
    return text;
}

std::map<std::string, std::string> Snapshot(int id)
{
    std::map<std::string, std::string> fields;
    CDS_Map* map = g_DsMaps.Get(id);
    if (map == nullptr) return fields;
    for (SMapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) fields[Describe(&e->key)] = Describe(&e->value);
    return fields;
}

struct SDelivered {
    int type;
    int id;
    std::map<std::string, std::string> fields;
};
std::vector<SDelivered> s_Delivered;

void OnEvent(int type)
{
    s_Delivered.push_back({type, IAP_Data, Snapshot(IAP_Data)});
}

int LiveMaps()
{
    int n = 0;
    for (int i = 0; i < g_DsMaps.count; i++)
        if (g_DsMaps.slots[i] != nullptr) n++;
    return n;
}

class IAP : public ::testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeAll();
        IAP_Reset();
        InitIAPFunctions();
        InitDsFunctions();
        s_Delivered.clear();
        Async_EventObserver = OnEvent;
    }
    void TearDown() override
    {
        Async_EventObserver = nullptr;
        IAP_Reset();
        Builtin_FreeAll();
    }
    static std::string Call(const char* name, std::initializer_list<OwnedValue> args, OwnedValue* result = nullptr)
    {
        testing::internal::CaptureStdout();
        OwnedValue r = CallBuiltin(name, args);
        std::string out = testing::internal::GetCapturedStdout();
        if (result != nullptr) Value_Copy(&result->v, &r.v);
        return out;
    }
    static std::string Dispatch()
    {
        testing::internal::CaptureStdout();
        IAP_DispatchEvents();
        return testing::internal::GetCapturedStdout();
    }
    // A map of product fields for iap_activate's list form.
    static int ProductMap(const char* id, const char* title)
    {
        int map = DsMapCreate();
        DsMapAddString(map, "id", id);
        DsMapAddString(map, "title", title);
        DsMapAddReal(map, "price", 2);
        DsMapAddString(map, "itemType", "Consumable");
        return map;
    }
};

TEST_F(IAP, ActivationReportsTheStoreUnavailableOnceAndLaterRequestsAreRefused)
{
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), -2);
    int list = DsListCreate();
    DsListAddReal(list, -1);
    DsListAddReal(list, ProductMap("gold", "Gold"));
    DsListAddReal(list, ProductMap("gems", "Gems"));
    CallBuiltin("iap_activate", {Real(list)});
    ASSERT_EQ(IAP_ProductCount(), 2);
    EXPECT_STREQ(IAP_GetProduct(0)->GetId(), "gold");
    EXPECT_STREQ(IAP_GetProduct(1)->GetTitle(), "Gems");
    EXPECT_STREQ(IAP_GetProduct(1)->GetPrice(), "2.00");
    EXPECT_EQ(IAP_GetProduct(1)->GetTypeCode(), 0);
    EXPECT_EQ(CallBuiltin("iap_store_status", {}).Real(), 0);

    // A product map destroyed before the list is read is reported as ds_map_find_value reports it.
    std::string report = ReportOf([] { IAP_GetProduct(0)->ReadFromMap(987654); });
    EXPECT_NE(report.find("Data structure with index does not exist."), std::string::npos) << report;
    EXPECT_STREQ(IAP_GetProduct(0)->GetId(), "gold");

    // A second activation in the same frame waits, and is never replayed here.
    // (A list id that names no list is reported; the activation is still submitted.)
    std::string out = Call("iap_activate", {Real(-1)});
    EXPECT_NE(out.find("Data structure with index does not exist."), std::string::npos) << out;
    EXPECT_NE(out.find("BILLING: Request deferred, store isn't available right now\n"), std::string::npos) << out;
    int before = LiveMaps();
    Dispatch();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(s_Delivered[0].type, 66);
    EXPECT_EQ(s_Delivered[0].fields, (std::map<std::string, std::string>{{"type", "0"}, {"status", "-1"}}));
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), -1);
    EXPECT_EQ(IAP_Data, s_Delivered[0].id);
    EXPECT_EQ(g_DsMaps.Get(IAP_Data), nullptr);
    EXPECT_EQ(LiveMaps(), before);
    EXPECT_EQ(Dispatch(), "");
    EXPECT_EQ(s_Delivered.size(), 1u);

    EXPECT_EQ(Call("iap_consume", {Text("gold")}), "BILLING: Request ignored; Store is not available\n");
    EXPECT_EQ(Call("iap_restore_all", {}), "BILLING: Request ignored; Store is not available\n");
    // Activation runs again while the store is unavailable.
    CallBuiltin("iap_activate", {Text("not json")});
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), 0);
}

TEST_F(IAP, ProductsFromJsonLeaveNoDecodedMapBehind)
{
    int before = LiveMaps();
    // A number is taken as the id of a product map: here one the game made, which fills the record.
    int named = ProductMap("named", "N");
    before = LiveMaps();
    std::string json = "{\"coins\":{\"title\":\"Coins\",\"price\":0.99},\"plain\":" + std::to_string(named) + "}";
    CallBuiltin("iap_activate", {Text(json.c_str())});
    EXPECT_EQ(LiveMaps(), before);
    ASSERT_EQ(IAP_ProductCount(), 2);
    int coins = IAP_GetProduct(0)->GetId() != nullptr && std::string(IAP_GetProduct(0)->GetId()) == "coins" ? 0 : 1;
    EXPECT_STREQ(IAP_GetProduct(coins)->GetTitle(), "Coins");
    EXPECT_STREQ(IAP_GetProduct(coins)->GetPrice(), "0.99");
    EXPECT_STREQ(IAP_GetProduct(1 - coins)->GetId(), "named");
    EXPECT_STREQ(IAP_GetProduct(1 - coins)->GetTitle(), "N");
    int list = DsListCreate();
    CallBuiltin("iap_enumerate_products", {Real(list)});
    EXPECT_EQ(g_DsLists.Get(list)->Size(), 2);
}

// Text is read as json_decode reads it: a word or an array becomes the member "default" of an object, so
// it registers one product of that id.
TEST_F(IAP, TextThatIsNotAnObjectRegistersTheProductDefault)
{
    int before = LiveMaps();
    CallBuiltin("iap_activate", {Text("premium")});
    ASSERT_EQ(IAP_ProductCount(), 1);
    EXPECT_STREQ(IAP_GetProduct(0)->GetId(), "default");
    EXPECT_EQ(LiveMaps(), before);
}

TEST_F(IAP, PurchasesAndProductDetailsWorkLocally)
{
    CallBuiltin("iap_activate", {Text("{\"sword\":{},\"sword2\":{}}")});
    Dispatch();
    // The same id twice: lookups by id find the first.
    IAP_GetProduct(1)->SetId("sword");

    OwnedValue r;
    EXPECT_EQ(Call("iap_acquire", {Text("shield"), Text("p")}, &r), "BILLING(R): Error, product shield does not exist\n");
    EXPECT_EQ(r.Real(), -1);
    EXPECT_EQ(Call("iap_acquire", {Real(0), Text("p")}).find("product_id must be a string") != std::string::npos, true);
    EXPECT_EQ(Call("iap_acquire", {Text("sword"), Text("payload")}, &r), "BILLING: Request ignored; Store is not available\n");
    EXPECT_EQ(r.Real(), 0);
    int map = DsMapCreate();
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {Real(0), Real(map)}).Real(), 1);
    EXPECT_EQ(Snapshot(map), (std::map<std::string, std::string>{{"product", "sword"},
                                                                  {"order", "<no text>"},
                                                                  {"receipt", "<no text>"},
                                                                  {"payload", "<no text>"},
                                                                  {"token", "<no text>"},
                                                                  {"status", "-2"},
                                                                  {"time", "0"},
                                                                  {"response", "0"}}));
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {Real(5), Real(map)}).Real(), 0);

    // Details of an unregistered product leave the map alone; an unverified one asks the store each time.
    int details = DsMapCreate();
    DsMapAddReal(details, "keep", 1);
    EXPECT_EQ(CallBuiltin("iap_product_details", {Text("none"), Real(details)}).Real(), 0);
    EXPECT_EQ(Snapshot(details).count("keep"), 1u);
    OwnedValue found;
    EXPECT_EQ(Call("iap_product_details", {Text("sword"), Real(details)}, &found),
              "BILLING: Request ignored; Store is not available\n");
    EXPECT_EQ(found.Real(), 1);
    EXPECT_EQ(Snapshot(details), (std::map<std::string, std::string>{{"id", "sword"}, {"verified", "0"}}));
}

TEST_F(IAP, StoreAnswersUpdateTheTablesAndArriveInOrder)
{
    CallBuiltin("iap_activate", {Text("{\"gem\":{}}")});
    Dispatch();
    IAP_OnStoreStatus(0);  // a store that became available
    IAP_OnProductDetails("{\"productId\":\"gem\",\"title\":\"Gem\",\"price\":1.5,\"description\":\"Shiny\"}");
    testing::internal::CaptureStdout();
    IAP_OnPurchase("{\"productId\":");
    IAP_OnConsume("[");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "BILLING: FATAL ERROR Purchase data malformed {\"productId\":\n"
                   "BILLING: FATAL ERROR Consume data malformed [\n");
    Dispatch();
    ASSERT_EQ(s_Delivered.size(), 3u);
    EXPECT_LT(s_Delivered[1].id, s_Delivered[2].id + 1);
    EXPECT_EQ(s_Delivered[2].fields, (std::map<std::string, std::string>{{"type", "1"}, {"product", "gem"}, {"index", "0"}}));
    EXPECT_TRUE(IAP_GetProduct(0)->IsVerified());
    EXPECT_STREQ(IAP_GetProduct(0)->GetDescription(), "Shiny");
    EXPECT_EQ(IAP_GetProduct(0)->GetPrice(), nullptr);  // a price that is not a JSON string is not taken
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), 1);

    // A purchase with a number as order id and a string state, then its consumption.
    IAP_OnPurchase("{\"orderId\":12,\"productId\":\"gem\",\"purchaseState\":\"0\",\"purchaseToken\":\"tok\","
                   "\"purchaseTime\":1700000000000,\"response\":7,\"purchaseIndex\":\"x\"}");
    Dispatch();
    ASSERT_EQ(s_Delivered.size(), 4u);
    EXPECT_EQ(s_Delivered[3].fields["index"], "0");
    EXPECT_EQ(s_Delivered[3].fields["response"], "7");
    IAPPurchase* purchase = IAP_GetPurchase(0);
    ASSERT_NE(purchase, nullptr);
    EXPECT_STREQ(purchase->GetOrderId(), "12");
    EXPECT_EQ(purchase->GetState(), 0);
    EXPECT_EQ(purchase->GetTime(), 1700000000000ll);
    int map = DsMapCreate();
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {Text("12"), Real(map)}).Real(), 1);

    testing::internal::CaptureStdout();
    IAP_OnConsume("{\"productId\":\"gem\",\"token\":\"tok\",\"consumed\":true}");
    IAP_DispatchEvents();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "BILLING(R): Product gem has been consumed\nBILLING(R): Invalidating purchase 0\n");
    EXPECT_EQ(IAP_GetPurchase(0), nullptr);
    EXPECT_EQ(s_Delivered.back().fields, (std::map<std::string, std::string>{{"type", "3"}, {"product", "gem"}, {"consumed", "1"}}));
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {Real(0), Real(map)}).Real(), 0);

    // A restore in progress swallows every request silently; an event of no known type changes nothing.
    EXPECT_EQ(Call("iap_restore_all", {}), "");
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), 3);
    EXPECT_EQ(Call("iap_consume", {Text("gem")}), "");
    IAP_OnRestore(1);
    Dispatch();
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), 1);
}

TEST_F(IAP, DeferredRequestsReplayOnePerEvent)
{
    CallBuiltin("iap_activate", {Text("{\"a\":{}}")});
    Dispatch();
    IAP_OnStoreStatus(0);
    Dispatch();
    ASSERT_EQ(CallBuiltin("iap_status", {}).Real(), 1);
    EXPECT_EQ(Call("iap_consume", {Text("a")}), "");  // runs: the store is busy (2) afterwards
    EXPECT_EQ(Call("iap_acquire", {Text("a"), Text("p")}), "BILLING: Request deferred, store isn't available right now\n");
    EXPECT_EQ(Call("iap_restore_all", {}), "BILLING: Request deferred, store isn't available right now\n");
    IAP_OnConsume("{\"productId\":\"a\",\"consumed\":\"false\"}");
    EXPECT_EQ(Dispatch(), "BILLING: Executing deferred request=1\n");
    IAP_OnPurchase("{\"productId\":\"a\",\"purchaseIndex\":0}");
    EXPECT_EQ(Dispatch(), "BILLING: Executing deferred request=4\n");
    EXPECT_EQ(CallBuiltin("iap_status", {}).Real(), 3);
}

// Both queues are ds_queues that take their ids at first use; what they hold names the layer's own
// entries, so a value a script puts there is dropped.
TEST_F(IAP, TheQueuesAreDsQueuesMadeAtTheirFirstUse)
{
    Ds_FreeAll();
    CallBuiltin("iap_activate", {Real(DsListCreate())});  // its answer makes the event queue
    Call("iap_restore_all", {});  // deferred: the deferred-request queue
    EXPECT_EQ(CallBuiltin("ds_queue_create", {}).Real(), 2);
    EXPECT_EQ(DsQueueSize(0), 1);
    EXPECT_EQ(DsQueueSize(1), 1);
    CallBuiltin("ds_queue_enqueue", {Real(0), Real(1), Real(0), Text("forged")});
    Dispatch();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(s_Delivered[0].fields, (std::map<std::string, std::string>{{"type", "0"}, {"status", "-1"}}));
    EXPECT_TRUE(DsExists(0, DS_KIND_QUEUE));
    EXPECT_EQ(DsQueueSize(0), 0);
    EXPECT_EQ(DsQueueSize(1), 1);  // never replayed: the store stays unavailable
}

TEST(IAPRecords, ProductsAndPurchasesReadAndWriteTheirFields)
{
    Builtin_FreeAll();
    InitDsFunctions();  // maps are read through ds_map_find_value
    IAPProduct product;
    json_object* doc = json_tokener_parse("{\"productId\":\"a\",\"price\":1.5,\"title\":\"T\",\"TYPE\":\"SUBSCRIPTION\"}");
    product.ParseJson(doc);
    json_object_put(doc);
    EXPECT_STREQ(product.GetId(), "a");
    EXPECT_STREQ(product.GetTitle(), "T");
    EXPECT_EQ(product.GetPrice(), nullptr);
    EXPECT_EQ(product.GetTypeCode(), 2);
    product.SetType("non-consumable");
    EXPECT_EQ(product.GetTypeCode(), 1);
    product.SetType(nullptr);
    EXPECT_EQ(product.GetTypeCode(), 1);
    // Documents that are not objects set nothing.
    doc = json_tokener_parse("[1,2]");
    product.ParseJson(doc);
    IAPPurchase purchase;
    EXPECT_EQ(purchase.ParseJson(doc), -1);
    json_object_put(doc);
    EXPECT_EQ(purchase.GetState(), -2);

    // Map values of other kinds are not texts.
    int map = DsMapCreate();
    DsMapAddReal(map, "id", 5);
    DsMapAddInt64(map, "title", 9);
    DsMapAddReal(map, "type", 1);
    DsMapAddString(map, "itemType", "consumable");
    IAPProduct fromMap;
    fromMap.ReadFromMap(map);
    EXPECT_EQ(fromMap.GetId(), nullptr);
    EXPECT_EQ(fromMap.GetTitle(), nullptr);
    EXPECT_STREQ(fromMap.GetType(), "consumable");
    ReportOf([&] { fromMap.ReadFromMap(123456); });  // no such map: reported, nothing changes
    EXPECT_STREQ(fromMap.GetType(), "consumable");
    EXPECT_EQ(fromMap.GetPrice(), nullptr);
    DestroyDsMap(map);

    // A text set again reuses its block when it fits.
    product.SetId("longer text");
    const char* block = product.GetId();
    product.SetId("short");
    EXPECT_EQ(product.GetId(), block);
    EXPECT_STREQ(product.GetId(), "short");
    Builtin_FreeAll();
}

// ---------------------------------------------------------------------------------------------------
// Push notifications and the unsupported family
// ---------------------------------------------------------------------------------------------------

TEST(PushAndWin8, PushAnswersNeutrallyAndItsQueueHoldsEvents)
{
    Builtin_FreeAll();
    testing::internal::CaptureStdout();
    InitPushFunctions();
    InitWin8Functions();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "InitPushFunctions...");
    EXPECT_EQ(Builtin_Count(), 4 + 33);

    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("push_local_notification", {Real(0), Real(1), Text("a"), Text("b")}).Real(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Push notification functionality not supported on this platform\n");
    EXPECT_EQ(CallBuiltin("push_get_first_local_notification", {Text("x")}).Real(), -1);
    EXPECT_EQ(CallBuiltin("push_get_next_local_notification", {Real(3)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("push_cancel_local_notification", {Real(3)}).Real(), -1);

    EXPECT_EQ(Push_Head(), nullptr);
    testing::internal::CaptureStdout();
    Push_QueueEvent(true, 3, "hello");
    Push_QueueEvent(false, 4, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Queue PushEvent: type=3\nQueue PushEvent: type=4\n");
    ASSERT_NE(Push_Head(), nullptr);
    EXPECT_EQ(Push_Head()->type, 4);
    EXPECT_EQ(Push_Head()->text, nullptr);
    EXPECT_STREQ(Push_Head()->next->text, "hello");
    Push_DispatchEvents();
    EXPECT_EQ(Push_Head()->type, 4);
    Push_FreeAll();
    EXPECT_EQ(Push_Head(), nullptr);

    // Every member of the family answers 0 and says so once per call.
    for (int id = 4; id < Builtin_Count(); id++) {
        SBuiltinFunction* entry = Builtin_GetFunction(id);
        std::vector<Value> args(size_t(entry->argCount > 0 ? entry->argCount : 0), Value_MakeReal(1));
        OwnedValue result;
        Value_SetString(&result.v, "x");
        testing::internal::CaptureStdout();
        entry->routine(&result.v, nullptr, nullptr, entry->argCount, args.data());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Windows8 functionality not supported\n") << entry->name;
        EXPECT_EQ(result.Real(), 0) << entry->name;
        EXPECT_TRUE(Value_IsReal(&result.v));
    }
    EXPECT_STREQ(Builtin_GetFunction(4)->name, "win8_livetile_tile_notification");
    EXPECT_STREQ(Builtin_GetFunction(36)->name, "win8_livetile_notification_end");
    Builtin_FreeAll();
}

}  // namespace
