// Run_CommandLine: the command line of a pass cut into tokens, the switch settings it gives, and the
// command line of the next pass when another game is queued to run after this one.
#include "Files/Run/Run_CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/Run/Run_Global.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// Turns one pass's command line into settings and prepares the line of the pass that follows. The
// parser pulls tokens one at a time through a shared buffer, and each token cut also goes into the
// token list. Switch texts, queued game names and the command line itself are owned copies, so
// replacing one leaves the others valid. A queued pair of games travels through the line: "-game B
// -exit A" runs B, CommandLine_TakeExitGame then queues A, and CommandLine_BuildRestart writes a
// line with A alone, which ends the chain.
SCommandLineSwitches g_CommandLine;
char* Run_CommandLineTokens[COMMAND_LINE_MAX_TOKENS];
int Run_CommandLineTokenCount = 0;
char* Run_CommandLine = nullptr;
// Starts out true so that the first pass can begin without any game being queued.
bool Run_RestartFlag = true;
char* Run_NextGame = nullptr;
char* Run_ReturnGame = nullptr;
char* Run_FirstGameFile = nullptr;
bool Run_PlayerRestarted = false;

namespace {

// Overwritten by each CommandLine_NextToken call, so a caller that needs a token for longer must
// copy it first.
char s_Token[COMMAND_LINE_TOKEN_SIZE];

char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    size_t length = strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    memcpy(copy, text, length + 1);
    return copy;
}

// Frees the old text before copying the new one, so text must not point into the slot being
// replaced. A null text leaves the slot null.
void ReplaceText(char** slot, const char* text)
{
    MemoryManager::Free(*slot);
    *slot = CopyText(text);
}

void FreeTokens()
{
    for (int i = 0; i < Run_CommandLineTokenCount; ++i) {
        MemoryManager::Free(Run_CommandLineTokens[i]);
        Run_CommandLineTokens[i] = nullptr;
    }
    Run_CommandLineTokenCount = 0;
}

// Byte 0 is not a separator, which stops the blank-skipping loop at the end of the text. Bytes of
// 128 and above count as token text.
bool IsSeparator(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

// The launch argument of a "qvplayer:" token: what follows "qvplayer://" (or "qvplayer:"), without one
// trailing slash.
void StoreLaunchArgument(const char* token)
{
    const char* start = strncmp(token, "qvplayer://", 11) == 0 ? token + 11 : token + 9;
    ReplaceText(&g_CommandLine.launchArgument, start);
    size_t length = strlen(g_CommandLine.launchArgument);
    // The length test keeps the index from going below zero when nothing follows the prefix.
    if (length > 0 && g_CommandLine.launchArgument[length - 1] == '/')
        g_CommandLine.launchArgument[length - 1] = '\0';
}

}  // namespace

int CommandLine_NextToken(int position, const char* text)
{
    s_Token[0] = '\0';
    if (text == nullptr || text[position] == '\0') return position;
    while (IsSeparator(text[position])) ++position;
    // Trailing blanks end here with an empty buffer and nothing added to the token list.
    if (text[position] == '\0') return position;

    bool quoted = false;
    int length = 0;
    for (; text[position] != '\0'; ++position) {
        char c = text[position];
        if (!quoted && IsSeparator(c)) break;
        // Quotes may open and close inside a token: a"b c"d gives the single token ab cd. An
        // unclosed quote runs to the end of the text, and a bare pair of quotes yields an empty
        // token that is still listed.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // Bytes beyond the buffer are skipped but still consumed, so the rest of an overlong token
        // does not come back as a token of its own.
        if (length < COMMAND_LINE_TOKEN_SIZE - 1) s_Token[length++] = c;
    }
    s_Token[length] = '\0';
    // A full list stops the recording only; later tokens are still returned through the buffer and
    // applied.
    if (Run_CommandLineTokenCount < COMMAND_LINE_MAX_TOKENS)
        Run_CommandLineTokens[Run_CommandLineTokenCount++] = CopyText(s_Token);
    return position;
}

const char* CommandLine_Token()
{
    return s_Token;
}

void CommandLine_SetDebugMode()
{
    g_CommandLine.debug = true;
    g_CommandLine.debugFlags = 2;
    Physics_InitAssertHook();
}

