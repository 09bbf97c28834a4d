// Particle_Main: the particle engine: particle types, particle systems with their particles and emitters,
// their update, and the engine's reset and shut-down.
#include "Files/Particle/Particle_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Colour.h"
#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------------

namespace {

// A table of records reached through pointers, ids stable: the lowest empty slot is reused, otherwise
// the count grows by one. The count never shrinks until the whole table is freed.
template <typename T>
struct SRecordTable {
    T** slots = nullptr;
    int count = 0;

    T* Get(int id) const { return id >= 0 && id < count ? slots[id] : nullptr; }

    // A zeroed record in a slot; -1 only when the slot array's size would no longer fit a block's 32 bits.
    int Add()
    {
        int id = 0;
        while (id < count && slots[id] != nullptr) id++;
        if (id == count) {
            if (uint64_t(count + 1) * sizeof(T*) > UINT32_MAX) return -1;
            MemoryManager::ReAllocTyped(&slots, uint32_t(sizeof(T*)) * uint32_t(count + 1), __FILE__, __LINE__);
            slots[count] = nullptr;
            count++;
        }
        slots[id] = static_cast<T*>(MemoryManager::Alloc(sizeof(T), __FILE__, __LINE__, true));
        return id;
    }

    void Remove(int id)
    {
        MemoryManager::Free(slots[id]);
        slots[id] = nullptr;
    }

