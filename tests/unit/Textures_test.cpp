// Textures: GL texture records and stage binding, the render-target stack, the texture table and textured
// quads, texture pages and their handles, surfaces, the display state and the window's view mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "BuiltinCall.h"
#include "DrawCapture.h"
#include "RealGLFixture.h"
#include "datafile/DataFile.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/IO/IO_Main.h"

namespace {

using DrawCapture::Draw;
using DrawCapture::Draws;

// A "RAW " image of 32-bit pixels, as the back end's image reader takes it.
std::vector<uint8_t> RawImage(int width, int height, const std::vector<uint32_t>& pixels, int kind = 0)
{
    // A 16-byte header (tag, width, height and kind, four bytes each) followed by the pixels. The
    // sizes are not checked against the number of pixels, so a caller can build a header that
    // claims more than the data holds.
    std::vector<uint8_t> bytes(16 + pixels.size() * 4);
    std::memcpy(bytes.data(), "RAW ", 4);
    std::memcpy(&bytes[4], &width, 4);
    std::memcpy(&bytes[8], &height, 4);
    std::memcpy(&bytes[12], &kind, 4);
    std::memcpy(&bytes[16], pixels.data(), pixels.size() * 4);
    return bytes;
}

// Gives each test the same start: an empty render-target stack, a texture limit of 2048 and an 800
// x 600 window. Several expected numbers rest on these, such as the flipped viewport, which is
// computed from the height of 600. A derived fixture that overrides SetUp or TearDown has to call
// these as well.
class Textures : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        RenderTarget_ResetStack();
        SetMaxTextureSize(2048);
        g_WindowSize.width = 800;
        g_WindowSize.height = 600;
    }

    // Frees surfaces, table textures, the blank texture and the page data before the base class is
    // torn down. The corner-id flag is cleared here because the test that sets it leaves it on,
    // and it would alter the vertex colours of later tests.
    void TearDown() override
    {
        GR_Surface_FreeAll();
        GR_Texture_FreeAll();
        FreeTextureResources();
        TexturePage_Clear();
        RenderTarget_ResetStack();
        Draw_CornerIdFlag = false;
        DrawCapture::Fixture::TearDown();
    }

    // The six vertices of the one quad drawn since the test began.
    static std::vector<SVertex> Quad()
    {
        // Joins the vertices of every captured draw in drawing order, not just of one quad: six
        // tiles give 36 vertices. A test that draws several times clears Draws() in between to see
        // only the latest.
        const auto& draws = Flushed();
        std::vector<SVertex> v;
        for (const Draw& d : draws)
            for (int i = 0; i < d.count; i++) v.push_back(d.At<SVertex>(i));
        return v;
    }
};

// ---------------------------------------------------------------------------------------------------
// GL textures and stages
// ---------------------------------------------------------------------------------------------------

TEST_F(Textures, CreationSizesAndPixelStores)
{
    // A plain texture rounds each side up to a power of two, 100 to 128 and 60 to 64, and keeps
    // its pixels in memory until the first bind sends them.
    SGLTexture* plain = CreateTexture(100, 60, 1, 0, 6);
    EXPECT_EQ(GLTexture_GetWidth(plain), 128);
    EXPECT_EQ(GLTexture_GetHeight(plain), 64);
    EXPECT_NE(plain->pixels, nullptr);
    EXPECT_EQ(plain->texture, GL_NAME_NONE) << "not on the GPU before its first bind";

    // The fourth argument makes a render target: it keeps its exact size, has no pixel store, and
    // gets its framebuffer at creation rather than at the first bind.
    SGLTexture* target = CreateTexture(100, 60, 1, 1, 6);
    EXPECT_EQ(GLTexture_GetWidth(target), 100);
    EXPECT_EQ(GLTexture_GetHeight(target), 60);
    EXPECT_EQ(target->pixels, nullptr);
    EXPECT_NE(target->framebuffer, GL_NAME_NONE);
    EXPECT_TRUE(target->flags & TEXTURE_FLAG_NOT_POWER_OF_TWO);

    // A width of 0 reads back as 8192 and no pixel store is made, so the size in a record does not
    // prove that there are pixels behind it.
    SGLTexture* empty = CreateTexture(0, 10, 1, 0, 6);
    EXPECT_EQ(GLTexture_GetWidth(empty), 8192);
    EXPECT_EQ(empty->pixels, nullptr);

    // 5000 would round up to 8192 but is held to the limit of 2048 set in SetUp. The smallest
    // result is 1, also for 0.
    EXPECT_EQ(PowerOfTwoTextureSize(5000), 2048);
    EXPECT_EQ(PowerOfTwoTextureSize(1), 1);
    EXPECT_EQ(PowerOfTwoTextureSize(0), 1);
    for (SGLTexture* t : {plain, target, empty}) FreeTexture(t);
}

TEST_F(Textures, SmallerImageClearsTheStore)
{
    SGLTexture* texture = CreateTexture(4, 4, 1, 0, 6);
    std::vector<uint32_t> image(9, 0xFFFFFFFFu);
    // A 3 x 3 image in a 4 x 4 store leaves one row and one column over. They must read as 0;
    // leftovers would show at the image's edge once the texture is filtered.
    SetTexturePixels(texture, 3, 3, image.data());
    for (int i = 0; i < 4; i++) {
        // The store is row by row, four pixels wide: the fourth row is indices 12 to 15, the
        // fourth column 3, 7, 11 and 15.
        EXPECT_EQ(texture->pixels[3 * 4 + i], 0u) << "fourth row";
        EXPECT_EQ(texture->pixels[i * 4 + 3], 0u) << "fourth column";
    }
    EXPECT_EQ(texture->pixels[0], 0xFFFFFFFFu);
    FreeTexture(texture);
}

TEST_F(Textures, BindsAreCachedPerStageAndUploadOnce)
{
    SetupBlankTexture();
    SGLTexture* texture = CreateTexture(2, 2, 1, 0, 6);
    RecordingGL::Calls().clear();
    Graphics::SetTexture(0, texture);
    Graphics::SetTexture(0, texture);
    EXPECT_EQ(RecordingGL::CountOf("TexImage2D"), 1) << "uploaded at the first bind only";
    // Only the last bind is compared, since the upload binds on its own before the stage gets its
    // texture.
    auto binds = RecordingGL::CallsOf("BindTexture");
    EXPECT_EQ(binds.back().args[1], texture->texture);

    RecordingGL::Calls().clear();
    Graphics::SetTexture(0, texture);
    EXPECT_EQ(RecordingGL::CountOf("BindTexture"), 0);
    // Repeats the bind on all eight stages, without asking whether a stage already shows the right
    // texture. That is what is needed after GL's bindings have changed behind the cache.
    ResetCurrentTextures();
    EXPECT_EQ(RecordingGL::CountOf("BindTexture"), 8) << "every stage bound again";

    // No texture binds the blank one; without it nothing is bound.
    RecordingGL::Calls().clear();
    Graphics::SetTexture(0, nullptr);
    ASSERT_EQ(RecordingGL::CountOf("BindTexture"), 1);
    EXPECT_EQ(RecordingGL::CallsOf("BindTexture")[0].args[1], GetBlankTexture()->texture);

    // Making a render target binds it; the stage then no longer counts as showing the blank texture.
    Graphics_ResetActiveTexture();
    // The stage was last set to the blank texture, but creating the target binds another one. If
    // the cache still believed the old state, the next SetTexture(0, nullptr) would skip its bind
    // and leave the target on the stage.
    SGLTexture* target = CreateTexture(4, 4, 1, 1, 6);
    RecordingGL::Calls().clear();
    Graphics::SetTexture(0, nullptr);
    EXPECT_EQ(RecordingGL::CountOf("BindTexture"), 1);
    FreeTexture(target);

    // With the blank texture gone there is nothing to stand in for null, so setting a stage to
    // null makes no GL call.
    FreeTextureResources();
    RecordingGL::Calls().clear();
    Graphics::SetTexture(2, nullptr);
    EXPECT_EQ(RecordingGL::CountOf("BindTexture"), 0);
    FreeTexture(texture);
}

