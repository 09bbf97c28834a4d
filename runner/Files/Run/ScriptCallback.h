// ScriptCallback: the queue through which a platform layer has scripts called on the main thread: calls
// posted from any thread, run in posting order at the async stage.
#pragma once

struct Value;

// Creates the queue's mutex anew (registration of the maker-platform group); posting does nothing before.
void ScriptCallback_Init();
// Has a script called on the main thread at the next async stage (any thread may post).
void ScriptCallback_Post(int scriptIndex, int argc, const Value* args);
// Runs the posted calls, in posting order (the async stage).
void ScriptCallback_Dispatch();
