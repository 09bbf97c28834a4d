// PhysicsParticles: the world's particle operations: particles, regions, groups, flags, data copies into
// buffers and sprite drawing of the particles. Pixel values are scaled to metres here.
#include <algorithm>
#include <cmath>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

namespace {

// Runs the world's particle system for callers who think in pixels: coordinates are multiplied by
// m_scale on the way in and divided by it on the way out. A group is built in stages, with
// BeginParticleGroup filling m_groupDef, a shape call and its points adding the outline, and
// EndParticleGroup creating the group and returning its slot in m_groups. A null slot is free and
// may be reused. Data copies and drawing read the system's parallel buffers directly, where one
// index refers to the same particle throughout.
constexpr int32_t GROUP_POLYGON_POINTS = 8;

// Expects red in the lowest byte of the colour, then green, then blue. An alpha of 0.5 gives 127,
// while 2.0 gives 510 and wraps to 254.
SParticleColour ToParticleColour(int colour, float alpha)
{
    uint32_t c = static_cast<uint32_t>(colour);
    // Truncated toward zero and kept to its low byte, without clamping.
    // The product is taken in single precision, as all particle arithmetic is.
    double a = std::trunc(alpha * 255.0f);
    // The range is tested before the cast because converting a double that does not fit an int32_t
    // is undefined. Infinite, NaN and oversized products give an alpha of 0.
    uint8_t alphaByte = std::isfinite(a) && std::fabs(a) < 2147483647.0 ? static_cast<uint8_t>(static_cast<int32_t>(a)) : 0;
    return SParticleColour{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                           static_cast<uint8_t>((c >> 16) & 0xFF), alphaByte};
}

}  // namespace

int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int colour, float alpha,
                                      int category)
{
    SParticleDef def;
    def.flags = flags;
    def.position.Set(x * m_scale, y * m_scale);
    def.velocity.Set(vx * m_scale, vy * m_scale);
    def.colour = ToParticleColour(colour, alpha);
    // The category travels as the particle's user data, which the flag, drawing and data functions
    // read back.
    def.userData = category;
    return m_particles->CreateParticle(def);
}

void CPhysicsWorld::DeleteParticle(int32_t index) { m_particles->DestroyParticle(index); }

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius * m_scale;
    // The circle is centred on its own origin, and the transform moves it to the requested place.
    m_particles->DestroyParticlesInShape(circle, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    b2PolygonShape box;
    box.SetAsBox(halfWidth * m_scale, halfHeight * m_scale);
    m_particles->DestroyParticlesInShape(box, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count)
{
    // Extra points are dropped to fit the local array: of ten points given, the first eight are
    // used. The input holds x and y in pairs, so 2 * count floats are read.
    count = std::min(count, GROUP_POLYGON_POINTS);
    b2Vec2 vertices[GROUP_POLYGON_POINTS];
    for (int32_t i = 0; i < count; ++i) vertices[i].Set(points[2 * i] * m_scale, points[2 * i + 1] * m_scale);
    // Points that make no polygon delete nothing; Box2D would assert and take a stand-in box instead.
    if (!PhysicsShape_PolygonAccepted(vertices, count)) return;
    b2PolygonShape shape;
    shape.Set(vertices, count);
    // The vertices are already world positions, so the shape must not be moved again.
    b2Transform identity;
    identity.SetIdentity();
    m_particles->DestroyParticlesInShape(shape, identity);
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    // The new flags replace the old ones rather than being added to them. An index out of range is
    // ignored.
    if (index >= 0 && index < m_particles->GetParticleCount()) m_particles->GetFlagsBuffer()[index] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags)
{
    // Category 0 selects every particle, so particles created with category 0 cannot be addressed
    // on their own.
    uint32_t* f = m_particles->GetFlagsBuffer();
    const int32_t* user = m_particles->GetUserDataBuffer();
    for (int32_t i = 0; i < m_particles->GetParticleCount(); ++i)
        if (category == 0 || user[i] == category) f[i] = flags;
}

// ---------------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------------

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                       float vy, float angularVelocity, int colour, float alpha, float strength,
                                       int category)
{
    // Only the staged definition changes here; no particles exist until EndParticleGroup. The
    // shape is left as it is, so one set earlier stays in force until a shape call replaces it.
    m_groupDef.flags = flags;
    m_groupDef.groupFlags = groupFlags;
    m_groupDef.position.Set(x * m_scale, y * m_scale);
    // Degrees become radians with the sign reversed, as for a weld's angle: 90 gives about
    // -1.5708.
    m_groupDef.angle = -angle * PI_SINGLE / 180.0f;
    m_groupDef.linearVelocity.Set(vx * m_scale, vy * m_scale);
    m_groupDef.angularVelocity = angularVelocity * PI_SINGLE / 180.0f;
    m_groupDef.colour = ToParticleColour(colour, alpha);
    m_groupDef.strength = strength;
    m_groupDef.userData = category;
    // Lets the system delete the group once it is empty, which is what leads to ParticleGroupGone.
    m_groupDef.destroyAutomatically = true;
}