void CommandLine_Parse(const char* text)
{
    // Only the settings reset here start afresh in each pass. The others, such as trace,
    // showErrors, headless and the switch texts, keep their values from an earlier parse until a
    // switch changes them.
    g_CommandLine.debug = false;
    g_CommandLine.externalCallsOff = false;
    IO_RecordFlag = 0;
    IO_PlaybackFlag = 0;
    Code_BytecodeFlag = true;
    g_CommandLine.noAudio = false;
    g_CommandLine.inAWindow = false;
    g_CommandLine.debugFlags = 0;
    FreeTokens();
    if (text == nullptr) return;

    bool gameGiven = false;
    int position = 0;
    // A switch's argument is the next token; at the end of the line it is the empty token.
    auto nextArgument = [&]() -> const char* {
        // Advancing the shared position consumes the argument even when it looks like a switch:
        // "-dir -debug" makes "-debug" the directory and does not turn on debug mode.
        position = CommandLine_NextToken(position, text);
        return s_Token;
    };
    while (text[position] != '\0') {
        position = CommandLine_NextToken(position, text);
        char token[COMMAND_LINE_TOKEN_SIZE];
        // nextArgument overwrites s_Token, so the switch name is kept in a local copy.
        memcpy(token, s_Token, sizeof token);

        if (strcmp(token, "-debug") == 0) {
            // Counts only ahead of the first "-game": "-debug -game a" turns debug mode on, "-game
            // a -debug" does not.
            if (!gameGiven) CommandLine_SetDebugMode();
        } else if (strcmp(token, "-trace") == 0) {
            g_CommandLine.trace = true;
        } else if (strcmp(token, "-ext") == 0) {
            g_CommandLine.externalCallsOff = true;
        } else if (strcmp(token, "-noerrors") == 0) {
            g_CommandLine.showErrors = false;
        } else if (strcmp(token, "-oldexec") == 0) {
            Code_BytecodeFlag = false;
        } else if (strcmp(token, "-noaudio") == 0) {
            g_CommandLine.noAudio = true;
        } else if (strcmp(token, "-inawindow") == 0) {
            g_CommandLine.inAWindow = true;
        } else if (strcmp(token, "-game") == 0) {
            ReplaceText(&g_CommandLine.gameFile, nextArgument());
            gameGiven = true;
        } else if (strcmp(token, "-exit") == 0) {
            ReplaceText(&g_CommandLine.exitGame, nextArgument());
        } else if (strcmp(token, "-dir") == 0) {
            ReplaceText(&g_CommandLine.directory, nextArgument());
        } else if (strcmp(token, "-record") == 0) {
            IO_RecordFlag = 1;
            ReplaceText(&g_CommandLine.recordFile, nextArgument());
        } else if (strcmp(token, "-playback") == 0) {
            IO_PlaybackFlag = 1;
            ReplaceText(&g_CommandLine.recordFile, nextArgument());
        } else if (strcmp(token, "-steam") == 0) {
            g_CommandLine.steam = true;
        } else if (strcmp(token, "-software") == 0) {
            g_CommandLine.software = true;
        } else if (strcmp(token, "-intel") == 0) {
            Run_UseQuadClear = true;
        } else if (strcmp(token, "-audiodebug") == 0) {
            // Adds its bit to the flags, whereas debug mode assigns the whole word: "-debug
            // -audiodebug" gives 18, the reverse order gives 2.
            g_CommandLine.debugFlags |= 16;
        } else if (strcmp(token, "-networkdebug") == 0) {
            g_CommandLine.networkDebug = true;
        } else if (strcmp(token, "-vanillaGFX") == 0) {
            g_CommandLine.vanillaGFX = true;
        } else if (strcmp(token, "-output") == 0) {
            g_CommandLine.output = true;
            ReplaceText(&g_CommandLine.outputFile, nextArgument());
        } else if (strcmp(token, "-debugoutput") == 0) {
            g_CommandLine.debugOutput = true;
            ReplaceText(&g_CommandLine.debugOutputFile, nextArgument());
        } else if (strcmp(token, "-headless") == 0) {
            g_CommandLine.headless = true;
        } else if (strcmp(token, "-profiledump") == 0) {
            ReplaceText(&g_CommandLine.profileDumpFile, nextArgument());
            // A separate statement, so the file name is taken before the number. A missing number
            // reads as 0.
            g_CommandLine.profileDumpNumber = atoi(nextArgument());
        } else if (strncmp(token, "qvplayer:", 9) == 0) {
            StoreLaunchArgument(token);
        }
    }
    // Borrows the pointer rather than copying it, so it must be set again after each parse, which
    // may have freed the earlier text.
    IO_RecordFileName = g_CommandLine.recordFile;
    // Filled once; later passes that load another game leave it alone.
    if (Run_FirstGameFile == nullptr && g_CommandLine.gameFile != nullptr)
        ReplaceText(&Run_FirstGameFile, g_CommandLine.gameFile);
}

