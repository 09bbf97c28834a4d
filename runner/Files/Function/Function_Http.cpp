// Function_Http: the HTTP request builtins over a transport that is not part of this build (see the header).
#include "Files/Function/Function_Http.h"

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Async.h"

namespace {

constexpr int ASYNC_EVENT_HTTP = 62;

// The result map of a request that received no response.
int Http_OnNoResponse(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    (void)userData;
    *mapIdOut = BuildDsMap(6, "id", double(request->id), nullptr, "url", 0.0,
                           request->url != nullptr ? request->url : "", "result", 0.0, "", "http_status", 0.0,
                           nullptr, "response_headers", -1.0, nullptr, "status", -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

// Queues the finished request of the URL and answers its id; a URL that is no string answers -1.
void StartRequest(Value* result, const Value* urlArg)
{
    Value_Free(result);
    const char* url = Value_GetText(urlArg);
    if (url == nullptr) {
        Value_SetReal(result, -1.0);
        return;
    }
    g_Console.Output("HTTP is not available in this build: %s is not requested\n", url);
    auto* request = new HTTP_REQ_CONTEXT(url, 0, Http_OnNoResponse, nullptr, nullptr);
    request->httpStatus = 0;
    request->state = ASYNC_STATE_FINISHED;
    Value_SetReal(result, request->id);
}

}  // namespace

void F_HttpGet(Value* result, CInstance*, CInstance*, int, Value* args)
{
    StartRequest(result, &args[0]);
}

void F_HttpPostString(Value* result, CInstance*, CInstance*, int, Value* args)
{
    StartRequest(result, &args[0]);
}

void F_HttpGetFile(Value* result, CInstance*, CInstance*, int, Value* args)
{
    StartRequest(result, &args[0]);
}

void F_HttpRequest(Value* result, CInstance*, CInstance*, int, Value* args)
{
    StartRequest(result, &args[0]);
}
