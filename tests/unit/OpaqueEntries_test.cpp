// OpaqueEntries: texture-page entries and whole textures found opaque when their pixels are sent to GL, and
// the vertex batch that draws quads of such entries (or anything of such a texture) with blending off, or
// quads of opaque white vertices with the plain textured program: the pixels must be those of the blended
// draw with the colour-multiplying program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RealGLFixture.h"
#include "datafile/DataFile.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Sprite/TexturePage.h"

namespace {

// Both sides are powers of two, so the texture coordinates the tests get by dividing by them are
// exact in float, such as 1 / 16 = 0.0625.
constexpr int PAGE_W = 16, PAGE_H = 8;

// A "RAW " image of 32-bit pixels.
std::vector<uint8_t> RawImage(int width, int height, const std::vector<uint32_t>& pixels)
{
    // The header is four 4-byte fields, then each pixel takes 4 bytes: a 16 x 8 page makes 16 +
    // 128 * 4 = 528 bytes. The caller must pass exactly width * height pixels, and at least one,
    // since nothing here checks it.
    std::vector<uint8_t> bytes(16 + pixels.size() * 4);
    int kind = 0;
    std::memcpy(bytes.data(), "RAW ", 4);
    std::memcpy(&bytes[4], &width, 4);
    std::memcpy(&bytes[8], &height, 4);
    std::memcpy(&bytes[12], &kind, 4);
    std::memcpy(&bytes[16], pixels.data(), pixels.size() * 4);
    return bytes;
}

// A failed write is reported with EXPECT, because ASSERT cannot be used in a function that returns
// a value; the caller then goes on with whatever bytes there are.
std::vector<uint8_t> WriteGame(const DataFile::Game& game)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile::Write(game, bytes, error)) << error;
    return bytes;
}

// Walks the chunks of a written game, each a 4-byte tag and a 4-byte length followed by its body.
// The result points into the given vector, which must outlive it and not be resized. A tag that is
// not found gives nullptr and a length of 0.
const uint8_t* Body(const std::vector<uint8_t>& bytes, const char* tag, uint32_t* length)
{
    // The first 8 bytes come before the first chunk. The bound makes sure a chunk's tag and length
    // can both be read.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], tag, 4) == 0) {
            *length = size;
            return &bytes[at + 8];
        }
        // The length leaves out the chunk's own 8 bytes: a chunk at 8 with a length of 20 has its
        // body at 16 and the next chunk at 36.
        at += 8 + size;
    }
    *length = 0;
    return nullptr;
}

// The entries of the page, by what the test expects of them.
enum { ENTRY_OPAQUE, ENTRY_RING_HOLE, ENTRY_WRAPPED_HOLE, ENTRY_HALF_ALPHA, ENTRY_WHOLE_PAGE, ENTRY_COUNT };

