// 32-bit bitmaps, platform bitmaps and their loader, bitmap files, and the built-in images.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

using Bitmap = std::unique_ptr<CBitmap32>;
using Platform = std::unique_ptr<IBitmap>;

// The index y * width + x treats the rows as packed with no padding, and nothing is range-checked.
// An invalid bitmap has null pixels, so a caller must be sure the bitmap is valid and that x and y
// lie inside it.
uint32_t PixelAt(const CBitmap32& bitmap, int x, int y)
{
    return bitmap.GetData()->pixels[y * bitmap.GetWidth() + x];
}

// A bitmap of the given pixels (0xAARRGGBB), built through a 32-bit platform bitmap.
Bitmap Make(int width, int height, const std::vector<uint32_t>& pixels)
{
    // No pixel format is set, so this relies on a fresh TBitmap being 32-bit.
    // CBitmap32FromBitmap32 refuses a 24-bit source.
    Platform platform(TBitmap::Create());
    platform->SetWidth(width);
    platform->SetHeight(height);
    uint8_t* row = nullptr;
    int stride = 0;
    platform->Lock(0, &row, &stride);
    // Only row 0 is locked; later rows are reached through the returned stride, which is in bytes.
    // The vector must hold at least width * height entries, since each row copies width * 4 bytes
    // without a check.
    for (int y = 0; y < height; y++) memcpy(row + y * stride, &pixels[size_t(y) * width], size_t(width) * 4);
    platform->Unlock(0);
    // The platform bitmap is destroyed on return, so the result has to own its pixels.
    return Bitmap(CBitmap32::CBitmap32FromBitmap32(platform.get(), false, false, 0));
}

// A 24-bit platform bitmap of the given pixels (0xRRGGBB).
Platform Make24(int width, int height, const std::vector<uint32_t>& pixels)
{
    Platform platform(TBitmap::Create());
    platform->SetPixelFormat(BITMAP_FORMAT_24);
    platform->SetWidth(width);
    platform->SetHeight(height);
    uint8_t* row = nullptr;
    int stride = 0;
    platform->Lock(0, &row, &stride);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[size_t(y) * width + x];
            uint8_t* out = row + y * stride + x * 3;
            // The bytes go out as blue, green, red: 0x102030 is stored as 30, 20, 10 (hex). The
            // top byte of the input is ignored.
            out[0] = uint8_t(p);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p >> 16);
        }
    return platform;
}

// ---------------------------------------------------------------------------------------------------
// CBitmap32
// ---------------------------------------------------------------------------------------------------

TEST(Bitmap32, FilledAndConvertedPixels)
{
    // Sizes below 1 are raised to 1, so 0 x -5 gives a single pixel of 4 bytes. The colour is
    // stored with alpha FF.
    Bitmap filled(CBitmap32::CBitmap32Filled(0, -5, 0x0000FF));
    ASSERT_TRUE(filled->IsValid());
    EXPECT_EQ(filled->GetWidth(), 1);
    EXPECT_EQ(filled->GetHeight(), 1);
    EXPECT_EQ(filled->GetData()->dataSize, 4);
    EXPECT_EQ(PixelAt(*filled, 0, 0), 0xFF0000FFu);  // red: the bytes R, G, B, A

    // 100000 x 100000 pixels at 4 bytes each is 40,000,000,000 bytes, more than a 32-bit size can
    // hold. The result must be an invalid object with null pixels, not a null pointer or a bitmap
    // with a wrapped size.
    Bitmap big(CBitmap32::CBitmap32Filled(100000, 100000, 0));
    EXPECT_FALSE(big->IsValid());
    EXPECT_EQ(big->GetData()->pixels, nullptr);

    // A 24-bit bitmap whose first pixel bytes are 10, 20, 30: blue 10, green 20, red 30, opaque.
    Platform platform(TBitmap::Create());
    platform->SetPixelFormat(BITMAP_FORMAT_24);
    platform->SetWidth(2);
    platform->SetHeight(1);
    // Both out pointers may be null when only the start of the pixels is wanted. The second pixel
    // is never written, yet it is expected to read as opaque black, so Lock has to hand out zeroed
    // memory.
    uint8_t* pixels = platform->Lock(0, nullptr, nullptr);
    pixels[0] = 10, pixels[1] = 20, pixels[2] = 30;
    Bitmap opaque(CBitmap32::CBitmap32FromBitmap(platform.get(), false, false));
    EXPECT_EQ(PixelAt(*opaque, 0, 0), 0xFF1E140Au);
    EXPECT_EQ(PixelAt(*opaque, 1, 0), 0xFF000000u);

    // Alpha is dropped by the opaque copy and kept by the direct one; other formats and null are refused.
    Platform with32(TBitmap::Create());
    with32->SetWidth(1);
    with32->SetHeight(1);
    uint32_t translucent = 0x40302010u;
    memcpy(with32->Lock(0, nullptr, nullptr), &translucent, 4);
    EXPECT_EQ(PixelAt(*Bitmap(CBitmap32::CBitmap32FromBitmapEx(with32.get(), false, false, false)), 0, 0), 0xFF302010u);
    EXPECT_EQ(PixelAt(*Bitmap(CBitmap32::CBitmap32FromBitmapEx(with32.get(), false, false, true)), 0, 0), 0x40302010u);
    // This source is the 24-bit one from above. A refusal still returns an object, which is why
    // the result can be asked IsValid without a null check.
    EXPECT_FALSE(Bitmap(CBitmap32::CBitmap32FromBitmap32(platform.get(), false, false, 0))->IsValid());
    EXPECT_FALSE(Bitmap(CBitmap32::CBitmap32FromBitmap(nullptr, false, false))->IsValid());
    Platform eightBit(TBitmap::Create());
    eightBit->SetPixelFormat(BITMAP_FORMAT_8);
    eightBit->SetWidth(2);
    eightBit->SetHeight(2);
    eightBit->Lock(0, nullptr, nullptr);
    EXPECT_FALSE(Bitmap(CBitmap32::CBitmap32FromBitmap(eightBit.get(), false, false))->IsValid());
}

