// LoadSave_Http: HTTP and HTTPS requests over libcurl (loaded when the first request is made), one transfer at a time, advanced by the async stage
// once per frame. Each request is a request of the async queue; when its transfer ends it is finished with
// its body, response code and response header map, and the queue calls its completion routine.
#pragma once

#include "Files/Code/Code_GameLink.h"
#include "Files/Run/Run_Async.h"

// The smallest size of a new request's data buffer; a longer request body gets a buffer that holds it whole.
constexpr int HTTP_BUFFER_SIZE = 131072;
// Replies are bounded only where their byte counts would pass the int range: a body (with the growth step)
// or response header text beyond that ends the transfer as failed, silently.
constexpr int HTTP_MAX_BODY_BYTES = INT32_MAX - 2 * HTTP_BUFFER_SIZE;
constexpr int HTTP_MAX_HEADER_BYTES = INT32_MAX - 1;

// A request of the HTTP transport.
class HTTP_REQ_CONTEXT_LINUX : public HTTP_REQ_CONTEXT {
public:
    // The header text is cut at its CR and LF characters in place; each non-empty line is a request header.
    HTTP_REQ_CONTEXT_LINUX(const char* url, const char* method, char* headerText, int bufferSize,
                           TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData, const char* body);
    ~HTTP_REQ_CONTEXT_LINUX() override;

    char* method = nullptr;          // sent in place of the default method; null for none
    char* responseHeaders = nullptr;  // every response header line received, zero-terminated
    int32_t responseHeaderLength = 0;
    void* headerList = nullptr;       // the request header lines (a libcurl string list)
    int32_t bodyLength = 0;           // the request body's length in the data buffer, 0 for none
    bool failed = false;              // the transfer failed or the reply was refused
};

// Request states of the transport while a request waits for the current one to end.
constexpr int32_t HTTP_STATE_WAITING_BODY = 8;
constexpr int32_t HTTP_STATE_WAITING = 9;

// The number of reply bytes a finished request holds: 0 for a transfer that failed, whatever arrived
// before the failure.
int LoadSave_HttpBodyLength(const HTTP_REQ_CONTEXT* request);

void LoadSave_HttpGet(const char* url, int kind, TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData);
void LoadSave_HttpPost(const char* url, const char* body, TAsyncCompletion completion, TAsyncCleanup cleanup,
                       void* userData);
void LoadSave_HttpRequest(const char* url, const char* method, char* headerText, const char* body,
                          TAsyncCompletion completion, TAsyncCleanup cleanup, void* userData, int bodyLength);
// Advances the current transfer once; when it has ended, finishes it and starts the oldest waiting request.
void LoadSave_HttpPoll();
// Ends any transfer and releases libcurl.
void LoadSave_HttpShutdown();
// The longest a transfer may take, in milliseconds (for tests; 0, the default: no limit, as libcurl has
// it); a transfer that takes longer fails.
void LoadSave_HttpSetTimeout(long milliseconds);
// True while a transfer runs (for tests and shut-down).
bool LoadSave_HttpBusy();
// Ends any transfer and names the shared library libcurl is loaded from at the next request (by default
// "libcurl.so.4"; for tests). A library loaded before stays mapped.
void LoadSave_HttpSetLibrary(const char* name);
