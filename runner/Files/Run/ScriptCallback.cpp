// ScriptCallback: the queue of script calls posted by a platform layer (see the header). Each call is
// queued as its script index and argument count, then one entry per argument (its real and its text).
#include "Files/Run/ScriptCallback.h"

#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Script/Script_Main.h"
#include "Platform/Thread.h"

namespace {

CMutex* s_CallbackMutex = nullptr;
int s_CallbackQueue = -1;

}  // namespace

void ScriptCallback_Init()
{
    delete s_CallbackMutex;
    s_CallbackMutex = new CMutex("comsqvlcallbacks");
}

void ScriptCallback_Post(int scriptIndex, int argc, const Value* args)
{
    if (s_CallbackMutex == nullptr || argc < 0) return;
    s_CallbackMutex->Lock();
    if (s_CallbackQueue < 0) s_CallbackQueue = CreateDsQueue();
    EnqueueDsQueue(s_CallbackQueue, 2, double(scriptIndex), nullptr, double(argc), nullptr);
    for (int i = 0; i < argc; ++i) {
        const char* text = Value_GetText(&args[i]);
        EnqueueDsQueue(s_CallbackQueue, 1, Value_IsReal(&args[i]) ? args[i].real : 0.0, text);
    }
    s_CallbackMutex->Unlock();
}

void ScriptCallback_Dispatch()
{
    if (s_CallbackMutex == nullptr) return;
    s_CallbackMutex->Lock();
    while (s_CallbackQueue >= 0 && DsQueueSize(s_CallbackQueue) > 0) {
        Value head;
        DsQueueDequeue(s_CallbackQueue, &head);
        if (!Value_IsReal(&head) || head.real < 0.0) {
            Value_Free(&head);
            continue;
        }
        int script = Real_ToInt32(head.real);
        Value countValue;
        DsQueueDequeue(s_CallbackQueue, &countValue);
        int count = Value_IsReal(&countValue) ? Real_ToInt32(countValue.real) : 0;
        Value_Free(&countValue);
        // Never more arguments than the queue holds.
        if (count < 0) count = 0;
        if (count > DsQueueSize(s_CallbackQueue)) count = DsQueueSize(s_CallbackQueue);
        std::vector<Value> args(static_cast<size_t>(count), Value{});
        for (Value& arg : args) DsQueueDequeue(s_CallbackQueue, &arg);
        Value result;
        Code_ErrorHappened = false;
        Script_Execute(script, nullptr, nullptr, count, &result, args.data());
        Value_Free(&result);
        // A run that left a compile error recorded shows it, and the next call goes on.
        if (Code_ErrorHappened && Code_ErrorText != nullptr) ShowErrorReport(Code_ErrorText, false);
        for (Value& arg : args) Value_Free(&arg);
    }
    s_CallbackMutex->Unlock();
}
