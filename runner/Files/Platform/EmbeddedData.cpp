// EmbeddedData: the runner's built-in images (particle shapes, the overlay's glyph sheet) and their table.
//
// Every image is drawn here in code: the shapes from distance fields and a little value noise, the glyph
// sheet from a 3 x 5 dot font, the PNG through zlib. They are drawn on a thread of their own, started with
// the table at the beginning of the start-up, while the window and its OpenGL context are made: the
// sixteen-fold sampled shapes take tens of milliseconds, which the start-up would otherwise wait for at
// "Part Create Textures". The first blob query waits for that thread; without it each image is drawn at
// its first request.
#include "Files/Platform/EmbeddedData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "Files/Base/MathConstants.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Platform/Thread.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------------

constexpr int SHAPE_SIZE = 64;
constexpr int SHEET_WIDTH = 256;
constexpr int SHEET_HEIGHT = 128;
constexpr int RAW_HEADER = 16;
constexpr int FIRST_BLOB = 256;
constexpr int BLOB_ALIGN = 128;
constexpr int SHAPE_BLOBS = 15;

constexpr int Align(int n)
{
    return (n + BLOB_ALIGN - 1) / BLOB_ALIGN * BLOB_ALIGN;
}

constexpr int SHAPE_BLOB_SIZE = RAW_HEADER + SHAPE_SIZE * SHAPE_SIZE * 4;
constexpr int SHEET_BLOB_SIZE = RAW_HEADER + SHEET_WIDTH * SHEET_HEIGHT * 4;
constexpr int PNG_RAW_SIZE = SHAPE_SIZE * (1 + SHAPE_SIZE * 4);   // rows with their filter byte
constexpr int PNG_MAX_SIZE = 8 + 25 + 12 + PNG_RAW_SIZE + PNG_RAW_SIZE / 100 + 64 + 12;
constexpr int TABLE_SIZE =
    FIRST_BLOB + SHAPE_BLOBS * Align(SHAPE_BLOB_SIZE) + Align(SHEET_BLOB_SIZE) + Align(PNG_MAX_SIZE);

alignas(16) uint8_t s_BuiltIn[TABLE_SIZE];
bool s_BuiltInReady = false;
bool s_BlobDrawn[EMBEDDED_BLOB_COUNT] = {};
const uint8_t* s_Table = nullptr;

void Put32LE(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; i++) p[i] = uint8_t(value >> (8 * i));
}

void Put32BE(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; i++) p[i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t Get32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---------------------------------------------------------------------------------------------------
// Shapes: an alpha value per pixel, 0 to 1
// ---------------------------------------------------------------------------------------------------

float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// A soft edge: 1 inside, 0 outside, a ramp of about 1.5 pixels across the boundary at signed distance 0.
float Edge(float insideDistance)
{
    return Clamp01(insideDistance / 1.5f + 0.5f);
}

uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise over a lattice of the given cell size, 0 to 1.
float ValueNoise(float x, float y, float cell, uint32_t seed)
{
    float gx = x / cell;
    float gy = y / cell;
    int ix = int(std::floor(gx));
    int iy = int(std::floor(gy));
    float fx = gx - float(ix);
    float fy = gy - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto v = [&](int dx, int dy) { return float(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0f; };
    float top = v(0, 0) + (v(1, 0) - v(0, 0)) * fx;
    float bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

float Turbulence(float x, float y, uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float cell = 16.0f;
    for (int octave = 0; octave < 4; octave++, weight *= 0.5f, cell *= 0.5f) {
        sum += weight * ValueNoise(x, y, cell, seed + uint32_t(octave));
    }
    return sum / 0.9375f;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float vx = bx - ax;
    float vy = by - ay;
    float t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    float dx = px - (ax + vx * t);
    float dy = py - (ay + vy * t);
    return std::sqrt(dx * dx + dy * dy);
}

// The corners, rays and strokes of the star, spark and snowflake shapes, worked out once: each shape is
// sampled sixteen times a pixel.
struct SShapeGeometry {
    float starX[10], starY[10];  // the star's corners, from the top point round
    float rayCos[8], raySin[8];  // the spark's eight rays
    float strokes[18][4];        // the snowflake's arms and side branches: from x, y to x, y
};

SShapeGeometry MakeShapeGeometry()
{
    SShapeGeometry g{};
    for (int i = 0; i < 10; i++) {
        float radius = i % 2 == 0 ? 25.0f : 10.0f;
        float angle = -PI_SINGLE / 2 + float(i) * PI_SINGLE / 5;
        g.starX[i] = radius * std::cos(angle);
        g.starY[i] = radius * std::sin(angle);
    }
    for (int ray = 0; ray < 8; ray++) {
        float angle = float(ray) * PI_SINGLE / 4;
        g.rayCos[ray] = std::cos(angle);
        g.raySin[ray] = std::sin(angle);
    }
    int stroke = 0;
    for (int arm = 0; arm < 6; arm++) {
        float angle = float(arm) * PI_SINGLE / 3;
        float cx = std::cos(angle);
        float cy = std::sin(angle);
        float* line = g.strokes[stroke++];
        line[0] = 0;
        line[1] = 0;
        line[2] = 26 * cx;
        line[3] = 26 * cy;
        // Two side branches at 60 percent of the arm.
        float bx = 15.6f * cx;
        float by = 15.6f * cy;
        for (int side = -1; side <= 1; side += 2) {
            float branch = angle + float(side) * PI_SINGLE / 3;
            line = g.strokes[stroke++];
            line[0] = bx;
            line[1] = by;
            line[2] = bx + 7 * std::cos(branch);
            line[3] = by + 7 * std::sin(branch);
        }
    }
    return g;
}

const SShapeGeometry& ShapeGeometry()
{
    static const SShapeGeometry geometry = MakeShapeGeometry();
    return geometry;
}

// Inside test of a five-pointed star (outer radius 25, inner 10, one point upwards) by its ten edges.
bool InStar(float x, float y)
{
    const float* vx = ShapeGeometry().starX;
    const float* vy = ShapeGeometry().starY;
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]) inside = !inside;
    }
    return inside;
}

