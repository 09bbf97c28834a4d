// LoadSave_Http: HTTP and HTTPS requests over libcurl's multi interface (see the header). libcurl is
// loaded on first use: linking it would make every start of the program map and relocate the dozens of
// libraries it depends on, for a feature most games never use.
#include "Files/IO/Linux/LoadSave_Http.h"

#include <curl/curl.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"
#include "Platform/SharedLibrary.h"

namespace {

// The libcurl functions this transport calls, looked up in the library when it is loaded.
#define CURL_FUNCTIONS(X)                                                                                    \
    X(global_init) X(global_cleanup) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt)              \
    X(easy_getinfo) X(multi_init) X(multi_cleanup) X(multi_add_handle)                                       \
    X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(slist_append) X(slist_free_all)

struct SCurl {
#define CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
    CURL_FUNCTIONS(CURL_SLOT)
#undef CURL_SLOT
};

enum class ECurlState { NOT_TRIED, LOADED, UNAVAILABLE };

SCurl s_Curl;
ECurlState s_CurlState = ECurlState::NOT_TRIED;
const char* s_CurlLibraryName = "libcurl.so.4";

// Loads libcurl and looks up its functions the first time; false when that failed. Nothing is said here:
// without the library the handles cannot be made, and a request start says so in its own words.
bool LoadCurl()
{
    if (s_CurlState != ECurlState::NOT_TRIED) return s_CurlState == ECurlState::LOADED;
#define CURL_SYMBOL(name) {"curl_" #name, reinterpret_cast<void**>(&s_Curl.name)},
    const SLibrarySymbol symbols[] = {CURL_FUNCTIONS(CURL_SYMBOL)};
#undef CURL_SYMBOL
    bool loaded = SharedLibrary_Load(s_CurlLibraryName, nullptr, symbols, sizeof symbols / sizeof symbols[0]);
    s_CurlState = loaded ? ECurlState::LOADED : ECurlState::UNAVAILABLE;
    return loaded;
}

bool s_CurlInitialised = false;
CURLM* s_Multi = nullptr;
CURL* s_Easy = nullptr;
HTTP_REQ_CONTEXT_LINUX* s_Current = nullptr;
long s_TimeoutMs = 0;

char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<HTTP_REQ_CONTEXT_LINUX*>(user);
    size_t n = size * count;
    if (n > size_t(HTTP_MAX_BODY_BYTES) || size_t(request->dataLength) + n > size_t(HTTP_MAX_BODY_BYTES)) {
        return 0;  // ends the transfer with a write error, as a failed one
    }
    if (size_t(request->dataLength) + n >= size_t(request->dataCapacity)) {
        int grown = request->dataLength + int(n) + HTTP_BUFFER_SIZE;
        g_Console.Output("Growing http buffer to %d bytes\n", grown);
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(grown), __FILE__, __LINE__, true));
        if (request->dataLength > 0) std::memcpy(block, request->data, size_t(request->dataLength));
        MemoryManager::Free(request->data);
        request->data = block;
        request->dataCapacity = grown;
    }
    std::memcpy(request->data + request->dataLength, data, n);
    request->dataLength += int32_t(n);
    return n;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<HTTP_REQ_CONTEXT_LINUX*>(user);
    size_t n = size * count;
    if (n > size_t(HTTP_MAX_HEADER_BYTES) ||
        size_t(request->responseHeaderLength) + n > size_t(HTTP_MAX_HEADER_BYTES)) {
        return 0;
    }
    uint32_t grown = uint32_t(request->responseHeaderLength) + uint32_t(n) + 1;
    auto* block = static_cast<char*>(MemoryManager::Alloc(grown, __FILE__, __LINE__, false));
    if (request->responseHeaderLength > 0) std::memcpy(block, request->responseHeaders, size_t(request->responseHeaderLength));
    std::memcpy(block + request->responseHeaderLength, data, n);
    block[grown - 1] = '\0';
    MemoryManager::Free(request->responseHeaders);
    request->responseHeaders = block;
    request->responseHeaderLength = int32_t(grown - 1);
    return n;
}

void ReleaseHandles()
{
    if (s_Easy != nullptr) s_Curl.easy_cleanup(s_Easy);
    if (s_Multi != nullptr) s_Curl.multi_cleanup(s_Multi);
    s_Easy = nullptr;
    s_Multi = nullptr;
}

