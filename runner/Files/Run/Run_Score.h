// Run_Score: the high-score table of ten places, kept in "hiscore.dat" in the save area, and the stored
// settings of the high-score screen (this system shows no such screen).
#pragma once

#include <cstdint>

constexpr int HIGHSCORE_PLACES = 10;

struct SHighScoreEntry {
    char* name;  // memory-manager text, or null
    int32_t value;
};

struct SHighScoreTable {
    SHighScoreEntry entries[HIGHSCORE_PLACES];
    bool changed;
};

// The settings of the high-score screen; texts are memory-manager copies or the start constants.
struct SHighScoreSettings {
    int32_t background;
    bool border;
    uint32_t backColour;
    uint32_t newColour;
    uint32_t otherColour;
    char* fontName;
    int32_t fontSize;
    char* caption;
    char* nobody;
    char* escape;
};

extern SHighScoreTable HighScore_Table;
extern SHighScoreSettings HighScore_Settings;

void HighScore_Add(const char* name, int value);
// Places outside 1..10 read as no name and 0.
void HighScore_GetEntry(int place, const char** name, int* value);
const char* HighScore_GetName(int place);
int HighScore_GetValue(int place);
void HighScore_SetEntry(int place, const char* name, int value);
void HighScore_Clear();
void HighScore_Show(int place);
void HighScore_Init();
void HighScore_LoadFile();
void HighScore_SaveIfChanged();
void HighScore_Save(const char* path);
void HighScore_Load(const char* path);
int HighScore_PadLength(int length, int alignment);
// Replaces a text setting by a copy of text (an empty text for null); the start constants are not freed.
void HighScore_SetText(char** setting, const char* text);