float Snowflake(float x, float y)
{
    float best = 1e9f;
    for (const float* line : ShapeGeometry().strokes)
        best = std::min(best, SegmentDistance(x, y, line[0], line[1], line[2], line[3]));
    return Edge(1.2f - best);
}

// The alpha of shape image index (0 to 14) at the point (x, y) relative to the image's centre.
float ShapeAlpha(int index, float x, float y)
{
    float d = std::sqrt(x * x + y * y);
    switch (index) {
    case 0: return 1.0f;
    case 1: {
        // One opaque pixel at the centre, a faint 5 x 5 surround.
        int ring = int(std::max(std::fabs(std::floor(x)), std::fabs(std::floor(y))));
        return ring == 0 ? 1.0f : ring == 1 ? 0.38f : ring == 2 ? 0.12f : 0.0f;
    }
    case 2: return Edge(29.0f - d);
    case 3: return Edge(29.0f - std::max(std::fabs(x), std::fabs(y)));
    case 4: return std::min(Edge(28.0f - std::fabs(x)), Edge(5.5f - std::fabs(y)));
    case 5: return 0.87f * (InStar(x, y) ? 1.0f : 0.0f);
    case 6: return 0.8f * Clamp01(1.0f - std::fabs(d - 28.0f) / 1.5f);
    case 7: return d <= 28.0f ? std::pow(d / 28.0f, 3.0f) : Clamp01(1.0f - (d - 28.0f) / 2.0f);
    case 8: return Clamp01(1.0f - (d / 30.0f) * (d / 30.0f));
    case 9: {
        float halo = 0.45f * std::pow(Clamp01(1.0f - d / 46.0f), 2.0f);
        return Clamp01(std::exp(-(d / 4.0f) * (d / 4.0f)) + halo);
    }
    case 10: {
        float sum = std::exp(-(d / 3.0f) * (d / 3.0f));
        const SShapeGeometry& g = ShapeGeometry();
        for (int ray = 0; ray < 8; ray++) {
            float along = x * g.rayCos[ray] + y * g.raySin[ray];
            float across = -x * g.raySin[ray] + y * g.rayCos[ray];
            if (along > 0) sum += std::exp(-across * across) * Clamp01(1.0f - along / 31.0f);
        }
        return Clamp01(sum);
    }
    case 11: return Clamp01(1.5f * Turbulence(x + 32, y + 32, 11) * Clamp01(1.1f - d / 48.0f));
    case 12: return 0.36f * Clamp01(Turbulence(x + 32, y + 32, 12) * Clamp01(1.0f - d / 32.0f) * 1.6f);
    case 13: return 0.8f * Clamp01(Turbulence(x + 32, y + 32, 13) * Clamp01(1.0f - d / 30.0f) * 1.8f);
    case 14: return Snowflake(x, y);
    default: return 0.0f;
    }
}

void WriteRawHeader(uint8_t* blob, int width, int height)
{
    memcpy(blob, "RAW ", 4);
    Put32LE(blob + 4, uint32_t(width));
    Put32LE(blob + 8, uint32_t(height));
    Put32LE(blob + 12, 0);
}