TEST_F(Textures, TheOverlayCountsEveryTextureBind)
{
    SetupBlankTexture();
    SGLTexture* a = CreateTexture(2, 2, 1, 0, 6);
    SGLTexture* b = CreateTexture(2, 2, 1, 0, 6);
    // Zeroed after the textures are made, so the counts below cover only the SetTexture calls.
    DebugOverlay_TextureChanges = 0;
    Graphics::SetTexture(0, a);  // the blank texture first (the upload), then a
    Graphics::SetTexture(0, a);  // already there: no bind
    EXPECT_EQ(DebugOverlay_TextureChanges, 2);
    Graphics::SetTexture(0, b);
    Graphics::SetTexture(0, nullptr);
    // Three more than before: b is new and costs two binds, as a did, and going back to null costs
    // one for the blank texture.
    EXPECT_EQ(DebugOverlay_TextureChanges, 5);
    EXPECT_EQ(Graphics_TextureSwapCount(), 5);
    FreeTexture(a);
    FreeTexture(b);
    FreeTextureResources();
}

TEST_F(Textures, UploadLinesArePrintedAtEveryUpload)
{
    // A display reset frees every GL name; the next bind sends the texture again and says so again.
    SGLTexture* texture = CreateTexture(2, 2, 1, 0, 6);
    testing::internal::CaptureStdout();
    UploadTexture(texture, false);
    FreeTextureGLObjects(texture);
    UploadTexture(texture, false);
    std::string out = testing::internal::GetCapturedStdout();
    // Each upload prints a pair of lines with the texture's size, and the second pair repeats the
    // numbers of the first. Text printed only once per texture would lose the second pair.
    EXPECT_EQ(out, "Texture #1 2,2\nTexture #2 2,2\nTexture #1 2,2\nTexture #2 2,2\n");
    EXPECT_EQ(RecordingGL::CountOf("TexImage2D"), 2) << "sent both times";
    FreeTexture(texture);
}

TEST_F(Textures, UpdateRectClipsToTheTexture)
{
    SGLTexture* texture = CreateTexture(8, 8, 1, 0, 6);
    // Before the upload the call succeeds without touching GL, because the first bind will send
    // the whole store anyway. Only a null texture makes it return false.
    EXPECT_TRUE(UpdateTextureRect(texture, -5, 0, 10, 2)) << "nothing to send before the upload";
    EXPECT_EQ(RecordingGL::CountOf("TexSubImage2D"), 0);
    UploadTexture(texture, false);
    // Columns -5 to 4 are asked for. The five left of the texture are cut off, so GL gets offset 0
    // and width 5, not offset 0 and the full 10.
    EXPECT_TRUE(UpdateTextureRect(texture, -5, 0, 10, 2));
    auto sub = RecordingGL::CallsOf("TexSubImage2D");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].args[2], 0);
    EXPECT_EQ(sub[0].args[4], 5) << "columns 0 to 4";
    EXPECT_FALSE(UpdateTextureRect(nullptr, 0, 0, 1, 1));
    FreeTexture(texture);
}

TEST_F(Textures, RawImagesUploadByKindAndShortDataIsRefused)
{
    std::vector<uint8_t> sixteen = RawImage(2, 1, {0x12345678u});  // 2 x 1 pixels of 16 bits fit one word
    int kind = 1;
    // Overwrites the kind field at byte 12 of the header. The upload must then use a 16-bit pixel
    // type, the eighth argument of glTexImage2D.
    std::memcpy(&sixteen[12], &kind, 4);
    SGLTexture* a = CreateTextureFromImageData(sixteen.data(), int(sixteen.size()), nullptr, 6, false);
    EXPECT_EQ(a->format, 11u);
    UploadTexture(a, false);
    auto images = RecordingGL::CallsOf("TexImage2D");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args[7], GL_UNSIGNED_SHORT_4_4_4_4);

    // A header that claims more pixels than the data holds is not sent to GL.
    std::vector<uint8_t> shortData = RawImage(4, 4, {0u});
    // 4 x 4 pixels need 64 bytes, but only 4 follow the header. The record is still made; the
    // check comes at the upload, which sends nothing and leaves the texture without a GL name.
    SGLTexture* b = CreateTextureFromImageData(shortData.data(), int(shortData.size()), nullptr, 6, false);
    RecordingGL::Calls().clear();
    UploadTexture(b, false);
    EXPECT_EQ(RecordingGL::CountOf("TexImage2D"), 0);
    EXPECT_EQ(b->texture, GL_NAME_NONE);

    // A side above 8192 is sent as the header gives it; the record keeps its low 13 bits, a smaller size
    // whose pixels the data holds.
    std::vector<uint8_t> wide = RawImage(8200, 1, std::vector<uint32_t>(8200, 0xFF0000FFu));
    // 8200 is 8192 + 8, so its low 13 bits are 8. GL gets the header's 8200 while the record
    // reports 8, so the two sizes must not be mixed up when pixels are addressed.
    SGLTexture* c = CreateTextureFromImageData(wide.data(), int(wide.size()), nullptr, 6, false);
    RecordingGL::Calls().clear();
    UploadTexture(c, false);
    images = RecordingGL::CallsOf("TexImage2D");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args[3], 8200);
    EXPECT_EQ(images[0].args[4], 1);
    EXPECT_NE(c->texture, GL_NAME_NONE);
    EXPECT_EQ(GLTexture_GetWidth(c), 8);
    bool mustFree = true;
    // Equal pointers show that the pixels are used where they lie, 16 bytes into the caller's
    // data, and not from a copy. The image bytes therefore have to outlive the texture.
    EXPECT_EQ(GetTexturePixels(c, &mustFree), reinterpret_cast<uint32_t*>(wide.data() + 16));
    FreeTexture(a);
    FreeTexture(b);
    FreeTexture(c);
}

// ---------------------------------------------------------------------------------------------------
// The render-target stack
// ---------------------------------------------------------------------------------------------------

TEST_F(Textures, RenderTargetStackPushPopAndViewportFlip)
{
    SGLTexture* target = CreateTexture(0 + 32, 16, 1, 1, 6);
    // Entry 0 is the window itself. It cannot be popped, so a restore without an earlier push
    // returns false.
    EXPECT_EQ(GetRenderBufferStackTop(), 0);
    EXPECT_FALSE(RestoreRenderTarget()) << "only the window on the stack";

    Graphics::SetViewport(10, 20, 100, 50);
    auto viewport = RecordingGL::CallsOf("Viewport").back();
    // GL counts rows from the bottom: 600 - 20 - 50 = 530.
    EXPECT_EQ(viewport.args, (std::vector<double>{10, 530, 100, 50})) << "upside down against a 600-pixel window";

    // The push comes first: it saves the current target, and SetRenderTarget then replaces the top
    // entry. Without the push, the restore further down would have nothing to go back to.
    ASSERT_TRUE(PushRenderTarget());
    ASSERT_TRUE(SetRenderTarget(0, target));
    EXPECT_EQ(TargetYSign, -1);
    EXPECT_EQ(CurrentFramebuffer, target->framebuffer);
    Graphics::SetViewport(10, 20, 100, 50);
    viewport = RecordingGL::CallsOf("Viewport").back();
    // With a texture as target the y sign is -1 and the viewport's y goes to GL unchanged, 20
    // instead of 530.
    EXPECT_EQ(viewport.args, (std::vector<double>{10, 20, 100, 50}));

    EXPECT_TRUE(SetRenderTarget(1, target)) << "a further colour output";
    // Output 1 is accepted beside output 0, while index 4 is refused.
    EXPECT_FALSE(SetRenderTarget(4, target));
    ASSERT_TRUE(RestoreRenderTarget());
    EXPECT_EQ(TargetYSign, 1);
    EXPECT_EQ(CurrentFramebuffer, 0u);
    EXPECT_EQ(RecordingGL::CallsOf("BindFramebuffer").back().args[1], 0);

    // The stack is back at the window, so 99 pushes bring the top to 99. The next push is refused
    // and leaves the top where it was.
    for (int i = 0; i < 99; i++) ASSERT_TRUE(PushRenderTarget()) << i;
    EXPECT_FALSE(PushRenderTarget());
    EXPECT_EQ(GetRenderBufferStackTop(), 99);
    FreeTexture(target);
}

