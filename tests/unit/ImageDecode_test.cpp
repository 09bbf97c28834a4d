// Image decoding: PNG, JPEG and GIF files made by ImageMagick, damaged copies of them, the held PNG and halving.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------------------------------

struct Pixel {
    // The order matches the four bytes the decoders give per pixel, so At can fill the fields
    // straight from consecutive bytes.
    uint8_t r, g, b, a;
};

// A 4 x 2 picture with known colours: one fully transparent and one half transparent pixel.
const Pixel KNOWN[8] = {
    {255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255}, {255, 255, 255, 255},
    {0, 0, 0, 255},   {10, 20, 30, 0},    {200, 100, 50, 128}, {90, 90, 90, 255},
};

// Prefers the fixed path when it is executable; otherwise the bare name is left for the shell to
// find through PATH.
std::string Converter()
{
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

// Paths from WriteKnown are good only while the object lives, whereas Make hands back the bytes
// themselves, which do not depend on the directory.
class ImageFiles {
public:
    ImageFiles()
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array,
        // not a string literal.
        char pattern[] = "/tmp/imagedecode.XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Dir = made != nullptr ? made : "/tmp";
    }
    ~ImageFiles() { std::system(("rm -rf '" + m_Dir + "'").c_str()); }

    // Writes the known picture as a PAM file (with alpha, or without when opaque) and returns its path.
    std::string WriteKnown(bool alpha)
    {
        // The two variants have different names, so a test can hold both files at once.
        std::string path = m_Dir + (alpha ? "/known.pam" : "/known_rgb.pam");
        std::ofstream out(path, std::ios::binary);
        // A PAM header is plain text up to ENDHDR; DEPTH must equal the number of bytes written
        // per pixel below, since MAXVAL 255 means one byte per sample.
        out << "P7\nWIDTH 4\nHEIGHT 2\nDEPTH " << (alpha ? 4 : 3) << "\nMAXVAL 255\nTUPLTYPE "
            << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
        // KNOWN lies row by row from the top, which is the order PAM expects, with no padding
        // between rows: 4 x 2 pixels take 32 bytes with alpha and 24 without.
        for (const Pixel& p : KNOWN) {
            out.put(char(p.r)).put(char(p.g)).put(char(p.b));
            if (alpha) out.put(char(p.a));
        }
        return path;
    }

    // Runs convert with the arguments and the output name; the bytes of the made file ("" on failure).
    std::string Make(const std::string& arguments, const std::string& output)
    {
        // The output is "format:name": for "png32:a.png" the file is a.png in the directory and
        // the command ends in "png32:" plus that path. Without a colon, find gives npos, and npos
        // + 1 wraps to 0, so the whole text is the name.
        std::string path = m_Dir + "/" + output.substr(output.find(':') + 1);
        std::string command = Converter() + " " + arguments + " " + (output.find(':') != std::string::npos ?
                              output.substr(0, output.find(':') + 1) : "") + path + " 2>/dev/null";
        // The arguments went to the shell unquoted, so it splits them at blanks and quotes inside
        // them group words. Error output is discarded, so the empty result is the only sign of
        // failure and callers must test for it.
        if (std::system(command.c_str()) != 0) return "";
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    std::string m_Dir;
};

const uint8_t* Bytes(const std::string& s)
{
    // The pointer is good only while the string lives and is not changed.
    return reinterpret_cast<const uint8_t*>(s.data());
}

Pixel At(const uint8_t* pixels, int width, int x, int y)
{
    // Rows follow each other without padding, four bytes per pixel. In a picture 4 wide, pixel (1,
    // 1) starts at byte (1 * 4 + 1) * 4 = 20.
    const uint8_t* p = pixels + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult SamePixel(const Pixel& got, const Pixel& want, int tolerance = 0)
{
    // The channels are compared as int, so a difference such as 10 - 20 is -10 and does not wrap.
    // The tolerance is inclusive and applies to alpha too.
    auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b) && near(got.a, want.a)) {
        return ::testing::AssertionSuccess();
    }
    // Without the casts the stream would print uint8_t values as characters.
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a) << ")";
}