char* CommandLine_Build(int argc, char** argv)
{
    static const char s_Appended[] = "-game game.unx";
    char* line = static_cast<char*>(MemoryManager::Alloc(COMMAND_LINE_SIZE, __FILE__, __LINE__, true));
    size_t used = 0;
    // Room is always kept for the appended switch, so that the first pass loads "game.unx".
    const size_t limit = COMMAND_LINE_SIZE - sizeof s_Appended;
    // Arguments past the buffer are dropped: the buffer's size is fixed.
    for (int i = 1; i < argc; ++i) {
        size_t length = strlen(argv[i]);
        // The first argument that does not fit ends the loop, so shorter ones after it are dropped
        // too. The appended text takes 15 bytes with its terminator, which makes the limit 8177
        // and lets the longest line fill the 8192 bytes exactly.
        if (used + length + 1 > limit) break;
        memcpy(line + used, argv[i], length);
        used += length;
        line[used++] = ' ';
    }
    memcpy(line + used, s_Appended, sizeof s_Appended);
    return line;
}

void CommandLine_QueueGame(const char* nextGame, const char* returnGame)
{
    // Both slots are replaced together, so a null return game also clears one queued earlier.
    ReplaceText(&Run_NextGame, nextGame);
    ReplaceText(&Run_ReturnGame, returnGame);
}

void CommandLine_TakeExitGame()
{
    if (g_CommandLine.exitGame == nullptr) return;
    ReplaceText(&Run_NextGame, g_CommandLine.exitGame);
    MemoryManager::Free(g_CommandLine.exitGame);
    // Parsing does not reset this name, so leaving it set would queue the same game again at the
    // end of the next pass.
    g_CommandLine.exitGame = nullptr;
}

void CommandLine_BuildRestart()
{
    if (Run_NextGame == nullptr) return;
    MemoryManager::Free(Run_CommandLine);
    Run_CommandLine = static_cast<char*>(MemoryManager::Alloc(COMMAND_LINE_RESTART_SIZE, __FILE__, __LINE__, true));
    if (Run_ReturnGame != nullptr) {
        // The quotes keep a game name containing blanks together as one token when the line is
        // parsed.
        snprintf(Run_CommandLine, COMMAND_LINE_RESTART_SIZE, "-game \"%s\" -exit \"%s\"", Run_NextGame,
                 Run_ReturnGame);
        fputs(Run_CommandLine, stdout);
        fflush(stdout);
        Run_ChainedGame = true;
    } else {
        snprintf(Run_CommandLine, COMMAND_LINE_RESTART_SIZE, "-game \"%s\"", Run_NextGame);
    }
    Run_RestartFlag = true;
    Run_PlayerRestarted = true;
    // Cleared only after the line has been written from them; a name left here would start the
    // same game again at the next call.
    ReplaceText(&Run_NextGame, nullptr);
    ReplaceText(&Run_ReturnGame, nullptr);
}

void Runner_SetValidatingMode(bool validate)
{
    // The validating and unvalidated forms of ds_grid_set, ds_grid_get and the vertex writers belong to
    // their registrars; they read this flag when they register.
    g_CommandLine.validating = validate;
    VertexBuilder_SetValidating(validate);
}

// True selects the checked forms and false the unchecked ones, whatever the function's name
// suggests.
void SetReleaseMode(bool checked)
{
    Runner_SetValidatingMode(checked);
    Ds_BindGridAccessors(checked);
}

void CommandLine_FreeAll()
{
    FreeTokens();
    char** texts[] = {&g_CommandLine.gameFile,        &g_CommandLine.exitGame,   &g_CommandLine.directory,
                      &g_CommandLine.recordFile,      &g_CommandLine.outputFile, &g_CommandLine.debugOutputFile,
                      &g_CommandLine.profileDumpFile, &g_CommandLine.launchArgument, &Run_CommandLine,
                      &Run_NextGame,                  &Run_ReturnGame, &Run_FirstGameFile};
    // Each slot ends up null, so the texts can be set again afterwards.
    for (char** slot : texts) ReplaceText(slot, nullptr);
    // It pointed at the record file text just freed.
    IO_RecordFileName = nullptr;
}