TEST_F(Textures, ATextureNeverUploadedBecomesATargetOnFirstUse)
{
    SGLTexture* texture = CreateTexture(8, 8, 1, 0, 6);
    texture->pixels = nullptr;  // a texture without a pixel store is made as a target
    testing::internal::CaptureStdout();
    PushRenderTarget();
    // SetRenderTarget finds no framebuffer on the texture, so it makes the target itself and says
    // so on stdout. The caller needs no separate creation step.
    SetRenderTarget(0, texture);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Creating render target\n"), std::string::npos);
    EXPECT_NE(texture->framebuffer, GL_NAME_NONE);
    RestoreRenderTarget();
    FreeTexture(texture);
}

// ---------------------------------------------------------------------------------------------------
// The texture table and textured quads
// ---------------------------------------------------------------------------------------------------

TEST_F(Textures, FreedIdsAreReusedLowestFirst)
{
    std::vector<uint32_t> pixel(1, 0xFFFFFFFFu);
    // A fresh table hands out 0 to 4 in order. After 3 is freed the next texture fills that gap
    // instead of becoming 5, so an id kept past its free may name another texture.
    for (int i = 0; i < 5; i++) EXPECT_EQ(GR_Texture_Create(1, 1, pixel.data(), 4), i);
    GR_Texture_Free(3);
    EXPECT_FALSE(GR_Texture_Exists(3));
    EXPECT_EQ(GR_Texture_Create(1, 1, pixel.data(), 4), 3);
    EXPECT_EQ(GR_Texture_Count(), 5);
    // An id outside the table gives 1, the fraction of a fully used texture, so a caller that
    // scales by it still gets a usable number.
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(99), 1.0f);

    std::vector<uint32_t> wide(100, 0);
    int id = GR_Texture_Create(100, 1, wide.data(), 400);
    // The result is a fraction of the GL texture, not a pixel count: 100 / 128 = 0.78125.
    EXPECT_FLOAT_EQ(GR_Texture_GetWidth(id), 0.78125f) << "100 pixels of a 128-pixel texture";
}

TEST_F(Textures, ZeroSizedEntryDrawsAnEightPixelQuad)
{
    // An entry without a texture or size. Drawing it writes 8 into the entry in place of 0, and
    // the texel width follows as 1 / 8 = 0.125, so the draw changes the record and not just the
    // quad.
    int id = GR_Texture_AddGLTexture(nullptr, 0, 0);
    ASSERT_TRUE(GR_Texture_DrawExt(id, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1));
    auto v = Quad();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 8.0f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(GR_Texture_GetEntry(id)->width, 8);
    EXPECT_FLOAT_EQ(GR_Texture_GetEntry(id)->texelWidth, 0.125f);
    EXPECT_FALSE(GR_Texture_DrawExt(99, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(Textures, CroppedEntryPartStartsWhereTheImageDoes)
{
    std::vector<uint32_t> page(64 * 64, 0);
    int pageId = GR_Texture_Create(64, 64, page.data(), 64 * 64 * 4);
    // The page holds a 24 x 24 crop that sits at (4, 4) inside an original image of 32 x 32.
    STexturePageEntry entry{0, 0, 24, 24, 4, 4, 24, 24, 32, 32, int16_t(pageId)};
    // Asks for the whole 32 x 32 original at x 100. The empty border is not drawn, so the quad
    // starts at 100 + 4 = 104 and is 24 wide.
    ASSERT_TRUE(GR_Texture_DrawPartTPE(&entry, 0, 0, 32, 32, 100, 0, 1, 1, 0, 0xFFFFFF, 1));
    auto v = Quad();
    ASSERT_EQ(v.size(), 6u);
    // TL, TR, BL, TR, BR, BL
    EXPECT_FLOAT_EQ(v[0].x, 104.0f);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 24.0f);
}

// Only the whole-entry draws turn a crop size of 0 into 1; a part, general or tiled draw of an entry cropped
// to nothing leaves the entry as it is and covers no pixel.
TEST_F(Textures, AnEntryCroppedToNothingKeepsItsCropInPartDraws)
{
    std::vector<uint32_t> page(16 * 16, 0);
    int pageId = GR_Texture_Create(16, 16, page.data(), 16 * 16 * 4);
    // The horizontal bounds of the view, 0 to 64. The tiled case fills this span with columns.
    g_GraphicsDisplay.viewBounds[0] = 0;
    g_GraphicsDisplay.viewBounds[2] = 64;
    struct Case {
        const char* what;
        std::function<bool(STexturePageEntry*)> draw;
        bool drawn;
        int left, right;  // the vertices that span the quad's width
    } cases[] = {
        {"part", [](STexturePageEntry* e) { return GR_Texture_DrawPartTPE(e, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 1); },
         false, 0, 0},
        {"general",
         [](STexturePageEntry* e) {
             return GR_Texture_DrawGeneralTPE(e, 0, 0, 16, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
         },
         true, 0, 1},
        {"tiled",
         [](STexturePageEntry* e) {
             return GR_Texture_DrawTiledTPE(e, 0, 0, 5, 5, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1);
         },
         true, 1, 2},
    };
    for (const Case& c : cases) {
        Draws().clear();
        // A fresh entry for each case, so a draw that changed the crop could not hide behind the
        // next one. The crop width is the only size that is 0.
        STexturePageEntry entry{0, 0, 16, 16, 0, 0, 0, 16, 16, 16, int16_t(pageId)};
        // The part draw reports false and makes no quad. The general and tiled draws report true
        // and emit vertices, but their left and right edges coincide.
        EXPECT_EQ(c.draw(&entry), c.drawn) << c.what;
        EXPECT_EQ(entry.cropW, 0) << c.what;
        auto v = Quad();
        ASSERT_EQ(v.empty(), !c.drawn) << c.what;
        if (c.drawn) EXPECT_FLOAT_EQ(v[c.right].x - v[c.left].x, 0.0f) << c.what;
    }
}

TEST_F(Textures, GeneralAlphaIsHeldToAByte)
{
    std::vector<uint32_t> pixel(1, 0);
    int id = GR_Texture_Create(1, 1, pixel.data(), 4);
    // Alpha is limited before it becomes a byte: 1.5 gives 255 and -0.2 gives 0. The fraction is
    // dropped, not rounded, so 0.5 gives 127 from 127.5.
    for (auto [alpha, byte] : {std::pair{1.5f, 255u}, {-0.2f, 0u}, {0.5f, 127u}}) {
        Draws().clear();
        GR_Texture_DrawGeneral(id, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, alpha);
        auto v = Quad();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour >> 24, byte) << alpha;
        // Each corner keeps its own colour. Vertex 1 carries the second of the four, compared
        // without the alpha byte.
        EXPECT_EQ(v[1].colour & 0xFFFFFFu, 0x00FF00u);
    }
}

TEST_F(Textures, TilingCases)
{
    std::vector<uint32_t> pixels(100, 0);
    int id = GR_Texture_Create(100, 1, pixels.data(), 400);
    // 100 pixels scaled by 0.004 make a tile 0.4 pixels wide, and the draw is refused.
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.004f, 1, true, true, 0, 0, 100, 100, 0, 1));

    std::vector<uint32_t> page(16 * 16, 0);
    int pageId = GR_Texture_Create(16, 16, page.data(), 16 * 16 * 4);
    STexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(pageId)};
    ASSERT_TRUE(GR_Texture_DrawTiledTPE(&entry, 0, 0, 5, 5, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Quad().size(), 6u) << "drawn once";

    // Tiled across a 64-pixel view: whole rows of 16-pixel tiles with two to spare.
    Draws().clear();
    g_GraphicsDisplay.viewBounds[0] = 0;
    g_GraphicsDisplay.viewBounds[2] = 64;
    ASSERT_TRUE(GR_Texture_DrawTiledTPE(&entry, 0, 0, 5, 5, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    auto v = Quad();
    // 64 / 16 = 4 columns plus two to spare are six quads of six vertices each. The start at x 5
    // moves back one tile to 5 - 16 = -11, so the six columns reach from -11 to 85 and cover the
    // view without a gap.
    EXPECT_EQ(v.size(), 6u * 6);
    EXPECT_FLOAT_EQ(v[1].x, -11.0f) << "first column one tile left of the view";
}

TEST_F(Textures, CornerIdsMarkTheLowBits)
{
    std::vector<uint32_t> page(4, 0);
    int pageId = GR_Texture_Create(2, 2, page.data(), 16);
    STexturePageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(pageId)};
    // With the flag on, two colour bits of each vertex carry its corner number: bit 0 the low bit,
    // bit 16 the high bit. TearDown clears the flag.
    Draw_CornerIdFlag = true;
    ASSERT_TRUE(GR_Texture_DrawPosTPE(&entry, 0, 0, 1, 0, 1, 1, 0, 1, 0x0000FF, 1));
    auto v = Quad();
    ASSERT_EQ(v.size(), 6u);
    // TL, TR, BR, BR, BL, TL
    EXPECT_EQ(v[0].colour, 0xFF0000FEu);
    EXPECT_EQ(v[1].colour, 0xFF0000FFu);
    EXPECT_EQ(v[2].colour, 0xFF0100FEu);
    EXPECT_EQ(v[4].colour, 0xFF0100FFu);
}

// ---------------------------------------------------------------------------------------------------
// Texture pages from the data file, and their handles
// ---------------------------------------------------------------------------------------------------

// The bytes of a written game and the bodies of its chunks.
struct WrittenGame {
    std::vector<uint8_t> bytes;
    // Returns a pointer into bytes, just past the chunk's 8-byte header, or null with length 0
    // when no chunk has the tag. The pointer holds only as long as bytes is not resized, so the
    // tests below patch the file in place.
    const uint8_t* Body(const char* tag, uint32_t* length) const
    {
        // Starts after the file's own 8-byte header. Each chunk is a 4-byte tag, a 4-byte size and
        // the body, so the next chunk lies 8 + size further on.
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t size;
            std::memcpy(&size, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], tag, 4) == 0) {
                *length = size;
                return &bytes[at + 8];
            }
            at += 8 + size;
        }
        *length = 0;
        return nullptr;
    }
};

