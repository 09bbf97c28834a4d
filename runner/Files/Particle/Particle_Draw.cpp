// Particle_Draw: particle systems drawn through the vertex batch, one quad per shape particle or a sprite
// frame per sprite particle, and the depth queries that merge the systems into room drawing.
#include <cmath>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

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

// A shape particle: one quad, corners top-left, top-right, bottom-right, bottom-left, turned by angle
// about the centre; false when the batch refused it.
bool DrawShapeQuad(SGLTexture* texture, float cx, float cy, float xs, float ys, float angle, uint32_t colour)
{
    auto* v = static_cast<SVertex*>(Graphics::ReserveQuads(QUAD_FOLLOWING, texture, sizeof(SVertex), 1));
    if (v == nullptr) return false;
    float left = -32.0f * xs, top = -32.0f * ys;
    float right = left + 64.0f * xs, bottom = top + 64.0f * ys;
    const float ox[4] = {left, right, right, left};
    const float oy[4] = {top, top, bottom, bottom};
    const float tu[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float tv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float z = GR_D3D_GetDepth();
    bool turned = std::fabs(angle) >= 0.01f;
    float c = 1.0f, s = 0.0f;
    if (turned) {
        float r = angle * DEG_TO_RAD;
        c = std::cos(r);
        s = std::sin(r);
    }
    for (int k = 0; k < 4; k++) {
        v[k].u = tu[k];
        v[k].v = tv[k];
        v[k].colour = colour;
        v[k].x = turned ? cx + ox[k] * c + oy[k] * s : cx + ox[k];
        v[k].y = turned ? cy - ox[k] * s + oy[k] * c : cy + oy[k];
        v[k].z = z;
    }
    return true;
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
    for (int i = first; i != end; i += step) {
        const SParticle& p = system->particles[i];
        const SParticleType* t = ParticleType_Get(p.type);
        // A particle's type is never freed while it lives; this guards the pass all the same.
        if (t == nullptr || p.life < 1) break;
        CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
        if (sprite == nullptr && (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT)) break;
        int frame = 0;
        if (sprite != nullptr) {
            int frames = sprite->GetNumFrames();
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
        if (t->additive && !additive) {
            GR_D3D_SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            GR_D3D_SetBlendMode(0);
            additive = false;
        }
        float x = p.x + system->x, y = p.y + system->y;
        if (sprite != nullptr) {
            sprite->Draw(frame, x, y, t->xscale * size, t->yscale * size, angle, uint32_t(p.colour), p.alpha);
        } else {
            // Shape particles sit on whole pixels.
            float cx = float(TruncToInt(x)), cy = float(TruncToInt(y));
            if (!DrawShapeQuad(s_ShapeTextures[t->shape], cx, cy, t->xscale * size, t->yscale * size, angle,
                               Colour_WithAlpha(uint32_t(p.colour), p.alpha)))
                break;
        }
    }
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

float ParticleSystem_MaxDepth()
{
    return ParticleSystem_MaxDepthBelow(INFINITY);
}

float ParticleSystem_MaxDepthBelow(float depth)
{
    float best = PARTICLE_NO_DEPTH;
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const SParticleSystem* s = ParticleSystem_Get(i);
        if (s != nullptr && s->automaticDraw && s->depth < depth && s->depth > best) best = s->depth;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth)
{
    for (int i = 0; i < ParticleSystem_Count(); i++) {
        const SParticleSystem* s = ParticleSystem_Get(i);
        if (s != nullptr && s->automaticDraw && std::fabs(double(s->depth) - double(depth)) < 0.01)
            ParticleSystem_Draw(i);
    }
}