// Builds a small game in memory for each test, with one page and five entries placed around its
// holes, and loads it through the same chunk loaders that take a data file's bytes. Tests start
// with the page loaded but not yet sent, so those that need opaque marks call SendPage first.
class OpaqueEntries : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to return by itself
        // before it touches GL.
        if (IsSkipped()) return;
        SetupBlankTexture();
        // Every texel opaque, in colours that differ from texel to texel, but for three holes.
        std::vector<uint32_t> pixels(PAGE_W * PAGE_H);
        // No channel exceeds a byte, so none spills into the next: red reaches 225, green 210, and
        // blue runs from 200 down to 65. The texel at (2, 3) is 0xFFB65A1E.
        for (int y = 0; y < PAGE_H; y++)
            for (int x = 0; x < PAGE_W; x++)
                pixels[y * PAGE_W + x] =
                    0xFF000000u | uint32_t(x * 15) | uint32_t(y * 30) << 8 | uint32_t(200 - x * 9) << 16;
        // Only the alpha is cleared here. The colour stays, so the texel differs from an opaque
        // one in nothing else.
        pixels[3 * PAGE_W + 12] &= 0x00FFFFFFu;             // beside the ring-hole entry's right edge
        pixels[6 * PAGE_W + 15] &= 0x00FFFFFFu;             // across the page's left edge from the wrapped entry
        pixels[6 * PAGE_W + 10] = (pixels[6 * PAGE_W + 10] & 0x00FFFFFFu) | 0x80000000u;  // half alpha inside
        // The entries below must be pushed in the order of the ENTRY_ constants, which the tests
        // use as indices.
        DataFile::Game game;
        game.texturePages.push_back({0, RawImage(PAGE_W, PAGE_H, pixels)});
        // x, y, w, h, xoff, yoff, cropW, cropH, origW, origH, page
        game.pageEntries.push_back({1, 1, 4, 4, 0, 0, 4, 4, 4, 4, 0});
        // Covers columns 8 to 11 and rows 1 to 4, so the hole at (12, 3) lies just outside, in the
        // ring of texels that linear filtering can reach.
        game.pageEntries.push_back({8, 1, 4, 4, 0, 0, 4, 4, 4, 4, 0});
        // Starts at column 0, so the texel to its left is column 15 when the sampler repeats; its
        // rows 5 to 7 take in the hole at row 6.
        game.pageEntries.push_back({0, 5, 3, 3, 0, 0, 3, 3, 3, 3, 0});
        game.pageEntries.push_back({9, 5, 3, 2, 0, 0, 3, 2, 3, 2, 0});
        game.pageEntries.push_back({0, 0, PAGE_W, PAGE_H, 0, 0, PAGE_W, PAGE_H, PAGE_W, PAGE_H, 0});
        // Kept in a member because the chunk pointers taken below point into it; a local would
        // leave them dangling once SetUp returned.
        m_bytes = WriteGame(game);
        uint32_t tpagLength, txtrLength;
        const uint8_t* tpag = Body(m_bytes, "TPAG", &tpagLength);
        const uint8_t* txtr = Body(m_bytes, "TXTR", &txtrLength);
        TexturePage_KeepChunk(tpag, tpagLength);
        // A fatal failure leaves SetUp before the first texture id is read, and gtest then does
        // not run the test body.
        ASSERT_TRUE(TXTR_Load(txtr, txtrLength, m_bytes.data(), uint32_t(m_bytes.size())));
        m_page = TexturePage_TextureIds()[0];
        GR_D3D_SetViewArea(0, 0, RealGL::SIZE, RealGL::SIZE, 0);
        // Blending on with mode 0 is the state in which a batch may be drawn unblended. Tests that
        // change either one put it back before they rely on it again.
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        GR_D3D_SetBlendMode(0);
    }

    // gtest also runs this after a skipped or failed SetUp, so each call has to cope with nothing
    // having been loaded. The textures go before the base fixture is torn down.
    void TearDown() override
    {
        GR_Texture_FreeAll();
        FreeTextureResources();
        TexturePage_Clear();
        RealGL::Fixture::TearDown();
    }

    static STexturePageEntry* Entry(int i) { return TexturePage_GetEntry(i); }

    // Sends the page to GL, as its first draw does.
    void SendPage() const { Graphics::SetTexture(0, GR_Texture_GetGLTexture(m_page)); }

    // Sets both filters, since the tests draw quads larger than their texels as well as at their
    // own size. Linear filtering matters most here, because it mixes in texels from outside an
    // entry.
    static void SetNearest(bool nearest)
    {
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MAGFILTER, nearest ? 1 : 0);
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MINFILTER, nearest ? 1 : 0);
    }

    // Reads back the whole target, so that two scenes can be compared byte for byte with no
    // tolerance.
    static std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> pixels(RealGL::SIZE * RealGL::SIZE * 4);
        g_GL.ReadPixels(0, 0, RealGL::SIZE, RealGL::SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::vector<uint8_t> m_bytes;
    int m_page = -1;
};