// m_groupShape owns the shape and m_groupDef.shape is a second pointer to it, so both are cleared
// together. Otherwise the next group would be built from freed memory.
void CPhysicsWorld::ReleaseGroupShape()
{
    delete m_groupShape;
    m_groupShape = nullptr;
    m_groupDef.shape = nullptr;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius)
{
    ReleaseGroupShape();
    auto* circle = new b2CircleShape();
    // A negative radius gives the same circle as its positive counterpart.
    circle->m_radius = std::fabs(radius * m_scale);
    m_groupShape = circle;
    m_groupDef.shape = circle;
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight)
{
    ReleaseGroupShape();
    // A half size of 0 would leave a box without area, so it becomes 1 pixel before scaling; at a
    // scale of 0.1 that is 0.1 metres.
    if (halfWidth == 0.0f) halfWidth = 1.0f;
    if (halfHeight == 0.0f) halfHeight = 1.0f;
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth * m_scale, halfHeight * m_scale);
    m_groupShape = box;
    m_groupDef.shape = box;
}

// The polygon serves as a store for points at first. Its normals and centroid are not worked out
// until EndParticleGroup calls Set, so it must not be used as a shape before then.
void CPhysicsWorld::SetParticleGroupPolygon()
{
    ReleaseGroupShape();
    auto* polygon = new b2PolygonShape();
    polygon->m_count = 0;
    m_groupShape = polygon;
    m_groupDef.shape = polygon;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    if (m_groupShape == nullptr || m_groupShape->GetType() != b2Shape::e_polygon) return;
    auto* polygon = static_cast<b2PolygonShape*>(m_groupShape);
    // The points go straight into the shape's own fixed array, so the limit must not exceed the
    // eight vertices Box2D reserves there. Further points are ignored.
    if (polygon->m_count >= GROUP_POLYGON_POINTS) return;
    polygon->m_vertices[polygon->m_count++].Set(x * m_scale, y * m_scale);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    // A copy is used so that dropping an unusable shape below does not change the staged
    // definition.
    SParticleGroupDef def = m_groupDef;
    // A box is a polygon to Box2D as well, so its four corners pass through the same check.
    if (m_groupShape != nullptr && m_groupShape->GetType() == b2Shape::e_polygon) {
        auto* polygon = static_cast<b2PolygonShape*>(m_groupShape);
        // Set rewrites the shape's vertex array, so it is given the points from a separate copy.
        b2Vec2 copy[GROUP_POLYGON_POINTS];
        int32_t count = polygon->m_count;
        std::copy(polygon->m_vertices, polygon->m_vertices + count, copy);
        // Box2D's hull needs three corners apart and not in one line; other points make a group of no
        // particles, which still takes its slot.
        if (PhysicsShape_PolygonAccepted(copy, count))
            polygon->Set(copy, count);
        else
            def.shape = nullptr;
    }
    // A group that gets no particles is made all the same; the system deletes it at the next step and
    // the slot is freed then (ParticleGroupGone).
    TParticleGroup* group = m_particles->CreateParticleGroup(def);
    // Allocation may move m_groups, so the slot is settled before the array is indexed.
    int32_t slot = AllocParticleGroupIndex();
    m_groups[slot] = group;
    return slot;
}

// Takes the lowest free slot, so the index of a vanished group can later name a different one. The
// slot stays null until the caller fills it; asking twice before that gives the same index.
int32_t CPhysicsWorld::AllocParticleGroupIndex()
{
    for (int32_t i = 0; i < m_groupCount; ++i)
        if (m_groups[i] == nullptr) return i;
    int32_t old = m_groupCount;
    // Adding 1 before multiplying lets the array grow from nothing: the sizes run 0, 1, 3, 6, 10.
    int32_t grown = (m_groupCount + 1) * 3 / 2;
    m_groups = static_cast<TParticleGroup**>(
        MemoryManager::ReAlloc(m_groups, static_cast<uint32_t>(grown * sizeof(TParticleGroup*)), __FILE__, __LINE__));
    // Null marks a slot as free, so the added entries are cleared before a lookup or the next
    // search reads them.
    for (int32_t i = old; i < grown; ++i) m_groups[i] = nullptr;
    m_groupCount = grown;
    return old;
}

