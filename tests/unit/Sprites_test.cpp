// Sprites: the SPRT, BGND and PATH readers over files written by tools/datafile (frames, masks, boxes,
// names, damaged records), masks and boxes built at run time, the precise collision tests, and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "DataFileBytes.h"
#include "DeathTest.h"
#include "ReportCapture.h"
#include "TempSaveArea.h"
#include "TestGameLink.h"
#include "datafile/DataFile.h"
#include "datafile/SpritePayloads.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/IO/Linux/LoadSave_Http.h"
#include "Files/Path/Path_Class.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

// ---------------------------------------------------------------------------------------------------
// Fixtures
// ---------------------------------------------------------------------------------------------------

// A mask of w x h bytes from rows of '#' (solid) and '.'.
std::vector<uint8_t> Mask(const std::vector<std::string>& rows)
{
    std::vector<uint8_t> mask;
    for (const std::string& row : rows) {
        for (char c : row) mask.push_back(c == '#' ? 1 : 0);
    }
    return mask;
}

// Two page entries on one page; three sprites (one slot empty), two backgrounds, two paths.
Game SpriteGame()
{
    Game game;
    game.texturePages = {TexturePage{}};
    TexturePageEntry a;
    a.w = a.h = a.cropWidth = a.cropHeight = a.fullWidth = a.fullHeight = 4;
    TexturePageEntry b = a;
    b.x = 4;
    b.fullWidth = 9;
    b.fullHeight = 2;
    game.pageEntries = {a, b};

    Sprite ball;
    ball.name = "spr_ball";
    ball.width = ball.height = 4;
    ball.left = 1;
    ball.top = 0;
    ball.right = 2;
    ball.bottom = 3;
    ball.xorigin = 2;
    ball.yorigin = 1;
    ball.bboxMode = 2;
    ball.frames = {0, 1, 0};
    ball.masks = {Mask({"#...", "....", "....", "...#"}), Mask({".#..", "....", "....", "...."}),
                  Mask({"..#.", "....", "....", "...."})};
    Sprite wide;
    wide.name = "spr_wide";
    wide.width = 9;
    wide.height = 2;
    wide.precise = false;
    wide.transparent = false;
    wide.frames = {1};
    wide.masks = {Mask({"........#", "#........"})};
    Sprite vector;
    vector.name = "spr_ball";
    vector.kindForm = true;
    vector.kind = 1;
    vector.payload = VectorPayload(VectorSprite{});
    game.sprites = {ball, std::nullopt, wide, vector};

    Background sky;
    sky.name = "bg_sky";
    sky.pageEntry = 1;
    sky.transparent = true;
    Background plain;
    plain.name = "bg_plain";
    game.backgrounds = {sky, plain};

    Path square;
    square.name = "path_square";
    square.points = {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}};
    Path curve;
    curve.name = "path_curve";
    curve.kind = 1;
    curve.closed = false;
    curve.precision = 1;
    curve.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
    game.paths = {square, std::nullopt, curve};
    return game;
}

// The file offset of record i of a resource chunk.
size_t Record(const std::vector<uint8_t>& bytes, const char* tag, uint32_t i)
{
    return Get32(bytes, ChunkBody(bytes, tag) + 4 + 4 * i);
}

class SpriteData : public testing::Test {
protected:
    void SetUp() override
    {
        TestGameLink_Install();
        Run_ChainedGame = false;
    }

    void TearDown() override
    {
        Unload();
        TestGameLink_Remove();
    }

    static void Unload()
    {
        Sprite_FreeAll();
        Background_FreeAll();
        Path_FreeAll();
        FreeGameData();
    }

    // The second pass over a memory-manager copy of bytes; the console output in *console.
    static bool Load(const std::vector<uint8_t>& bytes, std::string* console = nullptr)
    {
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool loaded = ProcessChunks(data, uint32_t(bytes.size()));
        std::string text = testing::internal::GetCapturedStdout();
        if (console != nullptr) *console = text;
        return loaded;
    }
};

// ---------------------------------------------------------------------------------------------------
// Reading the chunks
// ---------------------------------------------------------------------------------------------------

TEST_F(SpriteData, SpritesKeepTheirRecordsFramesAndMasks)
{
    ASSERT_TRUE(Load(Bytes(SpriteGame())));
    ASSERT_EQ(Sprite_Count(), 4);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Get(1), nullptr);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(99), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_ball"), 0);  // the lower of two with that name
    EXPECT_EQ(Sprite_Find("SPR_BALL"), -1);
    EXPECT_EQ(Sprite_Find("spr_wide"), 2);

    const CSprite* ball = Sprite_Get(0);
    EXPECT_STREQ(ball->GetName(), "spr_ball");
    EXPECT_EQ(ball->GetIndex(), 0);
    EXPECT_EQ(ball->GetNumFrames(), 3);
    EXPECT_EQ(ball->GetXOrigin(), 2);
    EXPECT_EQ(ball->GetYOrigin(), 1);
    // The record stores left, right, bottom, top; the box is left, top, right, bottom.
    const int32_t* box = ball->GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{1, 0, 2, 3}));
    EXPECT_EQ(ball->GetMaxRadius(), 4);  // corner (4, 4) from (2, 1): sqrt(4 + 9) rounded up
    EXPECT_TRUE(ball->OnSharedPages());
    EXPECT_TRUE(ball->HasMasks());
    EXPECT_TRUE(ball->GetMaskPerFrame());
    ASSERT_EQ(ball->GetMaskCount(), 3);
    EXPECT_EQ(ball->GetMask(0)->data[0], 1);
    EXPECT_EQ(ball->GetMask(0)->data[15], 1);
    EXPECT_EQ(ball->GetMask(0)->data[1], 0);
    EXPECT_EQ(ball->GetMask(1)->data[1], 1);
    EXPECT_EQ(ball->MaskIndex(-1), 2);

    // Frames on pages are handed out as checked handles of the TPAG entries they name.
    EXPECT_EQ(ball->GetFrameEntry(1), TexturePage_GetEntry(1));
    EXPECT_EQ(ball->GetFrameEntry(-1), TexturePage_GetEntry(0));
    int handle = ball->GetTexture(4);
    EXPECT_TRUE(TPE_IsHandle(handle));
    EXPECT_EQ(TPE_FromHandle(handle), TexturePage_GetEntry(1));

    // A row of width 9 takes two bytes; pixel 8 is the top bit of the second. One mask for one frame.
    const CSprite* wide = Sprite_Get(2);
    EXPECT_FALSE(wide->GetPrecise());
    EXPECT_EQ(wide->GetMask(0)->data[8], 1);
    EXPECT_EQ(wide->GetMask(0)->data[9], 1);
    EXPECT_EQ(wide->GetMask(0)->data[7], 0);

    // The kind form: a vector sprite keeps its kind, has no frames and no texture.
    const CSprite* vector = Sprite_Get(3);
    EXPECT_EQ(vector->GetKind(), 1);
    EXPECT_EQ(vector->GetNumFrames(), 0);
    EXPECT_EQ(vector->GetTexture(0), -1);
}

TEST_F(SpriteData, OneMaskServesEveryFrame)
{
    Game game = SpriteGame();
    game.sprites[0]->masks.resize(1);
    ASSERT_TRUE(Load(Bytes(game)));
    const CSprite* ball = Sprite_Get(0);
    EXPECT_FALSE(ball->GetMaskPerFrame());
    EXPECT_EQ(ball->GetMaskCount(), 1);
    EXPECT_EQ(ball->MaskIndex(2), 0);
    EXPECT_EQ(ball->MaskIndex(-1), 0);
}

