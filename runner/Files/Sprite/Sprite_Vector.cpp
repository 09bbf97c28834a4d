// Sprite_Vector: vector sprites: reading the payload (definitions, bitmaps, gradients, timeline and
// run-length masks) and drawing a frame's placements as triangles of the vertex batch.
#include "Files/Sprite/Sprite_Vector.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

// Reads vector sprites from a little-endian payload and draws their frames as triangles.
// LoadVector walks the payload once through a PayloadReader: definitions first, then the timeline
// with its placements, then the masks or, without them, a size from the bounds; a failure anywhere
// frees the lot. DrawVector picks a frame, builds the world matrix and walks the placements in
// order, using the stencil buffer for clip shapes, and DrawVectorShape turns each placed shape
// into batch vertices. The path being drawn is transformed into the shared s_Scratch arrays, so
// two shapes cannot be drawn at the same time.
bool Draw_SwfAAEnabled = false;
// Multiplies the width of the antialiasing fringe: at 1.0 a fringe offset of length 1 comes out
// about one pixel wide on screen, at 2.0 about two.
float Draw_SwfAALevel = 1.0f;

namespace {

// ---------------------------------------------------------------------------------------------------
// Limits and scratch
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t MAX_POINTS = 65536;
// A mask is one block of width x height bytes, indexed by int.
constexpr uint64_t MAX_MASK_BYTES = uint64_t(INT32_MAX);
// One byte of run-length data covers at most this many mask bytes.
constexpr uint64_t MASK_RUN_LENGTH = 128;

// The transformed fill points, fill outer points, line points and line outer points of the path drawn.
float s_Scratch[4][MAX_POINTS * 2];

// A count of 0 gives null, so a list's pointer may be read only under its count. Callers count on
// the block starting as zeros: a half-read structure is freed by walking pointers that were never
// filled in. The byte size is cut to 32 bits, so counts must be bounded before they come here.
template <typename T>
T* AllocArray(uint64_t count)
{
    if (count == 0) return nullptr;
    return static_cast<T*>(MemoryManager::Alloc(uint32_t(count * sizeof(T)), __FILE__, __LINE__, true));
}

// Bounded little-endian reads over the payload; the first failure sticks and names itself.
struct PayloadReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t at = 0;
    const char* error = nullptr;

