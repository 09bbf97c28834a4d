// Function_Http: the HTTP request builtins of the "File.." group. Each checks its URL, hands the request to
// the HTTP transport and answers the request's id at once; when the transfer has ended, the async HTTP
// event runs with the result map in async_load.
#pragma once

class CInstance;
struct Value;

void F_HttpGet(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpPostString(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpGetFile(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpRequest(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