    void FreeAll()
    {
        for (int i = 0; i < count; i++) MemoryManager::Free(slots[i]);
        MemoryManager::Free(slots);
        slots = nullptr;
        count = 0;
    }
};

SRecordTable<SParticleType> s_Types;
SRecordTable<SParticleSystem> s_Systems;

// The most slots one system holds.
int s_SlotLimit = PARTICLE_SLOT_LIMIT;

constexpr float SIXTH_F = 0.16666667f;

// A float truncated toward zero into an int32; NaN and values outside the range give the nearest bound
// (NaN 0) instead of undefined behaviour.
int32_t TruncToInt(float f)
{
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// The triangle wave of the wiggles: from -1 up to 1 and back over period steps.
float Wave(int64_t k, int period)
{
    float w = float(k % period) / (float(period) / 4.0f);
    if (w > 2.0f) w = 4.0f - w;
    return w - 1.0f;
}

// Whether a negative number turns into one particle: a chance of one in |n|.
int ChanceOfOne(int n)
{
    double range = -double(n);
    return std::floor(Random_Real(1.0) * range) == 0.0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Particle types
// ---------------------------------------------------------------------------------------------------

void Particle_SetSlotLimit(int slots)
{
    s_SlotLimit = slots;
}

int ParticleType_Create()
{
    int id = s_Types.Add();
    if (id >= 0) ParticleType_Clear(id);
    return id;
}

bool ParticleType_Exists(int type)
{
    return s_Types.Get(type) != nullptr;
}

SParticleType* ParticleType_Get(int type)
{
    return s_Types.Get(type);
}

int ParticleType_Count()
{
    return s_Types.count;
}

void ParticleType_Clear(int type)
{
    SParticleType* t = s_Types.Get(type);
    if (t == nullptr) return;
    // The last three colour parameters and the blend stay as they are.
    t->sprite = -1;
    t->animate = true;
    t->stretch = false;
    t->randomImage = false;
    t->shape = 0;
    t->sizeMin = t->sizeMax = 1.0f;
    t->sizeIncrement = t->sizeWiggle = 0.0f;
    t->xscale = t->yscale = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = 0;
    t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncrement = t->speedWiggle = 0.0f;
    t->directionMin = t->directionMax = t->directionIncrement = t->directionWiggle = 0.0f;
    t->gravityAmount = 0.0f;
    t->gravityDirection = 270.0f;
    t->orientationMin = t->orientationMax = t->orientationIncrement = t->orientationWiggle = 0.0f;
    t->orientationRelative = false;
    t->colourMode = 0;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->alphaStart = t->alphaMiddle = t->alphaEnd = 1.0f;
}

namespace {

// Removes the live particles of a type from a system (all of them for type -1), keeping the order.
void RemoveParticlesOfType(SParticleSystem* s, int type)
{
    int j = 0;
    for (int i = 0; i < s->particleCount; i++) {
        if (type >= 0 && s->particles[i].type != type) {
            if (i != j) s->particles[j] = s->particles[i];
            j++;
        }
    }
    s->particleCount = j;
}

}  // namespace

void ParticleType_Destroy(int type)
{
    if (!ParticleType_Exists(type)) return;
    ParticleType_Clear(type);
    s_Types.Remove(type);
    for (int i = 0; i < s_Systems.count; i++)
        if (s_Systems.slots[i] != nullptr) RemoveParticlesOfType(s_Systems.slots[i], type);
}

void ParticleType_DestroyAll()
{
    s_Types.FreeAll();
    for (int i = 0; i < s_Systems.count; i++)
        if (s_Systems.slots[i] != nullptr) RemoveParticlesOfType(s_Systems.slots[i], -1);
    Effect_ForgetTypes();
}

// The setters store their arguments as given, for an existing type.
#define WITH_TYPE                                  \
    SParticleType* t = s_Types.Get(type);          \
    if (t == nullptr) return

void ParticleType_Shape(int type, int shape)
{
    WITH_TYPE;
    t->shape = shape;
    t->sprite = -1;
}

void ParticleType_Sprite(int type, int sprite, bool animate, bool stretch, bool random)
{
    WITH_TYPE;
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomImage = random;
}

void ParticleType_Size(int type, float min, float max, float increment, float wiggle)
{
    WITH_TYPE;
    t->sizeMin = min;
    t->sizeMax = max;
    t->sizeIncrement = increment;
    t->sizeWiggle = wiggle;
}

void ParticleType_Scale(int type, float xscale, float yscale)
{
    WITH_TYPE;
    t->xscale = xscale;
    t->yscale = yscale;
}

void ParticleType_Life(int type, int min, int max)
{
    WITH_TYPE;
    t->lifeMin = min;
    t->lifeMax = max;
}

void ParticleType_Step(int type, int number, int stepType)
{
    WITH_TYPE;
    t->stepNumber = number;
    t->stepType = stepType;
}

void ParticleType_Death(int type, int number, int deathType)
{
    WITH_TYPE;
    t->deathNumber = number;
    t->deathType = deathType;
}

void ParticleType_Speed(int type, float min, float max, float increment, float wiggle)
{
    WITH_TYPE;
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncrement = increment;
    t->speedWiggle = wiggle;
}

void ParticleType_Direction(int type, float min, float max, float increment, float wiggle)
{
    WITH_TYPE;
    t->directionMin = min;
    t->directionMax = max;
    t->directionIncrement = increment;
    t->directionWiggle = wiggle;
}

void ParticleType_Orientation(int type, float min, float max, float increment, float wiggle, bool relative)
{
    WITH_TYPE;
    t->orientationMin = min;
    t->orientationMax = max;
    t->orientationIncrement = increment;
    t->orientationWiggle = wiggle;
    t->orientationRelative = relative;
}

void ParticleType_Gravity(int type, float amount, float direction)
{
    WITH_TYPE;
    t->gravityAmount = amount;
    t->gravityDirection = direction;
}

void ParticleType_Colour1(int type, int colour)
{
    WITH_TYPE;
    t->colourMode = 0;
    t->colour[0] = colour;
}

void ParticleType_Colour2(int type, int colour1, int colour2)
{
    WITH_TYPE;
    t->colourMode = 1;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_Colour3(int type, int colour1, int colour2, int colour3)
{
    WITH_TYPE;
    t->colourMode = 2;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
    t->colour[2] = colour3;
}

void ParticleType_ColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    WITH_TYPE;
    t->colourMode = 3;
    const int32_t values[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    std::memcpy(t->colour, values, sizeof(values));
}

void ParticleType_ColourHSV(int type, int hmin, int hmax, int smin, int smax, int vmin, int vmax)
{
    WITH_TYPE;
    t->colourMode = 4;
    const int32_t values[6] = {hmin, hmax, smin, smax, vmin, vmax};
    std::memcpy(t->colour, values, sizeof(values));
}

void ParticleType_ColourMix(int type, int colour1, int colour2)
{
    WITH_TYPE;
    t->colourMode = 5;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_Alpha1(int type, float alpha)
{
    WITH_TYPE;
    t->alphaStart = t->alphaMiddle = t->alphaEnd = alpha;
}

void ParticleType_Alpha2(int type, float start, float end)
{
    WITH_TYPE;
    t->alphaStart = start;
    t->alphaMiddle = (start + end) / 2.0f;
    t->alphaEnd = end;
}

void ParticleType_Alpha3(int type, float start, float middle, float end)
{
    WITH_TYPE;
    t->alphaStart = start;
    t->alphaMiddle = middle;
    t->alphaEnd = end;
}

void ParticleType_Blend(int type, bool additive)
{
    WITH_TYPE;
    t->additive = additive;
}

#undef WITH_TYPE

// ---------------------------------------------------------------------------------------------------
// Random values, directions and the particle record
// ---------------------------------------------------------------------------------------------------

namespace {

// x in [-3, 3), kept with the chance of the bell curve at x.
float GaussianDraw()
{
    for (;;) {
        float x = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
        float g = std::exp(-(x * x) / 2.0f);
        float r = static_cast<float>(Random_Real(1.0));
        if (g > r) return x;
    }
}

}  // namespace

float Particle_Random(float min, float max, int distribution)
{
    float range = max - min;
    if (range <= 0.0f) return min;
    if (distribution == 1) {
        float x = GaussianDraw();
        return min + (x + 3.0f) * SIXTH_F * range;
    }
    if (distribution == 2) {
        float x = GaussianDraw();
        if (x < 0.0f) x += 6.0f;
        return min + x * SIXTH_F * range;
    }
    return min + static_cast<float>(Random_Real(1.0) * double(range));
}

void Particle_DirectionToVector(float direction, float length, float* dx, float* dy)
{
    float a = direction * PI_SINGLE / 180.0f;
    *dx = length * std::cos(a);
    *dy = -(length * std::sin(a));
}

void Particle_VectorToDirection(float dx, float dy, float* direction, float* length)
{
    float d;
    if (dx != 0.0f) {
        float a = std::atan2(dy, dx) * 180.0f / PI_SINGLE;
        d = a <= 0.0f ? -a : 360.0f - a;
    } else {
        d = dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    }
    *direction = d - 360.0f * std::floor(d / 360.0f);
    *length = std::sqrt(dx * dx + dy * dy);
}

void Particle_Initialise(float x, float y, int type, SParticle* p)
{
    const SParticleType* t = s_Types.Get(type);
    if (t == nullptr) return;
    p->alive = true;
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    p->speed = Particle_Random(t->speedMin, t->speedMax, 0);
    p->direction = Particle_Random(t->directionMin, t->directionMax, 0);
    p->orientation = Particle_Random(t->orientationMin, t->orientationMax, 0);
    p->life = TruncToInt(Particle_Random(float(t->lifeMin), float(t->lifeMax), 0));
    p->age = 0;
    Particle_ComputeColour(p);
    p->alpha = t->alphaStart;
    p->size = Particle_Random(t->sizeMin, t->sizeMax, 0);
    p->imageStart = t->randomImage ? int32_t(Random_Int(10000)) : 0;
    p->wiggleSeed = int32_t(Random_Int(100000));
}

namespace {

int Channel(float min, float max)
{
    return TruncToInt(Particle_Random(min, max, 0)) & 0xFF;
}

}  // namespace

void Particle_ComputeColour(SParticle* p)
{
    const SParticleType* t = s_Types.Get(p->type);
    if (t == nullptr) return;
    const int32_t* c = t->colour;
    if (p->age >= 1 && p->life >= 1) {
        if (t->colourMode == 1) {
            float u = std::fmin(float(p->age) / float(p->life), 1.0f);
            p->colour = int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), u));
        } else if (t->colourMode == 2) {
            float u = std::fmin(2.0f * float(p->age) / float(p->life), 2.0f);
            p->colour = u < 1.0f ? int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), u))
                                 : int32_t(Colour_Merge(uint32_t(c[1]), uint32_t(c[2]), u - 1.0f));
        }
        return;
    }
    switch (t->colourMode) {
    case 0:
    case 1:
    case 2: p->colour = c[0]; break;
    case 3: {
        int r = Channel(float(c[0]), float(c[1]));
        int g = Channel(float(c[2]), float(c[3]));
        int b = Channel(float(c[4]), float(c[5]));
        p->colour = r + g * 256 + b * 65536;
        break;
    }
    case 4: {
        int h = Channel(float(c[0]), float(c[1]));
        int s = Channel(float(c[2]), float(c[3]));
        int v = Channel(float(c[4]), float(c[5]));
        p->colour = int32_t(Colour_FromHSV(SColourHSV{uint8_t(h), uint8_t(s), uint8_t(v)}));
        break;
    }
    case 5:
        p->colour = int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), static_cast<float>(Random_Real(1.0))));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Particle systems