// An index out of range and an empty slot both give null, so callers need a single test.
TParticleGroup* CPhysicsWorld::GetParticleGroup(int32_t index) const
{
    return index >= 0 && index < m_groupCount ? m_groups[index] : nullptr;
}

void CPhysicsWorld::ParticleGroupGone(void* context, TParticleGroup* group)
{
    // The system deleted an emptied group: its slot reads as empty from now on.
    auto* world = static_cast<CPhysicsWorld*>(context);
    // Compares addresses only and never reads the group. A group whose slot was already cleared
    // matches nothing.
    for (int32_t i = 0; i < world->m_groupCount; ++i)
        if (world->m_groups[i] == group) world->m_groups[i] = nullptr;
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    TParticleGroup* ga = GetParticleGroup(a);
    TParticleGroup* gb = GetParticleGroup(b);
    // Joining a group to itself is refused; otherwise the slot cleared below would be the one
    // still in use.
    if (ga == nullptr || gb == nullptr || ga == gb) return;
    m_particles->JoinParticleGroups(ga, gb);
    // The particles of b now belong to a, so index a stays valid and slot b becomes free.
    m_groups[b] = nullptr;
}

void CPhysicsWorld::DestroyParticleGroupAt(int32_t index)
{
    TParticleGroup* g = GetParticleGroup(index);
    if (g == nullptr) return;
    m_particles->DestroyParticlesInGroup(g);
    // The slot is freed at once instead of waiting for ParticleGroupGone, so the index can be
    // handed out again immediately.
    m_groups[index] = nullptr;
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t group, uint32_t flags)
{
    if (TParticleGroup* g = GetParticleGroup(group)) g->SetGroupFlags(flags);
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t group) const
{
    TParticleGroup* g = GetParticleGroup(group);
    // A missing group gives 0, the same as a group without flags.
    return g != nullptr ? g->GetGroupFlags() : 0u;
}

// ---------------------------------------------------------------------------------------------------
// Data copies
// ---------------------------------------------------------------------------------------------------

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t fields, int32_t first, int32_t end)
{
    int32_t count = m_particles->GetParticleCount();
    // The range runs from first up to but not including end. With no particles nothing is written,
    // as first cannot be below a count of 0.
    if (!(first >= 0 && first < count && first <= end && end <= count)) return;
    const uint32_t* flags = m_particles->GetFlagsBuffer();
    const b2Vec2* position = m_particles->GetPositionBuffer();
    const b2Vec2* velocity = m_particles->GetVelocityBuffer();
    const SParticleColour* colour = m_particles->GetColourBuffer();
    const int32_t* user = m_particles->GetUserDataBuffer();
    float k = 1.0f / m_scale;
    // The position is put back after writing, so the caller finds the buffer where it was and can
    // read the data from there.
    int saved = buffer->GetPosition();
    for (int32_t i = first; i < end; ++i) {
        // The chosen fields follow one another for one particle before the next begins, in the
        // order of their bits. Fields 3 gives flags, x and y, 12 bytes per particle; all five
        // fields take 28.
        if (fields & 1u) buffer->WriteU32(flags[i]);
        if (fields & 2u) {
            buffer->WriteF32(position[i].x * k);
            buffer->WriteF32(position[i].y * k);
        }
        if (fields & 4u) {
            buffer->WriteF32(velocity[i].x * k);
            buffer->WriteF32(velocity[i].y * k);
        }
        if (fields & 8u) {
            const SParticleColour& c = colour[i];
            // Alpha goes in the top byte, then red, green and blue, so red 255, green 128, blue 0
            // and alpha 255 give 0xFFFF8000. Incoming colours have red lowest instead.
            buffer->WriteU32(static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                             static_cast<uint32_t>(c.g) << 8 | c.b);
        }
        if (fields & 16u) buffer->WriteS32(user[i]);
    }
    buffer->Seek(0, saved);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t fields)
{
    WriteParticleData(buffer, fields, 0, m_particles->GetParticleCount());
}

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t fields)
{
    // The largest index is refused because index + 1 would overflow.
    if (index < 0 || index == INT32_MAX) return;
    WriteParticleData(buffer, fields, index, index + 1);
}