// Decodes a PNG through the held decoder, copies the pixels out and releases the decoder.
std::vector<uint8_t> DecodePNG(const std::string& file, int* width, int* height)
{
    uint8_t* pixels = LoadPNGFromMemory(file.data(), int(file.size()), width, height, true);
    std::vector<uint8_t> copy;
    // The size is used only after a successful decode; a failed one leaves -1 in both numbers. The
    // empty vector is then the sign of failure.
    if (pixels != nullptr) copy.assign(pixels, pixels + size_t(*width) * size_t(*height) * 4);
    // The pixels belong to the decoder, so this must follow the copy. It cannot be left out
    // either: while an image is held, the next load would return that one instead of decoding its
    // own data.
    FreeLoadedPNG();
    return copy;
}

// ---------------------------------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------------------------------

TEST(ImageDecode, PngKindsGiveExactRgba)
{
    ImageFiles files;
    std::string rgba = files.WriteKnown(true);
    std::string rgb = files.WriteKnown(false);
    struct Case {
        const char* name;
        std::string arguments;
        const char* output;
        bool keepsAlpha;   // false: every pixel opaque
        bool halfAlpha;    // the half-transparent pixel keeps its 128
    };
    // The prefix of the output name selects the PNG kind: png32 and png24 store 8 bits per channel
    // with and without alpha, png64 stores 16 bits per channel, and png8 stores palette indexes.
    const Case cases[] = {
        {"RGBA", rgba, "png32:a.png", true, true},
        {"RGB", rgb, "png24:b.png", false, false},
        {"16-bit RGBA", rgba + " -depth 16", "png64:c.png", true, true},
        {"interlaced RGBA", rgba + " -interlace PNG", "png32:d.png", true, true},
        {"palette with tRNS", rgba, "png8:e.png", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = files.Make(c.arguments, c.output);
        ASSERT_FALSE(file.empty());
        int width = 0, height = 0;
        std::vector<uint8_t> pixels = DecodePNG(file, &width, &height);
        // The sizes are asserted, not just expected, because At below does no bounds checking: 4 *
        // 2 * 4 = 32 bytes must be there.
        ASSERT_EQ(width, 4);
        ASSERT_EQ(height, 2);
        ASSERT_EQ(pixels.size(), 32u);
        for (int i = 0; i < 8; i++) {
            Pixel want = KNOWN[i];
            // Index i runs along the rows, so 6 is column 2 of row 1, the half transparent pixel.
            Pixel got = At(pixels.data(), 4, i % 4, i / 4);
            // This must come before the test for zero alpha: in the RGB case pixel 5 is then
            // wanted as (10, 20, 30, 255) and its colour is compared as well.
            if (!c.keepsAlpha) want.a = 255;
            // The colour beneath a fully transparent pixel is invisible and may not survive
            // encoding, so only its alpha is checked.
            if (want.a == 0) {
                EXPECT_EQ(got.a, 0) << "pixel " << i;
                continue;
            }
            if (!c.halfAlpha && want.a == 128) continue;   // a palette cannot hold it exactly
            EXPECT_TRUE(SamePixel(got, want)) << "pixel " << i;
        }
    }
}

TEST(ImageDecode, PngGreyAndLowBitDepthsBecomeRgba)
{
    ImageFiles files;
    std::string grey = files.Make("-size 3x1 xc:gray50 -fill black -draw 'point 0,0' -fill white -draw 'point 2,0' "
                                  "-type Grayscale", "png:grey.png");
    // At one bit per pixel, nine pixels need two bytes, so the last one checks that unpacking goes
    // on correctly into the second byte.
    std::string bilevel = files.Make("-size 9x1 xc:white -fill black -draw 'point 4,0' -type Bilevel -depth 1",
                                     "png:bits.png");
    ASSERT_FALSE(grey.empty());
    ASSERT_FALSE(bilevel.empty());
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = DecodePNG(grey, &width, &height);
    ASSERT_EQ(width, 3);
    EXPECT_TRUE(SamePixel(At(pixels.data(), 3, 0, 0), {0, 0, 0, 255}));
    // Half of 255 is 127.5, so the tolerance of 1 lets the converter round either way.
    EXPECT_TRUE(SamePixel(At(pixels.data(), 3, 1, 0), {127, 127, 127, 255}, 1));
    EXPECT_TRUE(SamePixel(At(pixels.data(), 3, 2, 0), {255, 255, 255, 255}));
    pixels = DecodePNG(bilevel, &width, &height);
    ASSERT_EQ(width, 9);
    for (int x = 0; x < 9; x++) {
        // The single grey sample must appear in all three colour channels, with an opaque alpha
        // added.
        uint8_t v = x == 4 ? 0 : 255;
        EXPECT_TRUE(SamePixel(At(pixels.data(), 9, x, 0), {v, v, v, 255})) << x;
    }
}

// Follows one decoder through its states: load, load while held, release, release again, size
// query, and decoding into a given block. The order matters, because each step relies on the
// previous one having left nothing held.
TEST(ImageDecode, HeldPngProtocol)
{
    ImageFiles files;
    std::string first = files.Make("-size 3x2 xc:red", "png32:first.png");
    std::string second = files.Make("-size 5x7 xc:blue", "png32:second.png");
    int width = 0, height = 0;

    // A second load while the first is held gives the first image back.
    uint8_t* a = LoadPNGFromMemory(first.data(), int(first.size()), &width, &height, true);
    ASSERT_NE(a, nullptr);
    uint8_t* b = LoadPNGFromMemory(second.data(), int(second.size()), &width, &height, true);
    // The same pointer, and below it the size 3 x 2 and not 5 x 7, show that the second file was
    // not decoded.
    EXPECT_EQ(a, b);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    FreeLoadedPNG();
    FreeLoadedPNG();   // nothing held: nothing happens

    EXPECT_TRUE(GetPNGSize(second.data(), int(second.size()), &width, &height, true));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 7);
    // GetPNGSize released the decoder, so the next load decodes.
    b = LoadPNGFromMemory(second.data(), int(second.size()), &width, &height, false);
    ASSERT_NE(b, nullptr);
    // Pixel (4, 6) is the last one of the 5 x 7 image, so the decode must have reached the end.
    EXPECT_TRUE(SamePixel(At(b, 5, 4, 6), {0, 0, 255, 255}));
    FreeLoadedPNG();

    // Into the caller's block, which the decoder takes over and releases.
    void* block = MemoryManager::Alloc(5 * 7 * 4, __FILE__, __LINE__, true);
    uint8_t* c = LoadPNGIntoBuffer(second.data(), int(second.size()), &width, &height, block, false);
    // Equal pointers mean the pixels were written straight into the block. The test does not free
    // it itself, as FreeLoadedPNG would then release it a second time.
    EXPECT_EQ(c, block);
    FreeLoadedPNG();
    // A block too small for the image fails the decode (and is released with the decoder).
    block = MemoryManager::Alloc(16, __FILE__, __LINE__, true);
    // The image needs 5 * 7 * 4 = 140 bytes and the block has 16. The capture only keeps the
    // failure text out of the test output; the text is not compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadPNGIntoBuffer(second.data(), int(second.size()), &width, &height, block, false), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(width, -1);

    EXPECT_TRUE(PNG_ReadTextureInfo(second.data(), int(second.size()), &width, &height));
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 7);
}