WrittenGame WriteGame(const DataFile::Game& game)
{
    WrittenGame written;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one. After a failed write the caller still gets an object, whose
    // chunks may be absent.
    EXPECT_TRUE(DataFile::Write(game, written.bytes, error)) << error;
    return written;
}

TEST_F(Textures, PagesAndEntriesAreWrittenAndLoaded)
{
    DataFile::Game game;
    game.texturePages.push_back({1, RawImage(2, 2, {1, 2, 3, 4})});
    game.texturePages.push_back({0, RawImage(1, 1, {5})});
    // The last number of an entry is its page in the file. After loading, the same field holds the
    // id of the texture made for that page.
    game.pageEntries.push_back({0, 0, 2, 2, 1, 1, 2, 2, 4, 4, 1});
    game.pageEntries.push_back({1, 0, 1, 2, 0, 0, 1, 2, 1, 2, 1});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    WrittenGame written = WriteGame(game);

    uint32_t tpagLength, txtrLength;
    const uint8_t* tpag = written.Body("TPAG", &tpagLength);
    const uint8_t* txtr = written.Body("TXTR", &txtrLength);
    ASSERT_NE(tpag, nullptr);
    ASSERT_NE(txtr, nullptr);
    EXPECT_EQ((tpag - written.bytes.data()) % 4, 0) << "entries are used in place";

    std::vector<uint32_t> filler(3, 0);
    // Takes texture id 0, so the two pages get ids 1 and 2. A loader that mixed up page numbers
    // and texture ids would pass only if both began at 0.
    GR_Texture_Create(1, 1, filler.data(), 4);  // page ids need not start at 0
    // The entries are handed over before the pages are loaded; once TXTR_Load has run, their page
    // numbers are replaced by texture ids.
    TexturePage_KeepChunk(tpag, tpagLength);
    EXPECT_TRUE(TXTR_Load(txtr, txtrLength, written.bytes.data(), uint32_t(written.bytes.size())));
    ASSERT_EQ(TexturePage_PageCount(), 2);
    const int* ids = TexturePage_TextureIds();
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(GLTexture_GetWidth(GR_Texture_GetGLTexture(ids[0])), 2);
    EXPECT_FALSE(GR_Texture_GetGLTexture(ids[0])->flags & TEXTURE_FLAG_KEEP_FULL_SIZE) << "flag bit 0 allows scaling";
    EXPECT_TRUE(GR_Texture_GetGLTexture(ids[1])->flags & TEXTURE_FLAG_KEEP_FULL_SIZE);

    ASSERT_EQ(TexturePage_EntryCount(), 3);
    EXPECT_EQ(TexturePage_GetEntry(0)->texture, 2) << "two entries of one page share its texture";
    EXPECT_EQ(TexturePage_GetEntry(1)->texture, 2);
    EXPECT_EQ(TexturePage_GetEntry(2)->texture, 1);
    EXPECT_EQ(TexturePage_GetEntry(0)->xoff, 1);
    EXPECT_EQ(TexturePage_GetEntry(0)->origW, 4);

    // Texture coordinates divide the entry's pixels by its page's size in pixels.
    double uv[4];
    TPE_GetUVs(TexturePage_GetEntry(2), uv);
    // Entry 2 covers one pixel of page 0, which is 2 x 2, so its far corner is 1 / 2 = 0.5. A null
    // entry stands for the whole texture.
    EXPECT_EQ(std::vector<double>(uv, uv + 4), (std::vector<double>{0, 0, 0.5, 0.5}));
    TPE_GetUVs(nullptr, uv);
    EXPECT_EQ(std::vector<double>(uv, uv + 4), (std::vector<double>{0, 0, 1, 1}));
}

