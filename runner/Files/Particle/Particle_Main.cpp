// Particle_Main: the particle systems, particle types, emitters and built-in effects.
#include "Files/Particle/Particle_Main.h"

// ---- Seam until the particle engine is built.
int ParticleSystem_Create() { return -1; }
void ParticleSystem_Clear(int) {}
void ParticleSystem_SetDepth(int, float) {}
void ParticleSystem_Destroy(int) {}
void ParticleSystem_ClearParticles(int) {}
int ParticleSystem_EmitterCreate(int) { return -1; }
void ParticleSystem_EmitterRegion(int, int, float, float, float, float, int, int) {}
void ParticleSystem_EmitterDestroy(int, int) {}
void ParticleSystem_EmitterBurst(int, int, int, int) {}
void part_emitter_stream(int, int, int, int) {}
float ParticleSystem_MaxDepth() { return PARTICLE_NO_DEPTH; }
float ParticleSystem_MaxDepthBelow(float) { return PARTICLE_NO_DEPTH; }
void ParticleSystem_DrawAtDepth(float) {}

int ParticleType_Create() { return -1; }
void ParticleType_Shape(int, int) {}
void ParticleType_Sprite(int, int, bool, bool, bool) {}
void ParticleType_Size(int, float, float, float, float) {}
void ParticleType_Colour2(int, int, int) {}
void ParticleType_ColourMix(int, int, int) {}
void ParticleType_Alpha2(int, float, float) {}
void ParticleType_Life(int, int, int) {}
void ParticleType_Speed(int, float, float, float, float) {}
void ParticleType_Direction(int, float, float, float, float) {}
void ParticleType_Gravity(int, float, float) {}
void ParticleType_Step(int, int, int) {}
void ParticleType_Death(int, int, int) {}

void Effect_Create(bool, int, float, float, int, int) {}
// ---- end of seam