void CPhysicsWorld::GetParticleGroupData(int32_t group, IBuffer* buffer, uint32_t fields)
{
    TParticleGroup* g = GetParticleGroup(group);
    if (g == nullptr) return;
    // A group's particles lie next to each other in the buffers, so its start and count describe
    // them fully.
    WriteParticleData(buffer, fields, g->GetBufferIndex(), g->GetBufferIndex() + g->GetParticleCount());
}

// ---------------------------------------------------------------------------------------------------
// Sprite drawing
// ---------------------------------------------------------------------------------------------------

namespace {

// What a particle quad needs from a sprite frame. The page entry is kept writable because the
// drawing functions may correct its crop size.
struct SParticleQuadSource {
    SGLTexture* texture;
    float u0, v0, u1, v1;
    STexturePageEntry* tp;
};

// The frame's page entry and texture; false when the sprite has no drawable frame there.
bool QuadSource(CSprite* sprite, int32_t frame, SParticleQuadSource* out)
{
    // The output is filled only when true is returned, so callers must not use it after a false.
    if (sprite == nullptr || sprite->GetNumFrames() <= 0) return false;
    STexturePageEntry* tp = sprite->GetFrameEntry(frame);
    if (tp == nullptr || !GR_Texture_Exists(tp->texture)) return false;
    STextureEntry* entry = GR_Texture_GetEntry(tp->texture);
    if (entry == nullptr || entry->texture == nullptr) return false;
    out->texture = entry->texture;
    // Converts page pixels to texture coordinates. With a texelWidth of 1/256, an x of 64 and a w
    // of 32 span 0.25 to 0.375.
    out->u0 = tp->x * entry->texelWidth;
    out->u1 = (tp->x + tp->w) * entry->texelWidth;
    out->v0 = tp->y * entry->texelHeight;
    out->v1 = (tp->y + tp->h) * entry->texelHeight;
    out->tp = tp;
    return true;
}

bool Passes(uint32_t flags, int32_t user, uint32_t typeFlags, int32_t category)
{
    // A particle without flags passes whatever typeFlags asks for. Otherwise one shared bit is
    // enough: flags 6 passes for typeFlags 2. Category 0 admits all categories.
    return (flags == 0 || (flags & typeFlags) != 0) && (category == 0 || user == category);
}

// Lays the passing particles' quads into the batch, as many per reservation as one batch holds. Prepare
// runs once, only when some particle passes, before the first quad.
template <typename Prepare, typename Corner>
void EmitQuads(TParticleSystem* particles, float k, uint32_t typeFlags, int32_t category, const SParticleQuadSource& src,
               Prepare prepare, Corner corner)
{
    const uint32_t* flags = particles->GetFlagsBuffer();
    const int32_t* user = particles->GetUserDataBuffer();
    const b2Vec2* position = particles->GetPositionBuffer();
    int32_t count = particles->GetParticleCount();
    int32_t passing = 0;
    for (int32_t i = 0; i < count; ++i)
        if (Passes(flags[i], user[i], typeFlags, category)) ++passing;
    if (passing == 0) return;
    // Must come before the first corner call, because it fills in the offsets that corner reads.
    prepare();
    // Six vertices make one quad. The minimum of 1 keeps the loop below moving, since a batch of 0
    // quads would never reduce passing. With room for 1000 vertices, 400 particles go out as 166,
    // 166 and 68.
    int32_t perBatch = std::max(1, Graphics::MaxBatchVertices() / 6);
    float z = GR_D3D_GetDepth();
    int32_t i = 0;
    while (passing > 0) {
        int32_t n = std::min(passing, perBatch);
        auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, src.texture, 24, n * 6));
        if (v == nullptr) return;
        // Nothing here compares i with count: the earlier tally guarantees that n more passing
        // particles lie ahead. The flags and user data must therefore stay unchanged between the
        // two passes. i carries on across batches, so no particle is drawn twice.
        for (int32_t made = 0; made < n; ++i) {
            if (!Passes(flags[i], user[i], typeFlags, category)) continue;
            float px = position[i].x * k, py = position[i].y * k;
            float x[4], y[4];
            // The callback fills the corners clockwise from the top left and returns one colour
            // for the whole quad.
            uint32_t colour = corner(i, px, py, x, y);
            // top left, top right, bottom right, bottom right, bottom left, top left
            const int order[6] = {0, 1, 2, 2, 3, 0};
            const float us[4] = {src.u0, src.u1, src.u1, src.u0};
            const float vs[4] = {src.v0, src.v0, src.v1, src.v1};
            for (int c = 0; c < 6; ++c) {
                int q = order[c];
                v[made * 6 + c] = SVertex{us[q], vs[q], colour, x[q], y[q], z};
            }
            ++made;
        }
        passing -= n;
    }
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t frame)
{
    SParticleQuadSource src;
    if (!QuadSource(sprite, frame, &src)) return;
    STexturePageEntry* tp = src.tp;
    // Places the frame's cropped image relative to the sprite's origin. An offset of 4 with an
    // origin of 16 gives -12. The subtraction is done in 64 bits so it cannot overflow.
    float left = static_cast<float>(int64_t{tp->xoff} - sprite->GetXOrigin());
    float top = static_cast<float>(int64_t{tp->yoff} - sprite->GetYOrigin());
    float right = 0.0f, bottom = 0.0f;
    const SParticleColour* colours = m_particles->GetColourBuffer();
    // An empty crop becomes 1 in the page entry itself, and only when a particle is drawn with it.
    auto prepare = [&] {
        if (tp->cropW == 0) tp->cropW = 1;
        if (tp->cropH == 0) tp->cropH = 1;
        right = left + tp->cropW;
        bottom = top + tp->cropH;
    };
    EmitQuads(m_particles, 1.0f / m_scale, typeFlags, category, src, prepare,
              [&](int32_t i, float px, float py, float* x, float* y) {
                  x[0] = x[3] = px + left;
                  x[1] = x[2] = px + right;
                  y[0] = y[1] = py + top;
                  y[2] = y[3] = py + bottom;
                  const SParticleColour& c = colours[i];
                  // Packs the particle's own colour with red in the lowest byte and turns its
                  // alpha back into a fraction first, so 255 becomes 1.0.
                  return Colour_WithAlphaByte(c.r | c.g << 8 | c.b << 16, Colour_AlphaToByte(c.a / 255.0f));
              });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t frame, float xscale,
                                     float yscale, float angle, int colour, float alpha)
{
    SParticleQuadSource src;
    if (!QuadSource(sprite, frame, &src)) return;
    // One colour and alpha serve all quads; unlike DrawParticles, the particles' own colours are
    // not used.
    uint32_t packed = Colour_WithAlphaByte(colour, Colour_AlphaToByte(alpha));
    STexturePageEntry* tp = src.tp;
    // These stay 0 until prepare runs. The lambdas capture them by reference, so the corner
    // callback sees the final values.
    float dx[4] = {}, dy[4] = {};
    auto prepare = [&] {
        if (tp->cropW == 0) tp->cropW = 1;
        if (tp->cropH == 0) tp->cropH = 1;
        // The offset from the origin is scaled along with the size, so a negative scale mirrors
        // the sprite about its origin.
        float left = xscale * static_cast<float>(int64_t{tp->xoff} - sprite->GetXOrigin());
        float top = yscale * static_cast<float>(int64_t{tp->yoff} - sprite->GetYOrigin());
        float right = left + xscale * tp->cropW, bottom = top + yscale * tp->cropH;
        dx[0] = dx[3] = left;
        dx[1] = dx[2] = right;
        dy[0] = dy[1] = top;
        dy[2] = dy[3] = bottom;
    };
    // The angle is in radians, as it goes straight to cos and sin. Below 0.001 the quads are
    // placed without rotation.
    bool rotate = std::fabs(angle) >= 0.001f;
    float c = std::cos(angle), s = std::sin(angle);
    EmitQuads(m_particles, 1.0f / m_scale, typeFlags, category, src, prepare, [&](int32_t, float px, float py, float* x, float* y) {
        for (int q = 0; q < 4; ++q) {
            if (rotate) {
                // Turns the corner offsets about the particle's position. At a quarter turn an
                // offset of (10, 0) becomes (0, -10), so with y pointing down a positive angle
                // turns counterclockwise on screen.
                x[q] = px + dx[q] * c + dy[q] * s;
                y[q] = py - dx[q] * s + dy[q] * c;
            } else {
                x[q] = px + dx[q];
                y[q] = py + dy[q];
            }
        }
        return packed;
    });
}
