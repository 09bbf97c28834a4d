// Option_Main: the game options: the window options of the general header and options.ini, the option
// set and the named constants of the OPTN chunk.
#pragma once

#include <cstdint>

// Window flag bits of the general header.
constexpr uint32_t OPTION_FLAG_FULLSCREEN = 1;
constexpr uint32_t OPTION_FLAG_VSYNC = 2;
constexpr uint32_t OPTION_FLAG_SIZEABLE = 64;
constexpr uint32_t OPTION_FLAG_F11_FULLSCREEN = 128;
constexpr uint32_t OPTION_FLAG_NO_EXTERNAL_CALLS = 0x1000;

// The caption that stands until a general header gives one.
constexpr const char* OPTION_DEFAULT_CAPTION = "Created with the runner";

struct SGameOptions {
    // Window: general header and options.ini.
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t flags = 2;
    int32_t initialWidth = 800;      // the initial window size kept for the graphics layer
    int32_t initialHeight = 480;
    const char* displayName = OPTION_DEFAULT_CAPTION;  // the caption (also game_display_name)
    char* iniDisplayName = nullptr;  // options.ini, section "Linux", key "DisplayName"; null when absent
    bool orientLandscape = true;
    bool orientLandscapeFlipped = true;
    bool orientPortrait = true;
    bool orientPortraitFlipped = true;

    // The option set of the OPTN chunk (defaults of Option_Init).
    bool fullScreen = false;
    bool flag1 = false;
    bool newAudio = false;
    bool flag3 = false;
    bool showCursor = true;
    int32_t valueA = 100;
    bool flag5 = false;
    bool flag6 = false;
    uint32_t windowColour = 0xFFFFFF;
    bool displayReset = false;
    int32_t valuesB[3] = {0, 0, 0};
    bool flag8 = false;
    int32_t valueE = 0;
    bool flags9to14[6] = {true, true, true, true, true, true};
    int32_t valueF = 0;
    bool flag15 = false;
    bool flag16 = true;
    const uint8_t* pointerG = nullptr;
    bool flag17 = false;
    int32_t valueH = 1;
    bool flag18 = true;
    bool flag20 = false;
    bool errorsFatal = false;
    bool variableErrors = false;  // reading a variable that was never set is an error
    bool flag23 = false;
    bool flag24 = false;
    bool flag25 = false;

    // Named constants: memory-manager copies, null for a missing text.
    int32_t constantCount = 0;
    char** constantNames = nullptr;
    char** constantValues = nullptr;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
};

extern SGameOptions g_GameOptions;

// Keeps a copy of the options.ini display name (null clears it).
void GameOptions_SetIniDisplayName(const char* name);

// Every option of the set to its default; the constant count becomes 0 (the arrays are kept for reuse).
void Option_Init();
// Reads the OPTN chunk in either layout; false, with nothing changed, for a new layout whose version is
// not 2 or a chunk too short for its layout.
bool Option_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Frees the constants (shut-down).
void Option_FreeAll();