void Start(HTTP_REQ_CONTEXT_LINUX* request)
{
    if (!s_CurlInitialised && LoadCurl()) {
        s_Curl.global_init(CURL_GLOBAL_ALL);
        s_CurlInitialised = true;
    }
    if (s_CurlInitialised && s_Multi == nullptr) {
        s_Multi = s_Curl.multi_init();
        s_Easy = s_Curl.easy_init();
    }
    if (s_Multi == nullptr || s_Easy == nullptr) {
        g_Console.Output("Error starting http request\n");
        request->state = ASYNC_STATE_FINISHED;
        request->httpStatus = 0;
        request->failed = true;
        ReleaseHandles();
        return;
    }
    // Every request starts from libcurl's defaults, whatever the previous one set.
    s_Curl.easy_reset(s_Easy);
    s_Curl.easy_setopt(s_Easy, CURLOPT_URL, request->url);
    s_Curl.easy_setopt(s_Easy, CURLOPT_WRITEFUNCTION, WriteBody);
    s_Curl.easy_setopt(s_Easy, CURLOPT_WRITEDATA, request);
    s_Curl.easy_setopt(s_Easy, CURLOPT_HEADERFUNCTION, WriteHeader);
    s_Curl.easy_setopt(s_Easy, CURLOPT_HEADERDATA, request);
    s_Curl.easy_setopt(s_Easy, CURLOPT_USERAGENT, "libcurl-agent/1.0");
    // Everything else stays at libcurl's defaults (certificate checks included); a time-out only when one
    // was set.
    if (s_TimeoutMs > 0) s_Curl.easy_setopt(s_Easy, CURLOPT_TIMEOUT_MS, s_TimeoutMs);
    if (request->bodyLength > 0) {
        s_Curl.easy_setopt(s_Easy, CURLOPT_POSTFIELDSIZE, long(request->bodyLength));
        s_Curl.easy_setopt(s_Easy, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(request->data));
    }
    if (request->method != nullptr) s_Curl.easy_setopt(s_Easy, CURLOPT_CUSTOMREQUEST, request->method);
    if (request->headerList != nullptr) s_Curl.easy_setopt(s_Easy, CURLOPT_HTTPHEADER, request->headerList);
    s_Curl.multi_add_handle(s_Multi, s_Easy);
    request->state = ASYNC_STATE_STARTED;
    s_Current = request;
}

void StartOrQueue(HTTP_REQ_CONTEXT_LINUX* request)
{
    if (s_Current == nullptr) {
        Start(request);
    } else {
        request->state = request->bodyLength >= 1 ? HTTP_STATE_WAITING_BODY : HTTP_STATE_WAITING;
    }
}

// A request's data buffer holds its whole body and the zero byte after it, and is never smaller than
// HTTP_BUFFER_SIZE.
int BufferSizeFor(const char* body)
{
    size_t length = body != nullptr ? std::strlen(body) : 0;
    if (length < size_t(HTTP_BUFFER_SIZE)) return HTTP_BUFFER_SIZE;
    return length < size_t(HTTP_MAX_BODY_BYTES) ? int(length + 1) : HTTP_MAX_BODY_BYTES;
}

void Finish(HTTP_REQ_CONTEXT_LINUX* request, CURLcode result)
{
    long code = 0;
    s_Curl.easy_getinfo(s_Easy, CURLINFO_RESPONSE_CODE, &code);
    request->httpStatus = int32_t(code);
    if (result != CURLE_OK) {
        // A failed or refused transfer delivers no body: what arrived may be cut anywhere.
        request->failed = true;
        request->dataLength = 0;
    }
    if (request->responseHeaders != nullptr && request->responseHeaderLength > 0) {
        Async_ParseResponseHeaders(request, request->responseHeaders);
    }
    request->state = ASYNC_STATE_FINISHED;
}

}  // namespace

