// GameOptions: the game's window options from the data file's header and from options.ini.
#pragma once

#include <cstdint>

// Window flag bits.
constexpr uint32_t OPTION_FLAG_FULLSCREEN = 1;
constexpr uint32_t OPTION_FLAG_VSYNC = 2;
constexpr uint32_t OPTION_FLAG_SIZEABLE = 64;
constexpr uint32_t OPTION_FLAG_F11_FULLSCREEN = 128;

struct SGameOptions {
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t flags = 2;
    const char* displayName = "";    // the game's caption from the data file
    char* iniDisplayName = nullptr;  // options.ini, section "Linux", key "DisplayName"; null when absent
};

extern SGameOptions g_GameOptions;

// Keeps a copy of the options.ini display name (null clears it).
void GameOptions_SetIniDisplayName(const char* name);