TEST(Bitmap32, RemoveBackgroundFillsAndSmooths)
{
    const uint32_t K = 0x00FF00FF, A = 0x00102030, B = 0x00405060;
    std::vector<uint32_t> pixels = {K, A, K, K, B, K};
    Platform source = Make24(3, 2, pixels);

    Bitmap removed(CBitmap32::CBitmap32FromBitmap(source.get(), true, false));
    // Removed pixels get alpha 0 and also the colour of the visible pixel beside them. At (0,0)
    // the right neighbour A is used rather than the diagonal B; at (0,1) it is B.
    const uint32_t want[6] = {A, 0xFF000000u | A, A, B, 0xFF000000u | B, B};
    for (int i = 0; i < 6; i++) EXPECT_EQ(PixelAt(*removed, i % 3, i / 3), want[i]) << i;

    // Each visible pixel lies next to four transparent ones: it loses 4 x 32 of alpha.
    Bitmap smoothed(CBitmap32::CBitmap32FromBitmap(source.get(), true, true));
    // Pixel (1,0) has transparent neighbours at left, right, lower left and lower right, so 255 -
    // 4 * 32 = 127 = 0x7F. The visible pixel below costs nothing, and neither do positions outside
    // the image.
    EXPECT_EQ(PixelAt(*smoothed, 1, 0), 0x7F000000u | A);
    EXPECT_EQ(PixelAt(*smoothed, 1, 1), 0x7F000000u | B);
    EXPECT_EQ(PixelAt(*smoothed, 0, 0), A);
    // smooth without removeBack does nothing.
    EXPECT_EQ(PixelAt(*Bitmap(CBitmap32::CBitmap32FromBitmap(source.get(), false, true)), 0, 0), 0xFF000000u | K);
}

TEST(Bitmap32, RegionCopyAndAssign)
{
    std::vector<uint32_t> pixels(12);
    // Each pixel carries its own index y * 4 + x, so a copied value shows where it came from.
    // Region pixel (0,0) is source (1,1) = 5, and region pixel (2,1) is source (3,2) = 11 = 0x0B.
    for (int i = 0; i < 12; i++) pixels[i] = 0xFF000000u + uint32_t(i);
    Bitmap source = Make(4, 3, pixels);

    Bitmap region(CBitmap32::CBitmap32Region(*source, 1, 1, 3, 2));
    ASSERT_TRUE(region->IsValid());
    EXPECT_EQ(region->GetWidth(), 3);
    EXPECT_EQ(PixelAt(*region, 0, 0), 0xFF000005u);
    EXPECT_EQ(PixelAt(*region, 2, 1), 0xFF00000Bu);
    EXPECT_TRUE(Bitmap(CBitmap32::CBitmap32Region(*source, 0, 0, 4, 3))->IsValid());

    struct Case {
        int x, y, width, height;
    };
    // A region has to lie wholly inside the 4 x 3 source and is refused, not clipped: 1 + 4
    // exceeds the width and 1 + 3 the height. Negative origins and empty or negative sizes fail
    // too. In the last case x + width overflows a signed 32-bit int, so a plain sum compared with
    // the width could not be relied on.
    const Case refused[] = {{1, 0, 4, 1}, {0, 1, 1, 3}, {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 0, 1},
                            {0, 0, 1, -2}, {2147483647, 0, 2, 1}};
    for (const Case& c : refused) {
        Bitmap bad(CBitmap32::CBitmap32Region(*source, c.x, c.y, c.width, c.height));
        EXPECT_FALSE(bad->IsValid()) << c.x << " " << c.y << " " << c.width << " " << c.height;
        EXPECT_EQ(bad->GetData()->pixels, nullptr);
    }
    CBitmap32 invalid;
    EXPECT_FALSE(Bitmap(CBitmap32::CBitmap32Region(invalid, 0, 0, 1, 1))->IsValid());

    Bitmap copy(CBitmap32::CBitmap32Copy(*source));
    ASSERT_TRUE(copy->IsValid());
    // The copy must have its own buffer. The compared length is 4 * 3 pixels * 4 bytes = 48.
    EXPECT_NE(copy->GetData()->pixels, source->GetData()->pixels);
    EXPECT_EQ(memcmp(copy->GetData()->pixels, source->GetData()->pixels, 48), 0);
    EXPECT_FALSE(Bitmap(CBitmap32::CBitmap32Copy(invalid))->IsValid());

    // Assign replaces the size as well as the pixels: 4 x 3 becomes 3 x 2, which is 24 bytes.
    copy->Assign(*region);
    EXPECT_EQ(copy->GetWidth(), 3);
    EXPECT_EQ(copy->GetData()->dataSize, 24);
    EXPECT_EQ(PixelAt(*copy, 0, 0), 0xFF000005u);
    // Assigning a bitmap to itself must keep its content. Releasing the old buffer before copying,
    // with no check for this case, would read freed memory.
    copy->Assign(*copy);
    EXPECT_EQ(PixelAt(*copy, 0, 0), 0xFF000005u);
}

