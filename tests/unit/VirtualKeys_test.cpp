// Virtual keys: the layout read from options.ini, their block of a saved game and their drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DrawCapture.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Function/Brommet_Functions.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Draw.h"
#include "InputFixture.h"
#include "Linux/Runner.h"

namespace {

using DrawCapture::Draw;

class VirtualKeys : public InputFixture {
protected:
    // Returns a copy, so the snapshot stays as it was when the global table changes.
    static std::vector<SVirtualKey> Table() { return {IO_VirtualKeys, IO_VirtualKeys + IO_VirtualKeyCount}; }

    // The counts are compared first: memcmp reads as many bytes as the snapshot has, which is only
    // within the live table if both have the same length.
    static bool SameTable(const std::vector<SVirtualKey>& before)
    {
        return int(before.size()) == IO_VirtualKeyCount &&
               std::memcmp(before.data(), IO_VirtualKeys, before.size() * sizeof(SVirtualKey)) == 0;
    }

    // Parses the text from memory, so the tests need no options.ini on disk.
    static void ReadLayout(const char* text)
    {
        IniFile ini;
        ini.OpenFromString(text);
        IO_ReadVirtualButtons(&ini);
    }
};

// ---------------------------------------------------------------------------------------------------
// The layout of options.ini
// ---------------------------------------------------------------------------------------------------

// The pre-initialisation registers the compiler's constants before the game's options.ini is read, so
// the keys and buttons it names by constant resolve.
TEST_F(VirtualKeys, ConstantNamesResolveAfterThePreInitialisation)
{
    // The pre-initialisation's own output is captured only to keep it out of the test log.
    testing::internal::CaptureStdout();
    Runner_PreInit();
    testing::internal::GetCapturedStdout();
    ReadLayout("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n[IO_BUTTON_0]\nKEY=VK_SPACE\n[IO_BUTTON_1]\nBUTTON=MB_LEFT\n");
    // The constants are global. The tests below expect MB_LEFT and VK_SPACE not to resolve, so the
    // table is emptied as soon as the layout has been read.
    Code_Constant_FreeAll();
    EXPECT_EQ(IO_VirtualKeys[0].key, 32);
    EXPECT_EQ(IO_VirtualKeys[1].button, 1);
}

TEST_F(VirtualKeys, LayoutButtonsFillFreeEntries)
{
    IO_FindFreeVirtualKey()->flags = IO_VIRTUAL_KEY_IN_USE;  // slot 0 is taken by a script
    ReadLayout("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n"
               "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=a\n"
               "[IO_BUTTON_1]\nX=-4\nH=7\nBUTTON=MB_LEFT\n");

    // Slot 0 is taken, so the layout's button 0 lands in slot 1 and button 1 in slot 2. The number
    // in the file is not the slot number.
    const SVirtualKey& a = IO_VirtualKeys[1];
    EXPECT_EQ(a.flags, IO_VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(a.index, 1);
    // right and bottom are derived while reading: 10 + 30 = 40 and 20 + 40 = 60. KEY=a becomes the
    // character code 97.
    EXPECT_EQ(std::vector<int>({a.x, a.y, a.right, a.bottom, a.w, a.h, a.u, a.v, a.key, a.button}),
              std::vector<int>({10, 20, 40, 60, 30, 40, 5, 6, 97, 0}));
    // Missing numbers are 0; the named mouse button is an engine constant, and the compiler's table of
    // them is empty in this build.
    const SVirtualKey& b = IO_VirtualKeys[2];
    EXPECT_EQ(b.flags, IO_VIRTUAL_KEY_IN_USE);
    // With no W the width is 0, so right equals x at -4; bottom is 0 + 7.
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.right, b.bottom, b.key, b.button}),
              std::vector<int>({-4, 0, -4, 7, 0, 0}));
    EXPECT_EQ(IO_VirtualKeys[3].flags, 0);
}