// Page records and images are file offsets: a record and its image kept in another chunk (here the
// bytes of a sound) load; a record that runs past the end of the file is damage.
TEST_F(Textures, PageRecordsAndImagesLieAnywhereInTheFile)
{
    // Eight bytes long for two reasons: the text can be searched for in the written file, and it
    // leaves room for the 8-byte page record that replaces it. The image follows directly after
    // it.
    const char marker[] = "PAGE-REC";
    std::vector<uint8_t> elsewhere(marker, marker + 8);
    std::vector<uint8_t> image = RawImage(3, 1, {1, 2, 3});
    elsewhere.insert(elsewhere.end(), image.begin(), image.end());
    DataFile::Game game;
    game.texturePages.push_back({0, RawImage(1, 1, {5})});
    game.soundData.push_back(elsewhere);
    WrittenGame written = WriteGame(game);
    auto found = std::search(written.bytes.begin(), written.bytes.end(), marker, marker + 8);
    ASSERT_NE(found, written.bytes.end());
    // Copies byte by byte because these offsets need not be aligned to four.
    auto Put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    uint32_t record = uint32_t(found - written.bytes.begin());
    // The record is two words: the flags, here with bit 0 set, and the file offset of the image,
    // which starts right behind the record.
    Put32(written.bytes, record, 1);
    Put32(written.bytes, record + 4, record + 8);
    uint32_t txtrLength;
    const uint8_t* txtr = written.Body("TXTR", &txtrLength);
    // Skips the page count at the start of the chunk body, so this is where the offset of page 0's
    // record is kept.
    size_t list = size_t(txtr - written.bytes.data()) + 4;
    Put32(written.bytes, list, record);

    TexturePage_KeepChunk(nullptr, 0);
    ASSERT_TRUE(TXTR_Load(txtr, txtrLength, written.bytes.data(), uint32_t(written.bytes.size())));
    SGLTexture* texture = GR_Texture_GetGLTexture(TexturePage_TextureIds()[0]);
    ASSERT_NE(texture, nullptr);
    // The width of 3 belongs to the moved image; the page as first written was 1 wide.
    EXPECT_EQ(GLTexture_GetWidth(texture), 3);
    EXPECT_FALSE(texture->flags & TEXTURE_FLAG_KEEP_FULL_SIZE) << "the moved record's flag bit 0";

    // Four bytes before the end of the file, where an 8-byte record would run 4 bytes past it. The
    // file is patched without a resize, so txtr still points at the chunk.
    Put32(written.bytes, list, uint32_t(written.bytes.size()) - 4);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TXTR_Load(txtr, txtrLength, written.bytes.data(), uint32_t(written.bytes.size())));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Damaged data file: TXTR page 0 at offset"),
              std::string::npos);
    // The fault state is global. It is cleared so that later tests do not start with it set.
    DataFile_ClearFault();
}

TEST_F(Textures, DamagedPageDataIsAFault)
{
    DataFile::Game game;
    game.texturePages.push_back({0, RawImage(1, 1, {5})});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    game.pageEntries.push_back({0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0});
    WrittenGame written = WriteGame(game);
    uint32_t tpagLength, txtrLength;
    auto* tpag = const_cast<uint8_t*>(written.Body("TPAG", &tpagLength));
    const uint8_t* txtr = written.Body("TXTR", &txtrLength);

    // Entry 0 names page -1; entry 1 points past the end of the file.
    uint32_t entry0;
    // The chunk body starts with a count, then one file offset per entry: entry 0's offset is at
    // byte 4, entry 1's at byte 8.
    std::memcpy(&entry0, tpag + 4, 4);
    int16_t badPage = -1;
    // The page number comes after ten 16-bit fields, so it lies at byte 20 of the entry.
    std::memcpy(&written.bytes[entry0 + 20], &badPage, 2);
    uint32_t outside = uint32_t(written.bytes.size()) + 100;
    std::memcpy(tpag + 8, &outside, 4);

    // A page index outside the list is only named; an entry outside the chunk damages the file.
    testing::internal::CaptureStdout();
    TexturePage_KeepChunk(tpag, tpagLength);
    EXPECT_FALSE(TXTR_Load(txtr, txtrLength, written.bytes.data(), uint32_t(written.bytes.size())));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("what!!!!\n"), std::string::npos);
    EXPECT_NE(out.find("Damaged data file: TPAG entry 1 at offset"), std::string::npos) << out;
    EXPECT_TRUE(DataFile_HasFault());
    // The two kinds of damage end differently: the entry with the bad page number stays reachable
    // with -1 as its texture, while the one whose offset leaves the file reads as null. Code that
    // walks the entries has to expect both.
    EXPECT_EQ(TexturePage_GetEntry(0)->texture, -1) << "left as it was";
    EXPECT_EQ(TexturePage_GetEntry(1), nullptr);
    DataFile_ClearFault();

    // A TXTR chunk whose count runs past its body loads nothing.
    std::vector<uint8_t> shortBody = {200, 0, 0, 0};
    testing::internal::CaptureStdout();
    // The count of 200 would need 800 bytes of offsets, but the body ends after the count itself.
    // The page list is refused as a whole, so no page is left from the load before.
    EXPECT_FALSE(TXTR_Load(shortBody.data(), 4, shortBody.data(), 4));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Damaged data file: the TXTR page list"), std::string::npos);
    EXPECT_EQ(TexturePage_PageCount(), 0);
    DataFile_ClearFault();
}

// A 2 x 1 RGBA PNG whose first IDAT byte (the compressed stream's header) is flipped: the image header
// reads, the pixels do not.
std::vector<uint8_t> DamagedPng()
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: a big-endian length of the data alone, the tag, the data, and a CRC
    // over tag and data. Returns the index of the first data byte, so the caller can change it
    // later.
    auto chunk = [&png](const char* tag, const std::vector<uint8_t>& data) {
        uint32_t length = uint32_t(data.size());
        for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(length >> shift));
        size_t start = png.size();
        png.insert(png.end(), tag, tag + 4);
        png.insert(png.end(), data.begin(), data.end());
        uLong crc = crc32(0, &png[start], uInt(png.size() - start));
        for (int shift : {24, 16, 8, 0}) png.push_back(uint8_t(crc >> shift));
        return start + 4;
    };
    // Width 2, height 1, 8 bits per channel, colour type 6 (RGBA).
    chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0});
    // One row: a filter byte of 0 and two pixels of four bytes, 9 bytes in all.
    std::vector<uint8_t> row = {0, 255, 0, 0, 255, 0, 255, 0, 255};
    std::vector<uint8_t> packed(compressBound(uLong(row.size())));
    // Goes in as the room available and comes back as the bytes used, so the buffer is cut to it
    // afterwards.
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, row.data(), uLong(row.size()));
    packed.resize(packedSize);
    size_t idat = chunk("IDAT", packed);
    chunk("IEND", {});
    png[idat] ^= 0x40;  // after its CRC was taken; the library reports the stream, not the CRC
    return png;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