TEST(Bitmap32, StretchBoundingBoxAndAlpha)
{
    Bitmap two = Make(2, 1, {0xFF000001u, 0xFF000002u});
    // Stretch repeats source pixels and does not blend them: target columns 0 and 1 come from
    // source 0, columns 2 and 3 from source 1.
    two->Stretch(4, 1);
    ASSERT_EQ(two->GetWidth(), 4);
    const uint32_t doubled[4] = {0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000002u};
    for (int x = 0; x < 4; x++) EXPECT_EQ(PixelAt(*two, x, 0), doubled[x]);
    uint32_t* before = two->GetData()->pixels;
    two->Stretch(4, 1);
    // Stretching to the present size keeps the same buffer, so pointers taken before stay usable
    // in that case. A size of zero or less is ignored and leaves the bitmap as it was.
    EXPECT_EQ(two->GetData()->pixels, before);
    two->Stretch(0, 5);
    two->Stretch(3, -1);
    EXPECT_EQ(two->GetWidth(), 4);
    two->Stretch(1, 1);
    EXPECT_EQ(PixelAt(*two, 0, 0), 0xFF000001u);

    struct Case {
        std::vector<std::pair<int, int>> visible;
        int32_t box[4];
    };
    // A box is left, top, right, bottom, with the last two inclusive, so one visible pixel gives
    // equal corners. In the third case x runs over 1, 5, 2 and y over 6, 0, 3, which gives 1, 0,
    // 5, 6. With nothing visible the box comes out inverted as 7, 7, 0, 0, so left > right marks
    // an empty image.
    const Case cases[] = {
        {{}, {7, 7, 0, 0}},
        {{{3, 2}}, {3, 2, 3, 2}},
        {{{1, 6}, {5, 0}, {2, 3}}, {1, 0, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(64, 0x00FFFFFFu);
        // Visibility depends on alpha alone: black with alpha 1 counts, while the white background
        // with alpha 0 does not.
        for (auto [x, y] : c.visible) pixels[size_t(y) * 8 + x] = 0x01000000u;
        Bitmap bitmap = Make(8, 8, pixels);
        int32_t* box = bitmap->GetBoundingBox();
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(c.box, c.box + 4));
        // The caller owns the returned array of four values and releases it with
        // MemoryManager::Free. The same holds for the all-zero box of an invalid bitmap below.
        MemoryManager::Free(box);
    }
    CBitmap32 invalid;
    int32_t* box = invalid.GetBoundingBox();
    EXPECT_EQ(std::vector<int32_t>(box, box + 4), std::vector<int32_t>(4, 0));
    MemoryManager::Free(box);

    // Alpha becomes min(own, mean of the other's colour) over the common area only.
    Bitmap target = Make(3, 1, {0xFF000000u, 0x10000000u, 0xFF000000u});
    Bitmap mask = Make(2, 1, {0x00300609u, 0xFFFFFFFFu});
    target->SetAlphaFromBitmap(mask.get());
    // The mask pixel has colour bytes 30, 06 and 09 (hex), with the sum 63 and the mean 21 = 0x15,
    // which is below FF and so replaces it. The mask's own alpha of 0 plays no part.
    EXPECT_EQ(PixelAt(*target, 0, 0), 0x15000000u);
    // The mask's mean here is 255, but the pixel's own alpha 0x10 is smaller and stays. Pixel 2
    // lies beyond the two-pixel mask and is left alone.
    EXPECT_EQ(PixelAt(*target, 1, 0), 0x10000000u);
    EXPECT_EQ(PixelAt(*target, 2, 0), 0xFF000000u);
    // A null mask only has to be tolerated; nothing is checked after the call.
    target->SetAlphaFromBitmap(nullptr);
}

TEST(Bitmap32, Gradients)
{
    Bitmap horizontal(CBitmap32::CBitmap32Gradient(4, 2, 0x000000, 0xFFFFFF, 0));
    // Column x takes the fraction x / width, rounded to nearest: 63.75 gives 64, 127.5 gives 128
    // and 191.25 gives 191. The last column therefore stops short of the second colour.
    const uint32_t grey[4] = {0, 64, 128, 191};
    for (int x = 0; x < 4; x++) {
        uint32_t g = grey[x];
        EXPECT_EQ(PixelAt(*horizontal, x, 1), 0xFF000000u | g << 16 | g << 8 | g) << x;
    }
    // Engine colours are 0x00BBGGRR: pure red at the top of a vertical gradient.
    Bitmap vertical(CBitmap32::CBitmap32Gradient(1, 4, 0x0000FF, 0xFF0000, 1));
    EXPECT_EQ(PixelAt(*vertical, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*vertical, 0, 2), 0xFF800080u);
    // Row 3 of 4 is three quarters of the way to the second colour: 0.75 * 255 = 191 = 0xBF in the
    // high colour byte, and the remaining 0.25 * 255 = 64 = 0x40 in the low one.
    EXPECT_EQ(PixelAt(*vertical, 0, 3), 0xFFBF0040u);

    // Shapes towards colour2 in the middle; other kinds stay black; a 1 x 1 size divides by nothing.
    Bitmap rectangle(CBitmap32::CBitmap32Gradient(8, 8, 0x000000, 0xFFFFFF, 2));
    EXPECT_EQ(PixelAt(*rectangle, 0, 5), 0xFF000000u);
    // With the centre at 4, column 3 is a quarter of the way out, so it keeps 0.75 * 255 = 191 =
    // 0xBF. Column 0 is on the edge and stays at the first colour.
    EXPECT_EQ(PixelAt(*rectangle, 3, 4), 0xFFBFBFBFu);
    Bitmap ellipse(CBitmap32::CBitmap32Gradient(8, 8, 0x000000, 0xFFFFFF, 3));
    EXPECT_EQ(PixelAt(*ellipse, 0, 0), 0xFF000000u);
    EXPECT_GT(PixelAt(*ellipse, 4, 4) & 0xFF, 0x80u);
    // Kind 4 mirrors a horizontal gradient about the middle: both ends have the first colour, and
    // column 1 is halfway through the left half of two columns, giving 0x80.
    Bitmap doubled(CBitmap32::CBitmap32Gradient(4, 1, 0x000000, 0xFFFFFF, 4));
    EXPECT_EQ(PixelAt(*doubled, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(*doubled, 1, 0), 0xFF808080u);
    EXPECT_EQ(PixelAt(*doubled, 3, 0), 0xFF000000u);
    // Both colours are white, so any blend of them would be white. The black pixel shows that an
    // unknown kind draws nothing yet still returns an opaque bitmap.
    EXPECT_EQ(PixelAt(*Bitmap(CBitmap32::CBitmap32Gradient(3, 3, 0xFFFFFF, 0xFFFFFF, 9)), 1, 1), 0xFF000000u);
    // The size 0 x -3 is raised to 1 x 1, where half the width is 0 in whole numbers. Each kind
    // has to cope with that without dividing by zero.
    for (int kind = 0; kind <= 5; kind++) {
        Bitmap tiny(CBitmap32::CBitmap32Gradient(0, -3, 0x123456, 0x654321, kind));
        EXPECT_TRUE(tiny->IsValid()) << kind;
        EXPECT_EQ(tiny->GetWidth(), 1);
    }
}

TEST(Bitmap32, StreamRecords)
{
    // Version 800 with a short sub-stream: the rest stays zero.
    MemoryStream record(0);
    // A version 800 record is version, width, height, byte count and then the raw pixel bytes.
    // Here 6 of the 16 bytes are present: the first four make 0x04030201 in little-endian order,
    // and the other two fill the low half of the next pixel.
    record.WriteInteger(800);
    record.WriteInteger(2);
    record.WriteInteger(2);
    record.WriteInteger(6);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    record.Write(bytes, 6);
    // Reading starts at the current position, which after writing is the end, so each stream is
    // rewound before it is parsed.
    record.SetPosition(0);
    Bitmap short800(CBitmap32::CBitmap32FromStream(&record));
    ASSERT_TRUE(short800->IsValid());
    EXPECT_EQ(PixelAt(*short800, 0, 0), 0x04030201u);
    EXPECT_EQ(PixelAt(*short800, 1, 0), 0x00000605u);
    EXPECT_EQ(PixelAt(*short800, 1, 1), 0u);

    // Version 540 with a compressed block of the pixels.
    MemoryStream pixels(0);
    const uint32_t words[2] = {0x11223344u, 0x55667788u};
    pixels.Write(words, 8);
    MemoryStream compressed(0);
    // A version 540 record has a flag between the version and the size, and its pixels are
    // compressed. The source stream is not rewound before WriteCompressed, which must therefore
    // take its whole content and not just what follows the position.
    compressed.WriteInteger(540);
    compressed.WriteBoolean(true);
    compressed.WriteInteger(2);
    compressed.WriteInteger(1);
    compressed.WriteCompressed(&pixels);
    compressed.SetPosition(0);
    // Capturing standard output keeps messages from the reader out of the test log; the captured
    // text is dropped.
    testing::internal::CaptureStdout();
    Bitmap from540(CBitmap32::CBitmap32FromStream(&compressed));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(from540->IsValid());
    EXPECT_EQ(PixelAt(*from540, 1, 0), 0x55667788u);

    // Damaged records: unknown version, invalid flag, sizes that cannot be, a block that does not inflate.
    struct Case {
        std::vector<int32_t> words;
        bool valid;
    };
    // A bad header makes the bitmap invalid: an unknown version, a flag of 0, a negative width,
    // 70000 * 70000 = 4,900,000,000 pixels, or a record that ends before the height. The last case
    // has a good 2 x 2 header and only its pixel block is bad, so the bitmap is valid and blank.
    // The flag is written here as an integer, so a stored boolean takes 4 bytes.
    const Case cases[] = {
        {{541, 1, 1, 1}, false},
        {{540, 0, 1, 1}, false},
        {{800, -1, 4}, false},
        {{800, 70000, 70000}, false},
        {{800, 1}, false},
        {{540, 1, 2, 2, 5, 0x12345678, 0}, true},
    };
    for (const Case& c : cases) {
        MemoryStream stream(0);
        for (int32_t w : c.words) stream.WriteInteger(w);
        stream.SetPosition(0);
        testing::internal::CaptureStdout();
        Bitmap bitmap(CBitmap32::CBitmap32FromStream(&stream));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(bitmap->IsValid(), c.valid) << c.words[0];
        if (c.valid) {
            EXPECT_EQ(PixelAt(*bitmap, 1, 1), 0u);
        }
    }
}

TEST(Bitmap32, PlatformBitmapsOutAndColourHelpers)
{
    Bitmap bitmap = Make(2, 1, {0x80112233u, 0xFF445566u});
    Platform rgb(bitmap->CreateBitmap24());
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetPixelFormat(), BITMAP_FORMAT_24);
    uint8_t* row = nullptr;
    int stride = 0;
    rgb->Lock(0, &row, &stride);
    // The rows of a 24-bit platform bitmap are packed: 2 * 3 = 6 bytes, not rounded up to a
    // multiple of 4 as in a bitmap file. Alpha is dropped here, while the 32-bit version keeps it
    // as the fourth byte.
    EXPECT_EQ(stride, 6);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));
    Platform rgba(bitmap->CreateBitmap32());
    rgba->Lock(0, &row, &stride);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80}));
    CBitmap32 invalid;
    EXPECT_EQ(invalid.CreateBitmap24(), nullptr);
    EXPECT_EQ(invalid.CreateBitmap32(), nullptr);

    // Alpha is clamped to 0..1, then truncated: 127.5 becomes 127. Colour_MergeF below rounds
    // instead, so its halfway grey is 0x80.
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127u);
    EXPECT_EQ(Colour_AlphaToByte(-1.0f), 0u);
    EXPECT_EQ(Colour_AlphaToByte(7.0f), 255u);
    // NaN fails every ordered comparison, so a simple clamp can let it through, and converting it
    // to an integer is undefined. It has to end up as 0.
    EXPECT_EQ(Colour_AlphaToByte(NAN), 0u);
    EXPECT_EQ(Colour_FromBytes(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(Colour_WithAlphaByte(int(0xAB123456), 0x7F), 0x7F123456u);
    EXPECT_EQ(Colour_MergeF(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    // Each channel is blended separately: the low byte falls to 0.75 * 255 = 0xBF and the high
    // byte rises to 0.25 * 255 = 0x40.
    EXPECT_EQ(Colour_MergeF(0x0000FF, 0xFF0000, 0.25f), 0x4000BFu);
}

// ---------------------------------------------------------------------------------------------------
// TBitmap and BitmapLoader
// ---------------------------------------------------------------------------------------------------

TEST(PlatformBitmap, StrideLockAndLoader)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(BITMAP_FORMAT_24);
    bitmap.SetWidth(10);
    EXPECT_EQ(bitmap.GetStride(), 30);
    // The stride follows the format even when the width was set earlier: 10 * 3 = 30 becomes 10 *
    // 4 = 40.
    bitmap.SetPixelFormat(BITMAP_FORMAT_32);
    EXPECT_EQ(bitmap.GetStride(), 40);
    EXPECT_EQ(bitmap.GetInfoWord(), 0);

    TBitmap square;
    square.SetWidth(4);
    square.SetHeight(4);
    uint8_t* row = nullptr;
    int stride = 0;
    // Lock returns the start of the pixels whichever row is asked for; only the row pointer moves,
    // here by 3 * 16 = 48 bytes. The block is a 52-byte header followed by 4 * 4 * 4 = 64 bytes of
    // pixels.
    uint8_t* pixels = square.Lock(3, &row, &stride);
    EXPECT_EQ(square.GetBlockSize(), 64 + 52);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(row, pixels + 48);
    EXPECT_EQ(pixels, square.GetBlock() + 52);
    // A new width keeps the old block until the image is freed.
    square.SetWidth(8);
    EXPECT_EQ(square.Lock(0, nullptr, nullptr), pixels);
    EXPECT_EQ(square.GetBlockSize(), 64 + 52);
    // Lock allocates only when there is no block, so a changed size needs FreeImage first. The new
    // block then has 8 * 4 * 4 = 128 pixel bytes; without the free, rows of the new width would
    // run past the old 64.
    square.FreeImage();
    square.Lock(0, nullptr, nullptr);
    EXPECT_EQ(square.GetBlockSize(), 128 + 52);

    TBitmap negative;
    negative.SetWidth(-4);
    negative.SetHeight(4);
    EXPECT_EQ(negative.Lock(0, nullptr, nullptr), nullptr);

    // Assign copies the block and reads the size back from its header.
    TBitmap copy;
    copy.Assign(&square);
    EXPECT_EQ(copy.GetWidth(), 8);
    EXPECT_EQ(copy.GetStride(), 32);
    EXPECT_NE(copy.GetBlock(), square.GetBlock());

    const uint32_t image[4] = {1, 2, 3, 0xFFFFFFFFu};
    // The loader takes raw 32-bit pixels, top row first, and offers them as one frame. GetFrame
    // returns a bitmap the caller must delete, or null for an index out of range. An image with a
    // zero width has no frames at all.
    std::unique_ptr<IBitmapLoader> loader(BitmapLoader::Create(image, 2, 2));
    EXPECT_FALSE(loader->IsAnimation());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    Platform frame(loader->GetFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetPixelFormat(), BITMAP_FORMAT_32);
    frame->Lock(0, &row, &stride);
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(memcmp(row, image, 16), 0);
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);
    std::unique_ptr<IBitmapLoader> empty(BitmapLoader::Create(image, 0, 3));
    EXPECT_EQ(empty->GetFrameCount(), 0);
    EXPECT_EQ(empty->GetFrame(0), nullptr);
}

// Runs ImageMagick's convert and returns the bytes of the file it wrote, or an empty string if the
// command fails. The output has the form "format:name": "bmp3:a.bmp" becomes
// "bmp3:/tmp/bitmap32_<pid>_a.bmp". Without a colon, find gives npos, npos + 1 wraps to 0, and the
// whole string is taken as the name with an empty prefix.
std::string MakeImage(const std::string& arguments, const std::string& output)
{
    std::string convert = access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    std::string path = "/tmp/bitmap32_" + std::to_string(getpid()) + "_" + output.substr(output.find(':') + 1);
    std::string command = convert + " " + arguments + " " + output.substr(0, output.find(':') + 1) + path +
                          " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "";
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
}

void LoadFile(TBitmap& bitmap, const std::string& file)
{
    // The stream lives only for this call, so the bitmap cannot depend on it afterwards.
    MemoryStream stream(0);
    stream.Write(file.data(), int(file.size()));
    stream.SetPosition(0);
    bitmap.LoadFromStream(&stream);
}

TEST(PlatformBitmap, BitmapFiles)
{
    // 3 x 2 pixels: rows padded to 4 bytes in 24-bit files, a palette in 8-bit ones.
    const char* picture = "-size 3x2 xc:'rgb(10,20,30)' -fill 'rgb(200,0,100)' -draw 'point 2,0' "
                          "-fill 'rgb(0,255,0)' -draw 'point 0,1'";
    struct Case {
        const char* extra;
        const char* output;
        int format;
    };
    // The palette file is expected as 32-bit because loading replaces its indexes with colours;
    // true-colour files stay 24-bit. The bmp3 and bmp prefixes select different header versions.
    const Case cases[] = {
        {"-type TrueColor", "bmp3:a.bmp", BITMAP_FORMAT_24},
        {"-type Palette", "bmp3:b.bmp", BITMAP_FORMAT_32},
        {"-type TrueColor", "bmp:c.bmp", BITMAP_FORMAT_24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::string file = MakeImage(std::string(picture) + " " + c.extra, c.output);
        // If convert is missing, the test fails here rather than being skipped.
        ASSERT_FALSE(file.empty());
        TBitmap bitmap;
        LoadFile(bitmap, file);
        ASSERT_NE(bitmap.GetBlock(), nullptr);
        EXPECT_EQ(bitmap.GetWidth(), 3);
        EXPECT_EQ(bitmap.GetHeight(), 2);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.format);
        Bitmap opaque(CBitmap32::CBitmap32FromBitmap(&bitmap, false, false));
        ASSERT_TRUE(opaque->IsValid());
        EXPECT_EQ(PixelAt(*opaque, 0, 0), 0xFF0A141Eu);
        // The two drawn points sit in different rows and columns, so a flipped or mirrored image
        // would be noticed. That matters because bitmap files normally store the bottom row first.
        EXPECT_EQ(PixelAt(*opaque, 2, 0), 0xFFC80064u);
        EXPECT_EQ(PixelAt(*opaque, 0, 1), 0xFF00FF00u);
        EXPECT_EQ(PixelAt(*opaque, 2, 1), 0xFF0A141Eu);

        // Cuts and a file that is not a bitmap leave the bitmap empty.
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(30), size_t(60), file.size() - 1}) {
            // The cuts fall around the two-byte signature, inside the headers and near the end. A
            // 24-bit row is 9 bytes plus 3 of padding, so losing one byte may cost no pixel data;
            // for that cut the test accepts either outcome.
            TBitmap damaged;
            LoadFile(damaged, file.substr(0, cut));
            if (damaged.GetBlock() != nullptr) {
                EXPECT_EQ(cut, file.size() - 1);   // only the last row's padding is missing
            }
        }
    }
    TBitmap other;
    LoadFile(other, "PK\x03\x04 not a bitmap");
    EXPECT_EQ(other.GetBlock(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Built-in images
// ---------------------------------------------------------------------------------------------------

int AlphaAt(int index, int x, int y)
{
    // A raw image is a 4-byte tag, a little-endian width and the rest of a 16-byte header, then 4
    // bytes per pixel with alpha last. Only the low 16 bits of the width are read, enough for 64
    // and 256. Index 16 is a PNG and must not be read this way.
    const uint8_t* blob = EmbeddedData_GetBlob(index);
    int width = int(blob[4] | blob[5] << 8);
    return blob[16 + (y * width + x) * 4 + 3];
}

int MaxAlpha(int index)
{
    // The scan is fixed at 64 x 64, so it does not cover the whole of the 256 x 128 glyph sheet.
    int best = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) best = std::max(best, AlphaAt(index, x, y));
    return best;
}

TEST(EmbeddedImages, TableLayout)
{
    // The table is shared by the whole process. With none set, lookups give null and size 0, so
    // the built-in one must be installed before any blob is read; the next test does so again and
    // can run on its own.
    EmbeddedData_SetTable(nullptr);
    EXPECT_EQ(EmbeddedData_GetBlob(0), nullptr);
    EXPECT_EQ(EmbeddedData_GetSize(0), 0);
    EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
    const auto* table = static_cast<const uint8_t*>(EmbeddedData_BuiltInTable());
    // The first byte is the number of entries, which makes 0 to 16 the valid indexes.
    EXPECT_EQ(table[0], 17);
    EXPECT_EQ(EmbeddedData_GetBlob(17), nullptr);
    EXPECT_EQ(EmbeddedData_GetBlob(-1), nullptr);
    EXPECT_EQ(EmbeddedData_GetSize(17), 0);
    EXPECT_EQ(EmbeddedData_GetBlob(0), table + 256);
    for (int i = 0; i < 17; i++) {
        const uint8_t* blob = EmbeddedData_GetBlob(i);
        ASSERT_NE(blob, nullptr);
        // Blobs start on multiples of 128 bytes from the table start, in index order and without
        // overlap, though gaps between them are allowed.
        EXPECT_EQ((blob - table) % 128, 0) << i;
        if (i > 0) {
            EXPECT_GE(blob, EmbeddedData_GetBlob(i - 1) + EmbeddedData_GetSize(i - 1));
        }
        if (i == 16) continue;
        int width = i == 15 ? 256 : 64;
        int height = i == 15 ? 128 : 64;
        EXPECT_EQ(memcmp(blob, "RAW ", 4), 0);
        // The size covers header and pixels: 16 + 64 * 64 * 4 = 16400 for the ordinary images and
        // 16 + 256 * 128 * 4 = 131088 for the sheet.
        EXPECT_EQ(EmbeddedData_GetSize(i), 16 + width * height * 4);
        uint32_t header[3];
        memcpy(header, blob + 4, 12);
        EXPECT_EQ(header[0], uint32_t(width));
        EXPECT_EQ(header[1], uint32_t(height));
        EXPECT_EQ(header[2], 0u);
        for (int p = 0; p < width * height; p++) {
            // The AND of the three colour bytes is 255 only if each of them is 255. Every pixel is
            // white, and the shape is carried by alpha alone.
            ASSERT_EQ(blob[16 + p * 4] & blob[17 + p * 4] & blob[18 + p * 4], 255) << i;
        }
    }

    // The PNG decodes to 64 x 64.
    const uint8_t* png = EmbeddedData_GetBlob(16);
    EXPECT_EQ(memcmp(png, "\x89PNG\r\n\x1A\n", 8), 0);
    int width = 0, height = 0;
    EXPECT_NE(LoadPNGFromMemory(png, EmbeddedData_GetSize(16), &width, &height, false), nullptr);
    // FreeLoadedPNG takes no argument, so the loader itself keeps track of the decoded image.
    // Width and height are the caller's own variables and stay usable after the free.
    FreeLoadedPNG();
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
}

TEST(EmbeddedImages, ShapesInTheAlphaChannel)
{
    EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(AlphaAt(EMBEDDED_IMAGE_OPAQUE, x, y), 255);

    // pixel: one opaque pixel with a faint surround, 5 x 5 in all.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            int a = AlphaAt(1, x, y);
            bool centre = x == 32 && y == 32;
            // A distance of at most 2 each way covers 30 to 34, five pixels per axis. The centre
            // is tested first because it also satisfies this condition.
            bool surround = std::abs(x - 32) <= 2 && std::abs(y - 32) <= 2;
            EXPECT_TRUE(centre ? a == 255 : surround ? a > 0 && a < 128 : a == 0) << x << "," << y << ": " << a;
        }

    struct Point {
        int image, x, y;
        int low, high;   // alpha range
    };
    // Equal bounds demand an exact alpha; wider ones leave room for soft edges. For the disk,
    // (4,32) is 28 from the centre and inside a radius of about 29, while (6,6) is 26 * 1.41 = 37
    // away and must be empty.
    const Point points[] = {
        {2, 32, 32, 255, 255}, {2, 4, 32, 200, 255}, {2, 6, 6, 0, 0},     // disk about 58 across
        {3, 5, 5, 255, 255},   {3, 1, 1, 0, 0},                           // square about 58
        {4, 6, 32, 255, 255},  {4, 32, 27, 240, 255}, {4, 32, 22, 0, 0},  // line 56 x 11
        {5, 32, 32, 215, 225}, {5, 32, 9, 1, 225},    {5, 4, 4, 0, 0},    // star, alpha up to 0.87
        {6, 60, 32, 100, 204}, {6, 32, 32, 0, 0},                         // circle outline at 28
        {7, 59, 32, 150, 255}, {7, 32, 32, 0, 5},     {7, 46, 32, 10, 60},  // ring fading inwards
        {8, 32, 32, 250, 255}, {8, 46, 32, 100, 200}, {8, 0, 0, 0, 0},    // sphere
        {9, 32, 32, 250, 255}, {9, 2, 32, 1, 40},                         // flare: core and halo
        {10, 32, 32, 250, 255}, {10, 56, 32, 20, 255}, {10, 52, 40, 0, 5},  // spark rays
        {14, 32, 32, 255, 255}, {14, 57, 32, 150, 255}, {14, 50, 22, 0, 0},  // snowflake arms
    };
    for (const Point& p : points) {
        int a = AlphaAt(p.image, p.x, p.y);
        EXPECT_TRUE(a >= p.low && a <= p.high) << "image " << p.image << " at " << p.x << "," << p.y << ": " << a;
    }
    // The star's peak of 0.87 * 255 = 221.85 gives the bound 222. The cloud and smoke also have
    // lower bounds, since an empty image would pass an upper bound alone.
    EXPECT_LE(MaxAlpha(5), 222);
    EXPECT_LE(MaxAlpha(6), 204);
    EXPECT_GT(MaxAlpha(11), 200);   // explosion: bright
    EXPECT_LE(MaxAlpha(12), 92);    // cloud: faint
    EXPECT_GT(MaxAlpha(12), 20);
    EXPECT_LE(MaxAlpha(13), 204);   // smoke
    EXPECT_GT(MaxAlpha(13), 80);
    // The noisy shapes are irregular: neighbouring points differ.
    EXPECT_NE(AlphaAt(11, 20, 30), AlphaAt(11, 44, 30));

    // Glyph sheet: "A" drawn in its cell, the blank cell empty.
    auto cellCoverage = [](int c) {
        // The sheet has 16 columns of 16 x 16 cells, starting at character 32. 'A' is 65, so its
        // cell is 33: column 1, row 2, with its corner at (16, 32). The function counts pixels
        // with any alpha, at most 256.
        int cell = c - 32, sum = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) sum += AlphaAt(EMBEDDED_IMAGE_FONT, cell % 16 * 16 + x, cell / 16 * 16 + y) > 0;
        return sum;
    };
    EXPECT_EQ(cellCoverage(' '), 0);
    EXPECT_GT(cellCoverage('A'), 50);
    // This is pixel (20, 33), on a stroke of the glyph. The next check, 8 pixels to the right in
    // the same cell, must be empty, so a solid block would not pass for the letter.
    EXPECT_EQ(AlphaAt(EMBEDDED_IMAGE_FONT, ('A' - 32) % 16 * 16 + 4, ('A' - 32) / 16 * 16 + 1), 255);
    EXPECT_EQ(AlphaAt(EMBEDDED_IMAGE_FONT, ('A' - 32) % 16 * 16 + 12, ('A' - 32) / 16 * 16 + 1), 0);
    // Codes above 127 have glyphs as well: 136 is cell 104, in column 8 of row 6, within the 8
    // rows of the sheet.
    EXPECT_GT(cellCoverage(136), 0);
}

}  // namespace
