// InputQuery: the dialogs behind the interaction builtins: modal text queries and questions, and the
// asynchronous requests whose answers arrive as asynchronous dialog events (subtype 63).
#pragma once

#include "Files/Run/Run_Async.h"

// The event subtype of an answered asynchronous dialog.
constexpr int ASYNC_DIALOG_EVENT = 63;

enum { DIALOG_KIND_INPUT = 0, DIALOG_KIND_QUESTION = 1, DIALOG_KIND_MESSAGE = 2, DIALOG_KIND_LOGIN = 3 };

// One asynchronous dialog request: a record of the async request list that also waits in the dialog queue.
class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    DIALOG_REQ_CONTEXT(int kind, const char* text1, const char* text2, const char* text3, TAsyncCompletion completion);
    ~DIALOG_REQ_CONTEXT() override;

    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    char* text1 = nullptr;
    char* text2 = nullptr;
    char* text3 = nullptr;
    int dialogKind = 0;
};

// The asynchronous requests; each returns the new request's id.
int InputQuery_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int InputQuery_ShowQuestionAsync(const char* caption, const char* text);
int InputQuery_ShowMessageAsync(const char* caption, const char* text);
int InputQuery_GetLoginAsync(const char* userName, const char* password);

// The modal text query: *result (a memory-manager block, reused when large enough) receives the field's
// text whichever button closed the dialog; true when "OK" was pressed.
bool InputQuery_GetStringModal(const char* caption, const char* prompt, const char* defaultText, char** result);
// The modal question: true for "YES".
bool ShowQuestion(const char* caption, const char* text);
// The modal message.
void ShowMessage(const char* caption, const char* text);
// The callback of the modal dialogs: stores the last modal answer.
void InputQuery_OnModalClosed(int result);

// Whether dialogs can be shown at all: a dialog kit that is up. "-headless" turns off only the error
// dialogs (ShowErrorMessage).
bool InputQuery_DialogsAvailable();
// The id of the request on screen (-1 none) and the number of requests waiting, for the tests.
int InputQuery_OnScreenId();
int InputQuery_QueueLength();
// Answers the request on screen as its dialog would (result 1 confirms, 0 cancels); for the tests.
void InputQuery_AnswerOnScreen(int result);
