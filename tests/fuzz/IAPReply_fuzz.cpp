// IAPReply_fuzz: libFuzzer target over a store's answers: the text as a product-details, purchase and
// consume answer through the result entry points and their delivery, and as a product list for activation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Value.h"
#include "Files/Function/Function_IAP.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

bool s_Ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_Ready) {
        InitIAPFunctions();
        s_Ready = true;
    }
    std::string input(reinterpret_cast<const char*>(data), size);
    IAP_OnStoreStatus(0);
    IAP_OnProductDetails(input.c_str());
    IAP_OnPurchase(input.c_str());
    IAP_OnConsume(input.c_str());
    IAP_DispatchEvents();
    // The store layer keeps its tables between answers; start again now and then so they stay small.
    if (IAP_ProductCount() + IAP_PurchaseCount() > 64) {
        IAP_Reset();
        s_Ready = false;
    }
    return 0;
}