TEST_F(SpriteData, BackgroundsAndPathsAreRead)
{
    ASSERT_TRUE(Load(Bytes(SpriteGame())));
    ASSERT_EQ(Background_GetCount(), 2);
    const CBackground* sky = Background_Get(0);
    EXPECT_EQ(sky->GetWidth(), 9);  // the entry's whole size
    EXPECT_EQ(sky->GetHeight(), 2);
    EXPECT_TRUE(sky->GetTransparent());
    EXPECT_EQ(TPE_FromHandle(sky->GetTexture()), TexturePage_GetEntry(1));
    EXPECT_EQ(Background_Get(1)->GetWidth(), 0);
    EXPECT_EQ(Background_Get(1)->GetTexture(), -1);
    EXPECT_EQ(Background_Find("bg_plain"), 1);
    EXPECT_STREQ(Background_GetName(5), "<undefined>");

    ASSERT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(-1), "<undefined>");
    EXPECT_EQ(Path_Find("path_curve"), 2);
    const CPath* square = Path_Get(0);
    EXPECT_EQ(square->GetComputedCount(), 5);
    EXPECT_FLOAT_EQ(square->GetLength(), 40.0f);
    EXPECT_FLOAT_EQ(square->XPosition(0.5f), 10.0f);
    EXPECT_FLOAT_EQ(square->YPosition(0.5f), 10.0f);
    EXPECT_EQ(Path_Get(2)->GetComputedCount(), 3);
}

// Damaged records end the load with a message instead of reading outside the file or trusting a pointer.
// A damaged record's box may reach the ends of the int range: an instance's box is the sprite box's
// width and height taken whole (2^31 here), scaled and rounded; an edge past the range stays at its end.
TEST_F(SpriteData, ABoxAtTheEndsOfTheIntRangeGivesInstancesTheirBoxWhole)
{
    Game game = SpriteGame();
    Sprite& ball = *game.sprites[0];
    ball.left = 0;
    ball.right = INT32_MAX;
    ball.top = INT32_MIN;
    ball.bottom = -1;
    ball.xorigin = ball.yorigin = 0;
    ASSERT_TRUE(Load(Bytes(game)));
    const int32_t* record = Sprite_Get(0)->GetBBox();
    ASSERT_EQ((std::vector<int32_t>{record[0], record[1], record[2], record[3]}),
              (std::vector<int32_t>{0, INT32_MIN, INT32_MAX, -1}));

    struct Case {
        float scalex, scaley;
        std::vector<int32_t> box;
    };
    const Case cases[] = {
        {0.5f, 0.5f, {0, -1073741824, 1073741823, -1}},
        {-0.5f, 0.5f, {-1073741824, -1073741824, -1, -1}},
        {1.0f, 1.0f, {0, -2147483647, 2147483646, -1}},
    };
    for (const Case& c : cases) {
        CInstance inst(0.0f, 0.0f, 100001, -1, false);
        inst.SetSpriteIndex(0);
        inst.SetImageScaleX(c.scalex);
        inst.SetImageScaleY(c.scaley);
        const int32_t* box = inst.GetBBox();
        EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), c.box) << c.scalex << " " << c.scaley;
        EXPECT_EQ(inst.CollisionPoint(float(c.box[0]) + 0.5f, -2.0f, false), true) << c.scalex;
        EXPECT_EQ(inst.CollisionPoint(float(c.box[2]) + 1.0f, -2.0f, false), false) << c.scalex;
    }
}

TEST_F(SpriteData, DamagedRecordsEndTheLoad)
{
    const std::vector<uint8_t> good = Bytes(SpriteGame());
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* message;
    };
    const Case cases[] = {
        {"sprite count past the chunk", [](std::vector<uint8_t>& b) { Put32(b, ChunkBody(b, "SPRT"), 1000000); },
         "SPRT sprite list lists"},
        {"sprite record outside", [](std::vector<uint8_t>& b) { Put32(b, ChunkBody(b, "SPRT") + 4, 0xFFFFFF00u); },
         "sprite record at offset"},
        {"frame entry at an odd offset",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 60, uint32_t(Record(b, "SPRT", 0) + 1)); },
         "where no texture-page entry can lie"},
        {"frame entry past the file",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 60, uint32_t(b.size() - 10)); },
         "where no texture-page entry can lie"},
        {"frame count past the file", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 56, 0x7FFFFFFFu); },
         "frames past the end of the file"},
        {"masks larger than the file", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 4, 30000); },
         "collision masks of 30000 x 4 pixels do not fit"},
        {"masks of no bytes past the frame count",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 4, 0), Put32(b, Record(b, "SPRT", 0) + 72, 4); },
         "4 collision masks of 0 x 4 pixels do not fit"},
        {"negative size with a mask", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 2) + 8, uint32_t(-5)); },
         "1 collision masks of 9 x -5 pixels do not fit"},
        {"size whose box overflows", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 2) + 8, 0x80000000u); },
         "frame size of 9 x -2147483648"},
        {"size whose mask passes 32 bits",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 2) + 4, 0x10000), Put32(b, Record(b, "SPRT", 2) + 8, 0x10000); },
         "frame size of 65536 x 65536"},
        {"background entry at an odd offset",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "BGND", 0) + 16, uint32_t(Record(b, "BGND", 0) + 1)); },
         "a background names offset"},
        {"background entry past the file",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "BGND", 0) + 16, uint32_t(b.size() - 10)); },
         "where no texture-page entry can lie"},
        {"negative path point count", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "PATH", 0) + 16, uint32_t(-1)); },
         "has -1 control points"},
        {"path points past the file", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "PATH", 2) + 16, 100000); },
         "has 100000 control points"},
        {"path name outside", [](std::vector<uint8_t>& b) { Put32(b, Record(b, "PATH", 0), uint32_t(b.size() + 4)); },
         "path name at offset"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string console;
        EXPECT_FALSE(Load(bytes, &console)) << c.what;
        EXPECT_NE(console.find(std::string("Damaged data file: ")), std::string::npos) << c.what << "\n" << console;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.what << "\n" << console;
        Unload();
    }
}

// Records the reader takes as they are: any frame size whose box and masks can be held, a frame or
// background entry anywhere in the file (the TPAG chunk need not list it), and masks of a size with no pixels.
TEST_F(SpriteData, RecordsOfAnySoundSizeAndEntryLoad)
{
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        void (*check)(const std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"a frame 40000 pixels wide without masks",
         [](std::vector<uint8_t>& b) {
             const size_t r = Record(b, "SPRT", 0);
             Put32(b, r + 4, 40000), Put32(b, r + 8, 1), Put32(b, r + 60 + 4 * 3, 0);
         },
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(Sprite_Get(0)->GetWidth(), 40000);
             EXPECT_EQ(Sprite_Get(0)->GetHeight(), 1);
             EXPECT_FALSE(Sprite_Get(0)->HasMasks());
         }},
        {"a negative size without masks",
         [](std::vector<uint8_t>& b) {
             const size_t r = Record(b, "SPRT", 0);
             Put32(b, r + 4, uint32_t(-3)), Put32(b, r + 60 + 4 * 3, 0);
         },
         [](const std::vector<uint8_t>&) { EXPECT_EQ(Sprite_Get(0)->GetWidth(), -3); }},
        {"a frame entry the TPAG chunk does not list",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 0) + 60, uint32_t(Record(b, "SPRT", 2))); },
         [](const std::vector<uint8_t>& b) {
             EXPECT_EQ(reinterpret_cast<const uint8_t*>(Sprite_Get(0)->GetFrameEntry(0)),
                       g_LoadedGame.data + Record(b, "SPRT", 2));
             EXPECT_EQ(Sprite_Get(0)->GetFrameEntry(1), TexturePage_GetEntry(1));
         }},
        {"a background entry the TPAG chunk does not list",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "BGND", 0) + 16, uint32_t(Record(b, "SPRT", 2))); },
         [](const std::vector<uint8_t>& b) {
             const STexturePageEntry* entry = Background_Get(0)->GetPageEntry();
             ASSERT_EQ(reinterpret_cast<const uint8_t*>(entry), g_LoadedGame.data + Record(b, "SPRT", 2));
             EXPECT_EQ(Background_Get(0)->GetWidth(), int16_t(Get32(b, Record(b, "SPRT", 2) + 16)));
             EXPECT_EQ(entry->texture, int16_t(Get32(b, Record(b, "SPRT", 2) + 20)));  // its page index as stored
         }},
        {"a mask of width 0",
         [](std::vector<uint8_t>& b) { Put32(b, Record(b, "SPRT", 2) + 4, 0); },
         [](const std::vector<uint8_t>&) {
             const CSprite* wide = Sprite_Get(2);
             EXPECT_EQ(wide->GetWidth(), 0);
             EXPECT_TRUE(wide->HasMasks());
             ASSERT_EQ(wide->GetMaskCount(), 1);
             EXPECT_EQ(wide->GetMask(0)->size, 0u);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bytes(SpriteGame());
        c.change(bytes);
        std::string console;
        const bool loaded = Load(bytes, &console);
        EXPECT_TRUE(loaded) << c.what << "\n" << console;
        EXPECT_EQ(console.find("Damaged data file"), std::string::npos) << c.what << "\n" << console;
        if (loaded) c.check(bytes);
        Unload();
    }
}

