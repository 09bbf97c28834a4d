// Function_Http: the HTTP request builtins and the completion routines that build their result maps.
#include "Files/Function/Function_Http.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int ASYNC_EVENT_HTTP = 62;

const char* UrlOf(const HTTP_REQ_CONTEXT* request)
{
    return request->url != nullptr ? request->url : "";
}

// The body of a request that failed is none at all, whatever arrived before the failure.
int BodyLength(const HTTP_REQ_CONTEXT* request)
{
    return LoadSave_HttpBodyLength(request);
}

// The response body as text (up to its first zero byte).
int Http_OnComplete(HTTP_REQ_CONTEXT* request, void*, int* mapIdOut)
{
    int length = BodyLength(request);
    std::string body(reinterpret_cast<const char*>(request->data), size_t(length));
    *mapIdOut = BuildDsMap(6, "id", double(request->id), nullptr, "url", 0.0, UrlOf(request), "result", 0.0,
                           body.c_str(), "http_status", double(request->httpStatus), nullptr, "response_headers",
                           double(request->headerMap), nullptr, "status", length > 0 ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

// The user data of a buffer request carries the buffer's id (plus one, so that it is never null): the
// buffer is looked up when the reply comes, and one deleted meanwhile is not written.
void* BufferUserData(int id)
{
    return reinterpret_cast<void*>(intptr_t(id) + 1);
}

// The response body written into the buffer of the user data at its position.
int Http_OnBufferComplete(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    int length = BodyLength(request);
    IBuffer* buffer = BufferPool_Get(int(reinterpret_cast<intptr_t>(userData) - 1));
    double position = -1.0;
    if (buffer != nullptr && length > 0) {
        int end = buffer->CopyFromMemory(request->data, length, 0, length, buffer->GetPosition(), true, false, false);
        if (end >= 0) buffer->Seek(0, end);
    }
    if (buffer != nullptr) position = buffer->GetPosition();
    *mapIdOut = BuildDsMap(8, "id", double(request->id), nullptr, "url", 0.0, UrlOf(request), "result", position,
                           nullptr, "http_status", double(request->httpStatus), nullptr, "response_headers",
                           double(request->headerMap), nullptr, "contentLength", double(length), nullptr,
                           "sizeDownloaded", double(length), nullptr, "status",
                           (length > 0 && buffer != nullptr) ? 0.0 : -1.0, nullptr);
    return ASYNC_EVENT_HTTP;
}

// The response body saved to the file whose full path is the user data (a copy freed here).
int Http_OnFileComplete(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    auto* path = static_cast<char*>(userData);
    int length = BodyLength(request);
    auto* transfer = dynamic_cast<const HTTP_REQ_CONTEXT_LINUX*>(request);
    bool written = path != nullptr && !(transfer != nullptr && transfer->failed) &&
                   LoadSave_WriteFile(path, request->data, length);
    *mapIdOut = BuildDsMap(6, "id", double(request->id), nullptr, "url", 0.0, UrlOf(request), "result", 0.0,
                           path != nullptr ? path : "", "http_status", double(request->httpStatus), nullptr,
                           "response_headers", double(request->headerMap), nullptr, "status",
                           written ? 0.0 : -1.0, nullptr);
    MemoryManager::Free(path);
    request->userData = nullptr;
    return ASYNC_EVENT_HTTP;
}

// The URL text of the argument when it is a web address ("http://" or "https://", exact case), else null.
const char* CheckedUrl(const Value* arg)
{
    const char* url = Value_GetText(arg);
    if (url == nullptr) return nullptr;
    if (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0) return url;
    return nullptr;
}

// The text of a header map entry's key or value: a string's text, a real as a number; null otherwise.
bool AppendText(std::string* out, const Value* v)
{
    if (const char* text = Value_GetText(v)) {
        *out += text;
        return true;
    }
    if (Value_GetKind(v) == VALUE_REAL) {
        char number[64];
        double d = v->real;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            std::snprintf(number, sizeof number, "%.0f", d);
        } else {
            std::snprintf(number, sizeof number, "%g", d);
        }
        *out += number;
        return true;
    }
    return false;
}

// "name: value\r\n" for each entry of the map, in its iteration order; empty for a map that does not exist.
std::string HeaderText(int mapId)
{
    std::string text;
    CDS_Map* map = DsMapGet(mapId);
    if (map == nullptr) return text;
    CDS_MapIterator walk;
    for (SMapEntry* entry = walk.First(map); entry != nullptr; entry = walk.Next()) {
        std::string line;
        if (!AppendText(&line, &entry->key)) continue;
        line += ": ";
        Value value;
        DsMapEntry_GetValue(entry, &value);
        if (!AppendText(&line, &value)) continue;
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

void F_HttpGet(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_Free(result);
    Value_SetReal(result, -1.0);
    const char* url = CheckedUrl(&args[0]);
    if (url == nullptr) return;
    Value_SetReal(result, double(Async_NextRequestId));
    LoadSave_HttpGet(url, -1, Http_OnComplete, nullptr, nullptr);
}

void F_HttpPostString(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_Free(result);
    Value_SetReal(result, -1.0);
    const char* url = CheckedUrl(&args[0]);
    if (url == nullptr) return;
    const char* body = Value_GetText(&args[1]);
    Value_SetReal(result, double(Async_NextRequestId));
    LoadSave_HttpPost(url, body, Http_OnComplete, nullptr, nullptr);
}

void F_HttpGetFile(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_Free(result);
    Value_SetReal(result, -1.0);
    const char* url = CheckedUrl(&args[0]);
    const char* name = Value_GetText(&args[1]);
    if (url == nullptr || name == nullptr) return;
    char path[LOADSAVE_SHORT_PATH_SIZE];
    // A name that would leave the save area, or whose path is longer than the path text, gets no request.
    if (!LoadSave_SaveFileName(path, int(sizeof path), name)) return;
    File_CreateParentDirectory(path);
    Value_SetReal(result, double(Async_NextRequestId));
    LoadSave_HttpGet(url, -1, Http_OnFileComplete, nullptr, String_Duplicate(path));
}

void F_HttpRequest(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_Free(result);
    Value_SetReal(result, -1.0);
    std::string headers = HeaderText(Value_GetKind(&args[2]) == VALUE_REAL ? Arg_RoundedId(args, 2) : -1);
    const char* url = CheckedUrl(&args[0]);
    const char* method = Value_GetText(&args[1]);
    if (url == nullptr) return;
    std::string body;
    TAsyncCompletion completion = Http_OnComplete;
    void* userData = nullptr;
    if (const char* text = Value_GetText(&args[3])) {
        body = text;
    } else if (Value_GetKind(&args[3]) == VALUE_REAL) {
        int bufferId = Arg_RoundedId(args, 3);
        IBuffer* buffer = BufferPool_Get(bufferId);
        if (buffer != nullptr && buffer->GetPosition() != 0) {
            // The written part of the buffer is the body, never more than the buffer holds.
            int size = buffer->GetPosition();
            if (size > buffer->GetSize()) size = buffer->GetSize();
            body.assign(reinterpret_cast<const char*>(buffer->GetData()), size_t(size));
        } else if (buffer != nullptr) {
            completion = Http_OnBufferComplete;
            userData = BufferUserData(bufferId);
        }
        // A number that names no buffer sends no body and answers the reply as text.
    } else {
        return;
    }
    Value_SetReal(result, double(Async_NextRequestId));
    char* headerText = headers.empty() ? nullptr : headers.data();
    LoadSave_HttpRequest(url, method, headerText, body.empty() ? nullptr : body.c_str(), completion, nullptr,
                         userData, int(body.size()));
}