TEST_F(OpaqueEntries, EntriesAreMarkedWhenTheirPageIsSent)
{
    // The marks come from looking at the pixels as they are sent; until then an entry must count
    // as not opaque, which only costs a blended draw.
    for (int i = 0; i < ENTRY_COUNT; i++) EXPECT_FALSE(TexturePage_EntryOpaque(Entry(i))) << "not sent yet: " << i;
    SendPage();
    struct Case {
        int entry;
        bool opaque;
        const char* why;
    };
    const Case cases[] = {
        {ENTRY_OPAQUE, true, "its texels and the ring around them are opaque"},
        {ENTRY_RING_HOLE, false, "a transparent texel beside its right edge, which filtering reads"},
        {ENTRY_WRAPPED_HOLE, false, "a transparent texel across the page edge, which a repeating sampler reads"},
        {ENTRY_HALF_ALPHA, false, "a texel of half alpha inside"},
        {ENTRY_WHOLE_PAGE, false, "the whole page, holes and all"},
    };
    for (const Case& c : cases) EXPECT_EQ(TexturePage_EntryOpaque(Entry(c.entry)), c.opaque) << c.why;

    // Same contents at another address: the answer must depend on which entry the pointer names,
    // not on its fields.
    STexturePageEntry copy = *Entry(ENTRY_OPAQUE);
    EXPECT_FALSE(TexturePage_EntryOpaque(&copy)) << "an entry that is not the data file's";
    EXPECT_FALSE(TexturePage_EntryOpaque(nullptr));
    // Clearing must drop the marks too. TearDown clears once more, so a second call has to be
    // harmless.
    TexturePage_Clear();
    EXPECT_FALSE(TexturePage_EntryOpaque(Entry(ENTRY_OPAQUE)));
}

