// Particle_Main: the particle engine: particle types, particle systems with their particles and emitters,
// their update, their drawing, and the engine's reset and shut-down.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------

// Depth answered when no particle system is drawn automatically.
constexpr float PARTICLE_NO_DEPTH = -1000000000.0f;

// Built-in shapes: pt_shape_pixel .. pt_shape_snow.
constexpr int PARTICLE_SHAPE_COUNT = 14;

// ---------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------

struct SParticleType {
    int32_t sprite;
    bool animate, stretch, randomImage;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    bool orientationRelative;
    int32_t colourMode;  // 0 one, 1 two, 2 three colours, 3 RGB ranges, 4 HSV ranges, 5 mix
    int32_t colour[6];
    float alphaStart, alphaMiddle, alphaEnd;
    bool additive;
};

struct SParticle {
    bool alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float xprevious, yprevious;
    float speed, direction, orientation;
    int32_t colour;  // 0xBBGGRR
    float alpha, size;
    int32_t imageStart;
    int32_t wiggleSeed;  // 0..99999
};
static_assert(sizeof(SParticle) == 64, "a particle record is 64 bytes");

// A particle slot's last step vector and the direction and speed (their bits) it was made of.
struct SParticleMotion {
    uint32_t directionBits, speedBits;
    float dx, dy;
};

// Particle slots of one system: its records lie in one block of the memory manager, whose size field keeps
// 31 bits, so no more slots than that block can hold exist. A request that would go beyond is cut short
// there, silently.
constexpr int PARTICLE_SLOT_LIMIT = int(0x7FFFFFFF / sizeof(SParticle));
// The slot limit in force: PARTICLE_SLOT_LIMIT unless a test lowers it.
void Particle_SetSlotLimit(int slots);

struct SParticleEmitter {
    bool used;
    int32_t number;
    float xmin, xmax, ymin, ymax;
    int32_t distribution;  // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape;         // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t type;
};

// The particles live in one array of records: the first count are the live ones, oldest first; the
// records above the count up to the capacity are spare. Beside it, one motion record per slot.
struct SParticleSystem {
    int32_t particleCapacity;
    SParticle* particles;
    SParticleMotion* motion;
    int32_t particleCount;
    int32_t emitterCapacity;
    SParticleEmitter* emitters;
    int32_t emitterCount;
    bool oldToNew;
    float depth;
    float x, y;
    bool automaticUpdate;
    bool automaticDraw;
};

// ---------------------------------------------------------------------------------------------------
// Particle types
// ---------------------------------------------------------------------------------------------------

int ParticleType_Create();
bool ParticleType_Exists(int type);
// The record of an existing type, else null.
SParticleType* ParticleType_Get(int type);
int ParticleType_Count();
void ParticleType_Clear(int type);
// Also removes the live particles of the type from every system, so that no particle outlives its type.
void ParticleType_Destroy(int type);
void ParticleType_DestroyAll();

void ParticleType_Shape(int type, int shape);
void ParticleType_Sprite(int type, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int type, float xscale, float yscale);
void ParticleType_Life(int type, int min, int max);
void ParticleType_Step(int type, int number, int stepType);
void ParticleType_Death(int type, int number, int deathType);
void ParticleType_Speed(int type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int type, float amount, float direction);
void ParticleType_Colour1(int type, int colour);
void ParticleType_Colour2(int type, int colour1, int colour2);
void ParticleType_Colour3(int type, int colour1, int colour2, int colour3);
void ParticleType_ColourRGB(int type, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void ParticleType_ColourHSV(int type, int hmin, int hmax, int smin, int smax, int vmin, int vmax);
void ParticleType_ColourMix(int type, int colour1, int colour2);
void ParticleType_Alpha1(int type, float alpha);
void ParticleType_Alpha2(int type, float start, float end);
void ParticleType_Alpha3(int type, float start, float middle, float end);
void ParticleType_Blend(int type, bool additive);

// A random value in [min, max) by distribution 0 linear, 1 gaussian, 2 inverse gaussian; min when the
// range is empty (no number drawn).
float Particle_Random(float min, float max, int distribution);
void Particle_DirectionToVector(float direction, float length, float* dx, float* dy);
void Particle_VectorToDirection(float dx, float dy, float* direction, float* length);
void Particle_Initialise(float x, float y, int type, SParticle* particle);
void Particle_ComputeColour(SParticle* particle);

// ---------------------------------------------------------------------------------------------------
// Particle systems and emitters
// ---------------------------------------------------------------------------------------------------

int ParticleSystem_Create();
bool ParticleSystem_Exists(int system);
// The record of an existing system, else null.
SParticleSystem* ParticleSystem_Get(int system);
int ParticleSystem_Count();
void ParticleSystem_Clear(int system);
void ParticleSystem_Destroy(int system);
void ParticleSystem_DestroyAll();
void ParticleSystem_DrawOrder(int system, bool oldToNew);
void ParticleSystem_Depth(int system, float depth);
void ParticleSystem_Position(int system, float x, float y);
void ParticleSystem_AutomaticUpdate(int system, bool automatic);
void ParticleSystem_AutomaticDraw(int system, bool automatic);
void ParticleSystem_Update(int system);
// Once per step after the end-step events: every system that updates automatically.
void ParticleSystem_UpdateAll();

void ParticleSystem_CreateParticles(int system, float x, float y, int type, int number);
void ParticleSystem_CreateParticlesColour(int system, float x, float y, int type, int colour, int number);
void ParticleSystem_ClearParticles(int system);
int ParticleSystem_ParticleCount(int system);

int ParticleSystem_EmitterCreate(int system);
bool ParticleSystem_EmitterExists(int system, int emitter);
void ParticleSystem_EmitterClear(int system, int emitter);
void ParticleSystem_EmitterDestroy(int system, int emitter);
void ParticleSystem_EmitterDestroyAll(int system);
void ParticleSystem_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                                  int distribution);
void ParticleSystem_EmitterBurst(int system, int emitter, int type, int number);
void ParticleSystem_EmitterStream(int system, int emitter, int type, int number);

// Empties the type and system tables (before every run of the game).
void Particle_ResetAll();
// Frees every system, type and the shape textures (shut-down).
void Particle_Shutdown();

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

// Loads the 14 shape textures from the runner's built-in images.
void Particle_CreateTextures();
void ParticleSystem_Draw(int system);
void ParticleSystem_DrawParticles(SParticleSystem* system, int first, int end, int step);
// The largest depth of the automatically drawn systems (PARTICLE_NO_DEPTH when none), the largest one
// strictly below depth, and the drawing of the systems within 0.01 of a depth.
float ParticleSystem_MaxDepth();
float ParticleSystem_MaxDepthBelow(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// ---------------------------------------------------------------------------------------------------
// Built-in effects (Particle_Effect.cpp)
// ---------------------------------------------------------------------------------------------------

// Starts a built-in effect below (depth 100000) or above (depth -100000) the instances.
void Effect_Create(bool below, int kind, float x, float y, int size, int colour);
// Removes the particles of both effect systems (every room start).
void Effect_Clear();
float Effect_SpeedFactor();
// The two effect systems (-1 before the first effect), and the effect types forgotten (all types freed).
int Effect_BelowSystem();
int Effect_AboveSystem();
void Effect_ForgetTypes();
// A destroyed system stops being an effect system, so that a later system in its slot is not taken for one.
void Effect_SystemDestroyed(int system);
