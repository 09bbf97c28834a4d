// The face search over a font file in memory, on the DejaVu files of fonts-dejavu-core (one face each).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Font/Font_Faces.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// that.
std::vector<uint8_t> FileBytes(const std::string& name)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FontFaces, TheFirstFaceOfTheStyleOrNone)
{
    struct Case {
        const char* file;
        // The expected value is a face index: 0 is a hit, -1 a miss. Bold italic asked of the bold
        // file gives -1, so a partly matching style is no match.
        int style, expected;
    } cases[] = {
        {"DejaVuSans.ttf", 0, 0},
        {"DejaVuSans.ttf", FONT_STYLE_BOLD, -1},
        {"DejaVuSans-Bold.ttf", FONT_STYLE_BOLD, 0},
        {"DejaVuSans-Bold.ttf", FONT_STYLE_BOLD | FONT_STYLE_ITALIC, -1},
        {"DejaVuSansMono-Bold.ttf", FONT_STYLE_BOLD, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = FileBytes(c.file);
        // Without this stop, a missing font could pass the -1 rows unnoticed.
        ASSERT_FALSE(bytes.empty()) << c.file;
        EXPECT_EQ(Font_FindFaceWithStyle(bytes.data(), int(bytes.size()), c.style), c.expected) << c.file;
    }
    const std::vector<uint8_t> junk(64, 0x5A);
    EXPECT_EQ(Font_FindFaceWithStyle(junk.data(), int(junk.size()), 0), -1);
    // The length is nonzero, so the null pointer itself has to be refused.
    EXPECT_EQ(Font_FindFaceWithStyle(nullptr, 10, 0), -1);
}
