// Code_Error: the runner's error report (the boxed message with its place, call frames and variable
// dumps), the error dialog's form, compile errors, and the runtime-error entries of builtins, compiled game
// code and the bytecode machine.
#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Listing.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Object/Event_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

// Builds the error reports of running game code, shows them and decides whether the game goes on.
// RuntimeError and VMError format a message and pass it through ReportFatal to ShowErrorReport,
// which adds the place and the call frames; ShowErrorMessage then logs it and may open the dialog
// through ShowErrorBox. A fatal outcome sets Code_ErrorEnded, which silences later reports until
// Code_ErrorGameStart clears it. Compile errors take their own path through Code_SetCompileError,
// which keeps only the first one while Code_ErrorHappened is set. In Debug_ErrorCatchMode the two
// runtime entries raise that same flag and report nothing.
bool Code_ErrorHappened = false;
// Owned here: Code_SetCompileError frees the old text before it stores a new one.
char* Code_ErrorText = nullptr;
bool Code_ErrorEnded = false;
bool Code_ErrorAborted = false;
// An owned copy of the last text given to ShowErrorMessage, null if that text was null. It
// outlives the report buffer it came from.
char* Code_LastErrorText = nullptr;
bool Code_ErrorOccurred = false;

TErrorForm g_ErrorForm;

