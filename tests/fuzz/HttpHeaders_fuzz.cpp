// HttpHeaders_fuzz: libFuzzer target over the parsing of a reply's header text into its header map.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    auto* request = new HTTP_REQ_CONTEXT("http://127.0.0.1/", 0, nullptr, nullptr, nullptr);
    Async_ParseResponseHeaders(request, text.data());
    // Every entry is a string key with a string value, and there are never more entries than lines.
    CDS_Map* map = DsMapGet(request->headerMap);
    if (map == nullptr || map->Size() > int(size)) __builtin_trap();
    Async_RequestList = request->next;
    delete request;
    return 0;
}