// ---------------------------------------------------------------------------------------------------

namespace {

void SetSystemDefaults(SParticleSystem* s)
{
    s->oldToNew = true;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = true;
    s->automaticDraw = true;
}

void FreeParticles(SParticleSystem* s)
{
    MemoryManager::Free(s->particles);
    MemoryManager::Free(s->motion);
    s->particles = nullptr;
    s->motion = nullptr;
    s->particleCapacity = 0;
    s->particleCount = 0;
}

void FreeEmitters(SParticleSystem* s)
{
    MemoryManager::Free(s->emitters);
    s->emitters = nullptr;
    s->emitterCapacity = 0;
    s->emitterCount = 0;
}

// Grows the particle array to hold at least needed slots, wanted when the limit leaves room for them; false
// when even needed is beyond the limit.
bool GrowParticles(SParticleSystem* s, int64_t needed, int64_t wanted)
{
    if (needed <= s->particleCapacity) return true;
    int64_t room = s_SlotLimit;
    if (needed > room) return false;
    int64_t capacity = wanted < needed ? needed : wanted > room ? room : wanted;
    MemoryManager::ReAllocTyped(&s->particles, uint32_t(capacity) * uint32_t(sizeof(SParticle)), __FILE__, __LINE__);
    std::memset(s->particles + s->particleCapacity, 0,
                size_t(capacity - s->particleCapacity) * sizeof(SParticle));
    MemoryManager::ReAllocTyped(&s->motion, uint32_t(capacity) * uint32_t(sizeof(SParticleMotion)), __FILE__,
                                __LINE__);
    // A new slot's memo holds the vector of direction 0 and speed 0, made the way every other one is.
    SParticleMotion rest{0, 0, 0.0f, 0.0f};
    Particle_DirectionToVector(0.0f, 0.0f, &rest.dx, &rest.dy);
    for (int64_t i = s->particleCapacity; i < capacity; i++) s->motion[i] = rest;
    s->particleCapacity = int32_t(capacity);
    return true;
}

// The checks of every creation call: false (with the message) for a missing system or type.
SParticleSystem* CreationTarget(int system, int type)
{
    SParticleSystem* s = s_Systems.Get(system);
    if (s == nullptr) {
        g_Console.Output("part_particles_create :: particle system does not exist!");
        return nullptr;
    }
    if (!ParticleType_Exists(type)) {
        g_Console.Output("part_particles_create :: particle type does not exist!");
        return nullptr;
    }
    return s;
}

// Appends number particles; with colour >= 0 each takes that colour after its initialisation. False when
// the slot limit cut the call short.
bool AppendParticles(int system, float x, float y, int type, int64_t colour, int number)
{
    SParticleSystem* s = CreationTarget(system, type);
    if (s == nullptr) return true;
    for (int i = 0; i < number; i++) {
        // A hundred slots more, or half as many again once the array is large, so that one call making
        // many particles does not copy the array over and over.
        int64_t count = s->particleCount, capacity = s->particleCapacity;
        if (capacity <= count && !GrowParticles(s, count + 1, std::max(count + 100, capacity + capacity / 2)))
            return false;
        SParticle* p = &s->particles[s->particleCount++];
        std::memset(p, 0, sizeof(SParticle));
        Particle_Initialise(x, y, type, p);
        if (colour >= 0) p->colour = int32_t(colour);
    }
    return true;
}

}  // namespace

