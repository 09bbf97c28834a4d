// The X11 key symbol and pointer button tables.
#include <gtest/gtest.h>

#include "Files/IO/Linux/IOM.h"

namespace {

// Feeds X11 key symbols, each with the character its key press produced, to IO_MapKeySym and
// compares the key numbers it returns with a table. A second test does the same for pointer
// buttons with IO_MapX11Button. The rows are independent, and a failing one is reported by its
// description.
struct KeySymCase {
    const char* what;
    unsigned keysym;
    // Zero when the key yields no character.
    char ch;
    int key;
};

// Several symbols may share one key number: 'a' and 'A' both give 65, and keypad 0 gives 96
// whether it arrives as the digit or as insert. The function keys are not contiguous, since F10 is
// 121 but F11 is 128. The last row relies on char being signed: 0xE9 is 233, which reads as 233 -
// 256 = -23.
const KeySymCase KEYSYM_CASES[] = {
    {"letter a", 0x61, 'a', 65},
    {"letter A with caps lock", 0x41, 'A', 65},
    {"letter z", 0x7A, 'z', 90},
    {"digit 0", 0x30, '0', 48},
    {"digit 9", 0x39, '9', 57},
    {"other printable !", 0x21, '!', 33},
    {"backspace", 0xFF08, 8, 8},
    {"tab", 0xFF09, 9, 9},
    {"return", 0xFF0D, 13, 13},
    {"pause", 0xFF13, 0, 19},
    {"caps lock", 0xFFE5, 0, 20},
    {"escape", 0xFF1B, 27, 27},
    {"space", 0x20, ' ', 32},
    {"page up", 0xFF55, 0, 33},
    {"page down", 0xFF56, 0, 34},
    {"end", 0xFF57, 0, 35},
    {"home", 0xFF50, 0, 36},
    {"left", 0xFF51, 0, 37},
    {"up", 0xFF52, 0, 38},
    {"right", 0xFF53, 0, 39},
    {"down", 0xFF54, 0, 40},
    {"insert", 0xFF63, 0, 45},
    {"delete", 0xFFFF, 127, 46},
    {"super left", 0xFFEB, 0, 91},
    {"super right", 0xFFEC, 0, 92},
    {"menu", 0xFF67, 0, 93},
    {"symbol value 0x12", 0x12, 0, 93},
    {"keypad 0", 0xFFB0, '0', 96},
    {"keypad insert", 0xFF9E, 0, 96},
    {"keypad 5", 0xFFB5, '5', 101},
    {"keypad begin", 0xFF9D, 0, 101},
    {"keypad 9", 0xFFB9, '9', 105},
    {"keypad prior", 0xFF9A, 0, 105},
    {"keypad multiply", 0xFFAA, '*', 106},
    {"keypad add", 0xFFAB, '+', 107},
    {"keypad subtract", 0xFFAD, '-', 109},
    {"keypad decimal", 0xFFAE, '.', 110},
    {"keypad delete", 0xFF9F, 0, 110},
    {"keypad divide", 0xFFAF, '/', 111},
    {"F1", 0xFFBE, 0, 112},
    {"F10", 0xFFC7, 0, 121},
    {"F11", 0xFFC8, 0, 128},
    {"F12", 0xFFC9, 0, 129},
    {"shift left", 0xFFE1, 0, 160},
    {"shift right", 0xFFE2, 0, 161},
    {"control left", 0xFFE3, 0, 162},
    {"control right", 0xFFE4, 0, 163},
    {"alt left", 0xFFE9, 0, 164},
    {"alt right", 0xFFEA, 0, 165},
    {"AltGr", 0xFE03, 0, 165},
    {"semicolon", 0x3B, ';', 186},
    {"equal", 0x3D, '=', 187},
    {"comma", 0x2C, ',', 188},
    {"minus", 0x2D, '-', 189},
    {"period", 0x2E, '.', 190},
    {"slash", 0x2F, '/', 191},
    {"apostrophe", 0x27, '\'', 192},
    {"bracket left", 0x5B, '[', 219},
    {"backslash", 0x5C, '\\', 220},
    {"bracket right", 0x5D, ']', 221},
    {"number sign", 0x23, '#', 222},
    {"grave", 0x60, '`', 223},
    {"unknown symbol without a character", 0x1008FF11, 0, 0},
    {"Latin-1 character reads negative", 0xE9, static_cast<char>(0xE9), -23},
};

TEST(KeyMap, KeySymbolTable)
{
    for (const KeySymCase& c : KEYSYM_CASES) EXPECT_EQ(IO_MapKeySym(c.keysym, c.ch), c.key) << c.what;
}

TEST(KeyMap, PointerButtons)
{
    // The index is the X11 button number. X11 counts the middle button as 2 and the right one as
    // 3, while the result has them the other way round.
    const int expected[] = {0, 1, 3, 2, 0, 0, 0, 0};  // X11 buttons 0..7; 4 and 5 are the wheel
    for (unsigned b = 0; b < 8; ++b) EXPECT_EQ(IO_MapX11Button(b), expected[b]) << "X11 button " << b;
}

}  // namespace