TEST_F(OpaqueEntries, UnblendedQuadsGiveTheBlendedPixels)
{
    SendPage();
    ASSERT_TRUE(TexturePage_EntryOpaque(Entry(ENTRY_OPAQUE)));
    SGLTexture* texture = GR_Texture_GetGLTexture(m_page);

    // The same quads drawn over a blended background, once marked as opaque and once not.
    auto scene = [&](bool opaqueTexels, bool nearest) {
        // The scene is drawn from scratch each time, so the two runs differ only in the
        // opaqueTexels argument.
        SetNearest(nearest);
        Graphics::ClearAll(static_cast<int>(0xFF403020u));
        for (int k = 0; k < 3; k++)
            GR_Texture_DrawExtTPE(Entry(ENTRY_HALF_ALPHA), 0, 0, float(k * 17), float(k * 9), 9, 11, 0, 0xFFFFFF, 0.6f);
        // Ends the background's batch. Its half-alpha quads would otherwise share a batch with the
        // quads under test and keep them all blended.
        Graphics::Flush();
        struct Placement {
            float x, y, xscale, yscale, angle;
            uint32_t colour;
        };
        // Covers plain, scaled, rotated and mirrored quads at whole and fractional positions. Each
        // colour has full alpha, as a lower one would rule out the unblended draw.
        const Placement placements[] = {{3, 4, 1, 1, 0, 0xFFFFFFFF},      {10.5f, 20.25f, 3.7f, 2.2f, 0, 0xFF80C040},
                                        {40, 30, 3, 3, 33, 0xFFFFFFFF},   {60.5f, 2, -2.5f, 4, 0, 0xFFC0C0C0},
                                        {20, 62, 5, -3.3f, 200, 0xFF2080FF}};
        const STexturePageEntry* e = Entry(ENTRY_OPAQUE);
        // For the opaque entry at (1, 1), 4 x 4 in size, this gives u from 0.0625 to 0.3125 and v
        // from 0.125 to 0.625.
        float u0 = e->x / float(PAGE_W), v0 = e->y / float(PAGE_H);
        float u1 = (e->x + e->w) / float(PAGE_W), v1 = (e->y + e->h) / float(PAGE_H);
        for (const Placement& p : placements) {
            auto* v = static_cast<SVertex*>(
                Graphics::ReserveQuads(QUAD_FOLLOWING, texture, sizeof(SVertex), 1, opaqueTexels));
            EXPECT_NE(v, nullptr);
            // The lambda returns a value, so it cannot use ASSERT; a quad with no room is skipped
            // after the failure is recorded.
            if (v == nullptr) continue;
            float r = p.angle * 0.017453292f, c = std::cos(r), s = std::sin(r);
            // The corners go round the quad from its origin, in the same order as the texture
            // coordinates below. The 4 is the entry's width and height.
            const float ox[4] = {0, 4 * p.xscale, 4 * p.xscale, 0}, oy[4] = {0, 0, 4 * p.yscale, 4 * p.yscale};
            const float tu[4] = {u0, u1, u1, u0}, tv[4] = {v0, v0, v1, v1};
            // Turns each corner about the quad's origin. At 90 degrees the corner (4, 0) lands at
            // (0, -4), so positive angles turn towards smaller y.
            for (int k = 0; k < 4; k++)
                v[k] = SVertex{tu[k], tv[k], p.colour, p.x + ox[k] * c + oy[k] * s, p.y - ox[k] * s + oy[k] * c, 0};
        }
        Graphics::Flush();
        // Makes sure the two runs really took different paths; otherwise equal pixels would prove
        // nothing.
        EXPECT_EQ(Graphics::LastBatchUnblended(), opaqueTexels);
        return Screen();
    };
    for (bool nearest : {true, false}) {
        std::vector<uint8_t> blended = scene(false, nearest);
        std::vector<uint8_t> unblended = scene(true, nearest);
        EXPECT_TRUE(blended == unblended) << (nearest ? "nearest" : "linear") << " filtering";
    }
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpaqueEntries, OnlyFullAlphaUnderNormalBlendingDrawsUnblended)
{
    SendPage();
    SetNearest(true);
    // Draws two quads, the second tinted and rotated, as one batch, and tells whether that batch
    // went unblended. The flush is needed because the answer is about the last batch drawn.
    auto draw = [](int entry, float alpha) {
        GR_Texture_DrawExtTPE(Entry(entry), 0, 0, 8, 8, 2, 2, 0, 0xFFFFFF, alpha);
        GR_Texture_DrawExtTPE(Entry(entry), 0, 0, 30, 8, 2, 2, 45, 0x8080FF, alpha);
        Graphics::Flush();
        return Graphics::LastBatchUnblended();
    };
    EXPECT_TRUE(draw(ENTRY_OPAQUE, 1));
    EXPECT_FALSE(draw(ENTRY_OPAQUE, 0.99f)) << "a vertex below full alpha";
    EXPECT_FALSE(draw(ENTRY_RING_HOLE, 1)) << "an entry that is not opaque";

    // One quad of another entry in the batch keeps the whole batch blended.
    GR_Texture_DrawExtTPE(Entry(ENTRY_OPAQUE), 0, 0, 8, 8, 2, 2, 0, 0xFFFFFF, 1);
    GR_Texture_DrawExtTPE(Entry(ENTRY_HALF_ALPHA), 0, 0, 30, 8, 2, 2, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    EXPECT_FALSE(Graphics::LastBatchUnblended());

    GR_D3D_SetBlendMode(1);
    EXPECT_FALSE(draw(ENTRY_OPAQUE, 1)) << "additive blending adds to what is there";
    GR_D3D_SetBlendMode(0);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    EXPECT_FALSE(draw(ENTRY_OPAQUE, 1)) << "blending is off already";
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    // Drawing unblended again shows that the earlier refusals came from the states, not from a
    // lost mark.
    EXPECT_TRUE(draw(ENTRY_OPAQUE, 1));
}


// The same quads as one batch of quads, which may take the plain program, and as a triangle list, which
// always takes the colour-multiplying one.
TEST_F(OpaqueEntries, PlainQuadsGiveTheColourProgramsPixels)
{
    SendPage();
    SGLTexture* texture = GR_Texture_GetGLTexture(m_page);
    struct Placement {
        float x, y, xscale, yscale, angle;
    };
    const Placement placements[] = {{3, 4, 1, 1, 0}, {10.5f, 20.25f, 3.7f, 2.2f, 0}, {40, 30, 3, 3, 33},
                                    {60.5f, 2, -2.5f, 4, 0}, {20.3f, 41.7f, 5, -3.3f, 200}};
    // Writes the corners to the caller's array, so both ways of drawing start from the same
    // values. Each entry is stretched over the same 4 x 4 square before scaling, whatever its own
    // size.
    auto corners = [](const STexturePageEntry* e, const Placement& p, uint32_t colour, SVertex out[4]) {
        float u0 = e->x / float(PAGE_W), v0 = e->y / float(PAGE_H);
        float u1 = (e->x + e->w) / float(PAGE_W), v1 = (e->y + e->h) / float(PAGE_H);
        float r = p.angle * 0.017453292f, c = std::cos(r), s = std::sin(r);
        const float ox[4] = {0, 4 * p.xscale, 4 * p.xscale, 0}, oy[4] = {0, 0, 4 * p.yscale, 4 * p.yscale};
        const float tu[4] = {u0, u1, u1, u0}, tv[4] = {v0, v0, v1, v1};
        for (int k = 0; k < 4; k++)
            out[k] = SVertex{tu[k], tv[k], colour, p.x + ox[k] * c + oy[k] * s, p.y - ox[k] * s + oy[k] * c, 0};
    };
    auto scene = [&](int entry, uint32_t colour, bool asQuads) {
        Graphics::ClearAll(static_cast<int>(0xFF403020u));
        for (const Placement& p : placements) {
            SVertex q[4];
            corners(Entry(entry), p, colour, q);
            if (asQuads) {
                auto* v = static_cast<SVertex*>(Graphics::ReserveQuads(QUAD_FOLLOWING, texture, sizeof(SVertex), 1));
                if (v != nullptr) std::memcpy(v, q, sizeof q);
            } else {
                auto* v = static_cast<SVertex*>(
                    Graphics::ReserveVertices(PR_TRIANGLELIST, texture, sizeof(SVertex), 6));
                // Two triangles that share the diagonal from corner 0 to corner 2, so a quad takes
                // six vertices here instead of four.
                const int order[6] = {0, 1, 2, 2, 3, 0};
                if (v != nullptr)
                    for (int k = 0; k < 6; k++) v[k] = q[order[k]];
            }
        }
        Graphics::Flush();
        return Screen();
    };
    for (bool nearest : {true, false}) {
        SetNearest(nearest);
        // The entries with holes and half alpha are included because the plain program must also
        // pass the texel's alpha on unchanged to the blending.
        for (int entry : {ENTRY_OPAQUE, ENTRY_HALF_ALPHA, ENTRY_WHOLE_PAGE}) {
            std::vector<uint8_t> coloured = scene(entry, 0xFFFFFFFFu, false);
            EXPECT_FALSE(Graphics::LastBatchPlain());
            std::vector<uint8_t> plain = scene(entry, 0xFFFFFFFFu, true);
            EXPECT_TRUE(Graphics::LastBatchPlain());
            EXPECT_TRUE(coloured == plain) << (nearest ? "nearest" : "linear") << " filtering, entry " << entry;
        }
    }

    // Where the colour or the states change the pixels, the colour-multiplying program draws.
    struct Case {
        uint32_t colour;
        // A state of -1 means the row changes no render state and tests only the colour.
        int state, value;
        const char* why;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, -1, 0, "opaque white: plain"},
        {0xFFFFFEFFu, -1, 0, "a colour a step from white"},
        {0xFEFFFFFFu, -1, 0, "an alpha a step below full"},
        {0xFFFFFFFFu, RS_ALPHATESTENABLE, 1, "the alpha test"},
        {0xFFFFFFFFu, RS_FOGENABLE, 1, "fog"},
    };
    for (const Case& c : cases) {
        // Each state is switched on for its own row and off again after it, so a row never sees
        // the one before. The pixels are not compared here, only which program drew.
        if (c.state >= 0) g_RenderStateManager.SetRenderState(c.state, c.value);
        scene(ENTRY_OPAQUE, c.colour, true);
        EXPECT_EQ(Graphics::LastBatchPlain(), c.state < 0 && c.colour == 0xFFFFFFFFu) << c.why;
        if (c.state >= 0) g_RenderStateManager.SetRenderState(c.state, 0);
    }
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An 8 x 8 texture of varied colours at full alpha but for the texels given, sent to GL.
SGLTexture* SentTexture(std::initializer_list<std::pair<int, uint32_t>> alphas = {})
{
    std::vector<uint32_t> pixels(64);
    // Red is at most 252 and green at least 66, so each stays within its byte; texel 1 is
    // 0xFF40FC04.
    for (int i = 0; i < 64; i++) pixels[i] = 0xFF000000u | uint32_t(i * 4) | uint32_t(255 - i * 3) << 8 | 0x400000u;
    // The index counts along the rows, y * 8 + x, and the alpha given must fit in a byte.
    for (auto [at, alpha] : alphas) pixels[at] = (pixels[at] & 0x00FFFFFFu) | alpha << 24;
    SGLTexture* texture = CreateTexture(8, 8, 1, 0, TEXTURE_FORMAT_RGBA8888);
    SetTexturePixels(texture, 8, 8, pixels.data());
    // Setting the texture is what sends its pixels to GL, and with that decides its opaque mark.
    Graphics::SetTexture(0, texture);
    return texture;
}

TEST_F(OpaqueEntries, TexturesAreMarkedOpaqueOnlyWhileTheirSentPixelsAllHaveFullAlpha)
{
    SGLTexture* opaque = SentTexture();
    EXPECT_TRUE(GLTexture_AllOpaque(opaque));
    // Index 63 is the last texel and index 0, in the next check, the first, so a scan that stops
    // short at either end would be caught.
    EXPECT_FALSE(GLTexture_AllOpaque(SentTexture({{63, 0xFE}}))) << "one texel just below full alpha";
    EXPECT_FALSE(GLTexture_AllOpaque(SentTexture({{0, 0}}))) << "one transparent texel";
    EXPECT_TRUE(GLTexture_AllOpaque(nullptr)) << "no texture draws with the blank white one";

    SGLTexture* unsent = CreateTexture(8, 8, 1, 0, TEXTURE_FORMAT_RGBA8888);
    std::vector<uint32_t> white(64, 0xFFFFFFFFu);
    SetTexturePixels(unsent, 8, 8, white.data());
    EXPECT_EQ(unsent->flags & TEXTURE_FLAG_OPAQUE, 0u) << "its pixels have not reached GL";
    Graphics::SetTexture(0, unsent);
    EXPECT_TRUE(GLTexture_AllOpaque(unsent));
    // The mark is dropped although each texel is still white. Losing it only costs blending, while
    // a stale mark would draw holes as solid.
    UpdateTextureRect(unsent, 2, 2, 3, 3);
    EXPECT_FALSE(GLTexture_AllOpaque(unsent)) << "a part sent again is not looked at";
    white[9] = 0x00FFFFFFu;
    SetTexturePixels(unsent, 8, 8, white.data());
    EXPECT_FALSE(GLTexture_AllOpaque(unsent)) << "the whole texture sent again with a hole";

    EXPECT_FALSE(GLTexture_AllOpaque(CreateTexture(8, 8, 1, 1, TEXTURE_FORMAT_RGBA8888))) << "a render target";
    SendPage();
    EXPECT_FALSE(GLTexture_AllOpaque(GR_Texture_GetGLTexture(m_page))) << "the page has holes";
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpaqueEntries, UnblendedShapesOfAnOpaqueTextureGiveTheBlendedPixels)
{
    SGLTexture* texture = SentTexture();
    ASSERT_TRUE(GLTexture_AllOpaque(texture));
    // With depth testing and writing on, overlapping triangles must also hide one another the same
    // way in both runs.
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ZFUNC, 4);

    // Overlapping triangles at several depths, with texture coordinates that repeat, over a blended
    // background; drawn once as a texture not known to be opaque and once as the opaque one it is.
    bool additive = false;
    auto scene = [&](bool marked, bool nearest, uint32_t firstAlpha, int primitive) {
        // Sets the mark by hand. The texels are opaque either way, so the mark alone chooses the
        // path and the pixels must not change.
        if (marked)
            texture->flags |= TEXTURE_FLAG_OPAQUE;
        else
            texture->flags &= ~TEXTURE_FLAG_OPAQUE;
        SetNearest(nearest);
        Graphics::ClearAll(static_cast<int>(0xFF403020u));
        for (int k = 0; k < 3; k++)
            GR_Texture_DrawExtTPE(Entry(ENTRY_HALF_ALPHA), 0, 0, float(k * 17), float(k * 9), 9, 11, 0, 0xFFFFFF, 0.6f);
        Graphics::Flush();
        const float corners[6][3] = {{-0.9f, -0.8f, 0.5f}, {0.7f, -0.9f, -0.2f}, {0.1f, 0.95f, 0.1f},
                                     {-0.6f, 0.8f, -0.5f}, {0.9f, 0.3f, 0.6f},   {-0.3f, -0.95f, 0.0f}};
        const uint32_t colours[3] = {0xFFFFFFFFu, 0xFF80C040u, 0xFF2080FFu};
        // 36 is the vertex size in bytes: position, normal, colour and texture coordinates make
        // nine 4-byte fields. Six vertices give two triangles as a list and four as a strip.
        auto* v = static_cast<SVertexNormal*>(Graphics::ReserveVertices(primitive, texture, 36, 6));
        EXPECT_NE(v, nullptr);
        if (v == nullptr) return std::vector<uint8_t>();
        // Only vertex 0 takes firstAlpha: 0xC0 makes it 0xC0FFFFFF, and that single vertex must
        // keep the batch blended. Texture coordinates run past 1, such as 0.9 * 2.3 = 2.07, so the
        // texture repeats.
        for (int i = 0; i < 6; i++)
            v[i] = SVertexNormal{corners[i][0], corners[i][1], corners[i][2], 0, 0, 1,
                                 i == 0 ? (colours[0] & 0x00FFFFFFu) | firstAlpha << 24 : colours[i % 3],
                                 corners[i][0] * 2.3f, corners[i][1] * 1.7f + 0.25f};
        Graphics::Flush();
        // The additive flag is captured by reference, so changing it after the lambda is made
        // changes what is expected here.
        EXPECT_EQ(Graphics::LastBatchUnblended(), marked && firstAlpha == 0xFF && !additive);
        return Screen();
    };
    for (int primitive : {int(PR_TRIANGLELIST), int(PR_TRIANGLESTRIP)})
        for (bool nearest : {true, false}) {
            std::vector<uint8_t> blended = scene(false, nearest, 0xFF, primitive);
            std::vector<uint8_t> unblended = scene(true, nearest, 0xFF, primitive);
            EXPECT_TRUE(blended == unblended) << "primitive " << primitive << (nearest ? ", nearest" : ", linear");
        }
    // The returned pixels of this call and the additive one are ignored; the check is the one
    // inside the scene.
    scene(true, true, 0xC0, PR_TRIANGLELIST);  // a vertex below full alpha keeps blending on
    additive = true;                           // additive blending adds to what is there
    GR_D3D_SetBlendMode(1);
    scene(true, true, 0xFF, PR_TRIANGLELIST);
    GR_D3D_SetBlendMode(0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpaqueEntries, BlendingHeldOffForUnblendedBatchesComesBackForTheNextDrawThatBlends)
{
    SGLTexture* opaque = SentTexture();
    SGLTexture* holed = SentTexture({{5, 0x80}});
    // Returns nothing, so ASSERT may be used, though it leaves only the lambda and not the test.
    auto batch = [](SGLTexture* texture) {
        auto* v = static_cast<SVertexNormal*>(Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 36, 3));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; i++) v[i] = SVertexNormal{i == 1 ? 0.9f : -0.9f, i == 2 ? 0.9f : -0.9f, 0, 0, 0, 1,
                                                         0xFFFFFFFFu, 0.5f, 0.5f};
        Graphics::Flush();
    };
    batch(opaque);
    EXPECT_TRUE(Graphics::LastBatchUnblended());
    // Asks GL itself, as the point is what the driver is left with after the flush: blending stays
    // off until a draw needs it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    batch(opaque);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "held off from one unblended batch to the next";
    batch(holed);
    EXPECT_FALSE(Graphics::LastBatchUnblended());
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a batch that blends";

    // Puts GL back into the held-off state, so that the direct draw below has something to
    // restore.
    batch(opaque);
    SVertexNormal direct[3] = {{-1, -1, 0, 0, 0, 1, 0x80FFFFFFu, 0, 0}, {1, -1, 0, 0, 0, 1, 0x80FFFFFFu, 0, 0},
                               {-1, 1, 0, 0, 0, 1, 0x80FFFFFFu, 0, 0}};
    // With no texture the blank white one is used, so the half alpha comes from the vertices.
    Graphics::SetTexture(0, nullptr);
    Graphics::DrawPrimitives(PR_TRIANGLELIST, 3, direct, 36);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a draw from outside the batch (a vertex buffer's)";

    batch(opaque);
    // Switched off while it is already held off: the next batch that would blend must follow the
    // render state and not turn blending back on.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    batch(holed);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending switched off stays off";
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    batch(holed);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