int ParticleSystem_Create()
{
    int id = s_Systems.Add();
    if (id >= 0) SetSystemDefaults(s_Systems.slots[id]);
    return id;
}

bool ParticleSystem_Exists(int system)
{
    return s_Systems.Get(system) != nullptr;
}

SParticleSystem* ParticleSystem_Get(int system)
{
    return s_Systems.Get(system);
}

int ParticleSystem_Count()
{
    return s_Systems.count;
}

void ParticleSystem_Clear(int system)
{
    SParticleSystem* s = s_Systems.Get(system);
    if (s == nullptr) return;
    FreeParticles(s);
    FreeEmitters(s);
    SetSystemDefaults(s);
}

void ParticleSystem_Destroy(int system)
{
    if (!ParticleSystem_Exists(system)) return;
    ParticleSystem_Clear(system);
    s_Systems.Remove(system);
    Effect_SystemDestroyed(system);
}

void ParticleSystem_DestroyAll()
{
    for (int i = 0; i < s_Systems.count; i++) ParticleSystem_Destroy(i);
    s_Systems.FreeAll();
}

#define WITH_SYSTEM                                \
    SParticleSystem* s = s_Systems.Get(system);    \
    if (s == nullptr) return

void ParticleSystem_DrawOrder(int system, bool oldToNew)
{
    WITH_SYSTEM;
    s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int system, float depth)
{
    WITH_SYSTEM;
    s->depth = depth;
}