HTTP_REQ_CONTEXT_LINUX::HTTP_REQ_CONTEXT_LINUX(const char* urlText, const char* methodText, char* headerText,
                                               int bufferSize, TAsyncCompletion onComplete, TAsyncCleanup onCleanup,
                                               void* user, const char* body)
    : HTTP_REQ_CONTEXT(urlText, bufferSize, onComplete, onCleanup, user)
{
    if (methodText != nullptr) method = CopyText(methodText);
    if (headerText != nullptr && LoadCurl()) {
        curl_slist* list = nullptr;
        char* save = nullptr;
        for (char* line = strtok_r(headerText, "\r\n", &save); line != nullptr; line = strtok_r(nullptr, "\r\n", &save)) {
            curl_slist* grown = s_Curl.slist_append(list, line);
            if (grown != nullptr) list = grown;
        }
        headerList = list;
    }
    if (body != nullptr) {
        size_t length = std::strlen(body);
        // The buffer was sized for the body (BufferSizeFor); only what was copied is ever sent, and the
        // copy ends with a zero byte.
        size_t copied = length < size_t(dataCapacity) ? length : size_t(dataCapacity > 0 ? dataCapacity - 1 : 0);
        if (copied > 0) {
            std::memcpy(data, body, copied);
            data[copied] = 0;
        }
        bodyLength = int32_t(copied);
    }
}

HTTP_REQ_CONTEXT_LINUX::~HTTP_REQ_CONTEXT_LINUX()
{
    if (s_Current == this) {
        // Deleted while its transfer runs (shut-down): the handle must not write into it any more.
        if (s_Multi != nullptr && s_Easy != nullptr) s_Curl.multi_remove_handle(s_Multi, s_Easy);
        s_Current = nullptr;
    }
    MemoryManager::Free(method);
    MemoryManager::Free(responseHeaders);
    if (headerList != nullptr) s_Curl.slist_free_all(static_cast<curl_slist*>(headerList));
}

int LoadSave_HttpBodyLength(const HTTP_REQ_CONTEXT* request)
{
    auto* transfer = dynamic_cast<const HTTP_REQ_CONTEXT_LINUX*>(request);
    if (transfer != nullptr && transfer->failed) return 0;
    return request->data != nullptr ? request->dataLength : 0;
}

void LoadSave_HttpGet(const char* url, int, TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData)
{
    StartOrQueue(new HTTP_REQ_CONTEXT_LINUX(url, nullptr, nullptr, HTTP_BUFFER_SIZE, completion, cleanup, userData, nullptr));
}

void LoadSave_HttpPost(const char* url, const char* body, TAsyncCompletion completion, TAsyncCleanup cleanup,
                       void* userData)
{
    StartOrQueue(new HTTP_REQ_CONTEXT_LINUX(url, nullptr, nullptr, BufferSizeFor(body), completion, cleanup, userData, body));
}

void LoadSave_HttpRequest(const char* url, const char* method, char* headerText, const char* body,
                          TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData, int)
{
    StartOrQueue(new HTTP_REQ_CONTEXT_LINUX(url, method, headerText, BufferSizeFor(body), completion, cleanup, userData, body));
}

void LoadSave_HttpPoll()
{
    if (s_Current == nullptr || s_Multi == nullptr) return;
    int running = 0;
    s_Curl.multi_perform(s_Multi, &running);
    if (running > 0) return;
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = s_Curl.multi_info_read(s_Multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    HTTP_REQ_CONTEXT_LINUX* finished = s_Current;
    s_Current = nullptr;
    Finish(finished, result);
    s_Curl.multi_remove_handle(s_Multi, s_Easy);

    // The oldest waiting request is the last one met from the head of the list (newest first).
    HTTP_REQ_CONTEXT_LINUX* oldest = nullptr;
    for (HTTP_REQ_CONTEXT* request = Async_RequestList; request != nullptr; request = request->next) {
        if (request->active && (request->state == HTTP_STATE_WAITING_BODY || request->state == HTTP_STATE_WAITING)) {
            if (auto* waiting = dynamic_cast<HTTP_REQ_CONTEXT_LINUX*>(request)) oldest = waiting;
        }
    }
    if (oldest != nullptr) {
        Start(oldest);
    } else {
        ReleaseHandles();
    }
}

void LoadSave_HttpShutdown()
{
    if (!s_CurlInitialised) return;
    if (s_Current != nullptr && s_Multi != nullptr && s_Easy != nullptr) s_Curl.multi_remove_handle(s_Multi, s_Easy);
    s_Current = nullptr;
    ReleaseHandles();
    s_Curl.global_cleanup();
    s_CurlInitialised = false;
}

void LoadSave_HttpSetTimeout(long milliseconds)
{
    s_TimeoutMs = milliseconds < 0 ? 0 : milliseconds;
}

bool LoadSave_HttpBusy()
{
    return s_Current != nullptr;
}

void LoadSave_HttpSetLibrary(const char* name)
{
    LoadSave_HttpShutdown();
    s_CurlLibraryName = name;
    s_CurlState = ECurlState::NOT_TRIED;
}