// A page whose PNG does not decode stays without a GL name: it is decoded and reported once, and what is
// drawn with it is drawn, with GL's default texture (no image either) bound in its place.
TEST_F(Textures, ADamagedPagePngIsTriedOnce)
{
    SetupBlankTexture();
    DataFile::Game game;
    game.texturePages.push_back({0, RawImage(1, 1, {5})});
    game.texturePages.push_back({0, DamagedPng()});
    game.pageEntries.push_back({0, 0, 2, 1, 0, 0, 2, 1, 2, 1, 1});
    WrittenGame written = WriteGame(game);
    uint32_t tpagLength, txtrLength;
    TexturePage_KeepChunk(written.Body("TPAG", &tpagLength), tpagLength);
    ASSERT_TRUE(TXTR_Load(written.Body("TXTR", &txtrLength), txtrLength, written.bytes.data(),
                          uint32_t(written.bytes.size())));
    SGLTexture* texture = GR_Texture_GetGLTexture(TexturePage_TextureIds()[1]);
    ASSERT_EQ(GLTexture_GetWidth(texture), 2) << "the header reads";

    testing::internal::CaptureStdout();
    Graphics::SetTexture(0, nullptr);  // the blank texture is sent now, not among the calls counted below
    RecordingGL::Calls().clear();
    for (int i = 0; i < 3; i++) {
        // Each draw succeeds although its page has no image. The flush in every round keeps the
        // quads apart, which is why three draws are counted below.
        EXPECT_TRUE(GR_Texture_DrawTPE(TexturePage_GetEntry(0), 0, 0)) << i;
        Graphics::Flush();
    }
    std::string out = testing::internal::GetCapturedStdout();
    // Three draws, yet each message appears once: the failed decode is remembered, and later binds
    // do not try it again.
    EXPECT_EQ(Occurrences(out, "Texture #3 2,1\n"), 1u) << out;
    EXPECT_EQ(Occurrences(out, "ReadPNG :: a PNG error occuredLoadTextureFromPNG :: a PNG error occured"), 1u) << out;
    EXPECT_EQ(Occurrences(out, "LoadTextureFromPNG :: a PNG error occured"), 1u) << out;
    EXPECT_EQ(out.find("Damaged data file"), std::string::npos) << out;
    EXPECT_EQ(texture->texture, GL_NAME_NONE);
    EXPECT_EQ(RecordingGL::CountOf("TexImage2D"), 0);
    int defaultBinds = 0;
    // Counts the binds of GL name 0, the default texture that stands in for the damaged page.
    for (const auto& call : RecordingGL::CallsOf("BindTexture")) defaultBinds += call.args[1] == 0;
    EXPECT_GE(defaultBinds, 1);
    EXPECT_EQ(Flushed().size(), 3u);
    // Binding it again, also after other textures, does not decode it again.
    testing::internal::CaptureStdout();
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, texture);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(texture->texture, GL_NAME_NONE);
}

// A forged or stale handle is refused like a bad id: nothing is drawn and nothing is printed.
TEST_F(Textures, ForgedAndStaleHandlesDrawNothingInSilence)
{
    std::vector<uint32_t> page(4, 0);
    int pageId = GR_Texture_Create(2, 2, page.data(), 16);
    STexturePageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(pageId)};
    int handle = TPE_GetHandle(&entry);
    EXPECT_GE(handle, TPE_HANDLE_BASE);
    // Asking twice gives the same handle, so handles can be requested freely without using up
    // slots.
    EXPECT_EQ(TPE_GetHandle(&entry), handle);
    EXPECT_EQ(TPE_FromHandle(handle), &entry);

    // A neighbour of a valid handle, one far into the range, the largest int, and a number below
    // the base. Each must resolve to an entry that draws nothing.
    for (int forged : {handle + 1, TPE_HANDLE_BASE + 12345, 0x7FFFFFFF, 5}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(GR_Texture_DrawTPE(TPE_FromHandle(forged), 0, 0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << forged;
    }
    // A forgotten entry's handle stays refused when its slot is taken again.
    TPE_Forget(&entry);
    STexturePageEntry other = entry;
    int reused = TPE_GetHandle(&other);
    EXPECT_NE(reused, handle);
    EXPECT_EQ(TPE_FromHandle(handle), nullptr);
    EXPECT_EQ(TPE_FromHandle(reused), &other);
    EXPECT_TRUE(Flushed().empty());
}

// ---------------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------------

TEST_F(Textures, SurfaceIdsOnlyMoveForward)
{
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 1);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    // Unlike texture ids, a freed surface id is not handed out again: after 0, 1 and 2 the next is
    // 3, not 1. Asking for the size of an id that names no surface gives -1.
    GR_Surface_Free(1, false);
    EXPECT_FALSE(GR_Surface_Exists(1));
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 3);
    EXPECT_EQ(GR_Surface_GetWidth(7), -1);

    // While surface 0 is the application surface, a plain free is ignored; passing true as second
    // argument frees it all the same.
    g_ApplicationSurface = 0;
    GR_Surface_Free(0, false);
    EXPECT_TRUE(GR_Surface_Exists(0)) << "the application surface is kept";
    GR_Surface_Free(0, true);
    EXPECT_FALSE(GR_Surface_Exists(0));
    g_ApplicationSurface = SURFACE_NO_APPLICATION;
}

TEST_F(Textures, SurfaceTargetSavesAndRestoresTheView)
{
    int surface = GR_Surface_Create(32, 16, -1);
    GR_D3D_SetViewport(0, 0, 800, 600);
    GR_D3D_SetViewArea(10.7f, 20.2f, 100.5f, 50, 0);
    EXPECT_FALSE(GR_Surface_ResetTarget()) << "nothing pushed";

    // Setting the target saves the viewport and view area, then switches the viewport to the
    // surface's 32 x 16. The surface stack grows by SURFACE_STACK_PUSH per push, not by 1.
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    EXPECT_EQ(GR_Surface_StackCount(), SURFACE_STACK_PUSH);
    EXPECT_EQ(g_GraphicsDisplay.viewport[2], 32);
    EXPECT_EQ(TargetYSign, -1);
    // Setting the current target again reports success without a push, so the single ResetTarget
    // below is enough to get back. Code that pairs each set with a reset has to allow for this.
    EXPECT_TRUE(GR_Surface_SetTarget(0, surface)) << "already the target: nothing pushed";
    EXPECT_EQ(GR_Surface_StackCount(), SURFACE_STACK_PUSH);

    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    EXPECT_EQ(TargetYSign, 1);
    EXPECT_EQ(g_GraphicsDisplay.viewport[2], 800);
    const float* area = g_GraphicsDisplay.viewArea;
    // The saved view area comes back in whole numbers: 10.7 becomes 10, 20.2 becomes 20 and 100.5
    // becomes 100.
    EXPECT_EQ(std::vector<float>(area, area + 5), (std::vector<float>{10, 20, 100, 50, 0}));
}

TEST_F(Textures, AFailedSurfacePushLeavesTheStacksAsTheyWere)
{
    int surface = GR_Surface_Create(8, 8, -1);
    // Fills the render-target stack to its limit while the surface stack stays empty, so the next
    // SetTarget fails at the inner push.
    for (int i = 0; i < 99; i++) ASSERT_TRUE(PushRenderTarget());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GR_Surface_SetTarget(0, surface));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("surface stack is full"), std::string::npos);
    // Neither stack has grown and there is still no surface target. A half-done push would make a
    // later ResetTarget restore a state that was never saved.
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    EXPECT_EQ(GetRenderBufferStackTop(), 99);
    EXPECT_EQ(GR_Surface_GetTarget(0), -1);
    EXPECT_EQ(TargetYSign, 1);
}

// The driver's colour attachments are counted by the stack's first push, pop or top query; a further
// colour output set before any of them sees the one attachment counted until then and is refused.
TEST_F(Textures, TheColourAttachmentsAreCountedByTheFirstPushPopOrTopQuery)
{
    RecordingGL::State().maxColourAttachments = 4;
    Builtin_FreeAll();
    GraphicsFamily_AddSurfaces();
    int first = GR_Surface_Create(8, 8, -1), second = GR_Surface_Create(8, 8, -1);
    EXPECT_EQ(CallBuiltin("surface_set_target_ext", {Real(1), Real(first)}).Real(), 0) << "nothing counted yet";
    // More than a check: this top query is what counts the attachments, so the same kind of call
    // is refused before it and accepted after it.
    EXPECT_EQ(GetRenderBufferStackTop(), 0);
    EXPECT_EQ(CallBuiltin("surface_set_target_ext", {Real(1), Real(second)}).Real(), 1);
    Builtin_FreeAll();

    SGLTexture* target = CreateTexture(8, 8, 1, 1, 6);
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"push", [] { PushRenderTarget(); }},
        {"pop", [] { RestoreRenderTarget(); }},
        {"top query", [] { GetRenderBufferStackTop(); }},
    };
    for (const auto& [name, start] : starts) {
        // The reset also forgets the count, so each round starts with one attachment again. Index
        // 3, the last of the four, is then refused until one of the three calls has run.
        RenderTarget_ResetStack();
        EXPECT_FALSE(SetRenderTarget(3, target)) << name;
        start();
        EXPECT_TRUE(SetRenderTarget(3, target)) << name;
    }
    FreeTexture(target);
}

