// InputQuery: the dialogs behind the interaction builtins: modal text queries and questions, and the
// asynchronous requests whose answers arrive as asynchronous dialog events (subtype 63).
#include "Files/Platform/Linux/InputQuery.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Sizes include the closing zero, so text in s_Input or s_Password is at most BUFFER_SIZE - 1
// bytes.
constexpr size_t BUFFER_SIZE = 8194;
// Caps each login field as it is shown, and again the joined name and password when they are
// posted.
constexpr size_t LOGIN_LIMIT = 1024;

DIALOG_REQ_CONTEXT* s_Queue = nullptr;  // newest first; the tail is on screen
// The close callbacks receive only a result, so this is how they know which request they answer.
int s_OnScreenId = -1;
char s_Input[BUFFER_SIZE];
char s_Password[BUFFER_SIZE];
int s_LastModalAnswer = 0;

char* Duplicate(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// limit does not count the closing zero: the target needs limit + 1 bytes. Longer text is cut and
// null gives "".
void CopyCut(char* to, const char* from, size_t limit)
{
    to[0] = '\0';
    if (from == nullptr) return;
    size_t n = std::strlen(from);
    if (n > limit) n = limit;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

HTTP_REQ_CONTEXT* FindRequest(int id)
{
    for (HTTP_REQ_CONTEXT* r = Async_RequestList; r != nullptr; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

// Hands the request its answer: data is a memory-manager copy of length bytes of text plus a zero.
void Finish(int id, int status, const char* text, int size, int length)
{
    // The request may have been deleted while its dialog was open; its answer is then dropped.
    HTTP_REQ_CONTEXT* r = FindRequest(id);
    if (r == nullptr) return;
    MemoryManager::Free(r->data);
    r->data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, true));
    std::memcpy(r->data, text, size_t(size));
    r->dataCapacity = size;
    r->dataLength = length;
    r->httpStatus = status;
    r->state = ASYNC_STATE_FINISHED;
}

// The length includes the closing zero: "abc" is stored with size 4 and length 4, and an empty
// answer with 1 and 1. DataText stops at the zero when it reads the text back.
void PostResult(int id, int status, const char* text)
{
    int size = int(std::strlen(text)) + 1;
    Finish(id, status, text, size, size);
}

// Packs both login texts into one block by turning the separator after the name into a zero.
// "bob#xyz" with nameLength 3 becomes "bob", zero, "xyz", zero: size 8, length 3, status 4. A
// nameLength of 0 leaves the text alone and gives status 0.
void PostLogin(int id, int nameLength, char* joined)
{
    // Measured before the separator is overwritten; afterwards strlen would stop at the end of the
    // name and the password would not be copied.
    int size = int(std::strlen(joined)) + 1;
    int status = nameLength;
    if (nameLength > 0) {
        joined[nameLength] = '\0';
        status = nameLength + 1;
    }
    Finish(id, status, joined, size, nameLength);
}

void OnInputClosed(int result)
{
    if (result != 0) {
        PostResult(s_OnScreenId, 1, s_Input);
    } else {
        // A cancelled query still finishes its request, with status 0 and empty text, so its event
        // arrives and the queue can advance.
        s_Input[0] = '\0';
        PostResult(s_OnScreenId, 0, "");
    }
}

void OnQuestionClosed(int result)
{
    // Yes is posted as "1" and no as "", which CompleteText's atof turns into the values 1 and 0.
    CopyCut(s_Input, result != 0 ? "1" : "", BUFFER_SIZE - 1);
    PostResult(s_OnScreenId, result != 0 ? 1 : 0, s_Input);
}

void OnMessageClosed(int result)
{
    if (result != 0) {
        CopyCut(s_Input, "OK", BUFFER_SIZE - 1);
        PostResult(s_OnScreenId, 1, "OK");
    } else {
        PostResult(s_OnScreenId, 0, "");
    }
}

void OnLoginClosed(int result)
{
    if (result == 0) {
        s_Input[0] = '\0';
        char empty[1] = {'\0'};
        PostLogin(s_OnScreenId, 0, empty);
        return;
    }
    std::string joined(s_Input);
    if (joined.size() > LOGIN_LIMIT) joined.resize(LOGIN_LIMIT);
    int nameLength = int(joined.size());
    // Only a placeholder for PostLogin's zero. The split goes by nameLength and not by a search,
    // so a name that itself contains "#" stays whole.
    joined += '#';
    joined += s_Password;
    if (joined.size() > LOGIN_LIMIT) joined.resize(LOGIN_LIMIT);
    // A name of the whole limit leaves no room for "#" and the password: PostLogin's zero after the name
    // then falls on the string's own terminator, and the password reads as "".
    PostLogin(s_OnScreenId, nameLength, &joined[0]);
}

// Must name the same callbacks that ShowNext passes to the dialogs, since requests answered
// without a window go through here.
XDialogCallback CallbackOf(int kind)
{
    switch (kind) {
    case DIALOG_KIND_INPUT: return OnInputClosed;
    case DIALOG_KIND_QUESTION: return OnQuestionClosed;
    case DIALOG_KIND_MESSAGE: return OnMessageClosed;
    default: return OnLoginClosed;
    }
}

// Shows the oldest request, found at the tail because new ones are put in at the head. It does not
// unlink it: the request stays queued until its completion calls Dequeue.
void ShowNext()
{
    DIALOG_REQ_CONTEXT* tail = s_Queue;
    if (tail == nullptr) {
        s_OnScreenId = -1;
        return;
    }
    while (tail->nextDialog != nullptr) tail = tail->nextDialog;
    // Set before anything is shown or answered, because the callbacks post to this id.
    s_OnScreenId = tail->id;
    if (!InputQuery_DialogsAvailable()) {
        // No dialog can be shown: the request is answered as a closed window, so the queue moves on.
        CallbackOf(tail->dialogKind)(0);
        return;
    }
    switch (tail->dialogKind) {
    case DIALOG_KIND_INPUT:
        // The dialog works on s_Input itself, which OnInputClosed reads afterwards; text3 is the
        // default text.
        CopyCut(s_Input, tail->text3, BUFFER_SIZE - 1);
        XDialog_ShowInput(g_Dialog, tail->text1, tail->text2, s_Input, OnInputClosed, false);
        break;
    case DIALOG_KIND_QUESTION:
        XDialog_ShowQuestion(g_Dialog, tail->text1, tail->text2, OnQuestionClosed, false);
        break;
    case DIALOG_KIND_MESSAGE:
        XDialog_ShowMessage(g_Dialog, tail->text1, tail->text2, OnMessageClosed, false);
        break;
    default:
        CopyCut(s_Input, tail->text1, LOGIN_LIMIT);
        CopyCut(s_Password, tail->text2, LOGIN_LIMIT);
        XDialog_ShowLogin(g_Dialog, s_Input, s_Password, OnLoginClosed);
        break;
    }
}

// Unlinks the request without deleting it, then shows the next oldest, or resets s_OnScreenId to
// -1 if none is left.
void Dequeue(HTTP_REQ_CONTEXT* request)
{
    for (DIALOG_REQ_CONTEXT** link = &s_Queue; *link != nullptr; link = &(*link)->nextDialog) {
        if ((*link)->id == request->id) {
            *link = (*link)->nextDialog;
            break;
        }
    }
    ShowNext();
}

std::string DataText(const HTTP_REQ_CONTEXT* r, int length)
{
    if (r->data == nullptr || length <= 0) return std::string();
    // Keeps the read inside the block, whatever length was asked for; strnlen then ends the text
    // at its first zero.
    if (length > r->dataCapacity) length = r->dataCapacity;
    return std::string(reinterpret_cast<const char*>(r->data), strnlen(reinterpret_cast<const char*>(r->data), size_t(length)));
}

int CompleteText(HTTP_REQ_CONTEXT* r, void*, int* mapIdOut)
{
    // A copy of the answer, so the dialog that Dequeue may open is free to refill s_Input. The
    // map's leading 4 counts the groups of key, number and text after it and must change with
    // them.
    std::string text = DataText(r, r->dataLength);
    *mapIdOut = BuildDsMap(4, "id", double(r->id), (const char*)nullptr, "result", 0.0, text.c_str(), "value",
                           std::atof(text.c_str()), (const char*)nullptr, "status", double(r->httpStatus),
                           (const char*)nullptr);
    Dequeue(r);
    return ASYNC_DIALOG_EVENT;
}

int CompleteMessage(HTTP_REQ_CONTEXT* r, void*, int* mapIdOut)
{
    *mapIdOut = BuildDsMap(2, "id", double(r->id), (const char*)nullptr, "status", double(r->httpStatus),
                           (const char*)nullptr);
    Dequeue(r);
    return ASYNC_DIALOG_EVENT;
}

int CompleteLogin(HTTP_REQ_CONTEXT* r, void*, int* mapIdOut)
{
    std::string name, password;
    int status = r->httpStatus;
    if (r->dataLength > 0 && r->data != nullptr) {
        name = DataText(r, r->dataLength);
        // What follows the name and its zero: for "bob" and "xyz", 8 - 3 - 1 = 4 bytes, the
        // password with its own zero. At 0 there is no password to read.
        int rest = r->dataCapacity - r->dataLength - 1;
        const char* after = reinterpret_cast<const char*>(r->data) + r->dataLength + 1;
        if (rest > 0) password.assign(after, strnlen(after, size_t(rest)));
    } else {
        status = 0;
    }
    *mapIdOut = BuildDsMap(4, "id", double(r->id), (const char*)nullptr, "username", 0.0, name.c_str(), "password",
                           0.0, password.c_str(), "status", double(status), (const char*)nullptr);
    Dequeue(r);
    return ASYNC_DIALOG_EVENT;
}

TAsyncCompletion CompletionOf(int kind)
{
    switch (kind) {
    case DIALOG_KIND_INPUT:
    case DIALOG_KIND_QUESTION: return CompleteText;
    case DIALOG_KIND_MESSAGE: return CompleteMessage;
    default: return CompleteLogin;
    }
}

// A modal dialog takes the one dialog window: the asynchronous request it covered is shown again after it.
void ReshowWaiting()
{
    if (s_Queue == nullptr) return;
    HTTP_REQ_CONTEXT* r = FindRequest(s_OnScreenId);
    // A finished request has its answer and only waits for its completion, which will move the
    // queue on; showing it again would ask twice.
    if (r != nullptr && r->state != ASYNC_STATE_FINISHED) ShowNext();
}

int MakeRequest(int kind, const char* text1, const char* text2, const char* text3)
{
    Display_PrepareForDialog();
    auto* request = new DIALOG_REQ_CONTEXT(kind, text1, text2, text3, CompletionOf(kind));
    request->kind = 1;
    request->nextDialog = s_Queue;
    s_Queue = request;
    int id = request->id;
    // With older requests waiting, the new one gets its turn through Dequeue.
    if (request->nextDialog == nullptr) ShowNext();
    return id;
}

}  // namespace

// The texts are duplicated because a request may wait in the queue long after the caller's strings
// are gone.
DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int kind, const char* first, const char* second, const char* third,
                                       TAsyncCompletion onComplete)
    : HTTP_REQ_CONTEXT(nullptr, 0, onComplete, nullptr, nullptr),
      text1(Duplicate(first)),
      text2(Duplicate(second)),
      text3(Duplicate(third)),
      dialogKind(kind)
{
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    // A request deleted before its event (the list cleared at game end) leaves the queue too.
    for (DIALOG_REQ_CONTEXT** link = &s_Queue; *link != nullptr; link = &(*link)->nextDialog) {
        // Compares addresses and shows nothing new. After a normal completion Dequeue has already
        // unlinked the request, and the loop finds no match.
        if (*link == this) {
            *link = nextDialog;
            break;
        }
    }
    free(text1);
    free(text2);
    free(text3);
}