TEST_F(VirtualKeys, LayoutKeyValues)
{
    // Plain text gives the code of its first byte: "Zebra" is 90 for "Z", and the two-byte UTF-8
    // letter gives 0xC3, not a negative number. Upper-case VK_ and MB_ names are looked up as
    // constants and give 0 when not found, while "vk_space" is plain text and gives "v".
    const struct {
        const char* value;
        int key;
    } cases[] = {
        {"a", 97},      {"Zebra", 90}, {"\xc3\xa9", 0xC3}, {"MB_LEFT", 0},  {"VK_SPACE", 0},
        {"vk_space", 'v'}, {"\"  x\"", 0}, {"\"\"", 0},
    };
    for (const auto& c : cases) {
        // Clears what the previous round took, so the button lands in slot 0 again.
        IO_DeleteAllVirtualKeys();
        std::string text = std::string("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nKEY=") + c.value + "\n";
        ReadLayout(text.c_str());
        // The entry is taken even when its key comes out as 0.
        EXPECT_EQ(IO_VirtualKeys[0].flags, IO_VIRTUAL_KEY_IN_USE) << c.value;
        EXPECT_EQ(IO_VirtualKeys[0].key, c.key) << c.value;
    }
}

TEST_F(VirtualKeys, LayoutReadBeforeIoInitSurvivesIt)
{
    // The game loader reads options.ini before the start-up step "IO Init" makes the table.
    IO_End();
    ReadLayout("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=7\nW=20\n");
    // Making the table must carry over the layout read while there was none.
    IO_Init();
    EXPECT_EQ(IO_VirtualKeyCount, IO_VIRTUAL_KEY_SLOTS);
    EXPECT_EQ(IO_VirtualKeys[0].flags, IO_VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(IO_VirtualKeys[0].x, 7);
    // Slot 0 is held by the layout's button, so the first free entry is 1.
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 1);

    // The next pass starts fresh unless its own options.ini gives a layout again.
    IO_End();
    IO_Init();
    // The carried layout serves one start only: a second IO_Init without a new layout leaves slot
    // 0 free.
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 0);
}

