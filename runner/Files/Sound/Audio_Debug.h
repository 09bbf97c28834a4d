// Audio_Debug: the audio debug displays drawn by the debug overlay: a live table of the playing sources of
// the audio engine's pool, and the state of one sync group.
#pragma once

#include <cstdint>

// The display flags' bits of the two displays.
constexpr uint32_t AUDIO_DEBUG_SOURCES = 16;
constexpr uint32_t AUDIO_DEBUG_SYNC_GROUP = 32;

// What the displays draw with: the overlay's outlined text (the x after it plus 2), its filled rectangles,
// the width of text in its built-in font, and its line height (the font's height plus 2).
struct SAudioDebugCanvas {
    float (*print)(float x, float y, uint32_t outline, uint32_t colour, const char* text);
    void (*fillRect)(float x, float y, float width, float height, uint32_t colour);
    float (*textWidth)(const char* text, int maxChars);
    float lineHeight;
};

// The overlay hands its canvas over once it draws; until then the displays draw nothing.
void Audio_SetDebugCanvas(const SAudioDebugCanvas* canvas);
// audio_debug: the flags word becomes 16 (this display alone) or 0.
void Audio_SetDebug(bool enable);
// audio_sync_group_debug: the flags word becomes 32 for a group, 0 for -1; the group to show.
void Audio_SetSyncGroupDebug(int group);

// The table of playing sources, on the overlay's canvas or on the one given.
void DebugOverlay_DrawAudioSources();
void Audio_DrawSources(const SAudioDebugCanvas& canvas);
// The shown sync group, likewise.
void Audio_DrawSyncGroup(const SAudioDebugCanvas& canvas);