void ParticleSystem_Position(int system, float x, float y)
{
    WITH_SYSTEM;
    s->x = x;
    s->y = y;
}

void ParticleSystem_AutomaticUpdate(int system, bool automatic)
{
    WITH_SYSTEM;
    s->automaticUpdate = automatic;
}

void ParticleSystem_AutomaticDraw(int system, bool automatic)
{
    WITH_SYSTEM;
    s->automaticDraw = automatic;
}

void ParticleSystem_CreateParticles(int system, float x, float y, int type, int number)
{
    AppendParticles(system, x, y, type, -1, number);
}

void ParticleSystem_CreateParticlesColour(int system, float x, float y, int type, int colour, int number)
{
    AppendParticles(system, x, y, type, int64_t(uint32_t(colour)), number);
}

void ParticleSystem_ClearParticles(int system)
{
    WITH_SYSTEM;
    FreeParticles(s);
}

int ParticleSystem_ParticleCount(int system)
{
    const SParticleSystem* s = s_Systems.Get(system);
    return s != nullptr ? s->particleCount : 0;
}

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

namespace {

SParticleEmitter* GetEmitter(int system, int emitter)
{
    SParticleSystem* s = s_Systems.Get(system);
    if (s == nullptr || emitter < 0 || emitter >= s->emitterCount || !s->emitters[emitter].used) return nullptr;
    return &s->emitters[emitter];
}

// One point of an emitter's region by its shape and distribution, in the system's coordinates.
void EmitterPoint(const SParticleEmitter& e, float* x, float* y)
{
    float u, v;
    for (;;) {
        u = Particle_Random(0.0f, 1.0f, e.distribution);
        v = Particle_Random(0.0f, 1.0f, e.distribution);
        // The inverse gaussian crowds the corners; one coordinate drawn again uniformly spreads the
        // points along the sides.
        if (e.distribution == 2 && e.shape != 3) {
            if (Random_Real(1.0) < 0.5)
                u = Particle_Random(0.0f, 1.0f, 0);
            else
                v = Particle_Random(0.0f, 1.0f, 0);
        }
        if (e.shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        if (e.shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        break;
    }
    *x = e.xmin + (e.xmax - e.xmin) * u;
    *y = e.ymin + (e.ymax - e.ymin) * (e.shape == 3 ? u : v);
}

void Burst(int system, const SParticleEmitter& e, int type, int number)
{
    if (number < 0) {
        if (Random_Int(number == INT32_MIN ? INT32_MAX : -number) != 0) return;
        number = 1;
    }
    // No burst can make more particles than the limit allows.
    if (number > s_SlotLimit) number = s_SlotLimit;
    SParticleSystem* s = s_Systems.Get(system);
    int64_t wanted = int64_t(s->particleCount) + number;
    if (s->particleCapacity <= wanted) GrowParticles(s, wanted, wanted);
    for (int i = 0; i < number; i++) {
        float x, y;
        EmitterPoint(e, &x, &y);
        if (!AppendParticles(system, x, y, type, -1, 1)) return;
    }
}

}  // namespace

int ParticleSystem_EmitterCreate(int system)
{
    SParticleSystem* s = s_Systems.Get(system);
    if (s == nullptr) return -1;
    int id = 0;
    while (id < s->emitterCount && s->emitters[id].used) id++;
    if (id == s->emitterCount) {
        // The emitter array's size must fit a block's 32 bits.
        if (uint64_t(id + 1) * sizeof(SParticleEmitter) > UINT32_MAX) return -1;
        MemoryManager::ReAllocTyped(&s->emitters, uint32_t(sizeof(SParticleEmitter)) * uint32_t(id + 1), __FILE__,
                                    __LINE__);
        s->emitterCapacity = s->emitterCount = id + 1;
    }
    std::memset(&s->emitters[id], 0, sizeof(SParticleEmitter));
    s->emitters[id].used = true;
    return id;
}

bool ParticleSystem_EmitterExists(int system, int emitter)
{
    return GetEmitter(system, emitter) != nullptr;
}

void ParticleSystem_EmitterClear(int system, int emitter)
{
    SParticleEmitter* e = GetEmitter(system, emitter);
    if (e == nullptr) return;
    std::memset(e, 0, sizeof(SParticleEmitter));
    e->used = true;
}

void ParticleSystem_EmitterDestroy(int system, int emitter)
{
    SParticleEmitter* e = GetEmitter(system, emitter);
    if (e != nullptr) e->used = false;
}

void ParticleSystem_EmitterDestroyAll(int system)
{
    WITH_SYSTEM;
    FreeEmitters(s);
}

void ParticleSystem_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                                  int distribution)
{
    SParticleEmitter* e = GetEmitter(system, emitter);
    if (e == nullptr) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleSystem_EmitterBurst(int system, int emitter, int type, int number)
{
    SParticleEmitter* e = GetEmitter(system, emitter);
    if (e == nullptr) return;
    Burst(system, *e, type, number);
}

void ParticleSystem_EmitterStream(int system, int emitter, int type, int number)
{
    SParticleSystem* s = s_Systems.Get(system);
    if (s == nullptr) {
        g_Console.Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    // An emitter id outside the system's emitters (or a destroyed one) changes nothing.
    SParticleEmitter* e = GetEmitter(system, emitter);
    if (e == nullptr) return;
    e->number = number;
    e->type = type;
}

// ---------------------------------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------------------------------

namespace {

// Moves a particle by its speed and direction (with their wiggles) after the increments and gravity.
// The step's vector is kept in the slot's memo with the direction and speed it was made of: a particle
// whose direction and speed did not change takes it from there instead of a sine and cosine again.
inline void MoveParticle(SParticle* p, const SParticleType* t, SParticleMotion* memo)
{
    p->xprevious = p->x;
    p->yprevious = p->y;
    p->speed += t->speedIncrement;
    if (p->speed < 0.0f) p->speed = 0.0f;
    p->direction += t->directionIncrement;
    p->orientation += t->orientationIncrement;
    if (t->gravityAmount != 0.0f) {
        float vx, vy, gx, gy;
        Particle_DirectionToVector(p->direction, p->speed, &vx, &vy);
        Particle_DirectionToVector(t->gravityDirection, t->gravityAmount, &gx, &gy);
        Particle_VectorToDirection(vx + gx, vy + gy, &p->direction, &p->speed);
    }
    float direction = p->direction, speed = p->speed;
    if (t->directionWiggle != 0.0f || t->speedWiggle != 0.0f) {
        int64_t a = p->age, seed = p->wiggleSeed;
        if (t->directionWiggle != 0.0f) direction += Wave(a + 3 * seed, 24) * t->directionWiggle;
        if (t->speedWiggle != 0.0f) speed += Wave(a + 4 * seed, 20) * t->speedWiggle;
    }
    // The key compares bits, so that the vector is the very one the same inputs give (signed zeros too).
    uint32_t directionBits, speedBits;
    std::memcpy(&directionBits, &direction, sizeof(float));
    std::memcpy(&speedBits, &speed, sizeof(float));
    if (memo->directionBits != directionBits || memo->speedBits != speedBits) {
        Particle_DirectionToVector(direction, speed, &memo->dx, &memo->dy);
        memo->directionBits = directionBits;
        memo->speedBits = speedBits;
    }
    p->x += memo->dx;
    p->y += memo->dy;
}

// Size, colour and alpha after a step.
inline void AgeAppearance(SParticle* p, const SParticleType* t)
{
    p->size += t->sizeIncrement;
    if (p->size < 0.0f) p->size = 0.0f;
    if (t->colourMode == 1 || t->colourMode == 2) Particle_ComputeColour(p);
    float u = p->life >= 1 ? 2.0f * float(p->age) / float(p->life) : 1.0f;
    p->alpha = u < 1.0f ? t->alphaStart * (1.0f - u) + t->alphaMiddle * u
                        : t->alphaMiddle * (2.0f - u) + t->alphaEnd * (u - 1.0f);
}

// One pass over the particles: each ages (dying or spawning by its type), and a survivor moves, changes
// its look and keeps its place among the survivors. The count is read again every time: particles spawned
// in this pass are processed in it too. The array may move when spawning grows it, so particles are
// reached by index. Moving and the look draw no random numbers, so doing them in the same pass as the
// ageing keeps the random sequence of the spawning.
void UpdateParticles(int system)
{
    SParticleSystem* s = s_Systems.Get(system);
    int lastType = -1;
    const SParticleType* t = nullptr;
    int j = 0;
    for (int i = 0; i < s->particleCount; i++) {
        SParticle* p = &s->particles[i];
        if (p->type != lastType || t == nullptr) {
            lastType = p->type;
            t = s_Types.Get(lastType);
        }
        if (t == nullptr) continue;
        p->age++;
        if (p->age >= p->life) {
            int n = t->deathNumber;
            if (n < 0) n = ChanceOfOne(n);
            if (n > 0) {
                float x = p->x, y = p->y;
                ParticleSystem_CreateParticles(system, x, y, t->deathType, n);
            }
            continue;
        }
        int n = t->stepNumber;
        if (n < 0) n = ChanceOfOne(n);
        if (n > 0 && t->stepType == p->type) {
            ShowErrorReport("Error: a particle cannot spawn another of the same type", false);
        } else if (n > 0) {
            float x = p->x, y = p->y;
            ParticleSystem_CreateParticles(system, x, y, t->stepType, n);
            p = &s->particles[i];
        }
        MoveParticle(p, t, &s->motion[i]);
        AgeAppearance(p, t);
        if (i != j) {
            s->particles[j] = *p;
            s->motion[j] = s->motion[i];
        }
        j++;
    }
    s->particleCount = j;
}

}  // namespace

void ParticleSystem_Update(int system)
{
    if (!ParticleSystem_Exists(system)) return;
    UpdateParticles(system);
    SParticleSystem* s = s_Systems.Get(system);
    // The streaming emitters: particles streamed now are drawn once with age 0 before their first update.
    for (int i = 0; i < s->emitterCount; i++) {
        SParticleEmitter e = s->emitters[i];
        if (e.used && e.number != 0) Burst(system, e, e.type, e.number);
    }
}

void ParticleSystem_UpdateAll()
{
    for (int i = 0; i < s_Systems.count; i++) {
        const SParticleSystem* s = s_Systems.Get(i);
        if (s != nullptr && s->automaticUpdate) ParticleSystem_Update(i);
    }
}

#undef WITH_SYSTEM

// ---------------------------------------------------------------------------------------------------
// Reset and shut-down
// ---------------------------------------------------------------------------------------------------

void Particle_FreeShapeTextures();  // Particle_Draw.cpp

void Particle_ResetAll()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void Particle_Shutdown()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    Particle_FreeShapeTextures();
}