// Returns the request's id at once; the same number comes back as "id" in the event's map, which
// lets the caller match the answer.
int InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* defaultText)
{
    return MakeRequest(DIALOG_KIND_INPUT, caption, prompt, defaultText);
}

int InputQuery_ShowQuestionAsync(const char* caption, const char* text)
{
    return MakeRequest(DIALOG_KIND_QUESTION, caption, text, nullptr);
}

int InputQuery_ShowMessageAsync(const char* caption, const char* text)
{
    return MakeRequest(DIALOG_KIND_MESSAGE, caption, text, nullptr);
}

int InputQuery_GetLoginAsync(const char* userName, const char* password)
{
    return MakeRequest(DIALOG_KIND_LOGIN, userName, password, nullptr);
}

// Modal answers belong to no request, so they are kept here for the caller that opened the dialog.
void InputQuery_OnModalClosed(int result)
{
    s_LastModalAnswer = result;
}

bool InputQuery_GetStringModal(const char* caption, const char* prompt, const char* defaultText, char** result)
{
    CopyCut(s_Input, defaultText, BUFFER_SIZE - 1);
    if (InputQuery_DialogsAvailable()) XDialog_ShowInput(g_Dialog, caption, prompt, s_Input, InputQuery_OnModalClosed, true);
    // Copied before ReshowWaiting, which may show a waiting request and overwrite s_Input with its
    // default text.
    std::string text(s_Input);
    ReshowWaiting();
    if (result != nullptr) {
        size_t need = text.size() + 1;
        // Reuses the caller's block if it is large enough, otherwise replaces it. *result must
        // therefore be null or a memory-manager block, and old pointers to it may become invalid.
        if (*result == nullptr || MemoryManager::GetSize(*result) < need) {
            MemoryManager::Free(*result);
            *result = static_cast<char*>(MemoryManager::Alloc(uint32_t(need), __FILE__, __LINE__, false));
        }
        std::memcpy(*result, text.c_str(), need);
    }
    return s_LastModalAnswer != 0;
}

