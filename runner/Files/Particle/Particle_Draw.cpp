// Particle_Draw: particle systems drawn through the vertex batch, one quad per particle written straight
// into it, and the depth queries that merge the systems into room drawing.
#include <cmath>

#include "Files/Base/MathConstants.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"

namespace {

// One 64 x 64 texture per built-in shape, white with the shape in its alpha.
SGLTexture* s_ShapeTextures[PARTICLE_SHAPE_COUNT] = {};

constexpr float DEG_TO_RAD = 0.017453292f;

float Wave(int64_t k, int period)
{
    float w = float(k % period) / (float(period) / 4.0f);
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

int32_t TruncToInt(float f)
{
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Quads written straight into the vertex batch: room for a run of them is reserved at once and what
// the run did not use is given back before anything else touches the batch (a texture or blend change,
// a sprite drawn its own way, the end of the pass).
class CQuadRun {
public:
    ~CQuadRun() { Close(); }

    // The next quad's four vertices on texture; wanted is how many more quads the pass may still write;
    // opaque: the quad samples only texels of full alpha. Null when the batch refused the reservation.
    SVertex* Take(SGLTexture* texture, int wanted, bool opaque = false)
    {
        if (m_left == 0 || texture != m_texture || opaque != m_opaque) {
            Close();
            int count = wanted < MAX_RUN ? wanted : MAX_RUN;
            if (count < 1) count = 1;
            // A run that would not fit beside what the batch holds is cut to the room left, so that the
            // batch is not flushed early.
            int room = QUAD_BATCH_QUADS - Graphics::BatchUsed() / 4;
            if (room >= 1 && room < count) count = room;
            m_next = static_cast<SVertex*>(
                Graphics::ReserveQuads(QUAD_FOLLOWING, texture, sizeof(SVertex), count, opaque));
            if (m_next == nullptr) return nullptr;
            m_texture = texture;
            m_opaque = opaque;
            m_left = count;
        }
        SVertex* v = m_next;
        m_next += 4;
        m_left--;
        return v;
    }

    void Close()
    {
        if (m_left > 0) Graphics::ReleaseVertices(m_left * 4);
        m_left = 0;
        m_next = nullptr;
        m_texture = nullptr;
    }

private:
    static constexpr int MAX_RUN = 1024;
    SGLTexture* m_texture = nullptr;
    bool m_opaque = false;
    SVertex* m_next = nullptr;
    int m_left = 0;
};

// Corners top-left, top-right, bottom-right, bottom-left of the box (left, top) .. (right, bottom) about
// (x, y), turned by the sine and cosine when turned, with the texture's corners u0, v0 .. u1, v1.
inline void PutQuad(SVertex* v, float x, float y, float left, float top, float right, float bottom, bool turned,
                    float s, float c, float u0, float v0, float u1, float v1, float z, const uint32_t colours[4])
{
    const float ox[4] = {left, right, right, left};
    const float oy[4] = {top, top, bottom, bottom};
    const float tu[4] = {u0, u1, u1, u0};
    const float tv[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; k++) {
        v[k].u = tu[k];
        v[k].v = tv[k];
        v[k].colour = colours[k];
        v[k].x = turned ? x + ox[k] * c + oy[k] * s : x + ox[k];
        v[k].y = turned ? y - ox[k] * s + oy[k] * c : y + oy[k];
        v[k].z = z;
    }
}

// A shape particle: one quad of the 64 x 64 shape texture centred on (cx, cy), turned by angle about the
// centre; false when the batch refused it.
bool DrawShapeQuad(CQuadRun& run, int wanted, SGLTexture* texture, float cx, float cy, float xs, float ys,
                   float angle, uint32_t colour)
{
    SVertex* v = run.Take(texture, wanted);
    if (v == nullptr) return false;
    float left = -32.0f * xs, top = -32.0f * ys;
    float right = left + 64.0f * xs, bottom = top + 64.0f * ys;
    bool turned = std::fabs(angle) >= 0.01f;
    float c = 1.0f, s = 0.0f;
    if (turned) {
        float r = angle * DEG_TO_RAD;
        c = std::cos(r);
        s = std::sin(r);
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    PutQuad(v, cx, cy, left, top, right, bottom, turned, s, c, 0.0f, 0.0f, 1.0f, 1.0f, GR_D3D_GetDepth(), colours);
    return true;
}

// What a sprite frame on a texture page needs for its quads, looked up once per frame rather than once
// per particle. The quads are the ones the sprite's own drawing makes of the frame's page entry.
struct SFrameQuad {
    const CSprite* sprite = nullptr;
    int frame = -1;
    bool direct = false;  // false: the sprite draws the frame its own way
    bool opaque = false;  // the frame's entry samples only texels of full alpha
    SGLTexture* texture = nullptr;
    float xorigin = 0, yorigin = 0;
    float xoff = 0, yoff = 0, cropW = 0, cropH = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

void LookUpFrame(CSprite* sprite, int frame, SFrameQuad* q)
{
    q->sprite = sprite;
    q->frame = frame;
    q->direct = false;
    if (sprite->GetKind() != 0) return;
    const STexturePageEntry* entry = sprite->GetFrameEntry(frame);
    if (entry == nullptr || entry->cropW == 0 || entry->cropH == 0) return;
    const STextureEntry* page = GR_Texture_GetEntry(entry->texture);
    if (page == nullptr) return;
    q->direct = true;
    q->opaque = TexturePage_EntryOpaque(entry);
    q->texture = page->texture;
    q->xorigin = float(sprite->GetXOrigin());
    q->yorigin = float(sprite->GetYOrigin());
    q->xoff = entry->xoff;
    q->yoff = entry->yoff;
    q->cropW = entry->cropW;
    q->cropH = entry->cropH;
    q->u0 = entry->x * page->texelWidth;
    q->v0 = entry->y * page->texelHeight;
    q->u1 = (entry->x + entry->w) * page->texelWidth;
    q->v1 = (entry->y + entry->h) * page->texelHeight;
}

// The view's cull rectangle, read once per pass: a sprite particle whose circle misses it draws nothing,
// as a sprite drawn on its own would not.
struct SCull {
    bool on = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};

SCull ReadCull()
{
    SCull c;
    c.on = !g_GraphicsDisplay.mode3D && !g_GraphicsDisplay.viewCullOff;
    if (c.on) {
        GR_D3D_UpdateCullRect();
        const int* r = g_GraphicsDisplay.cullRect;
        c.left = float(r[0]);
        c.top = float(r[1]);
        c.right = float(r[2]);
        c.bottom = float(r[3]);
    }
    return c;
}

}  // namespace

void Particle_CreateTextures()
{
    for (int i = 0; i < PARTICLE_SHAPE_COUNT; i++) s_ShapeTextures[i] = nullptr;
    for (int i = 0; i < PARTICLE_SHAPE_COUNT; i++)
        s_ShapeTextures[i] = EmbeddedImage_LoadTexture(EMBEDDED_IMAGE_FIRST_SHAPE + i);
}

void Particle_FreeShapeTextures()
{
    for (SGLTexture*& texture : s_ShapeTextures) {
        FreeTexture(texture);
        texture = nullptr;
    }
}

void ParticleSystem_DrawParticles(SParticleSystem* system, int first, int end, int step)
{
    bool additive = false;
    CQuadRun run;
    SCull cull = ReadCull();
    float z = GR_D3D_GetDepth();
    bool cornerIds = Draw_CornerIdFlag;
    // The type, sprite and frame of the particle before: the next one is most often of the same.
    int lastType = -1;
    const SParticleType* t = nullptr;
    CSprite* sprite = nullptr;
    int frames = 0;
    SFrameQuad frameQuad;
    for (int i = first; i != end; i += step) {
        const SParticle& p = system->particles[i];
        if (p.type != lastType || t == nullptr) {
            t = ParticleType_Get(p.type);
            lastType = p.type;
            if (t != nullptr) {
                sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
                frames = sprite != nullptr ? sprite->GetNumFrames() : 0;
            }
        }
        // A particle's type is never freed while it lives; this guards the pass all the same.
        if (t == nullptr || p.life < 1) break;
        if (sprite == nullptr && (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT)) break;
        int frame = 0;
        if (sprite != nullptr) {
            if (frames < 1) break;
            int64_t f = p.imageStart;
            if (t->animate) f += t->stretch ? int64_t(frames) * p.age / p.life : int64_t(p.age);
            frame = int(((f % frames) + frames) % frames);
        }
        int64_t a = p.age, seed = p.wiggleSeed;
        float angle = p.orientation;
        if (t->orientationRelative) angle += p.direction;
        if (t->orientationWiggle != 0.0f) angle += Wave(a + 2 * seed, 16) * t->orientationWiggle;
        float size = p.size;
        if (t->sizeWiggle != 0.0f) size += Wave(a + seed, 16) * t->sizeWiggle;
        if (t->additive != additive) {
            run.Close();
            GR_D3D_SetBlendMode(t->additive ? 1 : 0);
            additive = t->additive;
        }
        float x = p.x + system->x, y = p.y + system->y;
        int wanted = (end - i) / step;
        if (sprite == nullptr) {
            // Shape particles sit on whole pixels.
            float cx = float(TruncToInt(x)), cy = float(TruncToInt(y));
            if (!DrawShapeQuad(run, wanted, s_ShapeTextures[t->shape], cx, cy, t->xscale * size, t->yscale * size,
                               angle, Colour_WithAlpha(uint32_t(p.colour), p.alpha)))
                break;
            continue;
        }
        float xscale = t->xscale * size, yscale = t->yscale * size;
        if (frameQuad.sprite != sprite || frameQuad.frame != frame) LookUpFrame(sprite, frame, &frameQuad);
        if (!frameQuad.direct) {
            run.Close();
            sprite->Draw(frame, x, y, xscale, yscale, angle, uint32_t(p.colour), p.alpha);
            continue;
        }
        if (cull.on) {
            float radius = float(sprite->GetMaxRadius());
            float r = std::fmax(std::fabs(radius * xscale), std::fabs(radius * yscale));
            if (!(r >= cull.top - y && r >= y - cull.bottom && r >= cull.left - x && r >= x - cull.right)) continue;
        }
        SVertex* v = run.Take(frameQuad.texture, wanted, frameQuad.opaque);
        if (v == nullptr) {
            // The sprite's own drawing meets the same refusal and reports it.
            sprite->Draw(frame, x, y, xscale, yscale, angle, uint32_t(p.colour), p.alpha);
            continue;
        }
        float left = -xscale * (frameQuad.xorigin - frameQuad.xoff);
        float top = -yscale * (frameQuad.yorigin - frameQuad.yoff);
        float radians = angle * PI_SINGLE / 180.0f;
        bool turned = std::fabs(radians) >= 0.001f;
        float s = turned ? std::sin(radians) : 0.0f;
        float c = turned ? std::cos(radians) : 1.0f;
        uint32_t colour = Colour_WithAlphaByte(p.colour, Colour_AlphaToByte(p.alpha));
        uint32_t colours[4];
        for (int k = 0; k < 4; k++) colours[k] = cornerIds ? Draw_WithCornerId(colour, k) : colour;
        PutQuad(v, x, y, left, top, left + xscale * frameQuad.cropW, top + yscale * frameQuad.cropH, turned, s, c,
                frameQuad.u0, frameQuad.v0, frameQuad.u1, frameQuad.v1, z, colours);
    }
    run.Close();
    GR_D3D_SetBlendMode(0);
}

void ParticleSystem_Draw(int ps)
{
    SParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    bool interpolation = GR_D3D_GetTextureInterpolation();
    if (s->oldToNew)
        ParticleSystem_DrawParticles(s, 0, s->particleCount, 1);
    else
        ParticleSystem_DrawParticles(s, s->particleCount - 1, -1, -1);
    GR_D3D_SetTextureInterpolation(interpolation);
}

namespace {

// The largest depth of the automatically drawn systems, strictly below depth when below is set.
float LargestDepth(bool below, float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const SParticleSystem* s = ParticleSystem_Get(i);
        if (s != nullptr && s->automaticDraw && (!below || s->depth < depth) && s->depth > best) best = s->depth;
    }
    return best;
}

}  // namespace

float ParticleSystem_MaxDepth()
{
    return LargestDepth(false, 0.0f);
}

float ParticleSystem_MaxDepthBelow(float depth)
{
    return LargestDepth(true, depth);
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const SParticleSystem* s = ParticleSystem_Get(i);
        // A system at an infinite depth is at that depth too, though the difference of the two is NaN.
        if (s != nullptr && s->automaticDraw &&
            (s->depth == depth || std::fabs(double(s->depth) - double(depth)) < 0.01))
            ParticleSystem_Draw(i);
    }
}
