// Function_Particle: the particle group of builtins: particle types, systems, particles, emitters and the
// built-in effects, each a thin wrapper over the particle engine.
#include "Files/Function/Function_Particle.h"

#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Particle/Particle_Main.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Argument conversions
// ---------------------------------------------------------------------------------------------------

// Ids, numbers, lives, colours, channels and distributions: the nearest integer, halves to even; a real
// that does not fit a 32-bit integer (NaN included) gives 0.
int Whole(const Value* args, int i)
{
    double d = std::nearbyint(Arg_GetReal(args, i));
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(d);
}

// Positions, sizes, speeds, angles, increments, wiggles, scales, gravity, alphas and depths.
float Quantity(const Value* args, int i)
{
    return static_cast<float>(Arg_GetReal(args, i));
}

bool Flag(const Value* args, int i)
{
    return Arg_GetReal(args, i) >= 0.5;
}

#define UNUSED_ARGS \
    (void)self;     \
    (void)other;    \
    (void)argc

// ---------------------------------------------------------------------------------------------------
// Particle types
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartTypeCreate)
{
    UNUSED_ARGS;
    (void)args;
    Value_SetReal(result, ParticleType_Create());
}

BUILTIN(F_PartTypeDestroy)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Destroy(Whole(args, 0));
}

BUILTIN(F_PartTypeExists)
{
    UNUSED_ARGS;
    Value_SetReal(result, ParticleType_Exists(Whole(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartTypeClear)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Clear(Whole(args, 0));
}

BUILTIN(F_PartTypeShape)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Shape(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartTypeSprite)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Sprite(Whole(args, 0), Whole(args, 1), Flag(args, 2), Flag(args, 3), Flag(args, 4));
}

BUILTIN(F_PartTypeSize)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Size(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Quantity(args, 3), Quantity(args, 4));
}

BUILTIN(F_PartTypeScale)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Scale(Whole(args, 0), Quantity(args, 1), Quantity(args, 2));
}

BUILTIN(F_PartTypeLife)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Life(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeStep)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Step(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeDeath)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Death(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeSpeed)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Speed(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Quantity(args, 3), Quantity(args, 4));
}

BUILTIN(F_PartTypeDirection)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Direction(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Quantity(args, 3),
                           Quantity(args, 4));
}

BUILTIN(F_PartTypeOrientation)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Orientation(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Quantity(args, 3),
                             Quantity(args, 4), Flag(args, 5));
}

BUILTIN(F_PartTypeGravity)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Gravity(Whole(args, 0), Quantity(args, 1), Quantity(args, 2));
}

BUILTIN(F_PartTypeColourMix)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_ColourMix(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeColourRGB)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_ColourRGB(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3), Whole(args, 4),
                           Whole(args, 5), Whole(args, 6));
}

BUILTIN(F_PartTypeColourHSV)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_ColourHSV(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3), Whole(args, 4),
                           Whole(args, 5), Whole(args, 6));
}

BUILTIN(F_PartTypeColour1)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Colour1(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartTypeColour2)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Colour2(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeColour3)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Colour3(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

BUILTIN(F_PartTypeAlpha1)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Alpha1(Whole(args, 0), Quantity(args, 1));
}

BUILTIN(F_PartTypeAlpha2)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Alpha2(Whole(args, 0), Quantity(args, 1), Quantity(args, 2));
}

BUILTIN(F_PartTypeAlpha3)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Alpha3(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Quantity(args, 3));
}

BUILTIN(F_PartTypeBlend)
{
    UNUSED_ARGS;
    (void)result;
    ParticleType_Blend(Whole(args, 0), Flag(args, 1));
}

// ---------------------------------------------------------------------------------------------------
// Particle systems
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartSystemCreate)
{
    UNUSED_ARGS;
    (void)args;
    Value_SetReal(result, ParticleSystem_Create());
}

BUILTIN(F_PartSystemDestroy)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Destroy(Whole(args, 0));
}

BUILTIN(F_PartSystemExists)
{
    UNUSED_ARGS;
    Value_SetReal(result, ParticleSystem_Exists(Whole(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartSystemClear)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Clear(Whole(args, 0));
}

BUILTIN(F_PartSystemDrawOrder)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_DrawOrder(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemDepth)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Depth(Whole(args, 0), Quantity(args, 1));
}

BUILTIN(F_PartSystemPosition)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Position(Whole(args, 0), Quantity(args, 1), Quantity(args, 2));
}

BUILTIN(F_PartSystemAutomaticUpdate)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_AutomaticUpdate(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemAutomaticDraw)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_AutomaticDraw(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemUpdate)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Update(Whole(args, 0));
}

BUILTIN(F_PartSystemDrawit)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_Draw(Whole(args, 0));
}

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartParticlesCreate)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_CreateParticles(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Whole(args, 3),
                                   Whole(args, 4));
}

BUILTIN(F_PartParticlesCreateColour)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_CreateParticlesColour(Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Whole(args, 3),
                                         Whole(args, 4), Whole(args, 5));
}

BUILTIN(F_PartParticlesClear)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_ClearParticles(Whole(args, 0));
}

BUILTIN(F_PartParticlesCount)
{
    UNUSED_ARGS;
    Value_SetReal(result, ParticleSystem_ParticleCount(Whole(args, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartEmitterCreate)
{
    UNUSED_ARGS;
    Value_SetReal(result, ParticleSystem_EmitterCreate(Whole(args, 0)));
}

BUILTIN(F_PartEmitterDestroy)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterDestroy(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartEmitterDestroyAll)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterDestroyAll(Whole(args, 0));
}

BUILTIN(F_PartEmitterExists)
{
    UNUSED_ARGS;
    Value_SetReal(result, ParticleSystem_EmitterExists(Whole(args, 0), Whole(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_PartEmitterClear)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterClear(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartEmitterRegion)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterRegion(Whole(args, 0), Whole(args, 1), Quantity(args, 2), Quantity(args, 3),
                                 Quantity(args, 4), Quantity(args, 5), Whole(args, 6), Whole(args, 7));
}

BUILTIN(F_PartEmitterBurst)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterBurst(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

BUILTIN(F_PartEmitterStream)
{
    UNUSED_ARGS;
    (void)result;
    ParticleSystem_EmitterStream(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Built-in effects
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_EffectCreateBelow)
{
    UNUSED_ARGS;
    (void)result;
    Effect_Create(true, Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Whole(args, 3), Whole(args, 4));
}

BUILTIN(F_EffectCreateAbove)
{
    UNUSED_ARGS;
    (void)result;
    Effect_Create(false, Whole(args, 0), Quantity(args, 1), Quantity(args, 2), Whole(args, 3), Whole(args, 4));
}

BUILTIN(F_EffectClear)
{
    UNUSED_ARGS;
    (void)result;
    (void)args;
    Effect_Clear();
}

#undef UNUSED_ARGS

// The group in its registration order: a name's position is its function index. The colour setters come
// with "color" first, then "colour"; aliases share a routine.
const SBuiltinRecord s_ParticleFunctions[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

void InitParticleFunctions()
{
    Builtin_AddTable(s_ParticleFunctions);
}
