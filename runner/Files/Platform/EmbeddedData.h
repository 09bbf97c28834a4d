// EmbeddedData: the runner's built-in images (particle shapes, the overlay's glyph sheet) and their table.
#pragma once

#include <cstdint>

// The table (little-endian): a count, then {size, offset from the table's start} per blob; the first blob
// at 256, every blob at a multiple of 128. Blobs 0 to 14 are "RAW " images of 64 x 64 32-bit pixels
// (header "RAW ", width, height, kind 0; then red, green, blue, alpha per pixel), 15 a "RAW " image of
// 256 x 128, 16 a 64 x 64 PNG. The "RAW " images are white, their alpha carries the shape.
constexpr int EMBEDDED_BLOB_COUNT = 17;
constexpr int EMBEDDED_IMAGE_OPAQUE = 0;       // fully opaque
constexpr int EMBEDDED_IMAGE_FIRST_SHAPE = 1;  // 1 to 14: the particle shapes pixel, disk, square, line, star,
                                               // circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow
constexpr int EMBEDDED_IMAGE_FONT = 15;        // the debug overlay's glyph sheet
constexpr int EMBEDDED_IMAGE_PNG = 16;

// The glyph sheet: characters 32 to 136, character c in the cell ((c - 32) % 16, (c - 32) / 16) of
// 16 x 16 pixels, drawn in the cell's top-left 9 x 15 pixels as 3 x 5 dots of 3 x 3 pixels. Lower-case
// letters have the upper-case shapes; 127 to 136 are ten symbols.
constexpr int EMBEDDED_FONT_CELL = 16;
constexpr int EMBEDDED_FONT_GLYPH_WIDTH = 9;
constexpr int EMBEDDED_FONT_GLYPH_HEIGHT = 15;

// The runner's own table, its header written on the first call, which also starts drawing its images on a
// thread of their own; the blob queries wait for them. It stays valid for the whole run. The blob queries
// are made on one thread, the one that asked for the table.
const void* EmbeddedData_BuiltInTable();

// Installs the table that the blob queries read; the first step of every start.
void EmbeddedData_SetTable(const void* table);

// The start and the size of blob index; null and 0 for an index outside the table or with no table.
const uint8_t* EmbeddedData_GetBlob(int index);
int EmbeddedData_GetSize(int index);

struct SGLTexture;
// A texture made from blob index, kept at full size (null for a blob that does not exist).
SGLTexture* EmbeddedImage_LoadTexture(int index);