TEST_F(VirtualKeys, LayoutWithoutSectionOrRoomTakesNothingMore)
{
    ReadLayout("[Linux]\nDisplayName=x\n");
    ReadLayout("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=-3\n");
    // A missing section, a negative count and a null ini all end the same way, with no entry
    // taken.
    IO_ReadVirtualButtons(nullptr);
    EXPECT_EQ(IO_FindFreeVirtualKey()->index, 0);

    // Each search returns the first entry without flags, so marking it moves the next search on by
    // one. The shown flag alone is enough to make an entry count as taken. One entry, 127, stays
    // free.
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS - 1; ++i) IO_FindFreeVirtualKey()->flags = IO_VIRTUAL_KEY_SHOWN;
    // A huge count fills the one free entry and skips the rest at once.
    ReadLayout("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2000000000\n[IO_BUTTON_0]\nX=1\n[IO_BUTTON_1]\nX=2\n");
    EXPECT_EQ(IO_VirtualKeys[127].flags, IO_VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(IO_VirtualKeys[127].x, 1);
    // A full table gives a null pointer, so callers have to check before they write to the entry.
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The saved-game block
// ---------------------------------------------------------------------------------------------------

constexpr int BLOCK_SIZE = 8 + IO_VIRTUAL_KEY_SLOTS * 44;

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment.
int32_t S32At(const IBuffer& b, int offset)
{
    int32_t n;
    std::memcpy(&n, b.GetData() + offset, 4);
    return n;
}

// The result is signed, so flags saved as 0xFFFF read back as -1.
int16_t S16At(const IBuffer& b, int offset)
{
    int16_t n;
    std::memcpy(&n, b.GetData() + offset, 2);
    return n;
}

TEST_F(VirtualKeys, SavedBlockLayoutAndRoundTrip)
{
    // The fields run flags, index, x, y, right, bottom, w, h, u, v, key, button: two 16-bit and
    // ten 32-bit values, the 44 bytes per entry in BLOCK_SIZE.
    IO_VirtualKeys[0] = {IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN, 0, 1, 2, 4, 6, 3, 4, 7, 8, 32, 0};
    // Extreme values whose right and bottom do not match x + w and y + h, so a save or load that
    // recomputed or clipped them would show.
    IO_VirtualKeys[5] = {0xFFFF, 5, -1, -2, 2147483647, -2147483647 - 1, 9, 10, 11, 12, 0, 3};

    Buffer_Standard buffer(1, BUFFER_GROW, 1);
    IO_SaveVirtualKeys(&buffer);
    ASSERT_EQ(buffer.GetPosition(), BLOCK_SIZE);
    // The block starts with two little-endian 32-bit numbers: version 0x353, which is 851, and the
    // entry count 0x80, which is 128.
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + 8),
              std::vector<uint8_t>({0x53, 0x03, 0, 0, 0x80, 0, 0, 0}));
    std::vector<int> first;
    // Entry 0 starts at byte 8: the two 16-bit fields are at 8 and 10, the ten 32-bit ones at 12
    // to 48.
    for (int offset = 8; offset < 12; offset += 2) first.push_back(S16At(buffer, offset));
    for (int offset = 12; offset < 52; offset += 4) first.push_back(S32At(buffer, offset));
    EXPECT_EQ(first, std::vector<int>({3, 0, 1, 2, 4, 6, 3, 4, 7, 8, 32, 0}));
    const int sixth = 8 + 5 * 44;
    EXPECT_EQ(S16At(buffer, sixth), -1);
    EXPECT_EQ(S16At(buffer, sixth + 2), 5);
    // Offset 12 within an entry is right: 4 bytes of flags and index, then x and y with 4 each.
    // Offset 40 is button, the last field.
    EXPECT_EQ(S32At(buffer, sixth + 12), 2147483647);
    EXPECT_EQ(S32At(buffer, sixth + 40), 3);
    // Entries not in use are written too, each with its own index.
    EXPECT_EQ(S16At(buffer, 8 + 127 * 44 + 2), 127);

    std::vector<SVirtualKey> saved = Table();
    IO_DeleteAllVirtualKeys();
    // Changes an entry that was blank when saved, so the comparison passes only if loading
    // overwrites unused entries as well.
    IO_VirtualKeys[9].x = 99;
    buffer.Seek(0, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(&buffer));
    EXPECT_TRUE(SameTable(saved));
    EXPECT_EQ(buffer.GetPosition(), BLOCK_SIZE);
}

TEST_F(VirtualKeys, DamagedBlocksLeaveTheTableAlone)
{
    IO_VirtualKeys[3] = {IO_VIRTUAL_KEY_IN_USE, 3, 1, 1, 2, 2, 1, 1, 0, 0, 65, 0};
    Buffer_Standard good(1, BUFFER_GROW, 1);
    IO_SaveVirtualKeys(&good);
    std::vector<uint8_t> bytes(good.GetData(), good.GetData() + BLOCK_SIZE);
    std::vector<SVirtualKey> before = Table();

    // Works on a copy of the good block, so each case has just one thing wrong with it.
    auto patched = [&](int offset, int32_t value) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // The version is one below the 851 that is written, the counts lie just outside 0 to 128, and
    // the cuts fall in the entries, after the count and inside the version.
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"version 850", patched(0, 850)},
        {"count 129", patched(4, 129)},
        {"count -1", patched(4, -1)},
        {"cut inside the last entry", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"cut after the count", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)},
        {"cut inside the version", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> copy = c.block;
        Buffer_Standard buffer(copy.empty() ? nullptr : copy.data(), int(copy.size()), BUFFER_FIXED, 1, false);
        EXPECT_FALSE(IO_LoadVirtualKeys(&buffer)) << c.what;
        // Checked against the same snapshot after each case. The block cut one byte short matters
        // most: loading entry by entry straight into the table would have changed it before the
        // end was noticed.
        EXPECT_TRUE(SameTable(before)) << c.what;
    }

    // A shorter table is taken as it stands: the count shrinks to what the block holds.
    std::vector<uint8_t> shorter = patched(4, 4);
    // Cut to fit the patched count: 8 + 4 * 44 = 184 bytes, ending right after entry 3.
    shorter.resize(8 + 4 * 44);
    // w is at offset 20 of an entry. Four equal bytes give the same number in either byte order.
    std::memset(shorter.data() + 8 + 3 * 44 + 20, 0x7F, 4);  // entry 3's w
    Buffer_Standard buffer(shorter.data(), int(shorter.size()), BUFFER_FIXED, 1, false);
    ASSERT_TRUE(IO_LoadVirtualKeys(&buffer));
    EXPECT_EQ(IO_VirtualKeyCount, 4);
    // This w no longer fits the entry's x and right, and is still accepted: fields are loaded
    // without being checked against each other.
    EXPECT_EQ(IO_VirtualKeys[3].w, 0x7F7F7F7F);
    EXPECT_EQ(IO_VirtualKeys[3].key, 65);

    IO_End();
    EXPECT_FALSE(IO_LoadVirtualKeys(&good));
    IO_Init();
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

