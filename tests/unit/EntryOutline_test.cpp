// EntryOutline: the bands that a largely see-through page entry is drawn as must hold every texel that
// shows (any alpha) and the ring around it that filtering reads, and must be left out where they save little.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Files/Sprite/TexturePage.h"

namespace {

constexpr int PAGE_W = 24, PAGE_H = 56;
constexpr int EX = 3, EY = 4, EW = 16, EH = 48;

// A tree on a page: a round crown over the top half (a faint texel of alpha 1 at its left rim) and a
// trunk two texels wide below, in RGBA bytes; texels off the entry are opaque, which no outline may take.
std::vector<uint8_t> TreePage()
{
    std::vector<uint8_t> page(size_t(PAGE_W) * PAGE_H * 4, 0);
    for (int y = 0; y < PAGE_H; y++) {
        for (int x = 0; x < PAGE_W; x++) {
            int r = y - EY, c = x - EX;
            bool inside = r >= 0 && r < EH && c >= 0 && c < EW;
            int dx = 2 * c + 1 - EW, dy = 2 * r + 1 - 16;
            uint8_t alpha = !inside                         ? 255
                            : r < 16 && dx * dx + dy * dy <= 14 * 14 ? 200
                            : r >= 16 && (c == 7 || c == 8) ? 255
                                                            : 0;
            if (inside && r == 8 && c == 0) alpha = 1;
            page[(size_t(y) * PAGE_W + size_t(x)) * 4 + 3] = alpha;
        }
    }
    return page;
}

STexturePageEntry Entry(int w = EW, int h = EH, int cropW = EW, int cropH = EH)
{
    STexturePageEntry e{};
    e.x = EX;
    e.y = EY;
    e.w = int16_t(w);
    e.h = int16_t(h);
    e.cropW = int16_t(cropW);
    e.cropH = int16_t(cropH);
    return e;
}

// The left and right edges of the band holding height y (0..EH) of the outline.
void EdgesAt(const SEntryOutline& o, double y, int band, double* left, double* right)
{
    double t = (y - o.row[band]) / double(o.row[band + 1] - o.row[band]);
    *left = o.left[band] + t * (o.left[band + 1] - o.left[band]);
    *right = o.right[band] + t * (o.right[band + 1] - o.right[band]);
}

// Every texel with any alpha, and each texel next to it, lies inside the outline's bands.
void ExpectHoldsTree(const SEntryOutline& o, const std::vector<uint8_t>& page)
{
    ASSERT_GE(o.bands, 2);
    ASSERT_LE(o.bands, SEntryOutline::MAX_BANDS);
    EXPECT_EQ(o.row[0], 0);
    EXPECT_EQ(o.row[o.bands], EH);
    for (int k = 0; k < o.bands; k++) EXPECT_LT(o.row[k], o.row[k + 1]);
    for (int r = 0; r < EH; r++) {
        for (int c = 0; c < EW; c++) {
            if (page[(size_t(EY + r) * PAGE_W + size_t(EX + c)) * 4 + 3] == 0) continue;
            for (int nr = std::max(r - 1, 0); nr <= std::min(r + 1, EH - 1); nr++) {
                int band = 0;
                while (o.row[band + 1] <= nr) band++;
                for (double y : {double(nr), double(nr + 1)}) {
                    double left, right;
                    EdgesAt(o, y, band, &left, &right);
                    EXPECT_LE(left, std::max(c - 1, 0)) << "texel " << c << "," << r << " row " << nr;
                    EXPECT_GE(right, std::min(c + 2, EW)) << "texel " << c << "," << r << " row " << nr;
                }
            }
        }
    }
}

double Area(const SEntryOutline& o)
{
    double area = 0;
    for (int k = 0; k < o.bands; k++)
        area += 0.5 * (o.right[k] - o.left[k] + o.right[k + 1] - o.left[k + 1]) * (o.row[k + 1] - o.row[k]);
    return area;
}

TEST(EntryOutline, HoldsEveryShownTexelAndItsRingInFewerTexels)
{
    std::vector<uint8_t> page = TreePage();
    STexturePageEntry entry = Entry();
    SEntryOutline o{};
    ASSERT_TRUE(TexturePage_MakeOutline(&entry, page.data(), PAGE_W, PAGE_H, false, &o));
    ExpectHoldsTree(o, page);
    EXPECT_LT(Area(o), 0.8 * EW * EH);

    // The same alpha as 16-bit RGBA 4444 words gives the same bands.
    std::vector<uint16_t> words(size_t(PAGE_W) * PAGE_H);
    for (size_t i = 0; i < words.size(); i++) words[i] = uint16_t((page[i * 4 + 3] + 16) / 17);
    SEntryOutline o16{};
    ASSERT_TRUE(TexturePage_MakeOutline(&entry, words.data(), PAGE_W, PAGE_H, true, &o16));
    ASSERT_EQ(o16.bands, o.bands);
    for (int k = 0; k <= o.bands; k++) {
        EXPECT_EQ(o16.row[k], o.row[k]);
        EXPECT_EQ(o16.left[k], o.left[k]);
        EXPECT_EQ(o16.right[k], o.right[k]);
    }
}

TEST(EntryOutline, NoneWhereItSavesLittleOrTheEntryIsNotStoredAsDrawn)
{
    std::vector<uint8_t> page = TreePage();
    std::vector<uint8_t> full(page.size(), 255);
    struct Case {
        STexturePageEntry entry;
        const std::vector<uint8_t>* pixels;
        const char* why;
    };
    STexturePageEntry offPage = Entry();
    offPage.x = PAGE_W - 4;
    const Case cases[] = {
        {Entry(), &full, "every texel shows"},
        {Entry(EW, EH, EW * 2, EH), &page, "stored at half its drawn width"},
        {offPage, &page, "reaches past the page"},
        {Entry(0, EH, 0, EH), &page, "empty"},
    };
    for (const Case& c : cases) {
        SEntryOutline o{};
        EXPECT_FALSE(TexturePage_MakeOutline(&c.entry, c.pixels->data(), PAGE_W, PAGE_H, false, &o)) << c.why;
    }
}

}  // namespace