// ---------------------------------------------------------------------------------------------------
// Display state
// ---------------------------------------------------------------------------------------------------

// A room asks for the back-buffer size (the span of its visible ports, or its own size without views), each
// limited to the display; the screen size, what a frame draws into, stays as it is.
TEST_F(Textures, ARoomSizesTheBackBufferNotTheScreen)
{
    CRoom room;
    // The room is a local object, so the global pointer must be put back before the function ends.
    // Back-buffer and screen sizes are saved for the same reason.
    CRoom* savedRoom = Run_Room;
    Run_Room = &room;
    int savedWidth, savedHeight;
    GR_D3D_GetBackBufferSize(&savedWidth, &savedHeight);
    int savedScreenWidth = GR_Window_GetScreenWidth(), savedScreenHeight = GR_Window_GetScreenHeight();
    GR_Window_SetScreenSize(800, 600);
    struct Case {
        bool views;
        int width, height;
    } cases[] = {{false, 1000, 700}, {true, 640, 400}};
    room.width = 1000;
    room.height = 700;
    SRoomView* view = room.GetView(0);
    view->visible = true;
    view->wport = 640;
    view->hport = 400;
    for (const Case& c : cases) {
        room.enableviews = c.views;
        // Without views the request is the room's 1000 x 700; with them it is the one visible
        // port, 640 x 400. The expected values are cut to the display, so the result does not
        // depend on the machine's screen.
        Room_UpdateWindowSize();
        int width, height;
        GR_D3D_GetBackBufferSize(&width, &height);
        EXPECT_EQ(width, std::min(c.width, Display_GetWidth())) << c.views;
        EXPECT_EQ(height, std::min(c.height, Display_GetHeight())) << c.views;
        EXPECT_EQ(g_GraphicsDisplay.viewport[2], width) << c.views;
        EXPECT_EQ(GR_Window_GetScreenWidth(), 800) << c.views;
        EXPECT_EQ(GR_Window_GetScreenHeight(), 600) << c.views;
    }
    Run_Room = savedRoom;
    GR_D3D_SetBackBufferSize(savedWidth, savedHeight);
    GR_Window_SetScreenSize(savedScreenWidth, savedScreenHeight);
}

TEST_F(Textures, ViewBoundsDepthAndMode)
{
    GR_D3D_SetViewArea(10, 20, 100, 100, 0);
    int l, t, r, b;
    GR_D3D_GetViewBounds(&l, &t, &r, &b);
    // The bounds are one unit wider at the left and top: 10 - 1 = 9 and 20 - 1 = 19, while the
    // right and bottom are 10 + 100 = 110 and 20 + 100 = 120.
    EXPECT_EQ(std::vector<int>({l, t, r, b}), (std::vector<int>{9, 19, 110, 120}));
    GR_D3D_SetViewArea(10, 20, 100, 100, 0.0005f);
    GR_D3D_GetViewBounds(&l, &t, &r, &b);
    EXPECT_EQ(l, 9) << "counts as unrotated";

    float projection[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 100) << "2-D mode: -h";
    // Called twice because switching to the mode already in use must also report success.
    EXPECT_TRUE(GR_D3D_Set3DMode(true));
    EXPECT_TRUE(GR_D3D_Set3DMode(true));
    // In 3-D mode a depth is limited to 16000. In 2-D mode, further down, the same call leaves it
    // at 0.
    GR_D3D_SetDepth(20000);
    EXPECT_FLOAT_EQ(GR_D3D_GetDepth(), 16000.0f);
    // The view area is set again after the flag changes, and the matrix is read only then. The
    // sign of the height term tells the two modes apart.
    g_GraphicsStateFlags.perspective = false;
    GR_D3D_SetViewArea(0, 0, 100, 100, 0);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 100) << "3-D mode without perspective: +h";
    GR_D3D_Set3DMode(false);
    GR_D3D_SetDepth(20000);
    EXPECT_FLOAT_EQ(GR_D3D_GetDepth(), 0.0f);

    float singular[16] = {};
    EXPECT_FALSE(Matrix_Inverse(singular));
    float scale[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 6, 8, 0, 1};
    ASSERT_TRUE(Matrix_Inverse(scale));
    EXPECT_FLOAT_EQ(scale[0], 0.5f);
    // The matrix scales x by 2 and then moves it by 6, so its inverse scales by 0.5 and moves by
    // -6 / 2 = -3.
    EXPECT_FLOAT_EQ(scale[12], -3.0f);
}