namespace {

// The result the dialog last reported; kept between the dialogs of a game.
int s_DialogResult = 0;

constexpr int RULE_WIDTH = 92;
// The event type that marks code run by a time line. The current event number is then the time
// step and the current object is the time line's index.
constexpr int TIMELINE_EVENT = 100000;
constexpr char OBJECT_CODE_PREFIX[] = "qvl_Object";

void PrintRule(tagIConsole* console, char c)
{
    // Room for the 92 characters, the line break and the terminator.
    char line[RULE_WIDTH + 2];
    std::memset(line, c, RULE_WIDTH);
    line[RULE_WIDTH] = '\n';
    line[RULE_WIDTH + 1] = '\0';
    console->Output("%s", line);
}

// Compiled object code is named after its object, event and action; the trailing digits are the action.
void TakeActionNumber(const char* name, int* action)
{
    // The size of the prefix array counts its terminator, hence the - 1. A name without the prefix
    // leaves the caller's action number as it was.
    if (name == nullptr || std::strncmp(name, OBJECT_CODE_PREFIX, sizeof OBJECT_CODE_PREFIX - 1) != 0) return;
    // Walks back from the end over the digits: a name ending in "_12" gives 12, and one with no
    // digits at its end gives 0.
    const char* digits = name + std::strlen(name);
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    *action = std::atoi(digits);
}

// The call frames of the bytecode context, innermost first; the outermost "qvl_Object" name fixes the
// action number. A record outside the stack buffer ends the walk.
void PrintCallFrames(const VMExec* context, const char* name, int line, int* action, tagIConsole* out)
{
    PrintRule(out, '-');
    out->Output("stack frame is\n%s (line %d)\n", name != nullptr ? name : context->info->name, line);
    const uint8_t* frame = context->framePointer;
    // Links are distances from the high end of the stack buffer, so this address is the base for
    // finding each record.
    const uint8_t* top = context->stackBase + context->stackSize;
    for (int i = 0; i < context->callDepth; ++i) {
        // A whole record must fit between the frame and the top of the buffer, otherwise the copy
        // below would read outside it.
        if (frame == nullptr || frame < context->stackBase ||
            top - frame < static_cast<ptrdiff_t>(sizeof(SVMCallRecord))) {
            break;
        }
        SVMCallRecord record;
        // The stack is plain bytes, so the record is copied out instead of being read through a
        // cast pointer that might not be aligned.
        std::memcpy(&record, frame, sizeof record);
        if (record.code == nullptr || record.info == nullptr) break;
        const SVMCodeInfo& caller = *record.info;
        if (caller.debugInfo == nullptr) {
            out->Output("%s\n", caller.name);
        } else {
            const SDebugEntry* entry = Code_FindDebugEntry(caller.debugInfo, record.returnPc);
            char* lineName = nullptr;
            int frameLine = Code_GetSourceLine(entry, caller.sourceText, &lineName);
            out->Output("called from - %s (line %d) - %s\n", lineName != nullptr ? lineName : caller.name,
                        frameLine, Code_GetSourceLineText(entry, caller.sourceText));
            TakeActionNumber(lineName, action);
            MemoryManager::Free(lineName);
        }
        // Steps to the caller's record: a link of 64 means 64 bytes below the top.
        frame = top - record.link;
    }
}

void DumpVariables(const char* title, const CVariableList* list)
{
    // A missing or empty list prints nothing, not even its title.
    if (list == nullptr || list->GetCount() < 1) return;
    PrintRule(&g_Console, '-');
    g_Console.Output("%s : \n", title);
    list->Print(&g_Console);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The form
// ---------------------------------------------------------------------------------------------------

void Code_ErrorGameStart()
{
    Code_ErrorEnded = false;
    s_DialogResult = 0;
}

// Returns 1 when the game has to stop. A dialog that cannot be aborted gives 1 whatever was
// pressed; otherwise the result stored by OnResult decides.
int TErrorForm::Show()
{
    XDialog_ShowCodeError(g_Dialog, m_text, &TErrorForm::OnResult, m_abortable);
    if (!m_abortable) return 1;
    return s_DialogResult != 0 ? 1 : 0;
}

void TErrorForm::OnResult(int result)
{
    s_DialogResult = result;
    if (result != 0) Code_ErrorAborted = true;
}

// ---------------------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------------------

void ShowErrorReport(const char* message, bool fatal)
{
    if (message == nullptr) message = "";
    const char* prefix = fatal ? "FATAL " : "";
    // The current action counts from 0 and the report from 1. A number found in the name of
    // compiled object code replaces this one.
    int action = Event_CurrentAction + 1;

    // The position of the error in the running bytecode, when there is any.
    VMExec* context = VM_CurrentContext;
    const SDebugEntry* entry = nullptr;
    char* name = nullptr;
    int line = 0;
    if (context != nullptr && context->info->debugInfo != nullptr) {
        entry = Code_FindDebugEntry(context->info->debugInfo, context->currentPc);
        line = Code_GetSourceLine(entry, context->info->sourceText, &name);
        TakeActionNumber(name, &action);
    }

    TErrStreamConsole stack;
    // The frames are collected before the header is written, because the walk can still change the
    // action number that the header prints. Their text is added to the report at the end.
    if (context != nullptr && context->callDepth > 0) PrintCallFrames(context, name, line, &action, &stack);

    // Static, so that 32 KB do not go on the call stack; the next report overwrites it, and longer
    // text is cut.
    static char header[32768];
    if (Event_CurrentType == TIMELINE_EVENT) {
        std::snprintf(header, sizeof header - 1,
                      "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action,
                      Event_CurrentNumber, TimeLine_GetName(Event_CurrentObject), message);
    } else {
        std::snprintf(header, sizeof header - 1, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      action, Event_GetDescription(Event_CurrentType, Event_CurrentNumber), Object_GetName(Event_CurrentObject),
                      message);
    }

    TErrStreamConsole report;
    PrintRule(&report, '#');
    report.Output("%s\n", header);
    if (context != nullptr) {
        if (context->info->debugInfo != nullptr) {
            report.Output(" at %s (line %d) - %s\n", name != nullptr ? name : context->info->name, line,
                          Code_GetSourceLineText(entry, context->info->sourceText));
        } else {
            report.Output("at %s\n", context->info->name);
        }
    }
    PrintRule(&report, '#');
    report.Append(stack.GetText());
    // The name is last used in the report above, so it can be released only here.
    MemoryManager::Free(name);

    if (Code_ErrorEnded) return;
    ShowErrorMessage(report.GetText(), fatal);

    if (g_CommandLine.showErrors) {
        if (context != nullptr) {
            DumpVariables("Local Variables", context->locals);
            if (context->self != nullptr) DumpVariables("Self Variables", context->self->GetVariables());
        }
        DumpVariables("Global Variables", Variable_GetGlobalList());
    }
}

void ShowErrorMessage(const char* text, bool fatal)
{
    if (Code_ErrorEnded) return;
    // The game option turns every error into a fatal one, whatever the caller asked for.
    if (g_GameOptions.errorsFatal) fatal = true;
    // A headless run skips the dialog only; the text is still stored and logged, and the flags
    // below are still set.
    if (!g_CommandLine.headless) {
        Display_PrepareForDialog();
        if (g_CommandLine.showErrors) {
            if (fatal) {
                ShowErrorBox(text, false);
            } else {
                // An error that could be continued becomes fatal when the dialog returns the
                // choice to abort.
                fatal = ShowErrorBox(text, true);
            }
        }
    }
    IO_Clear();
    MemoryManager::Free(Code_LastErrorText);
    Code_LastErrorText = text != nullptr ? String_Duplicate(text) : nullptr;
    if (!Debug_ErrorCatchMode) g_Console.Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
    Code_ErrorOccurred = true;
    if (fatal) {
        // Set after the dialog and the log, so this report still appears and the following ones do
        // not.
        Code_ErrorEnded = true;
        New_Room = -400;
    }
}

// Returns true when the game must stop. The text is rebuilt with "\r\n" line breaks and tabs
// widened to seven blanks, below a ruled line.
bool ShowErrorBox(const char* text, bool abortable)
{
    Display_PrepareForDialog();
    if (text == nullptr) text = "";
    size_t length = std::strlen(text);
    // A single break character can become two, so the room is twice the length plus 256 for the
    // rule: 100 characters get 456. Text with many tabs can outgrow this and is then cut.
    size_t capacity = 2 * length + 256;
    char* box = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, true));
    char* current = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, true));
    size_t boxLength = 0, currentLength = 0;

    // Both texts are cut at capacity - 1 characters.
    auto append = [capacity](char* to, size_t* at, const char* piece, size_t count) {
        if (count > capacity - 1 - *at) count = capacity - 1 - *at;
        std::memcpy(to + *at, piece, count);
        *at += count;
        to[*at] = '\0';
    };
    static const char RULE[] = "\r\n___________________________________________\r\n";
    append(box, &boxLength, RULE, sizeof RULE - 1);

    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || *p == '\n') {
            append(box, &boxLength, current, currentLength);
            append(box, &boxLength, "\r\n", 2);
            currentLength = 0;
            // Two adjacent break characters count as one break, so "\r\n" gives one line end and
            // three "\n" in a row give two.
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            append(current, &currentLength, "       ", 7);
        } else {
            append(current, &currentLength, p, 1);
        }
    }
    // The last line has no break after it, so it is added here.
    append(box, &boxLength, current, currentLength);

    g_ErrorForm.SetAbortable(abortable);
    g_ErrorForm.SetText(box);
    int result;
    if (Debug_IsConnected()) {
        // The debugger gets a pointer to the box text while the dialog is open. It is set back to
        // null before the box is freed.
        Debug_PendingErrorText = box;
        Debug_SetPausedFlag(true);
        Debug_StartServiceThread();
        result = g_ErrorForm.Show();
        Debug_StopServiceThread();
        Debug_PendingErrorText = nullptr;
    } else {
        result = g_ErrorForm.Show();
    }
    g_ErrorForm.SetText(nullptr);
    MemoryManager::Free(current);
    MemoryManager::Free(box);
    return result == 1;
}