// White pixels whose alpha is the 4 x 4 sub-pixel mean of the shape, which keeps the hard-edged star smooth.
void DrawShape(uint8_t* blob, int index)
{
    WriteRawHeader(blob, SHAPE_SIZE, SHAPE_SIZE);
    uint8_t* pixel = blob + RAW_HEADER;
    const float centre = SHAPE_SIZE / 2.0f;
    for (int y = 0; y < SHAPE_SIZE; y++) {
        for (int x = 0; x < SHAPE_SIZE; x++, pixel += 4) {
            float sum = 0.0f;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    sum += ShapeAlpha(index, float(x) + (float(sx) + 0.5f) / 4 - centre,
                                      float(y) + (float(sy) + 0.5f) / 4 - centre);
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = uint8_t(std::lrint(Clamp01(sum / 16.0f) * 255.0f));
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Glyph sheet
// ---------------------------------------------------------------------------------------------------

// Characters 32 to 136, five rows of three dots each, one octal digit per row (4 left, 2 middle, 1 right).
const char* const GLYPHS[105] = {
    "00000", "22202", "55000", "57575", "36236", "51245", "25253", "22000",  // space ! " # $ % & '
    "12221", "42224", "05250", "02720", "00024", "00700", "00002", "11244",  // ( ) * + , - . /
    "75557", "26227", "71747", "71317", "55711", "74717", "74757", "71122",  // 0 - 7
    "75757", "75717", "02020", "02024", "12421", "07070", "42124", "71302",  // 8 9 : ; < = > ?
    "25740", "25755", "65656", "34443", "65556", "74647", "74644", "34553",  // @ A - G
    "55755", "72227", "11152", "55655", "44447", "57755", "65555", "25552",  // H - O
    "65644", "25563", "65655", "34216", "72222", "55557", "55552", "55775",  // P - W
    "55255", "55222", "71247", "64446", "44211", "31113", "25000", "00007",  // X Y Z [ \ ] ^ _
    "42000", "25755", "65656", "34443", "65556", "74647", "74644", "34553",  // ` a - g
    "55755", "72227", "11152", "55655", "44447", "57755", "65555", "25552",  // h - o
    "65644", "25563", "65655", "34216", "72222", "55557", "55552", "55775",  // p - w
    "55255", "55222", "71247", "32623", "22222", "62326", "03600", "07570",  // x y z { | } ~ 127
    "27222", "22272", "12721", "42724", "77777", "52525", "07770", "00152",  // arrows, box, checks, dot, tick
    "57720",                                                                 // heart
};

void DrawGlyphSheet(uint8_t* blob)
{
    WriteRawHeader(blob, SHEET_WIDTH, SHEET_HEIGHT);
    uint8_t* pixels = blob + RAW_HEADER;
    for (int i = 0; i < SHEET_WIDTH * SHEET_HEIGHT; i++) {
        pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 0;
    }
    const int columns = SHEET_WIDTH / EMBEDDED_FONT_CELL;
    const int dot = EMBEDDED_FONT_GLYPH_WIDTH / 3;
    for (int glyph = 0; glyph < 105; glyph++) {
        int left = glyph % columns * EMBEDDED_FONT_CELL;
        int top = glyph / columns * EMBEDDED_FONT_CELL;
        for (int row = 0; row < 5; row++) {
            int bits = GLYPHS[glyph][row] - '0';
            for (int column = 0; column < 3; column++) {
                if ((bits & (4 >> column)) == 0) continue;
                for (int py = 0; py < dot; py++)
                    for (int px = 0; px < dot; px++)
                        pixels[((top + row * dot + py) * SHEET_WIDTH + left + column * dot + px) * 4 + 3] = 255;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// PNG image
// ---------------------------------------------------------------------------------------------------

uint8_t* WriteChunk(uint8_t* out, const char* type, const uint8_t* data, uint32_t length)
{
    Put32BE(out, length);
    memcpy(out + 4, type, 4);
    if (length > 0) memcpy(out + 8, data, length);
    Put32BE(out + 8 + length, uint32_t(crc32(0, out + 4, length + 4)));
    return out + 12 + length;
}

// A 64 x 64 RGBA picture (a colour ramp behind a soft disk) written as a PNG; returns its size.
int DrawPNG(uint8_t* out)
{
    static uint8_t raw[PNG_RAW_SIZE];
    static uint8_t packed[PNG_MAX_SIZE];
    uint8_t* p = raw;
    for (int y = 0; y < SHAPE_SIZE; y++) {
        *p++ = 0;
        for (int x = 0; x < SHAPE_SIZE; x++) {
            *p++ = uint8_t(x * 4);
            *p++ = uint8_t(y * 4);
            *p++ = uint8_t(255 - x * 2 - y * 2);
            *p++ = uint8_t(std::lrint(ShapeAlpha(2, float(x) + 0.5f - 32, float(y) + 0.5f - 32) * 255.0f));
        }
    }
    uLongf packedSize = sizeof(packed);
    compress2(packed, &packedSize, raw, sizeof(raw), 9);

    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t header[13] = {};
    Put32BE(header, SHAPE_SIZE);
    Put32BE(header + 4, SHAPE_SIZE);
    header[8] = 8;   // bit depth
    header[9] = 6;   // RGBA
    uint8_t* q = out;
    memcpy(q, SIGNATURE, 8);
    q = WriteChunk(q + 8, "IHDR", header, 13);
    q = WriteChunk(q, "IDAT", packed, uint32_t(packedSize));
    q = WriteChunk(q, "IEND", nullptr, 0);
    return int(q - out);
}

// The header only: every blob's place is fixed by the sizes of those before it, and the PNG, whose
// size is known once it is written, comes last. The images are drawn by PaintBlob.
void BuildTable()
{
    uint8_t* table = s_BuiltIn;
    memset(table, 0, FIRST_BLOB);
    Put32LE(table, EMBEDDED_BLOB_COUNT);
    int offset = FIRST_BLOB;
    for (int index = 0; index < EMBEDDED_BLOB_COUNT; index++) {
        int size = index < SHAPE_BLOBS ? SHAPE_BLOB_SIZE : index == EMBEDDED_IMAGE_FONT ? SHEET_BLOB_SIZE : 0;
        Put32LE(table + 4 + 8 * index, uint32_t(size));
        Put32LE(table + 8 + 8 * index, uint32_t(offset));
        offset += Align(index == EMBEDDED_IMAGE_PNG ? PNG_MAX_SIZE : size);
    }
}

// Draws a blob of the built-in table unless it is drawn.
void PaintBlob(int index)
{
    if (s_BlobDrawn[index]) return;
    uint8_t* blob = s_BuiltIn + Get32LE(s_BuiltIn + 8 + 8 * index);
    if (index < SHAPE_BLOBS) {
        DrawShape(blob, index);
    } else if (index == EMBEDDED_IMAGE_FONT) {
        DrawGlyphSheet(blob);
    } else {
        Put32LE(s_BuiltIn + 4 + 8 * index, uint32_t(DrawPNG(blob)));
    }
    s_BlobDrawn[index] = true;
}

// The thread that draws every image of the built-in table. Only the start-up's thread queries blobs; it
// joins the painter before its first look at the table, so nothing is read while it is written.
CThread s_Painter;

int PaintAll(CThread*)
{
    for (int index = 0; index < EMBEDDED_BLOB_COUNT; index++) PaintBlob(index);
    return 0;
}

// Ready for a query of blob index of the installed table: the painter is done, and a built-in image it did
// not draw is drawn now.
void PrepareBlob(int index)
{
    s_Painter.Join();
    if (s_Table == s_BuiltIn) PaintBlob(index);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------------------------------

const void* EmbeddedData_BuiltInTable()
{
    if (!s_BuiltInReady) {
        BuildTable();
        s_BuiltInReady = true;
        s_Painter.Start(PaintAll, nullptr);
    }
    return s_BuiltIn;
}

void EmbeddedData_SetTable(const void* table)
{
    s_Table = static_cast<const uint8_t*>(table);
}

const uint8_t* EmbeddedData_GetBlob(int index)
{
    if (s_Table == nullptr || index < 0 || uint32_t(index) >= Get32LE(s_Table)) return nullptr;
    PrepareBlob(index);
    return s_Table + Get32LE(s_Table + 8 + 8 * index);
}

int EmbeddedData_GetSize(int index)
{
    if (s_Table == nullptr || index < 0 || uint32_t(index) >= Get32LE(s_Table)) return 0;
    PrepareBlob(index);
    return int(Get32LE(s_Table + 4 + 8 * index));
}

SGLTexture* EmbeddedImage_LoadTexture(int index)
{
    const uint8_t* blob = EmbeddedData_GetBlob(index);
    if (blob == nullptr) return nullptr;
    STextureInfo info;
    return CreateTextureFromImageData(blob, EmbeddedData_GetSize(index), &info, 0, false);
}
