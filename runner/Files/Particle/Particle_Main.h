// Particle_Main: the particle systems, particle types, emitters and built-in effects.
#pragma once

// ---- Seam until the particle engine is built: no system, type or emitter can be made, so none exists,
// nothing is drawn and every operation on one does nothing. Replaced by its own.
// Depth answered when no particle system is drawn automatically.
constexpr float PARTICLE_NO_DEPTH = -1000000000.0f;

int ParticleSystem_Create();
void ParticleSystem_Clear(int system);
void ParticleSystem_SetDepth(int system, float depth);
void ParticleSystem_Destroy(int system);
void ParticleSystem_ClearParticles(int system);
int ParticleSystem_EmitterCreate(int system);
void ParticleSystem_EmitterRegion(int system, int emitter, float xmin, float xmax, float ymin, float ymax, int shape,
                                  int distribution);
void ParticleSystem_EmitterDestroy(int system, int emitter);
void ParticleSystem_EmitterBurst(int system, int emitter, int type, int number);
void part_emitter_stream(int system, int emitter, int type, int number);
// The largest depth of the automatically drawn systems (PARTICLE_NO_DEPTH when none), the largest one
// strictly below depth, and the drawing of the systems at a depth.
float ParticleSystem_MaxDepth();
float ParticleSystem_MaxDepthBelow(float depth);
void ParticleSystem_DrawAtDepth(float depth);

int ParticleType_Create();
void ParticleType_Shape(int type, int shape);
void ParticleType_Sprite(int type, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int type, float min, float max, float increment, float wiggle);
void ParticleType_Colour2(int type, int colour1, int colour2);
void ParticleType_ColourMix(int type, int colour1, int colour2);
void ParticleType_Alpha2(int type, float start, float end);
void ParticleType_Life(int type, int min, int max);
void ParticleType_Speed(int type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int type, float min, float max, float increment, float wiggle);
void ParticleType_Gravity(int type, float amount, float direction);
void ParticleType_Step(int type, int number, int stepType);
void ParticleType_Death(int type, int number, int deathType);

// Starts a built-in effect below (depth 100000) or above (depth -100000) the instances.
void Effect_Create(bool below, int kind, float x, float y, int size, int colour);
// ---- end of seam
