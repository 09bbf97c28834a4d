// Particle_Effect: the twelve built-in effects in three sizes, made of private particle types in two
// ordinary systems, one drawn below everything and one above; speeds and lives follow the room speed.
#include <cmath>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"

namespace {

constexpr float BELOW_DEPTH = 100000.0f;
constexpr float ABOVE_DEPTH = -100000.0f;

enum EEffectKind {
    EF_EXPLOSION, EF_RING, EF_ELLIPSE, EF_FIREWORK, EF_SMOKE, EF_SMOKEUP,
    EF_STAR, EF_SPARK, EF_FLARE, EF_CLOUD, EF_RAIN, EF_SNOW, EF_KIND_COUNT
};

// -1 fails ParticleSystem_Exists, so Prepare makes the system on first use.
int s_Below = -1;
int s_Above = -1;
// The ids in s_Types count only while this is true.
bool s_TypesMade = false;

// The 35 effect types, made together in this order.
struct SEffectTypes {
    int explosion[3][2];  // burst, core for each size
    int ring[3], ellipse[3], firework[3], smoke[3], smokeup[3], star[3], spark[3], flare[3], cloud[3];
    int rain, snow;
};
SEffectTypes s_Types;

// Each id is the lowest empty slot in the type table, so on an empty table the explosions take 0
// to 5, the rings 6 to 8, and so on up to rain 33 and snow 34.
void MakeTypes()
{
    for (auto& pair : s_Types.explosion)
        for (int& t : pair) t = ParticleType_Create();
    for (int* kind : {s_Types.ring, s_Types.ellipse, s_Types.firework, s_Types.smoke, s_Types.smokeup, s_Types.star,
                      s_Types.spark, s_Types.flare, s_Types.cloud})
        for (int i = 0; i < 3; i++) kind[i] = ParticleType_Create();
    s_Types.rain = ParticleType_Create();
    s_Types.snow = ParticleType_Create();
}

// Systems and types are checked apart because either can be destroyed without the other. Only what
// is gone gets made again.
void Prepare()
{
    if (!ParticleSystem_Exists(s_Below)) {
        s_Below = ParticleSystem_Create();
        ParticleSystem_Depth(s_Below, BELOW_DEPTH);
    }
    if (!ParticleSystem_Exists(s_Above)) {
        s_Above = ParticleSystem_Create();
        ParticleSystem_Depth(s_Above, ABOVE_DEPTH);
    }
    if (!s_TypesMade) {
        s_TypesMade = true;
        MakeTypes();
    }
}

// The builders' scale and sizes: f the step scale, i the size index 0 small, 1 medium, 2 large.
struct SBuild {
    int system;
    float x, y;
    int i;
    int colour;
    // Speeds and growth per step are multiplied by this and lives divided by it. At 0.5, a speed
    // of 4 over 15 steps becomes 2 over 30 steps: the same 60 pixels in the same time.
    float f;