// In the kind form, kind 0 still reads its masks from offset 60 (the format word as their count); a kind
// other than 0, 1 and 2 reads nothing more, so a format word that would be a count past the file is no
// damage there.
TEST_F(SpriteData, OnlyKindZeroOfTheKindFormReadsMasks)
{
    for (uint32_t kind : {0u, 7u}) {
        Game game = SpriteGame();
        game.sprites[3]->kind = kind;
        game.sprites[3]->payload.clear();
        std::vector<uint8_t> bytes = Bytes(game);
        Put32(bytes, Record(bytes, "SPRT", 3) + 60, 0x00FFFFFFu);
        std::string console;
        bool loaded = Load(bytes, &console);
        if (kind == 0) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(console.find("collision masks of 1 x 1 pixels do not fit"), std::string::npos) << console;
        } else {
            ASSERT_TRUE(loaded) << console;
            EXPECT_EQ(console.find("Damaged data file"), std::string::npos) << console;
            const CSprite* other = Sprite_Get(3);
            EXPECT_EQ(other->GetKind(), 7);
            EXPECT_EQ(other->GetNumFrames(), 0);
            EXPECT_FALSE(other->HasMasks());
            EXPECT_EQ(other->GetMaskCount(), 0);
        }
        Unload();
    }
}

TEST_F(SpriteData, ADamagedSpriteEndsStartUpWithStatusOne)
{
    std::vector<uint8_t> bytes = Bytes(SpriteGame());
    Put32(bytes, Record(bytes, "SPRT", 0) + 60, 3);
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    RUNNER_EXPECT_EXIT(LoadGameData(), 1, "Damaged data file: frame 0 of a sprite names offset 3");
}

TEST_F(SpriteData, RegistryAddsDeletesDuplicatesAndAssigns)
{
    ASSERT_TRUE(Load(Bytes(SpriteGame())));
    // A copy of a data-file sprite shares its page entries and keeps size, origin and box.
    int copy = Sprite_Duplicate(0);
    EXPECT_EQ(copy, 4);
    EXPECT_STREQ(Sprite_GetName(copy), "__newsprite4");
    const CSprite* twin = Sprite_Get(copy);
    EXPECT_EQ(twin->GetIndex(), copy);
    EXPECT_EQ(twin->GetWidth(), 4);
    EXPECT_EQ(twin->GetXOrigin(), 2);
    EXPECT_EQ(twin->GetBBox()[2], 2);
    EXPECT_EQ(twin->GetFrameEntry(1), Sprite_Get(0)->GetFrameEntry(1));
    EXPECT_EQ(Sprite_Duplicate(1), -1);

    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_FALSE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Count(), 5);
    EXPECT_EQ(Sprite_Find("spr_ball"), 3);  // the vector sprite of the same name remains
    EXPECT_EQ(Sprite_CreateNew(), 5);
    EXPECT_STREQ(Sprite_GetName(5), "__newsprite5");

    // Assigning a vector sprite changes nothing; a bitmap sprite fills an empty slot.
    EXPECT_TRUE(Sprite_Assign(2, 3));
    EXPECT_EQ(Sprite_Get(2)->GetWidth(), 9);
    EXPECT_TRUE(Sprite_Assign(0, 2));
    EXPECT_EQ(Sprite_Get(0)->GetWidth(), 9);
    EXPECT_FALSE(Sprite_Assign(9, 2));
    EXPECT_FALSE(Sprite_Assign(2, 1));
}

// A frame the data file leaves without an image (offset 0) cannot be read back: the duplicate stays on the
// pages, as the data file's sprite is.
TEST_F(SpriteData, ADuplicateOfAFrameWithoutAnImageStaysOnThePages)
{
    Game game = SpriteGame();
    game.sprites[2]->frames = {1, -1};
    game.sprites[2]->masks = {};
    ASSERT_TRUE(Load(Bytes(game)));
    int copy = Sprite_Duplicate(2);
    ASSERT_GE(copy, 0);
    EXPECT_TRUE(Sprite_Get(copy)->OnSharedPages());
    EXPECT_EQ(Sprite_Get(copy)->GetNumFrames(), 2);
}

