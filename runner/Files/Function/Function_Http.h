// Function_Http: the HTTP request builtins of the "File.." group. This build has no HTTP transport yet:
// each request answers its id at once and finishes with the async HTTP event of a request that got no
// response ("status" -1, "http_status" 0), so a game's callers see a clear failure, never a false success.
#pragma once

class CInstance;
struct Value;

void F_HttpGet(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpPostString(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpGetFile(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_HttpRequest(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
