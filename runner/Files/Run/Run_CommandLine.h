// Run_CommandLine: the command line of a pass cut into tokens, the switch settings it gives, and the
// command line of the next pass when another game is queued to run after this one.
#pragma once

#include <cstdint>

constexpr int COMMAND_LINE_SIZE = 8192;          // the line main builds from the arguments
constexpr int COMMAND_LINE_RESTART_SIZE = 4096;  // the line built for a queued next game
constexpr int COMMAND_LINE_TOKEN_SIZE = 4096;    // the longest token kept, terminator included
constexpr int COMMAND_LINE_MAX_TOKENS = 100;

// The switch settings. Texts are memory-manager copies that a repeated switch replaces.
struct SCommandLineSwitches {
    bool debug = false;
    bool trace = false;
    bool externalCallsOff = false;
    bool showErrors = true;
    bool noAudio = false;
    bool inAWindow = false;
    bool steam = false;
    bool software = false;
    bool networkDebug = false;
    bool vanillaGFX = false;
    bool output = false;
    bool debugOutput = false;
    // "-headless": no error dialogs, and the process ends with status 0 right after the creation code
    // of the first newly built room that has one.
    bool headless = false;
    bool validating = true;
    uint32_t debugFlags = 0;  // 2 the overlay's frame-rate display, 16 its audio display
    char* gameFile = nullptr;
    char* exitGame = nullptr;
    char* directory = nullptr;
    char* recordFile = nullptr;  // one slot for "-record" and "-playback"
    char* outputFile = nullptr;
    char* debugOutputFile = nullptr;
    char* profileDumpFile = nullptr;
    int32_t profileDumpNumber = 0;
    char* launchArgument = nullptr;
};
extern SCommandLineSwitches g_CommandLine;

// The tokens of the current command line, in order (at most COMMAND_LINE_MAX_TOKENS are kept).
extern char* Run_CommandLineTokens[COMMAND_LINE_MAX_TOKENS];
extern int Run_CommandLineTokenCount;

// The whole command line of the coming pass (a memory-manager text), and the restart flag: a pass
// begins only while it is set.
extern char* Run_CommandLine;
extern bool Run_RestartFlag;

// The game to run after this one and the game to return to after that (texts or null).
extern char* Run_NextGame;
extern char* Run_ReturnGame;
// The game file of the first pass of this run, and whether this pass was started by a queued game.
extern char* Run_FirstGameFile;
extern bool Run_PlayerRestarted;

// Cuts the next token from text at position into the token buffer, appends a copy to the token list
// and returns the position of the byte that ended it. Bytes 1 to 32 separate tokens outside double
// quotes; a quote toggles quoting and is not copied. A token longer than the buffer is cut short.
int CommandLine_NextToken(int position, const char* text);
// The token that the last CommandLine_NextToken cut ("" when none).
const char* CommandLine_Token();

// Applies the whole command line; unknown tokens are ignored.
void CommandLine_Parse(const char* text);
// Debug mode, as "-debug" and the options file's Debug key set it: the debug flag, the overlay's
// frame-rate display (the whole flags word becomes 2) and the physics assertion hook.
void CommandLine_SetDebugMode();

// Builds the first pass's line from the program arguments (argv[1] on, each followed by a blank) with
// "-game game.unx" appended; arguments that would not fit are dropped with a console line.
char* CommandLine_Build(int argc, char** argv);

// Queues a game to run after this one and, optionally, one to return to (copies are kept).
void CommandLine_QueueGame(const char* nextGame, const char* returnGame);
// At the end of a pass that was given "-exit": that game becomes the queued next game in place of one
// the maker builtin queued (a queued return game stays), and the "-exit" name is cleared.
void CommandLine_TakeExitGame();
// When a next game is queued: replaces the command line with that game's switches and sets the
// restart flag. Does nothing otherwise.
void CommandLine_BuildRestart();

// Stores the flag and re-registers the builtins that check their arguments only while it is set.
void Runner_SetValidatingMode(bool validate);
// Checked mode on or off: also binds the checked or the unchecked ds_grid_set and ds_grid_get.
void SetReleaseMode(bool checked);

// Frees the token list, the switch texts and the command line (end of the process, and tests).
void CommandLine_FreeAll();