class VirtualKeyDrawing : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        m_SavedWindow = g_WindowSize;
        m_SavedRoomDraw = Room_DrawState;
        m_SavedGUI = Room_GUI;
        g_WindowSize.width = 640;
        g_WindowSize.height = 480;
        IO_Init();
        // The builtin registry is global, so it is emptied before the functions these tests call
        // by name are registered.
        Builtin_FreeAll();
        InitBrommetFunctions();
    }

    // Undoes SetUp and puts back the globals that single tests change, such as the GUI size and
    // the application surface size. The base fixture goes last, as it was set up first.
    void TearDown() override
    {
        Builtin_FreeAll();
        IO_End();
        Display_GUISize = {-1, -1};
        g_GraphicsDisplay.keepAspectOption = false;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        Room_DrawState = m_SavedRoomDraw;
        Room_GUI = m_SavedGUI;
        g_WindowSize = m_SavedWindow;
        DrawCapture::Fixture::TearDown();
    }

    // The GUI size as a script sets it.
    static void SetGUISize(double width, double height) { CallBuiltin("display_set_gui_size", {Real(width), Real(height)}); }

    // Fills the whole entry directly, deriving right and bottom as the layout reader does: 10, 20,
    // 30, 40 gives right 40 and bottom 60.
    static void Show(int slot, int x, int y, int w, int h, uint16_t flags = IO_VIRTUAL_KEY_IN_USE | IO_VIRTUAL_KEY_SHOWN)
    {
        IO_VirtualKeys[slot] = {flags, uint16_t(slot), x, y, x + w, y + h, w, h, 0, 0, 32, 0};
    }

    // The corners of each drawn rectangle: its first and third vertex.
    static std::vector<float> Corners(const Draw& draw)
    {
        std::vector<float> out;
        // A rectangle takes six vertices, two triangles. The first vertex is its top left corner
        // and the third its bottom right, so those two describe it fully.
        for (int i = 0; i < draw.count; i += 6) {
            const SVertex& a = draw.At<SVertex>(i);
            const SVertex& c = draw.At<SVertex>(i + 2);
            out.insert(out.end(), {a.x, a.y, c.x, c.y});
        }
        return out;
    }

    // Copies of globals taken in SetUp and written back in TearDown.
    SWindowSizeState m_SavedWindow;
    SRoomDrawState m_SavedRoomDraw;
    SRoomGUIState m_SavedGUI;
};

