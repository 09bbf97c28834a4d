// Brommet_Functions: the maker-platform builtin group: its registration, its per-frame and shut-down
// hooks, the achievement builtins over the achievement cache, virtual keys, URL, cloud, advertising,
// social and analytics builtins, OS and device queries, and the stubs of services this platform does not
// have.
#pragma once

struct Value;
class HTTP_REQ_CONTEXT;

// The completion of a cloud request, handed to the platform's cloud operations: the map of the finished
// request ("id", "status"; with a status below 0 "errorString", the data's text; above 0 "resultString",
// the data's text; at 0 "description", the data's text up to its first zero byte, and "resultString", the
// text after it; the other keys hold the real 0) is written to mapIdOut; the answer is 67, the cloud event.
int CloudRequest_Complete(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut);

// The group's registrar (start-up, "Brommet.."); it installs the per-frame hook in the step's stages.
void InitBrommetFunctions();
// Once per frame in the input stage: the achievement-cache pump and the pause event.
void BrommetFunctions_Update();
// Once at shut-down: the achievement cache is written.
void BrommetFunctions_Shutdown();