    // The result is false in each case, so a caller can record the reason and leave in a single
    // return statement.
    bool Fail(const char* why)
    {
        if (error == nullptr) error = why;
        return false;
    }
    // The sum is taken in 64 bits so that a huge request cannot wrap round to a small one. At
    // offset 8 of a 10 byte payload, asking for 4 gives 12 > 10 and fails. After a first failure
    // each later call fails too, which lets callers read several values and test error once.
    bool Has(uint64_t bytes) { return error == nullptr && uint64_t(at) + bytes <= size ? true : Fail("the payload ends early"); }
    uint32_t Word()
    {
        if (!Has(4)) return 0;
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    // The bits are taken as they are, so a payload can deliver a NaN or an infinity here. Whoever
    // turns the value into an integer has to deal with that, as BoundToInt does.
    float Float()
    {
        uint32_t bits = Word();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint32_t Colour()
    {
        if (!Has(4)) return 0;
        uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                     uint32_t(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    const uint8_t* Bytes(uint32_t count)
    {
        if (!Has(count)) return nullptr;
        const uint8_t* p = data + at;
        at += count;
        return p;
    }
    // The narrowing cast loses nothing, because Has has already held count to the 32-bit payload
    // size.
    bool Skip(uint64_t count) { return Has(count) ? (at += uint32_t(count), true) : false; }
    // A count whose items of itemBytes each must fit in what is left.
    uint32_t Count(uint32_t itemBytes)
    {
        // itemBytes is the least an item can take, so this bounds the allocation that follows by
        // the size of the payload. With 100 bytes left and items of 8, a count of 12 passes and 13
        // (104 bytes) fails. On failure the answer is 0, so the caller's loop does not run.
        uint32_t n = Word();
        if (error == nullptr && uint64_t(n) * itemBytes > size - at) Fail("a count runs past the payload");
        return error == nullptr ? n : 0;
    }
    // Nine floats are consumed but only the first six are used, as two rows of three: x' = m[0]x +
    // m[1]y + m[2] and y' = m[3]x + m[4]y + m[5]. They are stored for row vectors, with the
    // translation in out[12] and out[13], which is the layout TransformPoint reads.
    void Matrix(float out[16])
    {
        float m[9];
        for (float& v : m) v = Float();
        Matrix_Identity(out);
        out[0] = m[0], out[4] = m[1], out[12] = m[2];
        out[1] = m[3], out[5] = m[4], out[13] = m[5];
    }
};

// Kept 64 bits wide: a damaged size near 4 GB must not round down to a small one.
uint64_t Round4(uint64_t n)
{
    // 5 becomes 8 and 8 stays 8. 0xFFFFFFFF becomes 0x100000000, which a bounds check then
    // refuses; in 32 bits it would have become 0.
    return (n + 3) & ~uint64_t(3);
}

// A timeline bound, in pixels, becomes a whole pixel of the sprite's box or size by truncation: it must lie
// in [-2^31, 2^31). Without masks xmax and ymax become the size, which is also taken 1 from: they must lie
// above -2^31.
constexpr float INT_RANGE_END = 2147483648.0f;

// A bound from the payload as a whole pixel: a damaged file may hold any float, which must not overflow.
int32_t BoundToInt(float value)
{
    // A NaN is the one value that differs from itself; it becomes 0.
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31, as floats are 128 apart there. From it upwards
    // the answer is held at INT32_MAX, so the cast below never sees a value outside the int range.
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// Treats the point as a row vector with z = 0 and does no perspective divide. It serves both for
// positions and for texture coordinates.
void TransformPoint(const float m[16], float x, float y, float* ox, float* oy)
{
    *ox = x * m[0] + y * m[4] + m[12];
    *oy = x * m[1] + y * m[5] + m[13];
}

uint8_t Clamp255(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The inverse of the (c >> (8 * k)) & 0xFF unpacking used elsewhere: c[0] goes to the lowest byte,
// c[3] to the highest.
uint32_t Pack(const uint8_t c[4])
{
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// ---------------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------------

void FreePath(SVectorPath& path)
{
    // Lists with a count of 0 are null and are handed to Free like the others. The pointers are
    // not reset, so a path can be freed just once, together with its shape.
    for (void* list : {static_cast<void*>(path.fillPoints), static_cast<void*>(path.pointPairs),
                       static_cast<void*>(path.fillTriangles), static_cast<void*>(path.linePoints),
                       static_cast<void*>(path.lineTriangles), static_cast<void*>(path.fillFringeEdges),
                       static_cast<void*>(path.fillFringeOffsets), static_cast<void*>(path.lineFringeEdges),
                       static_cast<void*>(path.lineFringeOffsets)})
        MemoryManager::Free(list);
}

// Relies on the type being the first word of each definition and of each fill style. It must also
// cope with a definition whose reading stopped half-way: entries not reached are null, and counts
// were set together with their arrays, so the loops stay inside what was allocated.
void FreeDefinition(void* definition)
{
    if (definition == nullptr) return;
    uint32_t type = *static_cast<uint32_t*>(definition);
    if (type == VECTOR_SHAPE) {
        auto* shape = static_cast<SVectorShape*>(definition);
        for (uint32_t g = 0; g < shape->groupCount; g++) {
            SVectorStyleGroup& group = shape->groups[g];
            for (uint32_t p = 0; p < group.pathCount; p++) FreePath(group.paths[p]);
            for (uint32_t f = 0; f < group.fillStyleCount; f++) {
                void* style = group.fillStyles[f];
                // A style of an unknown type was stored as null. Only gradients own anything
                // beyond their own block: the stops and a texture. A bitmap fill merely refers to
                // a definition, which frees its own texture.
                if (style != nullptr && *static_cast<uint32_t*>(style) == VECTOR_FILL_GRADIENT) {
                    auto* gradient = static_cast<SVectorFillGradient*>(style);
                    MemoryManager::Free(gradient->stops);
                    if (gradient->textureId >= 0) GR_Texture_Free(gradient->textureId);
                }
                MemoryManager::Free(style);
            }
            MemoryManager::Free(group.paths);
            MemoryManager::Free(group.fillStyles);
            MemoryManager::Free(group.lineColours);
        }
        MemoryManager::Free(shape->groups);
    } else if (type == VECTOR_BITMAP) {
        auto* bitmap = static_cast<SVectorBitmap*>(definition);
        if (bitmap->textureId >= 0) GR_Texture_Free(bitmap->textureId);
    }
    MemoryManager::Free(definition);
}

// Reads count * per entries, each taking a whole word of the payload even when it is kept as 16
// bits. The caller must have checked the room beforehand: the list is allocated from the count
// before a single entry is read.
template <typename T>
T* ReadList(PayloadReader& r, uint32_t count, int per)
{
    T* list = AllocArray<T>(uint64_t(count) * uint64_t(per));
    for (uint64_t i = 0; i < uint64_t(count) * uint64_t(per); i++) {
        if constexpr (sizeof(T) == 2) {
            // The upper half of the word is dropped, so 0x10005 is kept as 5. The range check in
            // ReadPath sees the cut value, which is the one drawing uses.
            list[i] = uint16_t(r.Word() & 0xFFFF);
        } else {
            list[i] = r.Float();
        }
    }
    return list;
}

// Every index of a list of count * per entries below limit.
bool IndicesBelow(const uint16_t* list, uint32_t count, int per, uint32_t limit)
{
    for (uint64_t i = 0; i < uint64_t(count) * uint64_t(per); i++)
        if (list[i] >= limit) return false;
    // An empty list passes whatever the limit is, while a limit of 0 refuses any list that has
    // entries.
    return true;
}

// Reads the nine counts, then the nine lists in the same order, and last checks that each index a
// draw will follow stays inside its list. Version 4 payloads have five counts, version 5 adds the
// fill fringe and version 6 the line fringe; counts that are not read stay 0. Drawing does not
// repeat these index checks, so they must hold here.
bool ReadPath(PayloadReader& r, uint32_t version, SVectorPath& path, const SVectorStyleGroup& group)
{
    path.unused = r.Word();
    path.fillStyle = int32_t(r.Word());
    path.lineColour = int32_t(r.Word());
    for (int k = 0; k < 5; k++) path.counts[k] = r.Word();
    if (version >= 5) path.counts[5] = r.Word(), path.counts[6] = r.Word();
    if (version >= 6) path.counts[7] = r.Word(), path.counts[8] = r.Word();
    if (r.error != nullptr) return false;
    static const int PER[9] = {2, 2, 3, 2, 3, 2, 2, 2, 2};
    uint64_t need = 0;
    // Adds up the bytes of all nine lists before anything is allocated. Four fill points and two
    // fill triangles need 4 * 2 * 4 + 2 * 3 * 4 = 56 bytes. The sum is kept in 64 bits, where nine
    // 32-bit counts cannot overflow it.
    for (int k = 0; k < 9; k++) need += uint64_t(path.counts[k]) * uint64_t(PER[k]) * 4;
    if (!r.Has(need)) return false;
    path.fillPoints = ReadList<float>(r, path.counts[0], 2);
    path.pointPairs = ReadList<uint16_t>(r, path.counts[1], 2);
    path.fillTriangles = ReadList<uint16_t>(r, path.counts[2], 3);
    path.linePoints = ReadList<float>(r, path.counts[3], 2);
    path.lineTriangles = ReadList<uint16_t>(r, path.counts[4], 3);
    path.fillFringeEdges = ReadList<uint16_t>(r, path.counts[5], 2);
    path.fillFringeOffsets = ReadList<float>(r, path.counts[6], 2);
    path.lineFringeEdges = ReadList<uint16_t>(r, path.counts[7], 2);
    path.lineFringeOffsets = ReadList<float>(r, path.counts[8], 2);
    if (r.error != nullptr) return false;
    // Drawing transforms at most MAX_POINTS points into s_Scratch, so indices are checked against
    // that same cap. Without it an index could pick up a point left over from a path drawn
    // earlier.
    const uint32_t fillPoints = std::min(path.counts[0], MAX_POINTS), linePoints = std::min(path.counts[3], MAX_POINTS);
    if (!IndicesBelow(path.fillTriangles, path.counts[2], 3, fillPoints) ||
        !IndicesBelow(path.fillFringeEdges, path.counts[5], 2, fillPoints) ||
        !IndicesBelow(path.lineTriangles, path.counts[4], 3, linePoints) ||
        !IndicesBelow(path.lineFringeEdges, path.counts[7], 2, linePoints))
        return r.Fail("a path index lies outside its point list");
    // A textured fringe reads the offset of each point an edge names; more offsets than points are unused.
    if ((path.counts[5] > 0 && path.counts[6] < path.counts[0]) ||
        (path.counts[7] > 0 && path.counts[8] < path.counts[3]))
        return r.Fail("a path has fringe edges without one fringe offset per point");
    // An index below 0 draws no fill or no line.
    if (path.fillStyle >= 0 && uint32_t(path.fillStyle) >= group.fillStyleCount)
        return r.Fail("a path names a fill style that its group lacks");
    // Drawing indexes lineColours with this value and tests only that it is not negative.
    if (path.lineColour >= 0 && uint32_t(path.lineColour) >= group.lineColourCount)
        return r.Fail("a path names a line colour that its group lacks");
    return true;
}

// Reads one fill style. Of an unknown type only the type word is consumed and the answer is null,
// which the freeing code expects. The first 'before' entries of definitions are the ones already
// read, and a bitmap fill can refer to those alone.
void* ReadFill(PayloadReader& r, void* const* definitions, uint32_t before)
{
    uint32_t type = r.Word();
    if (type == VECTOR_FILL_SOLID) {
        auto* fill = AllocArray<SVectorFillSolid>(1);
        fill->type = type;
        fill->colour = r.Colour();
        return fill;
    }
    if (type == VECTOR_FILL_GRADIENT) {
        auto* fill = AllocArray<SVectorFillGradient>(1);
        fill->type = type;
        fill->kind = r.Word();
        r.Matrix(fill->matrix);
        fill->stopCount = r.Count(8);
        fill->stops = AllocArray<SVectorGradientStop>(fill->stopCount);
        for (uint32_t i = 0; i < fill->stopCount; i++) {
            fill->stops[i].ratio = r.Word();
            fill->stops[i].colour = r.Colour();
        }
        // Set before the texture is made, because VectorGradient_CreateTexture leaves both fields
        // alone for a kind it does not draw, and an id of 0 would be taken for a texture to free.
        fill->textureId = -1;
        fill->texture = nullptr;
        // Skipped after a failed read, when the stops are incomplete and the whole sprite is about
        // to be dropped.
        if (r.error == nullptr) VectorGradient_CreateTexture(fill);
        return fill;
    }
    if (type == VECTOR_FILL_BITMAP) {
        auto* fill = AllocArray<SVectorFillBitmap>(1);
        fill->type = type;
        fill->flags = r.Word();
        fill->bitmapId = r.Word();
        r.Matrix(fill->matrix);
        fill->definition = -1;
        // Turns the bitmap's id into an index once, so drawing needs no search. The second word of
        // a definition is its id, and the first match wins. The match may be of another type, so
        // drawing checks for VECTOR_BITMAP again; with no match the index stays -1 and the fill
        // draws nothing.
        for (uint32_t i = 0; i < before; i++) {
            if (definitions[i] != nullptr && static_cast<const uint32_t*>(definitions[i])[1] == fill->bitmapId) {
                fill->definition = int32_t(i);
                break;
            }
        }
        return fill;
    }
    return nullptr;
}

// Returns the shape even when reading fails part-way, so that the caller can store it and
// FreeDefinition can release what was read; the failure itself is found in r.error.
SVectorShape* ReadShape(PayloadReader& r, uint32_t version, uint32_t id, void* const* definitions, uint32_t before)
{
    auto* shape = AllocArray<SVectorShape>(1);
    shape->type = VECTOR_SHAPE;
    shape->id = id;
    for (float& b : shape->bounds) b = r.Float();
    uint32_t groups = r.Count(12);
    shape->groups = AllocArray<SVectorStyleGroup>(groups);
    // Set as soon as the array exists, since freeing walks this many groups. The ones not read are
    // still zero and have nothing to free.
    shape->groupCount = groups;
    for (uint32_t g = 0; g < groups && r.error == nullptr; g++) {
        SVectorStyleGroup& group = shape->groups[g];
        uint32_t fills = r.Word(), lines = r.Word(), paths = r.Word();
        // The least a group can take: a type word for each fill, a word for each line colour and
        // eight words for each path. Two fills, one line colour and three paths need at least 8 +
        // 4 + 96 = 108 bytes. This bounds the three allocations below.
        if (r.error != nullptr || uint64_t(fills) * 4 + uint64_t(lines) * 4 + uint64_t(paths) * 32 > r.size - r.at) {
            r.Fail("a style group runs past the payload");
            break;
        }
        group.fillStyles = AllocArray<void*>(fills);
        group.fillStyleCount = fills;
        for (uint32_t f = 0; f < fills && r.error == nullptr; f++) group.fillStyles[f] = ReadFill(r, definitions, before);
        group.lineColours = AllocArray<uint32_t>(lines);
        group.lineColourCount = lines;
        for (uint32_t l = 0; l < lines; l++) group.lineColours[l] = r.Colour();
        group.paths = AllocArray<SVectorPath>(paths);
        group.pathCount = paths;
        // Paths come last because ReadPath checks their style and colour numbers against the
        // group's counts, which must be set by then.
        for (uint32_t p = 0; p < paths && r.error == nullptr; p++) ReadPath(r, version, group.paths[p], group);
    }
    return shape;
}

// Decodes a bitmap definition into a texture; a bitmap that does not decode keeps texture id -1.
void LoadVectorBitmap(SVectorBitmap* bitmap, uint32_t kind, int32_t width, int32_t height, const uint8_t* data,
                      uint32_t dataSize, const uint8_t* alpha, uint32_t alphaSize, const uint8_t* palette,
                      uint32_t paletteSize, const uint8_t* tables, uint32_t tablesSize)
{
    // The kind selects the decoder: 0 to 2 are JPEG, 3 is PNG, 4 is GIF, and 5 to 9 are
    // uncompressed pixels. The payload's width and height matter for the uncompressed kinds only;
    // the decoders report the size of the others.
    uint8_t* pixels = nullptr;
    // A PNG's pixels are released through FreeLoadedPNG and all others through MemoryManager, so
    // the origin has to be remembered until the end.
    bool heldPNG = false;
    int w = 0, h = 0;
    if (kind <= 2) {
        // Kind 0 may depend on the JPEG tables at the head of the payload. When there are none,
        // its data is decoded as it stands.
        if (kind == 0 && tablesSize > 0) {
            // The shared tables and the data as one stream.
            auto* joined = AllocArray<uint8_t>(uint64_t(tablesSize) + dataSize);
            std::memcpy(joined, tables, tablesSize);
            if (dataSize > 0) std::memcpy(joined + tablesSize, data, dataSize);
            pixels = LoadJPEGFromMemory(joined, int(tablesSize + dataSize), &w, &h, false);
            MemoryManager::Free(joined);
        } else if (dataSize > 0) {
            pixels = LoadJPEGFromMemory(data, int(dataSize), &w, &h, false);
        }
        if (kind == 2 && pixels != nullptr) {
            // The alpha bytes are a zlib stream of one byte per pixel.
            uint64_t count = uint64_t(w) * uint64_t(h);
            auto* plane = AllocArray<uint8_t>(count);
            uLongf length = uLongf(count);
            // Bytes beyond one a pixel are not needed: a stream that fills the plane is enough.
            int status = alphaSize > 0 ? uncompress(plane, &length, alpha, uLong(alphaSize)) : Z_DATA_ERROR;
            // zlib reports Z_BUF_ERROR when the output runs out of room before the stream ends.
            // With length equal to count the plane is full, so that case is accepted; a short or
            // damaged stream is not.
            bool ok = (status == Z_OK || status == Z_BUF_ERROR) && length == count;
            if (ok) {
                // Pixels are four bytes each and the fourth is replaced, so pixel 2 gets its alpha
                // in byte 11.
                for (uint64_t i = 0; i < count; i++) pixels[i * 4 + 3] = plane[i];
            } else {
                // A bitmap whose alpha cannot be read is dropped altogether, rather than shown
                // with the alpha the JPEG decoder gave it.
                MemoryManager::Free(pixels);
                pixels = nullptr;
            }
            MemoryManager::Free(plane);
        }
    } else if (kind == 3) {
        pixels = LoadPNGFromMemory(data, int(dataSize), &w, &h, false);
        heldPNG = pixels != nullptr;
    } else if (kind == 4) {
        pixels = LoadGIFFromMemory(data, int(dataSize), &w, &h, false);
    } else if (kind <= 9 && Image_SizeAllowed(width, height)) {
        w = width, h = height;
        uint64_t count = uint64_t(w) * uint64_t(h);
        if (kind == 5 || kind == 8) {
            // Rows of palette indices are padded to a multiple of four bytes. At a width of 5 the
            // stride is 8, so the pixel at x = 3, y = 2 is byte 19.
            uint64_t stride = Round4(uint64_t(w));
            uint32_t entries = paletteSize / 4;
            if (uint64_t(dataSize) >= stride * uint64_t(h) && entries > 0) {
                auto* out = AllocArray<uint32_t>(count);
                bool ok = true;
                for (int32_t y = 0; y < h && ok; y++) {
                    for (int32_t x = 0; x < w; x++) {
                        uint8_t index = data[uint64_t(y) * stride + uint64_t(x)];
                        // One index beyond the palette rejects the whole bitmap; without the test
                        // the copy below would read past the palette's entries.
                        if (index >= entries) {
                            ok = false;
                            break;
                        }
                        std::memcpy(&out[uint64_t(y) * uint64_t(w) + uint64_t(x)], palette + uint32_t(index) * 4, 4);
                    }
                }
                if (ok) {
                    // Ownership passes to pixels, which is freed at the end of the function.
                    pixels = reinterpret_cast<uint8_t*>(out);
                } else {
                    MemoryManager::Free(out);
                }
            }
        } else if (uint64_t(dataSize) >= count * 4) {
            // The remaining kinds hold four bytes a pixel with no row padding, so one copy is
            // enough. Data that is too short leaves pixels null.
            pixels = AllocArray<uint8_t>(count * 4);
            std::memcpy(pixels, data, size_t(count * 4));
        }
    }
    if (pixels == nullptr) return;
    bitmap->textureId = GR_Texture_Create(w, h, pixels, w * h * 4);
    // The texture pointer stays null when creation failed, and that pointer is what drawing tests
    // before it uses the bitmap.
    if (GR_Texture_Exists(bitmap->textureId)) bitmap->texture = GR_Texture_GetGLTexture(bitmap->textureId);
    bitmap->width = w;
    bitmap->height = h;
    if (heldPNG) {
        FreeLoadedPNG();
    } else {
        MemoryManager::Free(pixels);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------------------------------

uint32_t VectorGradient_GetColour(const SVectorFillGradient* fill, int ratio)
{
    // Without a fill or any stops the colour is 0.
    if (fill == nullptr || fill->stopCount < 1) return 0;
    ratio = std::clamp(ratio, 0, 255);
    const SVectorGradientStop* stops = fill->stops;
    // Before the first stop its colour is held, and after the last stop the last colour is held,
    // so the gradient does not fade out at its ends.
    if (uint32_t(ratio) < stops[0].ratio) return stops[0].colour;
    uint32_t i = 1;
    while (i < fill->stopCount && stops[i].ratio < uint32_t(ratio)) i++;
    if (i >= fill->stopCount) return stops[fill->stopCount - 1].colour;
    // The search stops at the first stop not below the ratio, so equal neighbours are met only at
    // the first two stops, for example both at 100 with a ratio of 100. Returning the earlier
    // colour avoids a division by zero below.
    if (stops[i].ratio == stops[i - 1].ratio) return stops[i - 1].colour;
    // The weight of the later stop runs from 0 to 256. Between stops at 0 and 200, a ratio of 50
    // gives 12800 / 200 = 64; channels of 100 and 200 then mix to (200 * 64 >> 8) + (100 * 192 >>
    // 8) = 50 + 75 = 125.
    uint32_t w = ((uint32_t(ratio) - stops[i - 1].ratio) << 8) / (stops[i].ratio - stops[i - 1].ratio);
    uint32_t out = 0;
    for (int k = 0; k < 4; k++) {
        uint32_t a = (stops[i].colour >> (8 * k)) & 0xFF, b = (stops[i - 1].colour >> (8 * k)) & 0xFF;
        uint32_t channel = ((a * w) >> 8) + ((b * (256 - w)) >> 8);
        out |= (channel & 0xFF) << (8 * k);
    }
    return out;
}

// Renders the gradient into a texture once, so drawing only has to sample it. Kind 0 becomes a
// strip of 256 ratios and kind 1 a 64 x 64 disc. Any other kind gets no texture, and a fill
// without one draws nothing.
void VectorGradient_CreateTexture(SVectorFillGradient* fill)
{
    int width = 0, height = 0;
    if (fill->kind == 0) width = 256, height = 1;
    if (fill->kind == 1) width = 64, height = 64;
    if (width == 0) return;
    auto* pixels = AllocArray<uint32_t>(uint64_t(width) * uint64_t(height));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int ratio = x;
            if (fill->kind == 1) {
                // The disc is centred on pixel (31, 31) and reaches ratio 255 at a distance of 31.
                // At (46, 31) the distance is 15 and the ratio is int(123.4) = 123. Corners lie
                // farther out, at 372 for (63, 63), and VectorGradient_GetColour clamps them to
                // 255.
                float d = std::sqrt(float((x - 31) * (x - 31) + (y - 31) * (y - 31)));
                ratio = int(255.0f * d / 31.0f);
            }
            pixels[y * width + x] = VectorGradient_GetColour(fill, ratio);
        }
    }
    fill->textureId = GR_Texture_Create(width, height, pixels, width * height * 4);
    if (GR_Texture_Exists(fill->textureId)) fill->texture = GR_Texture_GetGLTexture(fill->textureId);
    MemoryManager::Free(pixels);
}

// ---------------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------------

void CSprite::FreeVectorData()
{
    // Works on a sprite that was loaded only in part: definitions not reached are null and frames
    // not reached have no placements. Pointers and count are reset afterwards, so a second call
    // finds nothing to free and DrawVector returns at once.
    for (int32_t i = 0; i < m_vectorDefinitionCount; i++) FreeDefinition(m_vectorDefinitions[i]);
    MemoryManager::Free(m_vectorDefinitions);
    m_vectorDefinitions = nullptr;
    m_vectorDefinitionCount = 0;
    if (m_vectorTimeline != nullptr) {
        for (int32_t f = 0; f < m_vectorTimeline->frameCount; f++)
            MemoryManager::Free(m_vectorTimeline->frames[f].placements);
        MemoryManager::Free(m_vectorTimeline->frames);
        MemoryManager::Free(m_vectorTimeline);
        m_vectorTimeline = nullptr;
    }
}

// Replaces the sprite's vector data with what the payload holds. On false, *error names the first
// reason, and both the vector data and the masks are gone. Nothing kept afterwards points into the
// payload, so the caller may free it on return.
bool CSprite::LoadVector(const uint8_t* payload, uint32_t size, int xorig, int yorig, const char** error)
{
    if (payload == nullptr) {
        *error = "no payload";
        return false;
    }
    FreeVectorData();
    PayloadReader r{payload, size};
    uint32_t tablesWord = r.Word();
    uint32_t tablesSize = tablesWord, version = 4;
    // The top bit of the first word says that a version word follows; without it the payload is
    // version 4. 0x80000010 therefore means 16 bytes of tables and a version in the next word,
    // while plain 0x10 means the same tables in version 4.
    if (tablesWord & 0x80000000u) tablesSize = tablesWord & 0x7FFFFFFFu, version = r.Word();
    // Asking for no bytes gives the current position without moving it, which is where the tables
    // start.
    const uint8_t* tables = r.Bytes(0);
    if (!r.Skip(Round4(tablesSize))) tables = nullptr;

    uint32_t count = r.Count(8);
    m_vectorDefinitions = AllocArray<void*>(count);
    // Set at once so that FreeVectorData covers each slot if a later read fails.
    m_vectorDefinitionCount = int32_t(count);
    for (uint32_t i = 0; i < count && r.error == nullptr; i++) {
        uint32_t type = r.Word(), id = r.Word();
        if (type == VECTOR_SHAPE) {
            // Passing i lets a shape's bitmap fills look only at definitions already in place, so
            // a bitmap has to come before the shapes that use it.
            m_vectorDefinitions[i] = ReadShape(r, version, id, m_vectorDefinitions, i);
        } else if (type == VECTOR_BITMAP) {
            auto* bitmap = AllocArray<SVectorBitmap>(1);
            *bitmap = SVectorBitmap{type, id, -1, nullptr, 0, 0};
            // Stored before its data is checked, so the early break below still leaves it where
            // FreeVectorData finds it.
            m_vectorDefinitions[i] = bitmap;
            uint32_t kind = r.Word();
            int32_t width = int32_t(r.Word()), height = int32_t(r.Word());
            uint32_t dataSize = r.Word(), alphaSize = r.Word(), paletteSize = r.Word();
            // Data, alpha and palette lie back to back and are padded once, as a whole: sizes of
            // 10, 5 and 8 total 23 and take 24 bytes. The sum is made in 64 bits so that three
            // damaged sizes cannot wrap.
            uint64_t total = uint64_t(dataSize) + alphaSize + paletteSize;
            if (!r.Has(Round4(total))) break;
            const uint8_t* data = r.data + r.at;
            r.Skip(Round4(total));
            LoadVectorBitmap(bitmap, kind, width, height, data, dataSize, data + dataSize, alphaSize,
                             data + dataSize + alphaSize, paletteSize, tables, tablesSize);
        } else {
            // An unknown type keeps its slot, because placements and fills refer to definitions by
            // position. Only its type and id words have been consumed.
            m_vectorDefinitions[i] = AllocArray<SVectorEmpty>(1);
        }
    }

    // Made even after a failure above, when the reader hands out zeros and the counts come out as
    // 0. The failure is dealt with in one place further down.
    auto* timeline = AllocArray<SVectorTimeline>(1);
    m_vectorTimeline = timeline;
    timeline->unused = r.Word();
    // A frame takes at least 20 bytes: the placement count and four bounds.
    uint32_t frames = r.Count(20);
    timeline->xmin = r.Float() * VECTOR_UNIT_SCALE;
    timeline->xmax = r.Float() * VECTOR_UNIT_SCALE;
    timeline->ymin = r.Float() * VECTOR_UNIT_SCALE;
    timeline->ymax = r.Float() * VECTOR_UNIT_SCALE;
    uint32_t maskCount = r.Word();
    int32_t maskWidth = int32_t(r.Word()), maskHeight = int32_t(r.Word());
    timeline->frames = AllocArray<SVectorFrame>(frames);
    timeline->frameCount = int32_t(frames);
    for (uint32_t f = 0; f < frames && r.error == nullptr; f++) {
        SVectorFrame& frame = timeline->frames[f];
        // A placement is 25 words, hence 100 bytes: four words of flag, definition and depths,
        // eight colour terms, four bounds and a nine-float matrix.
        uint32_t placements = r.Count(100);
        for (float& b : frame.bounds) b = r.Float() * VECTOR_UNIT_SCALE;
        frame.placements = AllocArray<SVectorPlacement>(placements);
        frame.placementCount = int32_t(placements);
        for (uint32_t p = 0; p < placements && r.error == nullptr; p++) {
            SVectorPlacement& place = frame.placements[p];
            place.flag = r.Word();
            place.definition = r.Word();
            place.depth = int32_t(r.Word());
            place.clipDepth = int32_t(r.Word());
            for (int32_t& m : place.multiply) m = int32_t(r.Word());
            for (int32_t& a : place.add) a = int32_t(r.Word());
            std::memcpy(place.fringeAdd, place.add, sizeof place.add);
            place.fringeAdd[0] = 0;
            for (float& b : place.bounds) b = r.Float() * VECTOR_UNIT_SCALE;
            r.Matrix(place.matrix);
            if (place.definition >= count) r.Fail("a placement names a definition that does not exist");
        }
    }

    // The bounds become the sprite's whole-pixel size and box: a damaged file's floats must not overflow them.
    if (r.error == nullptr && timeline != nullptr) {
        const float bounds[4] = {timeline->xmin, timeline->ymin, timeline->xmax, timeline->ymax};
        for (int k = 0; k < 4; k++) {
            const bool size = k >= 2 && maskCount == 0;
            // Written as a negated range test so that a NaN, which fails every comparison, is
            // refused along with values out of range.
            if (!(bounds[k] >= -INT_RANGE_END && bounds[k] < INT_RANGE_END) || (size && bounds[k] == -INT_RANGE_END)) {
                r.Fail("the timeline's bounds are not a size a sprite can have");
                break;
            }
        }
    }
    // Masks: pointers to each run-length block, then expanded.
    // Each mask is width x height bytes: a size with no pixels gives masks of no bytes; a negative product
    // or one past the int range is no size a mask can have.
    if (r.error == nullptr && maskCount != 0) {
        const int64_t maskBytes = int64_t(maskWidth) * int64_t(maskHeight);
        // Each mask has at least its own size word, so a count above a quarter of the payload
        // cannot be genuine; the test also bounds the two arrays below. The product of two 32-bit
        // sizes fits in 64 bits, so its sign and size can be trusted.
        if (maskCount > r.size / 4 || maskBytes < 0 || uint64_t(maskBytes) > MAX_MASK_BYTES) {
            r.Fail("the collision masks are of a size that cannot be");
        } else {
            auto* blocks = AllocArray<const uint8_t*>(maskCount);
            auto* sizes = AllocArray<uint32_t>(maskCount);
            for (uint32_t k = 0; k < maskCount && r.error == nullptr; k++) {
                sizes[k] = r.Word();
                // Leaving the loop here has already set r.error, so the expansion below is skipped
                // and only the two arrays are freed.
                if (!r.Has(Round4(sizes[k]))) break;
                // Points into the payload itself; the masks are expanded before this function
                // returns.
                blocks[k] = r.data + r.at;
                r.Skip(Round4(sizes[k]));
            }
            if (r.error == nullptr) {
                // Size and precision go first because LoadMasksRLE depends on them: it sizes each
                // mask from m_width and m_height, and makes no masks at all for a sprite that is
                // not precise.
                m_width = maskWidth;
                m_height = maskHeight;
                if (!m_vectorFromFile) m_precise = true;
                if (!LoadMasksRLE(blocks, sizes, int(maskCount))) r.Fail("a run-length mask does not expand to its size");
            }
            MemoryManager::Free(blocks);
            MemoryManager::Free(sizes);
        }
    } else if (r.error == nullptr) {
        // Without masks the size comes from the right and bottom bounds, cut to whole pixels: an
        // xmax of 99.7 gives a width of 99.
        m_width = BoundToInt(timeline->xmax);
        m_height = BoundToInt(timeline->ymax);
        if (!m_vectorFromFile) m_precise = false;
    }
    // The one exit for all read failures. Masks are freed as well, since a failing run-length
    // block may come after others that were already expanded.
    if (r.error != nullptr) {
        *error = r.error;
        FreeVectorData();
        FreeMasks();
        return false;
    }
    if (!m_vectorFromFile) {
        m_bboxMode = 0;
        m_preload = true;
    }
    // A sprite with m_vectorFromFile set that is not precise keeps the box and origin it already
    // has, and xorig and yorig are then ignored.
    if (!m_vectorFromFile || m_precise) {
        m_bbox[0] = BoundToInt(timeline->xmin);
        m_bbox[1] = BoundToInt(timeline->ymin);
        m_bbox[2] = BoundToInt(timeline->xmax);
        m_bbox[3] = BoundToInt(timeline->ymax);
        m_xorigin = xorig;
        m_yorigin = yorig;
    }
    m_numFrames = timeline->frameCount;
    m_transparent = true;
    float radius = 0;
    const float corners[4][2] = {{float(m_bbox[0]), float(m_bbox[1])},
                                 {float(m_bbox[2]), float(m_bbox[1])},
                                 {float(m_bbox[0]), float(m_bbox[3])},
                                 {float(m_bbox[2]), float(m_bbox[3])}};
    // The radius is the distance from the origin to the farthest corner of the box. A box from (0,
    // 0) to (30, 40) with its origin at (0, 0) gives 50.
    for (const auto& c : corners) {
        float dx = c[0] - float(m_xorigin), dy = c[1] - float(m_yorigin);
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
    // Held to the 32-bit range: a file's bounds and origin can put a corner farther away.
    m_maxRadius = BoundToInt(radius);
    return true;
}

// Expands one run-length block per mask, each to width * height bytes of 0 or 1. False can leave
// some masks made and the last one partly filled, so the caller has to call FreeMasks. True does
// not promise masks: a null table, a count of 0 or a sprite that is not precise also gives true.
bool CSprite::LoadMasksRLE(const uint8_t* const* masks, const uint32_t* sizes, int count)
{
    if (masks == nullptr || sizes == nullptr) return true;
    FreeMasks();
    if (!m_precise || count == 0) return true;
    const uint32_t size = uint32_t(m_width) * uint32_t(m_height);
    m_masks = AllocArray<SSpriteMask>(uint64_t(count));
    // Set before the loop so that a failure part-way leaves a count that matches the array.
    m_maskCount = count;
    for (int k = 0; k < count; k++) {
        // Checked before the mask is allocated: runs too few to cover it, even at their longest, make no
        // mask of this size, and a few bytes must not make a block as large as the size words name.
        if (uint64_t(sizes[k]) * MASK_RUN_LENGTH < size) return false;
        m_masks[k].size = size;
        m_masks[k].data = AllocArray<uint8_t>(size);
        uint32_t at = 0;
        for (uint32_t i = 0; i < sizes[k]; i++) {
            // The low seven bits hold the run length less one and the top bit holds the value.
            // 0x83 is four solid cells, and 0x7F is 128 empty ones.
            uint32_t run = (masks[k][i] & 127u) + 1;
            // Tested before the write, since a run past the end would overrun the mask.
            if (at + run > size) return false;
            std::memset(m_masks[k].data + at, masks[k][i] >> 7, run);
            at += run;
        }
        // Runs that stop short leave the rest of the mask empty.
    }
    m_maskPerFrame = m_maskCount == m_numFrames;
    m_masksPresent = true;
    return true;
}

// Looks in the save area first, so a saved file hides a bundled one of the same name. False when
// neither has it or when the payload is refused.
bool CSprite::LoadVectorFile(const char* file, int xorig, int yorig)
{
    int size = 0;
    void* data = nullptr;
    if (LoadSave_SaveFileExists(file)) {
        data = LoadSave_ReadSaveFile(file, &size);
    } else if (LoadSave_BundleFileExists(file)) {
        data = LoadSave_ReadBundleFile(file, &size);
    }
    if (data == nullptr) return false;
    // Must be cleared before LoadVector, which then takes box and origin from the payload and the
    // arguments and sets precision, box mode and preload itself.
    m_vectorFromFile = false;
    const char* error = "";
    bool loaded = LoadVector(static_cast<const uint8_t*>(data), uint32_t(size), xorig, yorig, &error);
    // Changed only on success, so a refused file leaves the sprite's kind as it was.
    if (loaded) m_kind = 1;
    MemoryManager::Free(data);
    return loaded;
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

namespace {

// The two colours of a fringe strip: inner along the shape's edge and outer along the far side.
// Blending between them across the strip is what softens the edge.
struct SFringeColours {
    uint32_t inner, outer;
};

// Each channel is scaled by the draw colour, then by the placement's multiplier, each time with a
// shift by 8, and then gets the addend. A multiplier of 256 changes nothing: 255 under a draw
// channel of 128 gives 255 * 128 >> 8 = 127, and 127 * 256 >> 8 is still 127. The outer colour
// takes the fringe channels, whose top byte is 0, so there only the addend counts.
SFringeColours SolidColours(uint32_t c, const int32_t colourChannels[4], const int32_t fringeChannels[4],
                            const SVectorPlacement* p)
{
    uint8_t inner[4], outer[4];
    for (int k = 0; k < 4; k++) {
        int32_t channel = int32_t((c >> (8 * k)) & 0xFF);
        inner[k] = Clamp255((((channel * colourChannels[k]) >> 8) * p->multiply[k] >> 8) + p->add[k]);
        outer[k] = Clamp255((((channel * fringeChannels[k]) >> 8) * p->multiply[k] >> 8) + p->fringeAdd[k]);
    }
    return {Pack(inner), Pack(outer)};
}

// Writes the fringe of edges and then the triangles of one point list in solid colours.
int EmitSolid(const float* points, const float* outer, const uint16_t* edges, uint32_t edgeCount,
              const uint16_t* triangles, uint32_t triangleCount, SFringeColours colours, bool antialias)
{
    const float z = GR_D3D_GetDepth();
    // While a shader is set, vertices go out in the textured format with the white texture, so the
    // shader has a texture to sample; the coordinates can all be 0 since the texture is one
    // colour. Otherwise the smaller format without a texture is used.
    const bool textured = Shader_Current != nullptr && g_GraphicsDisplay.whiteTextureId >= 0;
    SGLTexture* white = textured ? GR_Texture_GetGLTexture(g_GraphicsDisplay.whiteTextureId) : nullptr;
    int written = 0;
    // Reserves count vertices and asks corner for the position and colour of each. When no
    // vertices can be reserved the loop is skipped, though the triangles are still added to the
    // returned total.
    auto emit = [&](int count, auto&& corner) {
        if (textured) {
            auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, white, 24, count));
            for (int i = 0; v != nullptr && i < count; i++) {
                float x, y;
                uint32_t c;
                corner(i, &x, &y, &c);
                v[i] = SVertex{0, 0, c, x, y, z};
            }
        } else {
            auto* v = static_cast<SVertexColoured*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 16, count));
            for (int i = 0; v != nullptr && i < count; i++) {
                float x, y;
                uint32_t c;
                corner(i, &x, &y, &c);
                v[i] = SVertexColoured{x, y, z, c};
            }
        }
    };
    if (antialias && edgeCount > 0 && outer != nullptr) {
        emit(int(edgeCount) * 6, [&](int i, float* x, float* y, uint32_t* c) {
            // Each edge makes six corners. Values 0 and 1 in WHICH are the edge's own points, 2
            // and 3 the same points moved outwards. Corner 9 belongs to edge 1 and has i % 6 = 3,
            // so w = 2: the first point of that edge, moved out, in the outer colour.
            const uint16_t* e = edges + (i / 6) * 2;
            // (P0, P1, Q0) and (Q0, P1, Q1).
            static const int WHICH[6] = {0, 1, 2, 2, 1, 3};
            int w = WHICH[i % 6];
            uint16_t index = e[w == 1 || w == 3 ? 1 : 0];
            const float* from = w >= 2 ? outer : points;
            *x = from[2 * index], *y = from[2 * index + 1];
            *c = w >= 2 ? colours.outer : colours.inner;
        });
        written += int(edgeCount) * 2;
    }
    emit(int(triangleCount) * 3, [&](int i, float* x, float* y, uint32_t* c) {
        uint16_t index = triangles[i];
        *x = points[2 * index], *y = points[2 * index + 1];
        *c = colours.inner;
    });
    return written + int(triangleCount);
}

}  // namespace

// Draws one placement's shape and returns the number of triangles put out. The world matrix must
// already hold the sprite's position, scale and rotation. Clip shapes come through here too, with
// antialias off, and the colours then do not matter because colour writes are disabled.
int CSprite::DrawVectorShape(const SVectorPlacement* placement, const float world[16], const float gradientMatrix[16],
                             const int32_t colourChannels[4], const int32_t fringeChannels[4], bool antialias)
{
    if (placement == nullptr || placement->flag == 0 || placement->definition >= uint32_t(m_vectorDefinitionCount))
        return 0;
    const auto* shape = static_cast<const SVectorShape*>(m_vectorDefinitions[placement->definition]);
    // A placement may name a bitmap or an empty definition, which has nothing to draw by itself.
    if (shape == nullptr || shape->type != VECTOR_SHAPE) return 0;
    float K[16];
    // With row vectors the left matrix applies first: a point goes through the placement, then
    // through the sprite's transform.
    Matrix_Multiply(K, placement->matrix, world);

    float s = 1.0f;
    if (antialias) {
        float wv[16], wvp[16], F[16];
        float w[16], v[16], p[16];
        Graphics::GetMatrix(2, w);
        Graphics::GetMatrix(0, v);
        Graphics::GetMatrix(1, p);
        // F takes a shape point all the way to clip space, so that the on-screen length of one
        // shape unit can be measured.
        Matrix_Multiply(wv, w, v);
        Matrix_Multiply(wvp, wv, p);
        Matrix_Multiply(F, K, wvp);
        const float z = GR_D3D_GetDepth();
        float projected[3][2];
        const float points[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; i++) {
            float px = points[i][0], py = points[i][1];
            float X = px * F[0] + py * F[4] + z * F[8] + F[12];
            float Y = px * F[1] + py * F[5] + z * F[9] + F[13];
            float W = px * F[3] + py * F[7] + z * F[11] + F[15];
            // Avoids a division by zero for a point that projects to W = 0.
            if (W == 0) W = 1;
            projected[i][0] = X / W * float(g_GraphicsDisplay.viewport[2]);
            projected[i][1] = Y / W * float(g_GraphicsDisplay.viewport[3]);
        }
        auto length = [&](int i) {
            float dx = projected[i][0] - projected[0][0], dy = projected[i][1] - projected[0][1];
            float sq = dx * dx + dy * dy;
            return sq > 0 ? std::sqrt(sq) : 0.0f;
        };
        // Clip space is 2 wide, so a length multiplied by the full viewport is twice the pixels;
        // the 0.5 below undoes that. If a shape unit covers 0.05 pixels then L is 0.1 and s = 20,
        // the number of shape units in one pixel. The longer of the two axes is used, and a shape
        // squashed to nothing keeps s at 1.
        float L = std::max(length(1), length(2));
        if (L * 0.5f > 0) s = 1.0f / (L * 0.5f);
        s *= Draw_SwfAALevel;
    }

    int written = 0;
    const float z = GR_D3D_GetDepth();
    for (uint32_t g = 0; g < shape->groupCount; g++) {
        const SVectorStyleGroup& group = shape->groups[g];
        for (uint32_t pi = 0; pi < group.pathCount; pi++) {
            const SVectorPath& path = group.paths[pi];
            if (path.fillStyle >= 0 && path.counts[VP_FILL_TRIANGLES] > 0) {
                // Held to the capacity of s_Scratch. ReadPath checked the triangle indices against
                // the same limit, so each of them finds a transformed point.
                uint32_t n = std::min(path.counts[VP_FILL_POINTS], MAX_POINTS);
                for (uint32_t i = 0; i < n; i++)
                    TransformPoint(K, path.fillPoints[2 * i], path.fillPoints[2 * i + 1], &s_Scratch[0][2 * i],
                                   &s_Scratch[0][2 * i + 1]);
                const bool fringe = antialias && path.counts[VP_FILL_FRINGE_OFFSETS] > 0;
                if (fringe) {
                    uint32_t m = std::min(path.counts[VP_FILL_FRINGE_OFFSETS], n);
                    for (uint32_t i = 0; i < m; i++) {
                        float ox = s * path.fillFringeOffsets[2 * i], oy = s * path.fillFringeOffsets[2 * i + 1];
                        // The offset is a direction, so it is multiplied by the matrix without
                        // K[12] and K[13]; the point it is added to already contains the
                        // translation.
                        s_Scratch[1][2 * i] = s_Scratch[0][2 * i] + ox * K[0] + oy * K[4];
                        s_Scratch[1][2 * i + 1] = s_Scratch[0][2 * i + 1] + ox * K[1] + oy * K[5];
                    }
                }
                const void* style = group.fillStyles[path.fillStyle];
                const uint32_t type = style != nullptr ? *static_cast<const uint32_t*>(style) : 0;
                const uint32_t edges = fringe ? path.counts[VP_FILL_FRINGE_EDGES] : 0;
                if (type == VECTOR_FILL_SOLID) {
                    SFringeColours colours = SolidColours(static_cast<const SVectorFillSolid*>(style)->colour,
                                                          colourChannels, fringeChannels, placement);
                    written += EmitSolid(s_Scratch[0], s_Scratch[1], path.fillFringeEdges, edges, path.fillTriangles,
                                         path.counts[VP_FILL_TRIANGLES], colours, antialias);
                } else if (type == VECTOR_FILL_GRADIENT || type == VECTOR_FILL_BITMAP) {
                    SGLTexture* texture = nullptr;
                    float T[16];
                    if (type == VECTOR_FILL_GRADIENT) {
                        const auto* gradient = static_cast<const SVectorFillGradient*>(style);
                        texture = gradient->texture;
                        // T maps a shape point, before placement, to texture coordinates: the
                        // gradient's own matrix first, then the one that brings the gradient
                        // square into 0 to 1.
                        Matrix_Multiply(T, gradient->matrix, gradientMatrix);
                        // These sampler settings stay in force after the shape is drawn;
                        // DrawVector puts the earlier ones back at the end.
                        g_RenderStateManager.SetSamplerState(0, SAMPLER_ADDRESSU, 1);
                        g_RenderStateManager.SetSamplerState(0, SAMPLER_ADDRESSV, 1);
                    } else {
                        const auto* fill = static_cast<const SVectorFillBitmap*>(style);
                        const auto* bitmap = fill->definition >= 0 ? static_cast<const SVectorBitmap*>(
                                                                         m_vectorDefinitions[fill->definition])
                                                                   : nullptr;
                        // The definition was matched by id alone and may be no bitmap, and a
                        // bitmap that did not decode has no texture.
                        if (bitmap != nullptr && bitmap->type == VECTOR_BITMAP && bitmap->texture != nullptr) {
                            texture = bitmap->texture;
                            float scale[16];
                            Matrix_Identity(scale);
                            // The fill's matrix yields bitmap pixels, and this scale turns them
                            // into fractions of the texture: pixel 64 of a 256 wide texture
                            // becomes 0.25.
                            scale[0] = 1.0f / float(GLTexture_GetWidth(texture));
                            scale[5] = 1.0f / float(GLTexture_GetHeight(texture));
                            Matrix_Multiply(T, fill->matrix, scale);
                            int mode = fill->flags == 0 || fill->flags == 2 ? 0 : 1;
                            g_RenderStateManager.SetSamplerState(0, SAMPLER_ADDRESSU, mode);
                            g_RenderStateManager.SetSamplerState(0, SAMPLER_ADDRESSV, mode);
                        }
                    }
                    // A fill without a texture draws nothing; the path's line is still drawn.
                    if (texture != nullptr) {
                        uint8_t in[4], out[4];
                        for (int k = 0; k < 4; k++) {
                            // The texture supplies the base colour, so only the draw colour, the
                            // multiplier and the addend go into the vertex: 255 * 256 >> 8 = 255
                            // leaves the texture as it is.
                            in[k] = Clamp255(int32_t(uint32_t(colourChannels[k] * placement->multiply[k]) >> 8) +
                                             placement->add[k]);
                            out[k] = Clamp255(int32_t(uint32_t(fringeChannels[k] * placement->multiply[k]) >> 8) +
                                              placement->fringeAdd[k]);
                        }
                        const uint32_t inner = Pack(in), outer = Pack(out);
                        auto uv = [&](float x, float y, float* u, float* v) { TransformPoint(T, x, y, u, v); };
                        if (edges > 0) {
                            auto* v = static_cast<SVertex*>(
                                Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 24, int(edges) * 6));
                            for (uint32_t e = 0; v != nullptr && e < edges; e++) {
                                uint16_t i0 = path.fillFringeEdges[2 * e], i1 = path.fillFringeEdges[2 * e + 1];
                                const float* S = path.fillPoints;
                                const float* O = path.fillFringeOffsets;
                                // The outer corners' texture coordinates come from the
                                // untransformed point moved by the same scaled offset, so the
                                // picture runs on into the fringe instead of being stretched.
                                float r0x = S[2 * i0] + s * O[2 * i0], r0y = S[2 * i0 + 1] + s * O[2 * i0 + 1];
                                float r1x = S[2 * i1] + s * O[2 * i1], r1y = S[2 * i1 + 1] + s * O[2 * i1 + 1];
                                SVertex q[6];
                                auto set = [&](SVertex& out, const float* P, uint16_t i, uint32_t c, float sx,
                                               float sy) {
                                    out.colour = c, out.x = P[2 * i], out.y = P[2 * i + 1], out.z = z;
                                    uv(sx, sy, &out.u, &out.v);
                                };
                                set(q[0], s_Scratch[0], i0, inner, S[2 * i0], S[2 * i0 + 1]);
                                set(q[1], s_Scratch[0], i1, inner, S[2 * i1], S[2 * i1 + 1]);
                                set(q[2], s_Scratch[1], i0, outer, r0x, r0y);
                                // The second triangle shares two corners with the first. Building
                                // all six in q means they are copied from local memory, without
                                // reading back from the vertex batch.
                                q[3] = q[2];
                                q[4] = q[1];
                                set(q[5], s_Scratch[1], i1, outer, r1x, r1y);
                                std::memcpy(v + 6 * e, q, sizeof q);
                            }
                            written += int(edges) * 2;
                        }
                        const uint32_t count = path.counts[VP_FILL_TRIANGLES] * 3;
                        auto* v =
                            static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 24, int(count)));
                        for (uint32_t k = 0; v != nullptr && k < count; k++) {
                            uint16_t i = path.fillTriangles[k];
                            v[k].colour = inner;
                            v[k].x = s_Scratch[0][2 * i], v[k].y = s_Scratch[0][2 * i + 1], v[k].z = z;
                            // Coordinates come from the original point and not from s_Scratch,
                            // since T expects shape units.
                            uv(path.fillPoints[2 * i], path.fillPoints[2 * i + 1], &v[k].u, &v[k].v);
                        }
                        written += int(path.counts[VP_FILL_TRIANGLES]);
                    }
                }
            }
            // The line goes after the fill of the same path, so it lies on top. It has its own
            // pair of scratch arrays and is always one solid colour.
            if (path.lineColour >= 0 && path.counts[VP_LINE_TRIANGLES] > 0) {
                uint32_t n = std::min(path.counts[VP_LINE_POINTS], MAX_POINTS);
                for (uint32_t i = 0; i < n; i++)
                    TransformPoint(K, path.linePoints[2 * i], path.linePoints[2 * i + 1], &s_Scratch[2][2 * i],
                                   &s_Scratch[2][2 * i + 1]);
                const bool fringe = antialias && path.counts[VP_LINE_FRINGE_OFFSETS] > 0;
                if (fringe) {
                    uint32_t m = std::min(path.counts[VP_LINE_FRINGE_OFFSETS], n);
                    for (uint32_t i = 0; i < m; i++) {
                        float ox = s * path.lineFringeOffsets[2 * i], oy = s * path.lineFringeOffsets[2 * i + 1];
                        s_Scratch[3][2 * i] = s_Scratch[2][2 * i] + ox * K[0] + oy * K[4];
                        s_Scratch[3][2 * i + 1] = s_Scratch[2][2 * i + 1] + ox * K[1] + oy * K[5];
                    }
                }
                SFringeColours colours =
                    SolidColours(group.lineColours[path.lineColour], colourChannels, fringeChannels, placement);
                written += EmitSolid(s_Scratch[2], s_Scratch[3], path.lineFringeEdges,
                                     fringe ? path.counts[VP_LINE_FRINGE_EDGES] : 0, path.lineTriangles,
                                     path.counts[VP_LINE_TRIANGLES], colours, antialias);
            }
        }
    }
    return written;
}

// Draws one frame at a position, with scale, rotation, colour and alpha. It changes sampler,
// stencil and write states on the way and restores each of them at the end, so the return just
// below has to come before the first change.
void CSprite::DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    if (m_vectorDefinitions == nullptr || m_vectorTimeline == nullptr || m_vectorTimeline->frameCount <= 0) return;
    CRenderStateManager& rs = g_RenderStateManager;
    const int savedU = rs.GetSamplerState(0, SAMPLER_ADDRESSU), savedV = rs.GetSamplerState(0, SAMPLER_ADDRESSV);
    const int savedRef = rs.GetRenderState(RS_STENCILREF), savedEnable = rs.GetRenderState(RS_STENCILENABLE);
    const int savedFunc = rs.GetRenderState(RS_STENCILFUNC), savedPass = rs.GetRenderState(RS_STENCILPASS);
    const int savedWrite = rs.GetRenderState(RS_COLORWRITEENABLE), savedDepth = rs.GetRenderState(RS_ZWRITEENABLE);

    int count = m_vectorTimeline->frameCount;
    // Wraps in both directions: with 10 frames, 23 gives 3 and -1 gives 9. A plain remainder would
    // be negative for -1.
    int index = ((frame % count) + count) % count;
    const SVectorFrame& vf = m_vectorTimeline->frames[index];

    const uint32_t withAlpha = Colour_WithAlpha(colour, alpha);
    // The fringe uses the same colour with a top byte of 0, so the outer side of an edge fades
    // away.
    const uint32_t noAlpha = colour & 0xFFFFFFu;
    int32_t colourChannels[4], fringeChannels[4];
    for (int k = 0; k < 4; k++) {
        colourChannels[k] = int32_t((withAlpha >> (8 * k)) & 0xFF);
        fringeChannels[k] = int32_t((noAlpha >> (8 * k)) & 0xFF);
    }

    float a[16], b[16], c[16], d[16], ab[16], abc[16], world[16], gradient[16];
    Matrix_Identity(a);
    // The origin is in pixels while shapes are in smaller units, and this step comes before the
    // scale by VECTOR_UNIT_SCALE, so the origin is divided by that scale first.
    a[12] = -xorigin / VECTOR_UNIT_SCALE, a[13] = -yorigin / VECTOR_UNIT_SCALE;
    Matrix_Identity(b);
    b[0] = VECTOR_UNIT_SCALE * xscale, b[5] = VECTOR_UNIT_SCALE * yscale;
    Matrix_RotationZ(c, angle);
    Matrix_Identity(d);
    d[12] = x, d[13] = y;
    // The order matters: move the origin to zero, scale, rotate about it, then move to x, y. With
    // the rotation before the scale, an unequal scale would skew a rotated sprite.
    Matrix_Multiply(ab, a, b);
    Matrix_Multiply(abc, ab, c);
    Matrix_Multiply(world, abc, d);
    Matrix_Identity(gradient);
    // Maps gradient coordinates from -16384 to 16384 onto 0 to 1: 16384 / 32768 + 0.5 = 1, and
    // -16384 gives 0.
    gradient[0] = gradient[5] = 1.0f / 32768.0f;
    gradient[12] += 0.5f, gradient[13] += 0.5f;

    // The clip shapes in force, in the order they were met: never more than the frame has placements.
    const SVectorPlacement* local[64];
    // Each placement is pushed at most once, so an array of placementCount entries cannot
    // overflow. Up to 64 the local one serves and nothing is allocated.
    const SVectorPlacement** stack =
        vf.placementCount <= 64 ? local : AllocArray<const SVectorPlacement*>(uint64_t(vf.placementCount));
    int depth = 0;
    bool open = true;
    // Takes a clip's mark off the stencil buffer by drawing the same shape again with colour and
    // depth writes off. Marking and unmarking both draw without antialiasing, so they cover the
    // same pixels. The caller must set the states for normal drawing again afterwards.
    auto unmark = [&](const SVectorPlacement* clip) {
        rs.SetRenderState(RS_STENCILFUNC, 8);
        rs.SetRenderState(RS_STENCILPASS, 8);
        rs.SetRenderState(RS_COLORWRITEENABLE, 0);
        rs.SetRenderState(RS_ZWRITEENABLE, 0);
        DrawVectorShape(clip, world, gradient, colourChannels, fringeChannels, false);
    };
    for (int p = 0; p < vf.placementCount; p++) {
        const SVectorPlacement* place = &vf.placements[p];
        for (int k = 0; k < depth;) {
            // A clip holds for placements up to and including its clipDepth: one with a clipDepth
            // of 5 still applies at depth 5 and is removed before a placement at depth 6.
            if (stack[k]->clipDepth >= place->depth) {
                k++;
                continue;
            }
            unmark(stack[k]);
            // The reference follows the number of clips in force; depth itself is lowered a few
            // lines further down.
            rs.SetRenderState(RS_STENCILREF, depth - 1);
            rs.SetRenderState(RS_STENCILFUNC, 3);
            rs.SetRenderState(RS_STENCILPASS, 1);
            rs.SetRenderState(RS_COLORWRITEENABLE, savedWrite);
            rs.SetRenderState(RS_ZWRITEENABLE, savedDepth);
            // Clips may end in another order than they began, so the gap is closed rather than the
            // top popped. k stays where it is, because the next clip has moved into its place.
            std::memmove(stack + k, stack + k + 1, sizeof(stack[0]) * size_t(depth - k - 1));
            depth--;
            open = true;
        }
        const bool clip = place->clipDepth > 0;
        if (clip) {
            // Pushed before it is drawn, so depth already counts this clip when the stencil
            // reference is set after the draw.
            stack[depth++] = place;
            rs.SetRenderState(RS_STENCILENABLE, 1);
            rs.SetRenderState(RS_STENCILFUNC, 8);
            rs.SetRenderState(RS_STENCILPASS, 7);
            rs.SetRenderState(RS_COLORWRITEENABLE, 0);
            rs.SetRenderState(RS_ZWRITEENABLE, 0);
            // Turns antialiasing off for the clip shape itself; a fringe would widen the marked
            // area.
            open = false;
        }
        // With no clip in force the stencil test is off and placements draw unrestricted.
        if (depth == 0) {
            rs.SetRenderState(RS_STENCILENABLE, 0);
            open = true;
        }
        DrawVectorShape(place, world, gradient, colourChannels, fringeChannels, open && Draw_SwfAAEnabled);
        if (clip) {
            // From here on placements are tested against the full number of nested clips, so what
            // they show is held to the overlap of all those shapes.
            rs.SetRenderState(RS_STENCILREF, depth);
            rs.SetRenderState(RS_STENCILFUNC, 3);
            rs.SetRenderState(RS_STENCILPASS, 1);
            rs.SetRenderState(RS_COLORWRITEENABLE, savedWrite);
            rs.SetRenderState(RS_ZWRITEENABLE, savedDepth);
            open = true;
        }
    }
    // Clips still in force after the last placement are unmarked as well, or their marks would
    // stay in the stencil buffer for whatever is drawn next.
    for (int k = 0; k < depth; k++) unmark(stack[k]);
    if (stack != local) MemoryManager::Free(stack);

    rs.SetSamplerState(0, SAMPLER_ADDRESSU, savedU);
    rs.SetSamplerState(0, SAMPLER_ADDRESSV, savedV);
    rs.SetRenderState(RS_STENCILREF, savedRef);
    rs.SetRenderState(RS_STENCILENABLE, savedEnable);
    rs.SetRenderState(RS_STENCILFUNC, savedFunc);
    rs.SetRenderState(RS_STENCILPASS, savedPass);
    rs.SetRenderState(RS_COLORWRITEENABLE, savedWrite);
    rs.SetRenderState(RS_ZWRITEENABLE, savedDepth);
}

// Covers the clip rectangle with copies of one frame, unrotated, lined up so that one tile's
// origin falls on x, y. Negative scales mirror the tiles while the step between them stays
// positive.
void CSprite::DrawTiledVector(int frame, float x, float y, float xscale, float yscale, float clipLeft, float clipTop,
                              float clipWidth, float clipHeight, uint32_t colour, float alpha)
{
    if (xscale == 0 || yscale == 0) return;
    float tw = float(m_width) * std::fabs(xscale), th = float(m_height) * std::fabs(yscale);
    // A tile that is no positive finite size has no count of columns or rows.
    if (!(tw > 0) || !(th > 0) || !std::isfinite(tw) || !std::isfinite(th)) return;
    float ox = float(m_xorigin) * xscale, oy = float(m_yorigin) * yscale;
    // A mirrored sprite has its origin measured from the other side, so the negative offset is
    // moved up by one tile.
    if (ox < 0) ox += tw;
    if (oy < 0) oy += th;
    // Finds the first tile at or before the clip's left edge. With tw = 32, x = 100 and both
    // clipLeft and ox 0, the remainder of 4 becomes -28. The origin's offset is taken out before
    // wrapping and put back after, because DrawVector expects the position of the origin.
    float sx = FloatWrap(x - clipLeft - ox, tw);
    if (sx > 0) sx -= tw;
    sx += ox + clipLeft;
    float sy = FloatWrap(y - clipTop - oy, th);
    if (sy > 0) sy -= th;
    sy += oy + clipTop;
    // However many tiles that makes, each is drawn. Only a ceiling past the int range (or none, from a NaN clip)
    // leaves the sprite undrawn; one of -1 or less gives no column or row, so nothing is drawn either way.
    float columnsCeil = std::ceil(clipWidth / tw), rowsCeil = std::ceil(clipHeight / th);
    if (!(columnsCeil > -1 && columnsCeil < 2147483648.0f) || !(rowsCeil > -1 && rowsCeil < 2147483648.0f)) return;
    // One more than the clip's width needs, because the first tile may start before the edge: a
    // clip 100 wide with tiles of 32 gives 4 + 1 = 5 columns, and from -28 they reach 132.
    int columns = int(columnsCeil) + 1, rows = int(rowsCeil) + 1;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            DrawVector(frame, float(m_xorigin), float(m_yorigin), sx + float(c) * tw, sy + float(r) * th, xscale,
                       yscale, 0, colour, alpha);
}
