// Sprite_Draw: one frame of a sprite as textured quads of the graphics layer, from its texture-page entry
// or its own texture, with culling against the view for the hot paths.
#include <cmath>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {


float Radians(float degrees)
{
    return degrees * PI_SINGLE / 180.0f;
}

// True when the circle of radii rx, ry around (x, y) meets the cull rectangle (a NaN never does).
bool InCullRect(float x, float y, float rx, float ry)
{
    // The rectangle is refreshed before it is read. Its four values serve here as left, top, right
    // and bottom.
    GR_D3D_UpdateCullRect();
    const int* r = g_GraphicsDisplay.cullRect;
    // Each axis is tested on its own, so a sprite near a corner counts as meeting the rectangle
    // once both its spans do. With a left edge of 0, a sprite at x = -20 with radius 32 passes
    // because 32 >= 20, while at x = -40 it fails because 32 < 40.
    return ry >= float(r[1]) - y && ry >= y - float(r[3]) && rx >= float(r[0]) - x && rx >= x - float(r[2]);
}

bool DrawingToScreen()
{
    // DrawSimple and DrawGeneral cull only when this holds; with a surface as target 0 they skip
    // the cull test.
    return GR_Surface_GetTarget(0) < 0;
}

}  // namespace

// Replaces the top byte of the colour with alpha scaled to 0..255 and keeps the low 24 bits. The
// fraction is cut off, so 0.5 gives 127.5 and then 127 (0x7F).
uint32_t Colour_WithAlpha(uint32_t colour, float alpha)
{
    float scaled = 255.0f * alpha;
    // The clamp comes before the cast because converting a float outside the range of uint32_t is
    // undefined. A NaN fails both comparisons and becomes 0.
    uint32_t a = scaled > 255.0f ? 255u : (scaled > 0.0f ? uint32_t(scaled) : 0u);
    return a << 24 | (colour & 0xFFFFFFu);
}

// Wraps a into the span that starts at 0 and is b long, using floor so that negative values wrap
// upwards: with b = 10, 23 gives 3 and -3 gives 7. A zero, negative or NaN b returns a unchanged,
// which also avoids dividing by zero.
float FloatWrap(float a, float b)
{
    if (!(b > 0.0f)) return a;
    return (a / b - std::floor(a / b)) * b;
}

void CSprite::ReportDrawFailure() const
{
    // An unnamed sprite prints as an empty name, since a null pointer must not reach %s.
    g_Console.Output("Error attempting to draw sprite %s\n", m_name != nullptr ? m_name : "");
}

// A sprite without frames draws nothing. Each bitmap variant makes one graphics call and reports its
// failure once; vector frames go through DrawVector and skeletons through their skeleton resource.

void CSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    ProfileScope scope(PROFILE_SECTION_SPRITE_DRAW);
    if (m_numFrames <= 0) return;
    if (m_kind == 2) {
        // Skeletons leave before the cull test and receive the frame number and the angle in
        // degrees as given.
        if (m_skeleton != nullptr) m_skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (!g_GraphicsDisplay.mode3D && !g_GraphicsDisplay.viewCullOff) {
        // The larger scaled radius is used on both axes, because rotation can turn the longer side
        // either way. Radius 20 with scales 3 and -1 gives 60; the absolute values keep mirrored
        // sprites from getting a negative radius.
        float r = std::fmax(std::fabs(float(m_maxRadius) * xscale), std::fabs(float(m_maxRadius) * yscale));
        if (!InCullRect(x, y, r, r)) return;
    }
    if (m_kind == 1) {
        DrawVector(frame, float(m_xorigin), float(m_yorigin), x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (m_kind != 0) return;
    int index = FrameOf(frame);
    STexturePageEntry* entry = GetFrameEntry(index);
    // m_entries selects the source: with entries the frame is drawn from its page entry, otherwise
    // from the sprite's own texture. Both calls take radians, so the angle is converted here.
    bool drawn = m_entries != nullptr
                     ? GR_Texture_DrawExtTPE(entry, float(m_xorigin), float(m_yorigin), x, y, xscale, yscale,
                                             Radians(angle), colour, alpha)
                     : GR_Texture_DrawExt(TextureOf(index), float(m_xorigin), float(m_yorigin), x, y, xscale, yscale,
                                          Radians(angle), colour, alpha);
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawSimple(int frame, float x, float y)
{
    ProfileScope scope(PROFILE_SECTION_SPRITE_DRAW_SIMPLE);
    if (m_numFrames <= 0) return;
    if (m_kind == 2) {
        if (m_skeleton != nullptr) m_skeleton->Draw(frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
        return;
    }
    // No scale applies here, so the unscaled radius is enough for the cull test.
    if (DrawingToScreen() && !g_GraphicsDisplay.viewCullOff) {
        if (!InCullRect(x, y, float(m_maxRadius), float(m_maxRadius))) return;
    }
    if (m_kind == 1) {
        DrawVector(frame, float(m_xorigin), float(m_yorigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 1.0f);
        return;
    }
    if (m_kind != 0) return;
    int index = FrameOf(frame);
    // These draw calls take no origin, so it is subtracted here: x = 100 with an x origin of 16
    // puts the left edge at 84.
    float left = x - float(m_xorigin), top = y - float(m_yorigin);
    bool drawn = m_entries != nullptr ? GR_Texture_DrawTPE(GetFrameEntry(index), left, top)
                                      : GR_Texture_Draw(TextureOf(index), left, top);
    if (!drawn) ReportDrawFailure();
}

// Fits the whole frame into width by height with (x, y) as its top left corner: the origin is
// passed as 0 and the size becomes a scale, so a 32 pixel wide sprite stretched to 64 gets an
// xscale of 2. There is no culling on this path.
void CSprite::DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind == 2) return;
    // The negated comparisons reject NaN as well as zero and negative sizes, and the checks on the
    // sprite's own size keep the divisions below from dividing by zero.
    if (!(width > 0.0f) || !(height > 0.0f) || m_width < 1 || m_height < 1) return;
    float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_kind == 1) {
        DrawVector(frame, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
        return;
    }
    int index = FrameOf(frame);
    bool drawn = m_entries != nullptr
                     ? GR_Texture_DrawExtTPE(GetFrameEntry(index), 0, 0, x, y, xscale, yscale, 0, colour, alpha)
                     : GR_Texture_DrawExt(TextureOf(index), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    if (!drawn) ReportDrawFailure();
}

// Draws a rectangle of a bitmap frame, unrotated and without culling. Other kinds of sprite draw
// nothing, and the part's bounds are handed on without being checked here.
void CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind != 0) return;
    int index = FrameOf(frame);
    bool drawn = m_entries != nullptr ? GR_Texture_DrawPartTPE(GetFrameEntry(index), left, top, width, height, x, y,
                                                               xscale, yscale, 0, colour, alpha)
                                      : GR_Texture_DrawPart(TextureOf(index), left, top, width, height, x, y, xscale,
                                                            yscale, 0, colour, alpha);
    if (!drawn) ReportDrawFailure();
}

// The rotated form of DrawPart with four colours in place of one. It too serves bitmap sprites
// only, and the angle is turned into radians just before the graphics call.
void CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (m_numFrames <= 0 || m_kind != 0) return;
    if (DrawingToScreen() && !g_GraphicsDisplay.viewCullOff) {
        float rx = std::fabs(float(m_maxRadius) * xscale), ry = std::fabs(float(m_maxRadius) * yscale);
        if (!InCullRect(x, y, rx, ry)) return;
    }
    int index = FrameOf(frame);
    bool drawn = m_entries != nullptr
                     ? GR_Texture_DrawGeneralTPE(GetFrameEntry(index), left, top, width, height, x, y, xscale, yscale,
                                                 Radians(angle), c1, c2, c3, c4, alpha)
                     : GR_Texture_DrawGeneral(TextureOf(index), left, top, width, height, x, y, xscale, yscale,
                                              Radians(angle), c1, c2, c3, c4, alpha);
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float clipLeft, float clipTop, float clipWidth, float clipHeight, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind == 2) return;
    if (m_kind == 1) {
        // The vector path is given neither htiled nor vtiled, so those two flags matter only for
        // bitmap sprites.
        DrawTiledVector(frame, x, y, xscale, yscale, clipLeft, clipTop, clipWidth, clipHeight, colour, alpha);
        return;
    }
    int index = FrameOf(frame);
    float xo = float(m_xorigin), yo = float(m_yorigin);
    bool drawn = m_entries != nullptr
                     ? GR_Texture_DrawTiledTPE(GetFrameEntry(index), xo, yo, x, y, xscale, yscale, htiled, vtiled,
                                               clipLeft, clipTop, clipWidth, clipHeight, colour, alpha)
                     : GR_Texture_DrawTiled(TextureOf(index), xo, yo, x, y, xscale, yscale, htiled, vtiled, clipLeft,
                                            clipTop, clipWidth, clipHeight, colour, alpha);
    if (!drawn) ReportDrawFailure();
}

// Places a frame by four explicit corners, passed on in the caller's order. It works only from
// page entries, so a bitmap sprite without m_entries draws nothing and reports no failure.
void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind != 0 || m_entries == nullptr) return;
    if (!GR_Texture_DrawPosTPE(GetFrameEntry(frame), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        ReportDrawFailure();
}