bool ShowQuestion(const char* caption, const char* text)
{
    if (InputQuery_DialogsAvailable()) XDialog_ShowQuestion(g_Dialog, caption, text, InputQuery_OnModalClosed, true);
    ReshowWaiting();
    return s_LastModalAnswer != 0;
}

void ShowMessage(const char* caption, const char* text)
{
    if (InputQuery_DialogsAvailable()) XDialog_ShowMessage(g_Dialog, caption, text, InputQuery_OnModalClosed, true);
    ReshowWaiting();
}

bool InputQuery_DialogsAvailable()
{
    return g_Dialog != nullptr && g_Dialog->display != nullptr;
}

int InputQuery_OnScreenId()
{
    // Deleting a request does not reset s_OnScreenId, so an empty queue has to be checked for
    // here.
    return s_Queue != nullptr ? s_OnScreenId : -1;
}

// Counts the request on screen too, and an answered one until its completion has run.
int InputQuery_QueueLength()
{
    int n = 0;
    for (DIALOG_REQ_CONTEXT* r = s_Queue; r != nullptr; r = r->nextDialog) ++n;
    return n;
}

// Answers the oldest request as if its window had closed with this result; a text query takes
// whatever s_Input holds. The request leaves the queue only at its completion.
void InputQuery_AnswerOnScreen(int result)
{
    DIALOG_REQ_CONTEXT* tail = s_Queue;
    if (tail == nullptr) return;
    while (tail->nextDialog != nullptr) tail = tail->nextDialog;
    CallbackOf(tail->dialogKind)(result);
}
