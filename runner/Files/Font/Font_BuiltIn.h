// Font_BuiltIn: the glyph sheet of the built-in font, rendered from a font file through FreeType: one alpha
// image of the characters and four bytes (x, y, w, h) per character that place each one on it.
#pragma once

#include <cstdint>

// The face the built-in font is rendered from (Debian's fonts-dejavu-core), and its size in points.
constexpr const char* BUILTIN_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int BUILTIN_FONT_SIZE = 10;

// Renders characters first..last of the face in the file at size pixels (points at 72 dots per inch) onto
// a sheet of width x height alpha bytes (cleared first), and writes four glyph bytes per character: the
// image's left and top on the sheet, its width (the pen's advance) and its height (the whole line, from the
// ascender to the descender). Every image is kept one clear texel away from the next and from the sheet's
// edge. Characters 127 and up are the symbols of the runner's dot sheet (a box, four arrows, a full and a
// shaded block, a small square, a tick and a heart). A character the face lacks gets an empty glyph at
// (0, 0). False (and nothing printed) when the file cannot be read as a face, the size cannot be set,
// the face has no Unicode map, or the characters do not fit on the sheet; the sheet and the glyph bytes
// are then not to be used.
bool Font_RenderBuiltInSheet(const char* path, int size, int first, int last, uint8_t* glyphBytes, uint8_t* alpha,
                             int width, int height);