TEST(ImageDecode, PngFailuresReportOnTheConsole)
{
    ImageFiles files;
    std::string png = files.Make("-size 8x8 xc:red", "png32:f.png");
    int width = 0, height = 0;
    struct Case {
        std::string data;
        const char* console;
    };
    // Seven bytes are one short of the 8-byte PNG signature, so that case fails as not a PNG.
    // Forty bytes hold the signature and the 25-byte IHDR chunk, 33 in all, and stop inside the
    // header of the next chunk, so the failure comes from reading.
    const Case cases[] = {
        {"", "Not a PNG"},
        {"GIF89a not a png at all", "Not a PNG"},
        {png.substr(0, 7), "Not a PNG"},
        {png.substr(0, 40), "ReadPNG :: a PNG error occured"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(LoadPNGFromMemory(c.data.data(), int(c.data.size()), &width, &height, true), nullptr);
        // The comparison is exact, so an added line end or a second message would fail it too.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
        // Keeps the cases independent: whatever a load left behind cannot be returned to the next
        // one.
        FreeLoadedPNG();
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GetPNGSize("nope", 4, &width, &height, true));
    // Thirty bytes pass the signature check but end within the checksum of IHDR, so this reports a
    // read error, unlike the line before.
    EXPECT_FALSE(PNG_ReadTextureInfo(png.data(), 30, &width, &height));
    // The texts carry no line end: consecutive ones join on one console line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not a PNGgetTextureInfo :: a PNG error occured");
}

// ---------------------------------------------------------------------------------------------------
// JPEG and GIF
// ---------------------------------------------------------------------------------------------------

TEST(ImageDecode, JpegFlatColoursWithinTolerance)
{
    ImageFiles files;
    struct Case {
        const char* arguments;
        const char* output;
        Pixel want;
    };
    // One flat colour per picture leaves no edges for the lossy compression to blur, so a small
    // tolerance is enough. JPEG stores no alpha, so 255 has to come from the decoder, and the grey
    // picture must come out with three equal channels.
    const Case cases[] = {
        {"-size 16x8 xc:'rgb(200,100,50)' -quality 95", "jpg:colour.jpg", {200, 100, 50, 255}},
        {"-size 16x8 xc:'gray(100)' -type Grayscale -quality 95", "jpg:grey.jpg", {100, 100, 100, 255}},
        {"-size 16x8 xc:'rgb(20,220,120)' -quality 95 -interlace JPEG", "jpg:progressive.jpg", {20, 220, 120, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string file = files.Make(c.arguments, c.output);
        ASSERT_FALSE(file.empty());
        int width = 0, height = 0;
        uint8_t* pixels = LoadJPEGFromMemory(file.data(), int(file.size()), &width, &height, true);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        // With a tolerance of 3, a wanted red of 200 accepts 197 to 203.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++) EXPECT_TRUE(SamePixel(At(pixels, 16, x, y), c.want, 3)) << x << "," << y;
        // These pixels belong to the caller, unlike those of a PNG, which stay with the held
        // decoder.
        MemoryManager::Free(pixels);
    }
}

TEST(ImageDecode, GifExactColoursAndTransparency)
{
    ImageFiles files;
    std::string gif = files.Make(files.WriteKnown(true), "gif:known.gif");
    ASSERT_FALSE(gif.empty());
    int width = 0, height = 0;
    uint8_t* pixels = LoadGIFFromMemory(gif.data(), int(gif.size()), &width, &height, true);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 2);
    for (int i = 0; i < 8; i++) {
        Pixel got = At(pixels, 4, i % 4, i / 4);
        // A GIF pixel is either opaque or fully transparent, so pixel 6 with its alpha of 128 has
        // no exact counterpart and neither branch checks it. The others are exact because eight
        // colours fit in a palette.
        if (KNOWN[i].a == 0) {
            EXPECT_EQ(got.a, 0) << i;
        } else if (KNOWN[i].a == 255) {
            EXPECT_TRUE(SamePixel(got, KNOWN[i])) << i;
        }
    }
    MemoryManager::Free(pixels);

    // With the graphic-control block's transparency flag cleared, its index byte no longer applies.
    size_t control = gif.find("\x21\xF9\x04", 0, 3);
    ASSERT_NE(control, std::string::npos);
    std::string opaque = gif;
    // Bit 0 of the flags byte is the transparency flag. Clearing only that bit leaves the other
    // flags and the index byte as they were, and the change is made in a copy because the intact
    // file is used again below.
    opaque[control + 3] = char(opaque[control + 3] & ~1);
    pixels = LoadGIFFromMemory(opaque.data(), int(opaque.size()), &width, &height, true);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(At(pixels, 4, i % 4, i / 4).a, 255) << i;
    MemoryManager::Free(pixels);

    // The whole file is read: one that ends without its trailer, after a whole first image, gives nothing.
    ASSERT_EQ(gif.back(), ';');
    std::string untrailed = gif.substr(0, gif.size() - 1);
    EXPECT_EQ(LoadGIFFromMemory(untrailed.data(), int(untrailed.size()), &width, &height, true), nullptr);
}

// A PNG of opaque RGB pixels of one colour, written here: the image tool refuses sides above 16384.
std::string SolidPNG(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    // PNG numbers are big-endian: 20000 is 0x4E20 and is written as 00 00 4E 20.
    auto put32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    // A chunk is its body length, four type letters, the body and a checksum. The length counts
    // the body alone, while the checksum covers type and body together. Each call appends to png,
    // so the order of the calls is the order in the file.
    auto chunk = [&](const char* type, const std::string& body) {
        std::string typed = std::string(type, 4) + body;
        put32(png, uint32_t(body.size()));
        png += typed;
        put32(png, uint32_t(crc32(0, Bytes(typed), uInt(typed.size()))));
    };
    std::string header;
    put32(header, width);
    put32(header, height);
    // The length is given because the zero bytes would otherwise end the literal. The values are
    // bit depth 8, colour type 2 for RGB, then the standard compression, the standard filter
    // method and no interlacing.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // Every PNG row starts with a filter byte, 0 for unfiltered. A row of 20000 pixels therefore
    // takes 1 + 3 * 20000 = 60001 bytes.
    std::string row(1, '\0');
    for (uint32_t x = 0; x < width; x++) row += {char(r), char(g), char(b)};
    std::string raw;
    for (uint32_t y = 0; y < height; y++) raw += row;
    // compressBound gives the largest size the result can have. compress then replaces it with the
    // real size, and the string must be trimmed to that before the chunk length is taken from it.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, Bytes(raw), uLong(raw.size()));
    packed.resize(packedSize);
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return png;
}

// An image wider than any texture decodes whole and silently: a sprite strip of many frames is cut into
// its frames only after decoding.
TEST(ImageDecode, WideStripsDecodeWhole)
{
    std::string png = SolidPNG(20000, 2, 255, 0, 0);
    int width = 0, height = 0;
    testing::internal::CaptureStdout();
    uint8_t* pixels = LoadPNGFromMemory(png.data(), int(png.size()), &width, &height, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 20000);
    EXPECT_EQ(height, 2);
    // The last pixel of the second row would be wrong or missing if the width had been limited or
    // the rows cut.
    EXPECT_TRUE(SamePixel(At(pixels, width, 19999, 1), {255, 0, 0, 255}));
    FreeLoadedPNG();
}

// ---------------------------------------------------------------------------------------------------
// Damaged data
// ---------------------------------------------------------------------------------------------------

// Cuts and bit flips of each format: every decode either fails or gives an image of the original's size,
// with no read outside the data (the sanitizers watch) and nothing left held.
TEST(ImageDecode, DamagedImagesFailCleanly)
{
    ImageFiles files;
    struct Format {
        const char* name;
        std::string file;
        // The shared signature lets one loop drive all the decoders; comparing this pointer later
        // tells which header to alter and how to release the result.
        uint8_t* (*load)(const void*, int, int*, int*, bool);
    };
    // The fixed seed asks for the same plasma picture each time, and the interlaced and
    // progressive files make the decoders work in several passes.
    Format formats[] = {
        {"png", files.Make("-seed 3 -size 40x30 plasma: -interlace PNG", "png32:p.png"), LoadPNGFromMemory},
        {"jpeg", files.Make("-seed 3 -size 40x30 plasma:", "jpg:p.jpg"), LoadJPEGFromMemory},
        {"progressive jpeg", files.Make("-seed 3 -size 40x30 plasma: -interlace JPEG", "jpg:q.jpg"), LoadJPEGFromMemory},
        {"gif", files.Make("-seed 3 -size 40x30 plasma: -interlace GIF", "gif:p.gif"), LoadGIFFromMemory},
    };
    for (Format& format : formats) {
        SCOPED_TRACE(format.name);
        ASSERT_FALSE(format.file.empty());
        const std::string& file = format.file;
        std::vector<std::string> damaged;
        // The small cuts fall in and around the headers: 8 ends the PNG signature, 6 the GIF
        // signature and 13 the GIF screen descriptor. Taking 12 bytes off the end removes exactly
        // the IEND chunk of a PNG.
        for (size_t cut : {size_t(0), size_t(1), size_t(6), size_t(8), size_t(13), size_t(26), size_t(40),
                           file.size() / 3, file.size() / 2, file.size() - 12, file.size() - 1}) {
            damaged.push_back(file.substr(0, std::min(cut, file.size())));
        }
        // A fixed start value gives the same sequence of flips each run, so a failure can be
        // repeated. The multiplication wraps at 32 bits, which is well defined for unsigned
        // numbers.
        uint32_t state = 12345;
        for (int flip = 0; flip < 60; flip++) {
            state = state * 1664525u + 1013904223u;
            std::string copy = file;
            // The first 30 flips stay within the first 200 bytes, where the headers are, and the
            // rest fall anywhere. The shift drops the low bits, which repeat soonest in such a
            // generator.
            size_t at = flip < 30 ? (state >> 8) % std::min<size_t>(file.size(), 200) : (state >> 8) % file.size();
            // The top three bits of the state give a number from 0 to 7, the bit to flip.
            copy[at] = char(copy[at] ^ (1 << (state >> 29)));
            damaged.push_back(copy);
        }
        // A header that claims an enormous image.
        std::string huge = file;
        // Width and height of a PNG are the eight bytes from offset 16; both become 0x7FFF, or
        // 32767, about 1.07 billion pixels in all.
        if (format.load == LoadPNGFromMemory) {
            huge.replace(16, 8, std::string("\x00\x00\x7F\xFF\x00\x00\x7F\xFF", 8));
            // The checksum covers the type and 13 body bytes from offset 12 and is stored at 29.
            // It has to be renewed after the change, or the decoder could refuse the chunk for its
            // checksum before the size matters.
            uint32_t crc = uint32_t(crc32(0, Bytes(huge) + 12, 17));
            for (int i = 0; i < 4; i++) huge[29 + i] = char(crc >> (24 - 8 * i));
        } else if (format.load == LoadGIFFromMemory) {
            // In a GIF, bytes 6 to 9 are the screen width and height, two bytes each, so both
            // become 65535.
            huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF);
        }
        damaged.push_back(huge);

        testing::internal::CaptureStdout();
        for (const std::string& data : damaged) {
            // Copied into a block of exactly its size, so that any read past the end is caught.
            std::vector<uint8_t> exact(data.begin(), data.end());
            // Negative start values make the checks below fail if a decoder returns pixels without
            // setting the size.
            int width = -7, height = -7;
            // data() of an empty vector may or may not be null, so the empty case passes null
            // explicitly.
            uint8_t* pixels = format.load(exact.empty() ? nullptr : exact.data(), int(exact.size()), &width, &height, true);
            if (pixels != nullptr) {
                EXPECT_GT(width, 0);
                EXPECT_GT(height, 0);
                // The size is only held to the limit, because a flipped bit may change the
                // dimensions in the header. Widening before the multiplication keeps the product
                // from overflowing an int.
                EXPECT_LE(int64_t(width) * height, IMAGE_MAX_PIXELS);
                // Reading the last byte lets the sanitizer notice a block smaller than the
                // reported size; volatile keeps the compiler from dropping the read.
                volatile uint8_t last = pixels[size_t(width) * size_t(height) * 4 - 1];
                (void)last;
            }
            // A PNG left held would be returned by the next load and hide the remaining damaged
            // files. The other formats give a block of their own, and Free is also called with
            // null after a failed decode.
            if (format.load == LoadPNGFromMemory) {
                FreeLoadedPNG();
            } else {
                MemoryManager::Free(pixels);
            }
        }
        testing::internal::GetCapturedStdout();
    }
}

// ---------------------------------------------------------------------------------------------------
// Halving
// ---------------------------------------------------------------------------------------------------

TEST(ImageDecode, HalvingTakesTruncatedBlockMeans)
{
    // 4 x 4 to 2 x 2 in place: each destination pixel is its 2 x 2 block's mean per channel, truncated.
    uint8_t bytes[4 * 4 * 4];
    // The largest value is 63 * 3 + 3 = 192, so nothing wraps, and the uneven steps leave
    // remainders for the truncation to drop.
    for (int i = 0; i < 64; i++) bytes[i] = uint8_t(i * 3 + (i % 5));
    uint8_t source[64];
    // Halving in place overwrites its own input, so the expected means must come from a copy made
    // beforehand.
    std::copy(bytes, bytes + 64, source);
    auto* words = reinterpret_cast<uint32_t*>(bytes);
    HalfTextureRGBA(2, 2, words, 4, 4, words);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++) {
            for (int c = 0; c < 4; c++) {
                auto s = [&](int sx, int sy) { return source[(sy * 4 + sx) * 4 + c]; };
                // The sum is an int, at most 1020, so it cannot overflow a byte before the shift.
                // For the first channel of the first block it is 0 + 16 + 49 + 60 = 125, which
                // gives 31.
                int mean = (s(2 * x, 2 * y) + s(2 * x + 1, 2 * y) + s(2 * x, 2 * y + 1) + s(2 * x + 1, 2 * y + 1)) >> 2;
                // The result is packed at its new width of 2, not left at the source's row spacing
                // of 4.
                EXPECT_EQ(bytes[(y * 2 + x) * 4 + c], mean) << x << "," << y << "," << c;
            }
        }
    }

    // 3-byte pixels, 2 x 2 to 1 x 1, with the console line first.
    uint8_t rgb[12] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 14, 24, 35};
    // The fourth byte is a guard: the pointer passed is to uint32_t, yet a 3-byte pixel must leave
    // the 99 alone.
    uint8_t out[4] = {0, 0, 0, 99};
    testing::internal::CaptureStdout();
    HalfTextureRGB(1, 1, reinterpret_cast<uint32_t*>(out), 2, 2, reinterpret_cast<uint32_t*>(rgb));
    // rfind from position 0 is a test for the beginning of the text; the addresses after it differ
    // between runs and are not compared.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("HalfTextureRGB( 1, 1, 0x", 0), 0u);
    // The sums are 47, 87 and 128; divided by 4 and truncated they give 11, 21 and 32.
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 21);
    EXPECT_EQ(out[2], 32);
    EXPECT_EQ(out[3], 99);

    // Odd sources stay inside their last row and column.
    uint32_t odd[3] = {0x04040404u, 0x08080808u, 0x10101010u};
    uint32_t one = 0;
    HalfTextureRGBA(1, 1, &one, 3, 1, odd);
    // The mean of 4 and 8 is 6 in each byte. The third pixel, 0x10, has no partner and must not
    // count, and there is no second row to read.
    EXPECT_EQ(one, 0x06060606u);
}

}  // namespace