// Frame boxes come from the page entries; a duplicate reads its frames back from the page and owns them.
TEST_F(SpriteData, FrameBoxesAndDuplicatesThatOwnTheirPixels)
{
    Game game = SpriteGame();
    // An 8 x 4 page in the runner's raw form whose pixel (x, y) is 0xFF0000yx.
    std::vector<uint8_t> page = {'R', 'A', 'W', ' ', 8, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    for (uint8_t y = 0; y < 4; y++)
        for (uint8_t x = 0; x < 8; x++) page.insert(page.end(), {uint8_t(y * 16 + x), 0, 0, 0xFF});
    game.texturePages[0].image = page;
    game.pageEntries[0].w = 3;  // frame 0: three columns placed one pixel in
    game.pageEntries[0].xOffset = 1;
    // The vector sprite has one frame of 1 .. 5 by 2 .. 3 pixels (xmin, xmax, ymin, ymax in twentieths).
    VectorSprite shape;
    shape.frames = {VectorFrame{{20, 100, 40, 60}, {}}};
    shape.bounds = {20, 100, 40, 60};
    game.sprites[3]->payload = VectorPayload(shape);
    ASSERT_TRUE(Load(Bytes(game)));
    // A vector sprite's box follows its timeline's bounds in every mode but the manual one.
    Sprite_Get(3)->SetBBoxMode(1);
    const int32_t* vectorBox = Sprite_Get(3)->GetBBox();
    EXPECT_EQ((std::vector<int32_t>{vectorBox[0], vectorBox[1], vectorBox[2], vectorBox[3]}),
              (std::vector<int32_t>{1, 2, 5, 3}));

    struct Case {
        int sprite, frame;
        std::vector<int32_t> box;
    } cases[] = {{0, 0, {1, 0, 4, 4}}, {0, 1, {0, 0, 4, 4}}, {0, 3, {0, 0, 0, 0}}, {0, -1, {0, 0, 0, 0}},
                 {3, 0, {1, 2, 5, 3}}, {3, 1, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        int32_t* box = Sprite_Get(c.sprite)->GetFrameBBox(c.frame);
        EXPECT_EQ(std::vector<int32_t>(box, box + 4), c.box) << c.sprite << " frame " << c.frame;
        MemoryManager::Free(box);
    }

    CSprite* twin = Sprite_Get(Sprite_Duplicate(0));
    ASSERT_FALSE(twin->OnSharedPages());
    ASSERT_EQ(twin->GetBitmapCount(), 3);
    const uint32_t* first = twin->GetBitmap(0)->GetData()->pixels;
    EXPECT_EQ(twin->GetBitmap(0)->GetWidth(), 4);
    EXPECT_EQ(first[0], 0u);                       // left of the cropped image: clear
    EXPECT_EQ(first[1], 0xFF000000u);              // page (0, 0)
    EXPECT_EQ(first[3 * 4 + 3], 0xFF000032u);      // page (2, 3)
    EXPECT_EQ(twin->GetBitmap(1)->GetData()->pixels[0], 0xFF000004u);  // frame 1 starts at page x 4
    EXPECT_NE(twin->GetFrameEntry(0), Sprite_Get(0)->GetFrameEntry(0));
    EXPECT_GE(twin->GetTexture(0), 0);

    // The frames as platform bitmaps: 32 bits keep each pixel's bytes, 24 drop the alpha byte; a frame
    // outside the bitmaps, a sprite whose frames live only on the page and a vector sprite give none.
    for (int bits : {32, 24}) {
        IBitmap* bitmap = bits == 32 ? twin->CreateBitmap32(0) : twin->CreateBitmap24(0);
        ASSERT_NE(bitmap, nullptr) << bits;
        EXPECT_EQ(bitmap->GetPixelFormat(), bits == 32 ? BITMAP_FORMAT_32 : BITMAP_FORMAT_24);
        EXPECT_EQ(bitmap->GetWidth(), 4);
        uint8_t* row = nullptr;
        int stride = 0;
        ASSERT_NE(bitmap->Lock(0, &row, &stride), nullptr);
        int bytes = bits / 8;
        const uint8_t* corner = row + 3 * stride + 3 * bytes;  // page (2, 3): 0xFF000032
        std::vector<uint8_t> expected = {0x32, 0, 0, 0xFF};
        expected.resize(size_t(bytes));
        EXPECT_EQ(std::vector<uint8_t>(corner, corner + bytes), expected);
        bitmap->Unlock(0);
        delete bitmap;
    }
    EXPECT_EQ(twin->CreateBitmap32(3), nullptr);
    EXPECT_EQ(twin->CreateBitmap32(-1), nullptr);
    EXPECT_EQ(Sprite_Get(0)->CreateBitmap32(0), nullptr);
    EXPECT_EQ(Sprite_Get(3)->CreateBitmap32(0), nullptr);

    // Frames that live only on the page can neither be merged nor give or take alpha.
    CSprite* paged = Sprite_Get(0);
    struct Refusal {
        std::function<void()> call;
        const char* message;
    } refusals[] = {
        {[&] { twin->Merge(paged); }, "sprite_merge() requires the source sprite to have been duplicated"},
        {[&] { paged->Merge(twin); }, "sprite_merge() requires the destination sprite to have been duplicated"},
        {[&] { twin->SetAlphaFromSprite(paged); },
         "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"},
        {[&] { paged->SetAlphaFromSprite(twin); },
         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
    };
    for (const Refusal& r : refusals) EXPECT_NE(ReportOf(r.call).find(r.message), std::string::npos) << r.message;
    EXPECT_EQ(twin->GetNumFrames(), 3);

    // A sprite with no bitmap array at all is refused on either side; a sprite merged with itself doubles.
    CSprite* empty = Sprite_Get(Sprite_CreateNew());
    EXPECT_NE(ReportOf([&] { twin->Merge(empty); }).find("requires the source sprite"), std::string::npos);
    EXPECT_NE(ReportOf([&] { empty->Merge(twin); }).find("requires the destination sprite"), std::string::npos);
    EXPECT_EQ(empty->GetNumFrames(), 0);
    twin->Merge(twin);
    ASSERT_EQ(twin->GetNumFrames(), 6);
    EXPECT_EQ(twin->GetBitmap(4)->GetData()->pixels[0], 0xFF000004u);  // frame 1 again
    twin->Merge(twin);
    EXPECT_EQ(twin->GetNumFrames(), 12);

    // So does a duplicate of a background on the page: its bitmap is the packed rectangle, its texture its
    // own, and its size that of the whole image.
    const CBackground* sky = Background_Get(Background_Duplicate(0));
    ASSERT_NE(sky->GetBitmap(), nullptr);
    EXPECT_EQ(sky->GetPageEntry(), nullptr);
    EXPECT_EQ(sky->GetBitmap()->GetWidth(), 4);
    EXPECT_EQ(sky->GetBitmap()->GetData()->pixels[0], 0xFF000004u);  // page (4, 0)
    EXPECT_GE(sky->GetTextureId(), 0);
    EXPECT_EQ(sky->GetTexture(), sky->GetTextureId());
    EXPECT_EQ(sky->GetWidth(), 9);
    EXPECT_EQ(sky->GetHeight(), 2);
}

TEST(Backgrounds, RunTimeBackgroundsAndStretching)
{
    int index = Background_CreateNew();
    EXPECT_STREQ(Background_GetName(index), "__newbackground0");
    CBackground* background = Background_Get(index);
    EXPECT_FALSE(background->DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1));  // 0 x 0: nothing to stretch
    testing::internal::CaptureStdout();
    background->CreateColour(8, 4, 0x0000FF, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(background->GetWidth(), 8);
    EXPECT_EQ(background->GetTexture(), background->GetTextureId());
    EXPECT_FALSE(background->DrawStretched(0, 0, 0, 10, 0xFFFFFF, 1));
    int copy = Background_Duplicate(index);
    EXPECT_EQ(Background_Get(copy)->GetHeight(), 4);
    EXPECT_NE(Background_Get(copy)->GetTextureId(), background->GetTextureId());
    EXPECT_TRUE(Background_Delete(index));
    EXPECT_FALSE(Background_Exists(index));
    EXPECT_EQ(Background_Find("__newbackground1"), copy);
    Background_FreeAll();
}

// An image larger than the largest texture becomes a red picture cut to that size, with a console line.
TEST(Backgrounds, AnImageTooBigForATextureBecomesRed)
{
    const int saved = GetMaxTextureSize();
    SetMaxTextureSize(4);
    std::unique_ptr<IBitmap> image(TBitmap::Create());
    image->SetWidth(6);
    image->SetHeight(3);
    uint8_t* row = nullptr;
    int stride = 0;
    image->Lock(0, &row, &stride);
    std::memset(row, 0x80, size_t(stride) * 3);
    image->Unlock(0);
    CBackground background;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(background.CreateFromBitmap(image.get(), false, false, false, true));
    // The line comes first; the texture upload's own progress lines follow it.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                  "Error creating background: image width or height exceeds maximum texture size of 4\n", 0),
              0u);
    EXPECT_EQ(background.GetWidth(), 4);
    EXPECT_EQ(background.GetHeight(), 3);
    ASSERT_NE(background.GetBitmap(), nullptr);
    const SBitmap32Data* red = background.GetBitmap()->GetData();
    EXPECT_EQ(red->pixels[2 * 4 + 3], 0xFF0000FFu);  // opaque red, 0xAABBGGRR

    image->SetWidth(4);  // fits: the picture itself, no message
    testing::internal::CaptureStdout();
    EXPECT_TRUE(background.CreateFromBitmap(image.get(), false, false, false, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Error creating background"), std::string::npos);
    EXPECT_EQ(background.GetBitmap()->GetData()->pixels[0] & 0xFFFFFFu, 0x808080u);
    SetMaxTextureSize(saved);
}

class SpriteFiles : public TempSaveArea {
protected:
    void TearDown() override
    {
        LoadSave_HttpShutdown();
        Sprite_FreeAll();
        TempSaveArea::TearDown();
    }
};

TEST_F(SpriteFiles, AddAndReplaceFromImageFiles)
{
    // An 8 x 2 strip: an opaque pixel at (1, 0) and at (6, 1), the rest transparent.
    std::vector<uint8_t> rgba(8 * 2 * 4, 0);
    for (int at : {1, 8 + 6}) rgba[size_t(at) * 4 + 3] = 255;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_png_file("strip.png", rgba.data(), 8, 2));
    WriteRaw(SaveDir() + "junk.png", "not an image");
    int index = Sprite_AddAlpha("strip.png", 2, true, true, 1, 0);
    int missing = Sprite_Add("missing.png", 1, true, true, false, true, 0, 0);
    int junk = Sprite_Add("junk.png", 1, true, true, false, true, 0, 0);
    int web = Sprite_Add("http://example.invalid/a.png", 1, true, true, false, true, 0, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(index, 0);
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(junk, -1);
    EXPECT_EQ(web, 1);             // an address keeps its slot while it downloads
    EXPECT_EQ(Sprite_Count(), 2);  // failed additions give their slot up
    const CSprite* strip = Sprite_Get(index);
    EXPECT_STREQ(strip->GetName(), "__newsprite0");
    EXPECT_EQ(strip->GetNumFrames(), 2);
    EXPECT_EQ(strip->GetWidth(), 4);
    EXPECT_EQ(strip->GetXOrigin(), 1);
    ASSERT_EQ(strip->GetMaskCount(), 2);
    EXPECT_EQ(strip->GetMask(0)->data[1], 1);
    EXPECT_EQ(strip->GetMask(1)->data[4 + 2], 1);
    const int32_t* box = strip->GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{1, 0, 2, 1}));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(Sprite_ReplaceAlpha(index, "strip.png", 1, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(5, "strip.png", 1, true, true, false, true, 0, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Sprite_Get(index)->GetWidth(), 8);
    EXPECT_FALSE(Sprite_Get(index)->HasMasks());
    EXPECT_EQ(Sprite_Find("__newsprite0"), index);
}

TEST(SpriteWriter, RefusesFramesAndMasksThatDoNotFit)
{
    Game game = SpriteGame();
    game.sprites[0]->frames = {5};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(Write(game, bytes, error));
    EXPECT_NE(error.find("texture-page entry 5"), std::string::npos) << error;
    game = SpriteGame();
    game.sprites[2]->masks = {{1, 0, 1}};
    EXPECT_FALSE(Write(game, bytes, error));
    EXPECT_NE(error.find("not width x height"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------------
// Masks and boxes built at run time
// ---------------------------------------------------------------------------------------------------

// A sprite of frames w x h from pixels: '#' opaque white, '.' fully transparent; frames side by side.
struct PixelSprite {
    CSprite sprite;

    PixelSprite(const std::vector<std::string>& rows, int frames, int xorig = 0, int yorig = 0, bool precise = true)
    {
        int width = int(rows[0].size()), height = int(rows.size());
        std::vector<uint32_t> pixels;
        for (const std::string& row : rows) {
            for (char c : row) pixels.push_back(c == '#' ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
        sprite.CreateFromPixels(pixels.data(), width, height, frames, precise, true, false, xorig, yorig, true);
    }
};

TEST(SpriteMasks, AlphaMasksBoxesAndRadius)
{
    PixelSprite strip({"......#.", ".#......", "........"}, 2, 2, 1);
    const CSprite& s = strip.sprite;
    EXPECT_EQ(s.GetNumFrames(), 2);
    EXPECT_EQ(s.GetWidth(), 4);
    EXPECT_FALSE(s.OnSharedPages());
    ASSERT_EQ(s.GetMaskCount(), 2);
    EXPECT_EQ(s.GetMask(0)->data[1 * 4 + 1], 1);
    EXPECT_EQ(s.GetMask(1)->data[0 * 4 + 2], 1);
    EXPECT_EQ(s.GetMask(1)->data[1 * 4 + 1], 0);
    // The automatic box covers the visible pixels of every frame.
    const int32_t* box = s.GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{1, 0, 2, 1}));
    EXPECT_EQ(s.GetMaxRadius(), 3);  // corners at distance sqrt(4 + 4) rounded up

    // A 100 x 50 frame with its origin in the middle reaches 56 pixels.
    CSprite wide;
    wide.SetFrames(100, 50, 50, 25, 1);
    EXPECT_EQ(wide.GetMaxRadius(), 56);

    // Not precise: no masks.
    PixelSprite loose({"#."}, 1, 0, 0, false);
    EXPECT_FALSE(loose.sprite.HasMasks());
}

TEST(SpriteMasks, CollisionMaskShapes)
{
    std::vector<std::string> rows(10, std::string(10, '#'));
    rows[0][0] = '.';
    PixelSprite square(rows, 1);
    CSprite& s = square.sprite;
    const int all[4] = {-5, -5, 1000, 1000};
    s.SetCollisionMask(true, 2, all, 1, 0);
    const int32_t* box = s.GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{0, 0, 9, 9}));
    EXPECT_EQ(s.GetMask(0)->data[0], 1);  // rectangle: every pixel of the box

    // Ellipse on the box 0..9: centre 4, 4, radii 4.5; (9, 4) is outside, (8, 4) inside.
    s.SetCollisionMask(true, 0, all, 2, 0);
    EXPECT_EQ(s.GetMask(0)->data[4 * 10 + 9], 0);
    EXPECT_EQ(s.GetMask(0)->data[4 * 10 + 8], 1);
    EXPECT_EQ(s.GetMask(0)->data[0], 0);

    // Precise with tolerance 200: alpha 0 is empty, any other alpha solid.
    s.SetCollisionMask(true, 0, all, 0, 200);
    EXPECT_EQ(s.GetMask(0)->data[0], 0);
    EXPECT_EQ(s.GetMask(0)->data[1], 1);

    // A mode above 2 keeps the box, whose edges may lie at the ends of the int range: the rectangle covers
    // the box's part of the frame.
    s.SetBBoxMode(2);
    const int32_t far[4] = {0, 1, 9, INT32_MAX};
    s.SetBBox(far);
    s.SetCollisionMask(true, 3, all, 1, 0);
    EXPECT_EQ(s.GetMask(0)->data[9], 0);
    EXPECT_EQ(s.GetMask(0)->data[10], 1);
    EXPECT_EQ(s.GetMask(0)->data[99], 1);

    // Bounding-box mode: 3 or the current mode changes nothing.
    int before = s.GetBBoxMode();
    s.SetBBoxMode(3);
    EXPECT_EQ(s.GetBBoxMode(), before);
}

// ---------------------------------------------------------------------------------------------------
// Precise collision
// ---------------------------------------------------------------------------------------------------

// A 4 x 4 sprite with origin 0, 0 whose only solid pixel is (sx, sy).
struct DotSprite {
    CSprite sprite;
    explicit DotSprite(int sx, int sy, int size = 4)
    {
        std::vector<std::string> rows(size_t(size), std::string(size_t(size), '.'));
        rows[size_t(sy)][size_t(sx)] = '#';
        std::vector<uint32_t> pixels;
        for (const std::string& row : rows) {
            for (char c : row) pixels.push_back(c == '#' ? 0xFFFFFFFFu : 0u);
        }
        sprite.CreateFromPixels(pixels.data(), size, size, 1, true, true, false, 0, 0, true);
    }
};

// The room box of a size x size sprite at (x, y) with origin 0, scaled and rotated about its origin.
void RoomBox(int x, int y, int size, float scale, float angle, int box[4])
{
    float r = std::ceil(float(size) * std::fabs(scale) * (angle != 0.0f ? 1.5f : 1.0f));
    box[0] = x - int(r);
    box[1] = y - int(r);
    box[2] = x + int(r);
    box[3] = y + int(r);
}

TEST(PreciseCollision, TableOfPlacements)
{
    DotSprite a(1, 1), b(1, 1), full(0, 0);
    full.sprite.SetCollisionMask(true, 1, nullptr, 1, 0);
    // A horizontal bar on row 1; turned by 90 degrees it stands on room column x + 1, rows y - 3 .. y.
    PixelSprite bar({"....", "####", "....", "...."}, 1);
    struct Case {
        const char* what;
        const CSprite* first;
        const CSprite* other;
        int x1, y1;
        float scale1, angle1;
        int x2, y2;
        float scale2, angle2;
        bool hit;
    };
    const Case cases[] = {
        {"same pixel", &a.sprite, &b.sprite, 10, 10, 1, 0, 10, 10, 1, 0, true},
        {"one pixel apart", &a.sprite, &b.sprite, 10, 10, 1, 0, 11, 10, 1, 0, false},
        {"diagonal neighbours", &a.sprite, &b.sprite, 10, 10, 1, 0, 11, 11, 1, 0, false},
        {"scaled 2 covers pixels 12..13", &a.sprite, &b.sprite, 10, 10, 2, 0, 12, 12, 1, 0, true},
        {"scaled 2 leaves pixel 11", &a.sprite, &b.sprite, 10, 10, 2, 0, 10, 10, 1, 0, false},
        {"mirrored: the dot at 9, 9", &a.sprite, &b.sprite, 10, 10, -1, 0, 8, 8, 1, 0, true},
        {"mirrored: nothing at 11, 11", &a.sprite, &b.sprite, 10, 10, -1, 0, 10, 10, 1, 0, false},
        {"turned bar meets a dot on it", &bar.sprite, &b.sprite, 10, 10, 1, 90, 10, 7, 1, 0, true},
        {"turned bar misses a dot beside it", &bar.sprite, &b.sprite, 10, 10, 1, 90, 11, 7, 1, 0, false},
        {"turned bar misses a dot below it", &bar.sprite, &b.sprite, 10, 10, 1, 90, 10, 11, 1, 0, false},
        {"turned and scaled bar reaches further up", &bar.sprite, &b.sprite, 10, 10, 2, 90, 11, 3, 1, 0, true},
        {"bar against a turned bar", &bar.sprite, &bar.sprite, 10, 10, 1, 0, 11, 12, 1, 90, true},
        {"against a full rectangle", &a.sprite, &full.sprite, 10, 10, 1, 0, 8, 8, 1, 0, true},
        {"full rectangle just past", &a.sprite, &full.sprite, 10, 10, 1, 0, 12, 12, 1, 0, false},
    };
    for (const Case& c : cases) {
        int box1[4], box2[4];
        RoomBox(c.x1, c.y1, 4, c.scale1, c.angle1, box1);
        RoomBox(c.x2, c.y2, 4, c.scale2, c.angle2, box2);
        EXPECT_EQ(PreciseCollision(c.first, 0, box1, c.x1, c.y1, c.scale1, c.scale1, c.angle1, c.other, 0, box2,
                                   c.x2, c.y2, c.scale2, c.scale2, c.angle2),
                  c.hit)
            << c.what;
        // The test is symmetric.
        EXPECT_EQ(PreciseCollision(c.other, 0, box2, c.x2, c.y2, c.scale2, c.scale2, c.angle2, c.first, 0, box1,
                                   c.x1, c.y1, c.scale1, c.scale1, c.angle1),
                  c.hit)
            << c.what << " (swapped)";
    }
}

TEST(PreciseCollision, UnmaskedSpritesAreSolidOverTheirFrame)
{
    DotSprite masked(3, 0);
    CSprite plain;
    plain.SetFrames(2, 2, 0, 0, 1);
    const int boxMasked[4] = {10, 10, 13, 13};
    const int boxPlain[4] = {12, 9, 14, 11};
    EXPECT_TRUE(PreciseCollision(&masked.sprite, 0, boxMasked, 10, 10, 1, 1, 0, &plain, 0, boxPlain, 12, 9, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(&masked.sprite, 0, boxMasked, 10, 10, 1, 1, 0, &plain, 0, boxPlain, 14, 9, 1, 1, 0));
    CSprite empty;
    EXPECT_FALSE(PreciseCollision(&empty, 0, boxPlain, 12, 9, 1, 1, 0, &plain, 0, boxPlain, 12, 9, 1, 1, 0));
}

TEST(PreciseCollision, TruncationDiffersFromTheShapeTestsFloor)
{
    // Sprite at x = 10, xscale 2: room pixel 9 maps to -0.5, column 0 when truncated, -1 when floored.
    DotSprite dot(0, 0);
    CSprite plain;
    plain.SetFrames(1, 1, 0, 0, 1);
    const int box[4] = {8, 10, 18, 18};
    const int pixel[4] = {9, 10, 9, 10};
    EXPECT_TRUE(PreciseCollision(&dot.sprite, 0, box, 10, 10, 2, 2, 0, &plain, 0, pixel, 9, 10, 1, 1, 0));
    EXPECT_FALSE(dot.sprite.PointCollision(0, box, 10, 10, 2, 2, 0, 9, 10));
    EXPECT_TRUE(dot.sprite.PointCollision(0, box, 10, 10, 2, 2, 0, 11, 10));
}

TEST(PreciseCollision, ShapeTests)
{
    DotSprite dot(2, 1);  // at (10, 10): the solid room pixel is (12, 11)
    const CSprite& s = dot.sprite;
    const int box[4] = {10, 10, 13, 13};
    struct Case {
        const char* what;
        int kind;  // 0 point, 1 rectangle, 2 ellipse, 3 line
        int a, b, c, d;
        bool hit;
    };
    const Case cases[] = {
        {"point on", 0, 12, 11, 0, 0, true},
        {"point beside", 0, 13, 11, 0, 0, false},
        {"rectangle over", 1, 0, 0, 12, 11, true},
        {"rectangle beside", 1, 13, 0, 20, 20, false},
        {"ellipse centre", 2, 10, 9, 14, 13, true},
        {"ellipse corner misses", 2, 12, 11, 20, 19, false},
        {"horizontal line", 3, 0, 11, 20, 11, true},
        {"horizontal line reversed", 3, 20, 11, 0, 11, true},
        {"horizontal line above", 3, 0, 10, 20, 10, false},
        {"45 degree line through", 3, 11, 10, 13, 12, true},
        {"steep line through", 3, 12, 8, 12, 14, true},
        {"steep slanted line", 3, 11, 9, 13, 13, true},
        {"steep line past", 3, 13, 8, 14, 14, false},
    };
    for (const Case& c : cases) {
        const int rect[4] = {c.a, c.b, c.c, c.d};
        bool hit = false;
        if (c.kind == 0) hit = s.PointCollision(0, box, 10, 10, 1, 1, 0, c.a, c.b);
        if (c.kind == 1) hit = s.RectangleCollision(0, box, 10, 10, 1, 1, 0, rect);
        if (c.kind == 2) hit = s.EllipseCollision(0, box, 10, 10, 1, 1, 0, rect);
        if (c.kind == 3) hit = s.LineCollision(0, box, 10, 10, 1, 1, 0, c.a, c.b, c.c, c.d);
        EXPECT_EQ(hit, c.hit) << c.what;
    }
    // An angle of 0.00005 is no rotation for the shape tests; 90 degrees moves the dot to (9, 12).
    EXPECT_TRUE(s.PointCollision(0, box, 10, 10, 1, 1, 0.00005f, 12, 11));
    const int turned[4] = {6, 6, 14, 14};
    EXPECT_TRUE(s.PointCollision(0, turned, 10, 10, 1, 1, 90, 11, 8));
    const int around[4] = {10, 7, 12, 9};
    EXPECT_TRUE(s.RectangleCollision(0, turned, 10, 10, 1, 1, 90, around));

    // Without masks every shape test is true; with masks but no frames, false.
    CSprite plain;
    plain.SetFrames(4, 4, 0, 0, 0);
    EXPECT_TRUE(plain.PointCollision(0, box, 10, 10, 1, 1, 0, 0, 0));
}

TEST(PreciseCollision, EllipseBoundaryCounts)
{
    // A full 10 x 10 sprite against the ellipse of the rect 0, 0, 9, 9 (centre 4, 4, radii 4).
    std::vector<std::string> rows(10, std::string(10, '.'));
    rows[4][8] = '#';
    PixelSprite on(rows, 1);
    const int box[4] = {0, 0, 9, 9};
    const int rect[4] = {0, 0, 9, 9};
    EXPECT_TRUE(on.sprite.EllipseCollision(0, box, 0, 0, 1, 1, 0, rect));
    rows[4][8] = '.';
    rows[4][9] = '#';
    PixelSprite off(rows, 1);
    EXPECT_FALSE(off.sprite.EllipseCollision(0, box, 0, 0, 1, 1, 0, rect));
}

// ---------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------

void ExpectPosition(const CPath& path, float t, float x, float y, const char* what)
{
    float px, py, speed;
    path.Position(t, &px, &py, &speed);
    EXPECT_NEAR(px, x, 1e-4f) << what << " t=" << t;
    EXPECT_NEAR(py, y, 1e-4f) << what << " t=" << t;
}

TEST(Paths, PositionsAlongStraightPaths)
{
    CPath empty;
    ExpectPosition(empty, 0.5f, 0, 0, "empty");
    EXPECT_FLOAT_EQ(empty.SpeedPosition(0.5f), 100.0f);
    EXPECT_FLOAT_EQ(empty.GetLength(), 0.0f);

    CPath open;
    open.SetClosed(false);
    open.AddPoint(0, 0, 100);
    open.AddPoint(10, 0, 50);
    open.AddPoint(10, 10, 100);
    EXPECT_FLOAT_EQ(open.GetLength(), 20.0f);
    const struct {
        float t, x, y;
    } table[] = {{0.25f, 5, 0}, {-1, 0, 0}, {2, 10, 10}, {0.5f, 10, 0}, {0.75f, 10, 5}, {1, 10, 10}};
    for (const auto& row : table) ExpectPosition(open, row.t, row.x, row.y, "open");
    EXPECT_FLOAT_EQ(open.SpeedPosition(0.25f), 75.0f);

    CPath square;
    for (auto p : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 10.f}, {0.f, 10.f}}) square.AddPoint(p.first, p.second, 100);
    EXPECT_EQ(square.GetComputedCount(), 5);
    EXPECT_FLOAT_EQ(square.GetLength(), 40.0f);
    ExpectPosition(square, 0.5f, 10, 10, "square");
    ExpectPosition(square, 0.875f, 0, 5, "square");
}

TEST(Paths, SmoothPathsAndSettings)
{
    CPath curve;
    curve.SetClosed(false);
    curve.SetKind(1);
    curve.SetPrecision(1);
    curve.AddPoint(0, 0, 100);
    curve.AddPoint(100, 0, 100);
    curve.AddPoint(100, 100, 100);
    ASSERT_EQ(curve.GetComputedCount(), 3);
    const SPathComputed* p = curve.GetComputed();
    EXPECT_FLOAT_EQ(p[1].x, 87.5f);
    EXPECT_FLOAT_EQ(p[1].y, 12.5f);
    EXPECT_FLOAT_EQ(p[2].y, 100.0f);

    curve.SetPrecision(0);
    EXPECT_EQ(curve.GetComputedCount(), 2);
    curve.SetClosed(true);
    EXPECT_EQ(curve.GetComputedCount(), 0);

    curve.SetPrecision(12);
    EXPECT_EQ(curve.GetPrecision(), 8);
    curve.SetKind(5);
    EXPECT_EQ(curve.GetKind(), 0);

    curve.Reverse();
    EXPECT_FLOAT_EQ(curve.GetPoint(0)->y, 100.0f);
    EXPECT_FLOAT_EQ(curve.GetPoint(7)->speed, 1.0f);

    CPath line;
    line.AddPoint(0, 0, 100);
    line.AddPoint(10, 0, 100);
    line.Rotate(90);
    EXPECT_NEAR(line.GetPoint(0)->x, 5, 1e-4);
    EXPECT_NEAR(line.GetPoint(0)->y, 5, 1e-4);
    EXPECT_NEAR(line.GetPoint(1)->x, 5, 1e-4);
    EXPECT_NEAR(line.GetPoint(1)->y, -5, 1e-4);
}

// A precision read from the data is kept as it is: a larger one divides deeper, a negative one divides
// until the legs are short, as does one beyond what the legs allow.
TEST(Paths, PrecisionFromTheDataIsNotClamped)
{
    const SPathPoint points[] = {{0, 0, 100}, {8000, 0, 100}, {8000, 8000, 100}};
    auto computed = [&](int32_t precision) {
        CPath path;
        path.LoadFromRecord(1, false, precision, points, 3);
        EXPECT_EQ(path.GetPrecision(), precision);
        return path.GetComputedCount();
    };
    EXPECT_EQ(computed(8), 255 + 2);
    EXPECT_EQ(computed(10), 1023 + 2);  // every leg is still longer than 4 units at depth 10
    const int deepest = computed(64);
    EXPECT_GT(deepest, 1025);
    EXPECT_EQ(computed(-1), deepest);
    EXPECT_EQ(computed(INT32_MIN), deepest);

    // Coordinates no room has: an infinite one is not divided, a huge one stops at a bound on the points.
    const float inf = std::numeric_limits<float>::infinity();
    const SPathPoint damaged[] = {{0, 0, 100}, {inf, 0, 100}, {0, 1e30f, 100}, {-1e30f, 0, 100}};
    CPath path;
    path.LoadFromRecord(1, true, -1, damaged, 4);
    EXPECT_GT(path.GetComputedCount(), 4);
    EXPECT_LT(path.GetComputedCount(), 2000000);
}

TEST(Paths, TableAddsDuplicatesAssignsAndDeletes)
{
    Path_Init();
    int a = Path_Add();
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(Path_GetName(a), "__newpath0");
    Path_Get(a)->AddPoint(1, 2, 100);
    int copy = Path_Duplicate(a);
    EXPECT_EQ(Path_Get(copy)->GetCount(), 1);
    EXPECT_EQ(Path_Duplicate(42), -1);
    EXPECT_TRUE(Path_Delete(a));
    EXPECT_FALSE(Path_Delete(a));
    EXPECT_EQ(Path_Add(), 2);  // slots are never reused
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Path_Assign(copy, copy));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Path_Assign(a, copy));
    EXPECT_STREQ(Path_GetName(a), "");  // recreated without a name
    EXPECT_EQ(Path_Find(""), -1);
    Path_FreeAll();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Stream forms of sprites and paths
// ---------------------------------------------------------------------------------------------------

namespace {

// A frame bitmap in its stream form (version 800): width, height, then the pixels as a sub-stream.
void WriteFrame(MemoryStream* s, int width, int height, const std::vector<uint32_t>& pixels)
{
    s->WriteInteger(800);
    s->WriteInteger(width);
    s->WriteInteger(height);
    s->WriteInteger(int(pixels.size() * 4));
    s->Write(pixels.data(), int(pixels.size() * 4));
}

void WriteMask(MemoryStream* s, int width, int height, const std::vector<int>& cells)
{
    s->WriteInteger(800);
    s->WriteInteger(width);
    s->WriteInteger(height);
    for (int i = 0; i < 4; i++) s->WriteInteger(0);
    for (int cell : cells) s->WriteInteger(cell);
}

// A 3 x 2 sprite of version 800 with two frames; frame 0 opaque at (1, 0), frame 1 at (2, 1).
void WriteSprite800(MemoryStream* s, bool maskPerFrame)
{
    s->WriteInteger(800);
    s->WriteInteger(1);  // origin
    s->WriteInteger(0);
    s->WriteInteger(2);
    WriteFrame(s, 3, 2, {0, 0xFF0000FFu, 0, 0, 0, 0});
    WriteFrame(s, 3, 2, {0, 0, 0, 0, 0, 0xFF00FF00u});
    s->WriteBoolean(maskPerFrame);
    WriteMask(s, 3, 2, {0, 1, 0, 0, 0, 0});
    if (maskPerFrame) WriteMask(s, 3, 2, {0, 0, 0, 0, 0, 1});
}

}  // namespace

TEST(SpriteStreams, RecordsOfBothVersions)
{
    auto s = std::make_unique<MemoryStream>(0);
    WriteSprite800(s.get(), true);
    s->SetPosition(0);
    CSprite sprite;
    ASSERT_TRUE(sprite.LoadFromStream(s.get()));
    EXPECT_EQ(sprite.GetNumFrames(), 2);
    EXPECT_EQ(sprite.GetWidth(), 3);
    EXPECT_EQ(sprite.GetHeight(), 2);
    EXPECT_EQ(sprite.GetXOrigin(), 1);
    ASSERT_EQ(sprite.GetMaskCount(), 2);
    EXPECT_TRUE(sprite.HasMasks());
    EXPECT_EQ(sprite.GetMask(0)->data[1], 1);
    EXPECT_EQ(sprite.GetMask(1)->data[5], 1);
    EXPECT_EQ(sprite.GetMask(1)->data[1], 0);
    const int32_t* box = sprite.GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{1, 0, 2, 1}));
    EXPECT_EQ(sprite.GetBitmap(1)->GetData()->pixels[5], 0xFF00FF00u);
    EXPECT_GE(sprite.GetTexture(0), 0);

    s = std::make_unique<MemoryStream>(0);
    WriteSprite800(s.get(), false);
    s->SetPosition(0);
    ASSERT_TRUE(sprite.LoadFromStream(s.get()));
    EXPECT_EQ(sprite.GetMaskCount(), 1);
    EXPECT_FALSE(sprite.GetMaskPerFrame());

    // Version 542: sizes, the box as left, right, bottom, top, the flags, and masks made from the frames.
    s = std::make_unique<MemoryStream>(0);
    for (int word : {542, 3, 2, 0, 2, 1, 0}) s->WriteInteger(word);
    for (bool flag : {true, true, false}) s->WriteBoolean(flag);  // transparent, smooth, preload
    s->WriteInteger(2);      // manual box
    s->WriteBoolean(true);   // precise
    for (int word : {2, 1, 1}) s->WriteInteger(word);  // origin, one frame
    WriteFrame(s.get(), 3, 2, {0xFF000000u, 0, 0, 0, 0, 0xFF000000u});
    s->SetPosition(0);
    ASSERT_TRUE(sprite.LoadFromStream(s.get()));
    box = sprite.GetBBox();
    EXPECT_EQ((std::vector<int32_t>{box[0], box[1], box[2], box[3]}), (std::vector<int32_t>{0, 0, 2, 1}));
    EXPECT_TRUE(sprite.GetSmooth());
    EXPECT_FALSE(sprite.GetPreload());
    EXPECT_EQ(sprite.GetBBoxMode(), 2);
    EXPECT_EQ(sprite.GetYOrigin(), 1);
    ASSERT_EQ(sprite.GetMaskCount(), 1);
    EXPECT_EQ(sprite.GetMask(0)->data[0], 1);
    EXPECT_EQ(sprite.GetMask(0)->data[5], 1);
    EXPECT_EQ(sprite.GetMask(0)->data[1], 0);

    // Refused records leave an empty sprite.
    struct Case {
        const char* what;
        std::vector<int> words;
    } refused[] = {
        {"another version", {700, 0, 0, 1}},
        {"more frames than the stream holds", {800, 0, 0, 1000000}},
        {"a frame without pixels", {800, 0, 0, 1, 999}},
        {"a negative frame count", {800, 0, 0, -1}},
    };
    for (const Case& c : refused) {
        s = std::make_unique<MemoryStream>(0);
        for (int word : c.words) s->WriteInteger(word);
        s->SetPosition(0);
        EXPECT_FALSE(sprite.LoadFromStream(s.get())) << c.what;
        EXPECT_EQ(sprite.GetNumFrames(), 0) << c.what;
    }
    // A mask of another version stays clear; a mask larger than the sprite is cut to it.
    s = std::make_unique<MemoryStream>(0);
    for (int word : {800, 0, 0, 1}) s->WriteInteger(word);
    WriteFrame(s.get(), 2, 1, {0xFF000000u, 0xFF000000u});
    s->WriteBoolean(true);
    WriteMask(s.get(), 3, 2, {1, 1, 1, 1, 1, 1});
    s->SetPosition(0);
    ASSERT_TRUE(sprite.LoadFromStream(s.get()));
    EXPECT_EQ(sprite.GetMask(0)->size, 2u);
    EXPECT_EQ(sprite.GetMask(0)->data[1], 1);
    s = std::make_unique<MemoryStream>(0);
    for (int word : {800, 0, 0, 1}) s->WriteInteger(word);
    WriteFrame(s.get(), 2, 1, {0xFF000000u, 0xFF000000u});
    s->WriteBoolean(true);
    s->WriteInteger(799);
    s->SetPosition(0);
    ASSERT_TRUE(sprite.LoadFromStream(s.get()));
    EXPECT_EQ(sprite.GetMask(0)->data[0], 0);
}

TEST(SpriteStreams, TheListInlineAndInCompressedRows)
{
    for (int version : {400, 800}) {
        auto s = std::make_unique<MemoryStream>(0);
        s->WriteInteger(version);
        s->WriteInteger(2);
        for (int slot = 0; slot < 2; slot++) {
            MemoryStream row(0);
            row.WriteBoolean(slot == 1);
            if (slot == 1) {
                row.WriteString("spr_streamed");
                WriteSprite800(&row, true);
            }
            if (version == 800) {
                s->WriteCompressed(&row);
            } else {
                s->Write(row.GetBuffer(), row.GetPosition());
            }
        }
        s->SetPosition(0);
        ASSERT_TRUE(Sprite_LoadStream(s.get())) << version;
        EXPECT_EQ(Sprite_Count(), 2);
        EXPECT_FALSE(Sprite_Exists(0));
        EXPECT_EQ(Sprite_Find("spr_streamed"), 1);
        EXPECT_EQ(Sprite_Get(1)->GetNumFrames(), 2);
    }
    for (std::vector<int> words : {std::vector<int>{500, 0}, {800, 1000000}, {800, 1, 77}}) {
        auto s = std::make_unique<MemoryStream>(0);
        for (int word : words) s->WriteInteger(word);
        s->SetPosition(0);
        EXPECT_FALSE(Sprite_LoadStream(s.get())) << words[0] << " " << words[1];
    }
    Sprite_FreeAll();
}

TEST(PathStreams, PathsAndTheTable)
{
    auto writePath = [](MemoryStream* s, int version, int count) {
        for (int word : {version, 1, 1, 4, count}) s->WriteInteger(word);
        for (int i = 0; i < count; i++) {
            for (double v : {10.0 * i, 5.0, 100.0}) s->WriteReal(v);
        }
    };
    auto s = std::make_unique<MemoryStream>(0);
    writePath(s.get(), 530, 3);
    s->SetPosition(0);
    CPath path;
    ASSERT_TRUE(path.LoadFromStream(s.get()));
    EXPECT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path.GetKind(), 1);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    EXPECT_FLOAT_EQ(path.GetPoint(2)->x, 20.0f);
    EXPECT_GT(path.GetLength(), 0.0f);
    for (std::pair<int, int> bad : {std::pair{531, 1}, std::pair{530, 400000000}, std::pair{530, -2}}) {
        s = std::make_unique<MemoryStream>(0);
        writePath(s.get(), bad.first, bad.second < 0 || bad.second > 10 ? 0 : bad.second);
        s->SetPosition(16);
        s->WriteInteger(bad.second);
        s->SetPosition(0);
        EXPECT_FALSE(path.LoadFromStream(s.get())) << bad.first << " " << bad.second;
        EXPECT_EQ(path.GetCount(), 3) << "untouched";
    }
    // A count of points the stream cannot hold is damage: nothing is allocated on the stream's word and the
    // path stays as it was.
    for (int count : {5000, 100000000}) {
        s = std::make_unique<MemoryStream>(0);
        writePath(s.get(), 530, 2);
        s->SetPosition(16);
        s->WriteInteger(count);
        s->SetPosition(0);
        EXPECT_FALSE(path.LoadFromStream(s.get())) << count;
        EXPECT_EQ(path.GetCount(), 3) << "untouched";
    }

    for (int version : {420, 800}) {
        s = std::make_unique<MemoryStream>(0);
        s->WriteInteger(version);
        s->WriteInteger(3);
        for (int slot = 0; slot < 3; slot++) {
            MemoryStream row(0);
            row.WriteBoolean(slot != 1);
            if (slot != 1) {
                row.WriteString(slot == 0 ? "path_a" : "path_b");
                writePath(&row, 530, slot + 2);
            }
            if (version == 800) {
                s->WriteCompressed(&row);
            } else {
                s->Write(row.GetBuffer(), row.GetPosition());
            }
        }
        s->SetPosition(0);
        ASSERT_TRUE(Path_LoadFromStream(s.get())) << version;
        EXPECT_EQ(Path_Count(), 3);
        EXPECT_FALSE(Path_Exists(1));
        EXPECT_EQ(Path_Find("path_b"), 2);
        EXPECT_EQ(Path_Get(2)->GetCount(), 4);
    }
    // A refused path record ends the table with the slots before it kept.
    s = std::make_unique<MemoryStream>(0);
    for (int word : {420, 2}) s->WriteInteger(word);
    s->WriteBoolean(true);
    s->WriteString("path_ok");
    writePath(s.get(), 530, 2);
    s->WriteBoolean(true);
    s->WriteString("path_bad");
    writePath(s.get(), 529, 2);
    s->SetPosition(0);
    EXPECT_FALSE(Path_LoadFromStream(s.get()));
    EXPECT_EQ(Path_Find("path_ok"), 0);
    EXPECT_FALSE(Path_Exists(1));
    // A table counting more rows than the stream has words for is damage: the table does not grow to it.
    for (int rows : {40, 100000000}) {
        s = std::make_unique<MemoryStream>(0);
        for (int word : {420, rows}) s->WriteInteger(word);
        s->WriteBoolean(true);
        s->WriteString("path_first");
        writePath(s.get(), 530, 2);
        s->SetPosition(0);
        EXPECT_FALSE(Path_LoadFromStream(s.get())) << rows;
        EXPECT_LT(Path_Count(), 40) << rows;
    }
    for (std::vector<int> words : {std::vector<int>{421, 0}, {800, 5000000}, {800, 1, 1234}, {420, -1}}) {
        s = std::make_unique<MemoryStream>(0);
        for (int word : words) s->WriteInteger(word);
        s->SetPosition(0);
        EXPECT_FALSE(Path_LoadFromStream(s.get())) << words[0];
    }
    Path_FreeAll();
}