// ---------------------------------------------------------------------------------------------------
// Compile errors
// ---------------------------------------------------------------------------------------------------

void Code_SetCompileError(CCode* code, int position, const char* message)
{
    Display_PrepareForDialog();
    // Further errors are ignored while the flag is set, so the text describes the first one.
    if (Code_ErrorHappened) return;
    Code_ErrorHappened = true;
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    if (message == nullptr) message = "";

    const char* text = code != nullptr && code->GetText() != nullptr ? code->GetText() : "";
    int length = static_cast<int>(std::strlen(text));
    // A position outside the text is moved to its nearest end, which keeps the scans below within
    // the text.
    if (position < 0) position = 0;
    if (position > length) position = length;

    int line = 1, column = 0;
    for (int i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else if (text[i] != '\r') {
            ++column;
        }
    }
    int lineStart = position;
    while (lineStart > 0 && text[lineStart - 1] != '\n') --lineStart;
    int lineEnd = position;
    while (text[lineEnd] != '\0' && text[lineEnd] != '\n') ++lineEnd;

    // A program shows only the failing line, cut out with the start and end found above; an
    // expression is shown whole.
    if (code != nullptr && code->GetKind() == CODE_KIND_PROGRAM) {
        Code_ErrorText = String_Printf("Error in code at line %d:\n   %.*s\n\nat position %d: %s", line,
                                   lineEnd - lineStart, text + lineStart, column + 1, message);
    } else {
        Code_ErrorText = String_Printf("Error in expression: %s\n position %d: %s", text, column + 1, message);
    }
    if (code != nullptr) code->SetCompileError(Code_ErrorText);
}

// ---------------------------------------------------------------------------------------------------
// Runtime errors
// ---------------------------------------------------------------------------------------------------

namespace {

// The shared steps after formatting: true when the caller must end the process.
bool ReportFatal(const char* text)
{
    ShowErrorReport(text, true);
    // In a chained game the process goes on: Game_End is called and false keeps the caller from
    // exiting.
    if (Run_ChainedGame) {
        Game_End();
        return false;
    }
    return true;
}

}  // namespace

// Can return to its caller, both in catch mode and in a chained game, so code after a call must
// cope with going on. The message is cut at 1023 characters.
void RuntimeError(const char* format, ...)
{
    if (Debug_ErrorCatchMode) {
        Code_ErrorHappened = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ReportFatal(text)) std::exit(1);
}

void VMError(VMExec* context, const char* format, ...)
{
    if (Debug_ErrorCatchMode) {
        Code_ErrorHappened = true;
        if (context != nullptr) {
            // Moves the program counter to the end of the code and drops the pending calls, so no
            // instruction or caller frame is left to continue with. A null context is allowed and
            // only raises the flag.
            context->pc = context->codeEnd;
            context->callDepth = 0;
            context->abandoned = true;
        }
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ReportFatal(text)) std::exit(-1);
}