// The room's layers at their fixed depths: backgrounds at 12000, foregrounds at -12000; in 3-D mode a
// tile deeper than 11000 is drawn at 11000, and in 2-D mode every depth is 0.
TEST_F(Textures, RoomLayersAndTilesDrawAtTheirDepths)
{
    CRoom room;
    Run_Room = &room;
    // Keeps what is printed while the background is made out of the test's output.
    testing::internal::CaptureStdout();
    int background = Background_CreateNew();
    Background_Get(background)->CreateColour(8, 8, 0xFFFFFF, false);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 2; i++) {
        SRoomBackground* layer = room.GetBackground(i);
        layer->visible = true;
        layer->foreground = i == 1;
        layer->index = background;
        layer->x = 40.0f * float(i);  // the background at x 0, the foreground at x 40
        layer->htiled = layer->vtiled = false;
    }
    // The tile lies at x 20, between the layers at 0 and 40, and its depth of 20000 is beyond the
    // 11000 limit.
    const STile tile{20.0f, 0.0f, background, 0, 0, 8, 8, 20000.0f, 1, 1.0f, 1.0f, 0xFFFFFF, 1.0f, true};
    room.AddTile(&tile);

    struct Case {
        bool mode3D;
        float background, tile, foreground;
    } cases[] = {{true, 12000.0f, 11000.0f, -12000.0f}, {false, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        Draws().clear();
        g_GraphicsDisplay.mode3D = c.mode3D;
        const int32_t rect[4] = {0, 0, 64, 64};
        DrawTheRoom(rect);
        // Each vertex's depth by the item its x belongs to.
        std::vector<float> depths[3];
        // Items are 8 wide and start 20 apart, so x / 20 names the item: 0 to 8 gives 0, 20 to 28
        // gives 1 and 40 to 48 gives 2. The min keeps a vertex further right inside the array.
        for (const SVertex& v : Quad()) depths[std::min(2, int(v.x) / 20)].push_back(v.z);
        const float expected[3] = {c.background, c.tile, c.foreground};
        for (int item = 0; item < 3; item++) {
            EXPECT_FALSE(depths[item].empty()) << item;
            EXPECT_EQ(depths[item], std::vector<float>(depths[item].size(), expected[item]))
                << item << (c.mode3D ? " in 3-D" : " in 2-D");
        }
    }
    g_GraphicsDisplay.mode3D = false;
    Background_Delete(background);
    Run_Room = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Window, port and view mapping
// ---------------------------------------------------------------------------------------------------

class ViewMapping : public Textures {
protected:
    // The base fixture comes first. The mappings are cleared so that no view of an earlier test
    // answers a lookup, and the room draw state is saved before it is changed.
    void SetUp() override
    {
        Textures::SetUp();
        GR_Window_ClearAllViewMappings();
        saved = Room_DrawState;
        Room_DrawState.applicationSurfaceInUse = true;
        g_GraphicsDisplay.keepAspectOption = true;
    }
    // Puts the globals back before the base class is torn down. Run_Room is cleared because a test
    // points it at a room on its own stack.
    void TearDown() override
    {
        Room_DrawState = saved;
        g_GraphicsDisplay.keepAspectOption = false;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        Run_Room = nullptr;
        GR_Window_ClearAllViewMappings();
        Textures::TearDown();
    }
    SRoomDrawState saved;
};

TEST_F(ViewMapping, Letterboxing)
{
    struct Case {
        int windowWidth, windowHeight;
        std::vector<int> expected;
    } cases[] = {{1280, 1024, {0, 152, 1280, 872}}, {1920, 720, {320, 0, 1600, 720}}};
    g_ApplicationSurfaceWidth = 1280;
    g_ApplicationSurfaceHeight = 720;
    for (const Case& c : cases) {
        g_WindowSize.width = c.windowWidth;
        g_WindowSize.height = c.windowHeight;
        int l, t, r, b;
        // The surface keeps its shape and is centred in the window. At 1280 x 1024 it fits at full
        // size with (1024 - 720) / 2 = 152 rows above it, so the bottom is 872; at 1920 x 720 it
        // has (1920 - 1280) / 2 = 320 columns on each side.
        GR_Window_GetApplicationPosition(&l, &t, &r, &b);
        EXPECT_EQ(std::vector<int>({l, t, r, b}), c.expected) << c.windowWidth;
    }
}

TEST_F(ViewMapping, RoomPointsThroughViews)
{
    g_WindowSize.width = 200;
    g_WindowSize.height = 200;
    g_ApplicationSurfaceWidth = 200;
    g_ApplicationSurfaceHeight = 200;
    // View 0 shows the room from (1000, 0) at half size; view 1 overlaps it from (1000, 0) at full size.
    GR_Window_SetViewMapping(0, 0, 0, 200, 200, 1000, 0, 100, 100, 0.9f, -1);
    int x = -1, y = -1;
    // The 200-pixel port shows 100 room units, so each pixel is half a unit: 1000 + 100 / 2 = 1050
    // and 50 / 2 = 25.
    GR_Window_WindowToRoom(0, 100, 50, &x, &y);
    EXPECT_EQ(x, 1050) << "0.9 degrees maps as unrotated";
    EXPECT_EQ(y, 25);
    GR_Window_SetViewMapping(0, 0, 0, 200, 200, 1000, 0, 100, 100, 1.0f, -1);
    // The corner lies 50 units left of and above the centre (1050, 50). Turning it by 1 degree
    // moves it by about 50 * sin(1) = 0.87 each way, to about (1000.9, -0.9), which rounds to
    // (1001, -1).
    GR_Window_WindowToRoom(0, 0, 0, &x, &y);
    EXPECT_EQ(x, 1001) << "1 degree turns the view about its centre";
    EXPECT_EQ(y, -1);

    CRoom room;
    room.GetView(0)->visible = room.GetView(1)->visible = true;
    room.GetView(0)->surface_id = room.GetView(1)->surface_id = -1;
    Run_Room = &room;
    GR_Window_SetViewMapping(0, 0, 0, 200, 200, 1000, 0, 100, 100, 0, -1);
    GR_Window_SetViewMapping(1, 0, 0, 200, 200, 1000, 0, 200, 200, 0, -1);
    IO_PointerPositions[0] = {40, 60};
    // Both views contain the point (40, 60). View 0 would give 1000 + 20 = 1020, view 1 gives 1000
    // + 40 = 1040.
    EXPECT_EQ(GR_Window_GetMouseRoomX(0), 1040) << "the higher-numbered view wins";
    EXPECT_EQ(GR_Window_GetMouseRoomY(0), 60);
    // A pointer index of 10 gives 0 instead of a position.
    EXPECT_EQ(GR_Window_GetMouseRoomX(10), 0);

    GR_Window_RoomToWindow(5, 12.6f, 7.2f, &x, &y);
    EXPECT_EQ(x, 13) << "an unused slot rounds the room point";
    EXPECT_EQ(y, 7);
    // The way back through view 0: (1050 - 1000) * 2 = 100 and 25 * 2 = 50, the window point used
    // at the start.
    GR_Window_RoomToWindow(0, 1050, 25, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

// ---------------------------------------------------------------------------------------------------
// A texture page on a real driver
// ---------------------------------------------------------------------------------------------------

class TexturesRealGL : public RealGL::Fixture {
protected:
    // Textures and page data are freed before the base class is torn down, since deleting GL
    // objects needs a current context.
    void TearDown() override
    {
        GR_Texture_FreeAll();
        FreeTextureResources();
        TexturePage_Clear();
        RealGL::Fixture::TearDown();
    }
};

TEST_F(TexturesRealGL, APageEntryDrawsItsRectangle)
{
    SetupBlankTexture();
    // A 4 x 4 page: the left half red, the right half green; the entry is the right half.
    std::vector<uint32_t> pixels(16);
    // Columns 0 and 1 are red, 2 and 3 green. The entry starts at column 2, so any red pixel in
    // the result would mean wrong texture coordinates.
    for (int i = 0; i < 16; i++) pixels[i] = (i % 4) < 2 ? 0xFF0000FFu : 0xFF00FF00u;
    DataFile::Game game;
    game.texturePages.push_back({0, RawImage(4, 4, pixels)});
    game.pageEntries.push_back({2, 0, 2, 4, 0, 0, 2, 4, 2, 4, 0});
    WrittenGame written = WriteGame(game);
    uint32_t tpagLength, txtrLength;
    const uint8_t* tpag = written.Body("TPAG", &tpagLength);
    const uint8_t* txtr = written.Body("TXTR", &txtrLength);
    TexturePage_KeepChunk(tpag, tpagLength);
    TXTR_Load(txtr, txtrLength, written.bytes.data(), uint32_t(written.bytes.size()));
    // Takes the entry through its handle and back, so the handle table is part of the path that is
    // drawn.
    STexturePageEntry* entry = TPE_FromHandle(TPE_GetHandle(TexturePage_GetEntry(0)));
    ASSERT_NE(entry, nullptr);

    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    GR_D3D_SetViewArea(0, 0, RealGL::SIZE, RealGL::SIZE, 0);
    g_RenderStateManager.SetSamplerState(0, SAMPLER_MAGFILTER, 1);
    g_RenderStateManager.SetSamplerState(0, SAMPLER_MINFILTER, 1);
    // Scaled to 16 x 32 pixels at (8, 8) of the room: y grows downwards.
    ASSERT_TRUE(GR_Texture_DrawExtTPE(entry, 0, 0, 8, 8, 8, 8, 0, 0xFFFFFF, 1));
    // Sends the batched quad to GL; the pixels are read back right after it.
    Graphics::Flush();
    int bottomRow = RealGL::SIZE - 1 - 8;  // room row 8 in GL's bottom-up rows
    // The quad covers columns 8 to 23 and room rows 8 to 39. This point and the next lie in room
    // rows 10 and 38, near its top and bottom, while columns 4 and 30 fall outside it on either
    // side.
    EXPECT_EQ(Pixel(12, bottomRow - 2), 0xFF00FF00u) << "the green half";
    EXPECT_EQ(Pixel(20, bottomRow - 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(4, bottomRow - 2), 0xFF000000u) << "nothing left of the quad";
    EXPECT_EQ(Pixel(30, bottomRow - 2), 0xFF000000u) << "nothing right of it";
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