TEST_F(VirtualKeyDrawing, ShownKeysAreWhiteTrianglePairsInWindowPixels)
{
    Show(0, 10, 20, 30, 40);
    Show(1, 0, 0, 5, 5, IO_VIRTUAL_KEY_IN_USE);  // in use, not shown
    // Ends exactly at 640 x 480, the far corner of the window.
    Show(7, 600, 400, 40, 80);
    float view[16];
    float projection[16];
    // Kept for the check at the end that drawing leaves both matrices as it found them.
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);

    IO_DrawVirtualKeys();
    const std::vector<Draw>& draws = Flushed();
    // The two shown keys go out in one draw of 2 * 6 = 12 vertices; the key in slot 1 adds none.
    ASSERT_EQ(draws.size(), 1u);
    const Draw& d = draws[0];
    EXPECT_EQ(d.mode, GLenum(GL_TRIANGLES));
    ASSERT_EQ(d.count, 12);
    EXPECT_EQ(Corners(d), std::vector<float>({10, 20, 40, 60, 600, 400, 640, 480}));
    // Both triangles share the diagonal from the top left to the bottom right corner, so those two
    // points appear twice.
    const float order[6][2] = {{10, 20}, {40, 20}, {40, 60}, {40, 60}, {10, 60}, {10, 20}};
    for (int i = 0; i < 6; ++i) {
        const SVertex& v = d.At<SVertex>(i);
        EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.u, v.v}),
                  std::vector<float>({order[i][0], order[i][1], 0.5f, 0.0f, 0.0f}))
            << i;
        // All bits set is opaque white whatever the order of the channels.
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }

    // The window-pixel mode is left again: the matrices are the ones from before.
    float after[16];
    Graphics::GetMatrix(MATRIX_VIEW, after);
    EXPECT_EQ(std::memcmp(after, view, sizeof view), 0);
    Graphics::GetMatrix(MATRIX_PROJECTION, after);
    EXPECT_EQ(std::memcmp(after, projection, sizeof projection), 0);
}

TEST_F(VirtualKeyDrawing, GuiSizeScalesOntoTheApplicationSurface)
{
    // An 800 x 480 window shows a 4:3 application surface between bars of 80 pixels.
    g_WindowSize.width = 800;
    g_GraphicsDisplay.keepAspectOption = true;
    Room_DrawState.applicationSurfaceInUse = true;
    g_ApplicationSurfaceWidth = 640;
    g_ApplicationSurfaceHeight = 480;
    SetGUISize(320, 240);
    Show(2, 10, 20, 30, 40);

    IO_DrawVirtualKeys();
    ASSERT_EQ(Flushed().size(), 1u);
    // The surface is twice the GUI size and starts after the 80 pixel bar: x is 80 + 10 * 2 = 100
    // and right 80 + 40 * 2 = 160, while y and bottom only double, to 40 and 120.
    EXPECT_EQ(Corners(Flushed()[0]), std::vector<float>({100, 40, 160, 120}));
}

// The GUI size a script sets is the keys' reference size: a key over a quarter of a 320 x 240 GUI covers a
// quarter of the 640 x 480 window.
TEST_F(VirtualKeyDrawing, TheScriptsGuiSizeIsTheReferenceSize)
{
    SetGUISize(320, 240);
    // Goes through the script functions instead of Show. Adding returns a handle and does not show
    // the key yet; the call below does that.
    double handle = CallBuiltin("virtual_key_add", {Real(0), Real(0), Real(160), Real(120), Real(65)}).Real();
    CallBuiltin("virtual_key_show", {Real(handle)});

    IO_DrawVirtualKeys();
    ASSERT_EQ(Flushed().size(), 1u);
    EXPECT_EQ(Corners(Flushed()[0]), std::vector<float>({0, 0, 320, 240}));
}

TEST_F(VirtualKeyDrawing, NothingShownOrNowhereToPlaceDrawsNothing)
{
    Show(0, 10, 20, 30, 40, IO_VIRTUAL_KEY_IN_USE);
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Flushed().empty());

    Show(0, 10, 20, 30, 40);
    // A GUI width of 0 gives no scale to place the key with, so the key is skipped although it is
    // shown.
    SetGUISize(0, 240);
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Flushed().empty());
    // The GUI size is made usable again so that the window's zero width is the only thing left to
    // stop the drawing.
    SetGUISize(320, 240);
    g_WindowSize.width = 0;
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Flushed().empty());

    // Drawing after the table is gone must do nothing, even though a key was marked shown before.
    IO_End();
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Flushed().empty());
}

}  // namespace
