// Dialogue: the design shared by every conversation object. A conversation is a list of pages; its
// create event shows page 0, its draw event lays the box, the portrait and the typewriter text over the
// 3-D view, and each space press finishes the page or moves to the next one with its own voice and
// portrait. The conversation's own unit adds its closing block (and any other statements) around these.
#pragma once

#include "GameSupport.h"

namespace Dialogue {

constexpr int SAME = -1;  // a page that keeps the portrait of the page before
constexpr int NONE = -1;  // no voice started, or none stopped

// A page whose text is null is one the conversation's own unit shows, statement by statement.
struct Page {
    const char* text;  // "#" (or a CR LF pair) breaks the line when drawn and counts as a character
    int portrait;      // sprite index, or SAME
    int voice;         // sound started with the page, or NONE
    int stop;          // sound stopped before the voice starts, or NONE
    bool stopTested;   // the stop only while the sound still plays
};

// The pages of a conversation, in order.
struct Script {
    const Page* pages;
    int count;
};

template <int N>
constexpr Script Pages(const Page (&pages)[N])
{
    return Script{pages, N};
}

// Page k stopping the previous voice (if it still plays) and starting its own, with a new portrait.
constexpr Page Line(const char* text, int portrait, int voice, int stop)
{
    return Page{text, portrait, voice, stop, true};
}

// The ways a draw event colours and places its text (see Draw).
enum class Look {
    BLACK,            // black text, font 0; in room 6 the eye is raised by 25
    DARK_RED,         // the same in dark red
    RED,              // red text in font 1
    CREDIT,           // the credit and frame-rate line above black text; no room-6 raise
    RED_SLOW_PART_1,  // as RED, page 1 typing five times slower
    DARK_RED_FROM_5,  // black text, dark red from page 5 on
    BLACK_LEVEL,      // as BLACK without the room-6 raise
};

// The number of characters of a text (UTF-8 characters, not bytes).
int Length(const char* text);

// Create event: page 0 with its portrait, and its voice unless it has none.
void Begin(CInstance* self, CInstance* other, Script script);
// Draw event of the given look.
void Draw(CInstance* self, CInstance* other, Look look);
// Space key: finishes a typing page, or advances and shows the next page. Returns the page advanced
// to (which equals script.count when the closing block is due, and is higher after it), or -1 when
// the press only finished the page.
int Space(CInstance* self, CInstance* other, Script script);

// Statements that closing blocks share.
void StopIfPlaying(CInstance* self, CInstance* other, int sound);
void GiveControlBack();  // canmove = 1 on every player pony

}  // namespace Dialogue