    // A life of l steps at 30 steps a second, in steps at the room's pace (halves to even).
    int Life(float l) const { return int(std::nearbyint(l / f)); }
    float Of(const float (&v)[3]) const { return v[i]; }
    // The colour replaces the one the type gives. It lasts because these types stay in colour mode
    // 0, and the update recomputes only modes 1 and 2.
    void Emit(int type, int number) const { ParticleSystem_CreateParticlesColour(system, x, y, type, colour, number); }
};

// The setters that name only some fields of a group: the rest keep what the type holds.
void Orientation(int t, float min, float max, bool relative)
{
    const SParticleType* r = ParticleType_Get(t);
    if (r != nullptr) ParticleType_Orientation(t, min, max, r->orientationIncrement, r->orientationWiggle, relative);
}

void Direction(int t, float min, float max)
{
    const SParticleType* r = ParticleType_Get(t);
    if (r != nullptr) ParticleType_Direction(t, min, max, r->directionIncrement, r->directionWiggle);
}

void Speed(int t, float min, float max)
{
    const SParticleType* r = ParticleType_Get(t);
    if (r != nullptr) ParticleType_Speed(t, min, max, r->speedIncrement, r->speedWiggle);
}

// Twenty coloured particles fly out in all directions around one growing core. The core's type is
// given no speed, so it keeps the 0 of a new type and stays in place.
void Explosion(const SBuild& b)
{
    const float f = b.f;
    int burst = s_Types.explosion[b.i][0];
    ParticleType_Shape(burst, 10);
    const float size[3] = {0.1f, 0.3f, 0.4f};
    const float burstGrow[3] = {0.05f, 0.1f, 0.2f};
    ParticleType_Size(burst, b.Of(size), b.Of(size), b.Of(burstGrow) * f, 0.0f);
    ParticleType_Orientation(burst, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Direction(burst, 0.0f, 360.0f, 0.0f, 0.0f);
    const float speed[3] = {2.0f, 4.0f, 7.0f};
    const float slow[3] = {-0.1f, -0.18f, -0.2f};
    ParticleType_Speed(burst, b.Of(speed) * f, b.Of(speed) * f, b.Of(slow) * f, 0.0f);
    ParticleType_Alpha2(burst, 0.6f, 0.0f);
    const float lifeMin[3] = {10, 12, 15}, lifeMax[3] = {15, 17, 20};
    ParticleType_Life(burst, b.Life(b.Of(lifeMin)), b.Life(b.Of(lifeMax)));
    b.Emit(burst, 20);

    int core = s_Types.explosion[b.i][1];
    ParticleType_Shape(core, 10);
    const float coreGrow[3] = {0.1f, 0.2f, 0.4f};
    ParticleType_Size(core, b.Of(size), b.Of(size), b.Of(coreGrow) * f, 0.0f);
    ParticleType_Orientation(core, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Alpha2(core, 0.8f, 0.0f);
    const float coreLife[3] = {15, 17, 20};
    int life = b.Life(b.Of(coreLife));
    ParticleType_Life(core, life, life);
    // Colour 0 makes the core black whatever colour the caller asked for.
    ParticleSystem_CreateParticlesColour(b.system, b.x, b.y, core, 0, 1);
}

// Shared by ring and ellipse: one particle that starts at size 0 and grows while it fades.
// Emitting is left to the caller, so that the ellipse can set its scale first.
void Ring(const SBuild& b, int t, const float (&grow)[3])
{
    ParticleType_Shape(t, 6);
    ParticleType_Alpha2(t, 1.0f, 0.0f);
    ParticleType_Size(t, 0.0f, 0.0f, b.Of(grow) * b.f, 0.0f);
    const float lifeMin[3] = {10, 13, 18}, lifeMax[3] = {12, 15, 20};
    ParticleType_Life(t, b.Life(b.Of(lifeMin)), b.Life(b.Of(lifeMax)));
}

// Speed and life are drawn when a particle is made, but gravity is read from the type at every
// step. A call with another size therefore also changes the pull on sparks still flying.
void Firework(const SBuild& b)
{
    const float f = b.f;
    // One type serves every size.
    int t = s_Types.firework[0];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0.0f, 0.0f);
    const float speedMax[3] = {3.0f, 6.0f, 8.0f};
    ParticleType_Speed(t, 0.5f * f, b.Of(speedMax) * f, 0.0f, 0.0f);
    Direction(t, 0.0f, 360.0f);
    ParticleType_Alpha2(t, 1.0f, 0.4f);
    const float lifeMin[3] = {15, 20, 30}, lifeMax[3] = {25, 30, 40};
    ParticleType_Life(t, b.Life(b.Of(lifeMin)), b.Life(b.Of(lifeMax)));
    const float gravity[3] = {0.1f, 0.15f, 0.17f};
    // Direction 270 is down: angles run counter-clockwise while y grows downwards.
    ParticleType_Gravity(t, b.Of(gravity) * f, 270.0f);
    const float count[3] = {75, 150, 250};
    b.Emit(t, int(b.Of(count)));
}

void Smoke(const SBuild& b, bool rising)
{
    const float f = b.f;
    int t = rising ? s_Types.smokeup[b.i] : s_Types.smoke[b.i];
    ParticleType_Shape(t, 10);
    const float sizeMin[3] = {0.2f, 0.4f, 0.4f}, sizeMax[3] = {0.4f, 0.7f, 1.0f};
    // The smallest puffs shrink away before they die: at factor 1 a small one of 0.2 loses 0.01 a
    // step and is held at 0 from about step 20 of its 25.
    ParticleType_Size(t, b.Of(sizeMin), b.Of(sizeMax), -0.01f * f, 0.0f);
    ParticleType_Alpha2(t, 0.4f, 0.0f);
    const float lifes[3] = {25, 30, 50};
    int life = b.Life(b.Of(lifes));
    ParticleType_Life(t, life, life);
    // Plain smoke sets no speed and hangs where it was made, since a new type has speed 0.
    if (rising) {
        const float speedMin[3] = {3, 5, 6}, speedMax[3] = {4, 6, 7};
        ParticleType_Speed(t, b.Of(speedMin) * f, b.Of(speedMax) * f, 0.0f, 0.0f);
        ParticleType_Direction(t, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    const int counts[3] = {6, 11, 16}, spread[3] = {5, 15, 30};
    int h = spread[b.i];
    // Puffs are created one at a time because each has its own point, within a square reaching h
    // to either side of the position.
    for (int k = 0; k < counts[b.i]; k++) {
        float px = b.x - float(h) + float(Random_Int(2 * h));
        float py = b.y - float(h) + float(Random_Int(2 * h));
        ParticleSystem_CreateParticlesColour(b.system, px, py, t, b.colour, 1);
    }
}

void Star(const SBuild& b, int t, int shape)
{
    ParticleType_Shape(t, shape);
    const float size[3] = {0.4f, 0.75f, 1.2f}, shrink[3] = {-0.02f, -0.03f, -0.04f};
    // The shrink is matched to the life: at factor 1 a medium one goes from 0.75 down by 0.03 in
    // each of 24 steps, to 0.03, and dies on the 25th.
    ParticleType_Size(t, b.Of(size), b.Of(size), b.Of(shrink) * b.f, 0.0f);
    Orientation(t, 0.0f, 360.0f, false);
    const float lifes[3] = {20, 25, 30};
    int life = b.Life(b.Of(lifes));
    ParticleType_Life(t, life, life);
    b.Emit(t, 1);
}

void Cloud(const SBuild& b)
{
    int t = s_Types.cloud[b.i];
    ParticleType_Shape(t, 11);
    const float size[3] = {2.0f, 4.0f, 8.0f};
    ParticleType_Size(t, b.Of(size), b.Of(size), 0.0f, 0.0f);
    ParticleType_Scale(t, 1.0f, 0.5f);
    // Fades in to 0.3 at half its life and out again.
    ParticleType_Alpha3(t, 0.0f, 0.3f, 0.0f);
    int life = b.Life(100.0f);
    ParticleType_Life(t, life, life);
    b.Emit(t, 1);
}

// Rain and snow fall over the whole room from just above its top; the given position is not used.
void Weather(const SBuild& b, bool snow)
{
    const float f = b.f;
    // Without a room both sizes are 0, the life comes out as 0 and the particles die at their
    // first update.
    int width = Run_Room != nullptr ? Run_Room->GetWidth() : 0;
    int height = Run_Room != nullptr ? Run_Room->GetHeight() : 0;
    int t = snow ? s_Types.snow : s_Types.rain;
    int life;
    if (snow) {
        ParticleType_Shape(t, 13);
        ParticleType_Size(t, 0.1f, 0.25f, 0.0f, 0.0f);
        ParticleType_Alpha1(t, 0.6f);
        Orientation(t, 0.0f, 360.0f, false);
        Speed(t, 2.5f * f, 3.0f * f);
        ParticleType_Direction(t, 240.0f, 300.0f, 0.0f, 20.0f);
        // Long enough to cross the room: at height 480 and factor 1 it lasts 240 steps, and the
        // slowest flake covers 600 pixels along its path.
        life = b.Life(0.5f * float(height));
    } else {
        ParticleType_Shape(t, 3);
        ParticleType_Size(t, 0.2f, 0.3f, 0.0f, 0.0f);
        Orientation(t, 0.0f, 0.0f, true);
        Speed(t, 7.0f * f, 7.0f * f);
        Direction(t, 260.0f, 260.0f);
        ParticleType_Alpha1(t, 0.4f);
        life = b.Life(0.2f * float(height));
    }
    ParticleType_Life(t, life, life);
    const int snowCount[3] = {1, 3, 7}, rainCount[3] = {2, 5, 9};
    int count = snow ? snowCount[b.i] : rainCount[b.i];
    for (int k = 0; k < count; k++) {
        // The start range runs a fifth past the right edge because rain at 260 degrees drifts left
        // as it falls. Snow drifts both ways, so its range is moved 60 to the left.
        float px = static_cast<float>(Random_Real(1.0) * 1.2 * double(width));
        if (snow) px -= 60.0f;
        float py = -30.0f + static_cast<float>(Random_Real(20.0));
        ParticleSystem_CreateParticlesColour(b.system, px, py, t, b.colour, 1);
    }
}

}  // namespace

// The result is above 0 and at most 1. The room speed decides while Run_Fps keeps near it,
// otherwise Run_Fps does: speed 60 at 58 fps gives 0.5, at 40 fps 0.75, and at 30 or less 1.
float Effect_SpeedFactor()
{
    float s = Run_Room != nullptr ? float(Run_Room->GetSpeed()) : 30.0f;
    float r = float(Run_Fps);
    if (s <= 30.0f || r <= 30.0f) return 1.0f;
    return s / r < 1.2f ? 30.0f / s : 30.0f / r;
}

// The type is set up again on every call, as the factor may have changed, and before emitting,
// because a new particle draws its values from the type at that moment.
void Effect_Create(bool below, int kind, float x, float y, int size, int colour)
{
    Prepare();
    if (kind < 0 || kind >= EF_KIND_COUNT) return;
    // Sizes other than 0 and 2 count as medium.
    SBuild b{below ? s_Below : s_Above, x, y, size == 0 ? 0 : size == 2 ? 2 : 1, colour, Effect_SpeedFactor()};
    const float ringGrow[3] = {0.15f, 0.25f, 0.4f}, ellipseGrow[3] = {0.2f, 0.35f, 0.6f};
    switch (kind) {
    case EF_EXPLOSION: Explosion(b); break;
    case EF_RING:
        Ring(b, s_Types.ring[b.i], ringGrow);
        b.Emit(s_Types.ring[b.i], 1);
        break;
    case EF_ELLIPSE:
        Ring(b, s_Types.ellipse[b.i], ellipseGrow);
        ParticleType_Scale(s_Types.ellipse[b.i], 1.0f, 0.5f);
        b.Emit(s_Types.ellipse[b.i], 1);
        break;
    case EF_FIREWORK: Firework(b); break;
    case EF_SMOKE: Smoke(b, false); break;
    case EF_SMOKEUP: Smoke(b, true); break;
    case EF_STAR: Star(b, s_Types.star[b.i], 4); break;
    case EF_SPARK: Star(b, s_Types.spark[b.i], 9); break;
    case EF_FLARE: Star(b, s_Types.flare[b.i], 8); break;
    case EF_CLOUD: Cloud(b); break;
    case EF_RAIN: Weather(b, false); break;
    case EF_SNOW: Weather(b, true); break;
    default: break;
    }
}

// Frees the particles only; the systems and types stay for the next effect. An id of -1 is
// ignored.
void Effect_Clear()
{
    ParticleSystem_ClearParticles(s_Below);
    ParticleSystem_ClearParticles(s_Above);
}

// -1 until the first Effect_Create, and again after the system is destroyed.
int Effect_BelowSystem()
{
    return s_Below;
}

int Effect_AboveSystem()
{
    return s_Above;
}

// ParticleType_DestroyAll calls this after freeing the table. Otherwise the old ids could point at
// types that others create later.
void Effect_ForgetTypes()
{
    s_TypesMade = false;
}

// Called from ParticleSystem_Destroy. The freed slot goes to a later system, and a kept id would
// put effects into that one and let Effect_Clear empty it.
void Effect_SystemDestroyed(int system)
{
    if (system == s_Below) s_Below = -1;
    if (system == s_Above) s_Above = -1;
}
