// Function_Particle: the particle group of builtins: particle types, systems, particles, emitters and the
// built-in effects, each a thin wrapper over the particle engine.
#include "Files/Function/Function_Particle.h"


#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Particle/Particle_Main.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Particle types
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartTypeCreate)
{
    Value_SetReal(result, ParticleType_Create());
}

BUILTIN(F_PartTypeDestroy)
{
    ParticleType_Destroy(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartTypeExists)
{
    Value_SetReal(result, ParticleType_Exists(Arg_GetNearest(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartTypeClear)
{
    ParticleType_Clear(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartTypeShape)
{
    ParticleType_Shape(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1));
}

BUILTIN(F_PartTypeSprite)
{
    ParticleType_Sprite(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetBool(args, 2), Arg_GetBool(args, 3), Arg_GetBool(args, 4));
}

BUILTIN(F_PartTypeSize)
{
    ParticleType_Size(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

BUILTIN(F_PartTypeScale)
{
    ParticleType_Scale(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

BUILTIN(F_PartTypeLife)
{
    ParticleType_Life(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2));
}

BUILTIN(F_PartTypeStep)
{
    ParticleType_Step(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2));
}

BUILTIN(F_PartTypeDeath)
{
    ParticleType_Death(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2));
}

BUILTIN(F_PartTypeSpeed)
{
    ParticleType_Speed(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

BUILTIN(F_PartTypeDirection)
{
    ParticleType_Direction(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                           Arg_GetFloat(args, 4));
}

BUILTIN(F_PartTypeOrientation)
{
    ParticleType_Orientation(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                             Arg_GetFloat(args, 4), Arg_GetBool(args, 5));
}

BUILTIN(F_PartTypeGravity)
{
    ParticleType_Gravity(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

BUILTIN(F_PartTypeColourMix)
{
    ParticleType_ColourMix(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2));
}

BUILTIN(F_PartTypeColourRGB)
{
    ParticleType_ColourRGB(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2), Arg_GetNearest(args, 3), Arg_GetNearest(args, 4),
                           Arg_GetNearest(args, 5), Arg_GetNearest(args, 6));
}

BUILTIN(F_PartTypeColourHSV)
{
    ParticleType_ColourHSV(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2), Arg_GetNearest(args, 3), Arg_GetNearest(args, 4),
                           Arg_GetNearest(args, 5), Arg_GetNearest(args, 6));
}

BUILTIN(F_PartTypeColour1)
{
    ParticleType_Colour1(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1));
}

BUILTIN(F_PartTypeColour2)
{
    ParticleType_Colour2(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2));
}

BUILTIN(F_PartTypeColour3)
{
    ParticleType_Colour3(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2), Arg_GetNearest(args, 3));
}

BUILTIN(F_PartTypeAlpha1)
{
    ParticleType_Alpha1(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1));
}

BUILTIN(F_PartTypeAlpha2)
{
    ParticleType_Alpha2(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

BUILTIN(F_PartTypeAlpha3)
{
    ParticleType_Alpha3(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

BUILTIN(F_PartTypeBlend)
{
    ParticleType_Blend(Arg_GetNearest(args, 0), Arg_GetBool(args, 1));
}

// ---------------------------------------------------------------------------------------------------
// Particle systems
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartSystemCreate)
{
    Value_SetReal(result, ParticleSystem_Create());
}

BUILTIN(F_PartSystemDestroy)
{
    ParticleSystem_Destroy(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartSystemExists)
{
    Value_SetReal(result, ParticleSystem_Exists(Arg_GetNearest(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartSystemClear)
{
    ParticleSystem_Clear(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartSystemDrawOrder)
{
    ParticleSystem_DrawOrder(Arg_GetNearest(args, 0), Arg_GetBool(args, 1));
}

BUILTIN(F_PartSystemDepth)
{
    ParticleSystem_Depth(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1));
}

BUILTIN(F_PartSystemPosition)
{
    ParticleSystem_Position(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

BUILTIN(F_PartSystemAutomaticUpdate)
{
    ParticleSystem_AutomaticUpdate(Arg_GetNearest(args, 0), Arg_GetBool(args, 1));
}

BUILTIN(F_PartSystemAutomaticDraw)
{
    ParticleSystem_AutomaticDraw(Arg_GetNearest(args, 0), Arg_GetBool(args, 1));
}

BUILTIN(F_PartSystemUpdate)
{
    ParticleSystem_Update(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartSystemDrawit)
{
    ParticleSystem_Draw(Arg_GetNearest(args, 0));
}

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartParticlesCreate)
{
    ParticleSystem_CreateParticles(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetNearest(args, 3),
                                   Arg_GetNearest(args, 4));
}

BUILTIN(F_PartParticlesCreateColour)
{
    ParticleSystem_CreateParticlesColour(Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetNearest(args, 3),
                                         Arg_GetNearest(args, 4), Arg_GetNearest(args, 5));
}

BUILTIN(F_PartParticlesClear)
{
    ParticleSystem_ClearParticles(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartParticlesCount)
{
    Value_SetReal(result, ParticleSystem_ParticleCount(Arg_GetNearest(args, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartEmitterCreate)
{
    Value_SetReal(result, ParticleSystem_EmitterCreate(Arg_GetNearest(args, 0)));
}

BUILTIN(F_PartEmitterDestroy)
{
    ParticleSystem_EmitterDestroy(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1));
}

BUILTIN(F_PartEmitterDestroyAll)
{
    ParticleSystem_EmitterDestroyAll(Arg_GetNearest(args, 0));
}

BUILTIN(F_PartEmitterExists)
{
    Value_SetReal(result, ParticleSystem_EmitterExists(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_PartEmitterClear)
{
    ParticleSystem_EmitterClear(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1));
}

BUILTIN(F_PartEmitterRegion)
{
    ParticleSystem_EmitterRegion(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                 Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetNearest(args, 6), Arg_GetNearest(args, 7));
}

BUILTIN(F_PartEmitterBurst)
{
    ParticleSystem_EmitterBurst(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2), Arg_GetNearest(args, 3));
}

BUILTIN(F_PartEmitterStream)
{
    ParticleSystem_EmitterStream(Arg_GetNearest(args, 0), Arg_GetNearest(args, 1), Arg_GetNearest(args, 2), Arg_GetNearest(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Built-in effects
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_EffectCreateBelow)
{
    Effect_Create(true, Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetNearest(args, 3), Arg_GetNearest(args, 4));
}

BUILTIN(F_EffectCreateAbove)
{
    Effect_Create(false, Arg_GetNearest(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetNearest(args, 3), Arg_GetNearest(args, 4));
}

BUILTIN(F_EffectClear)
{
    Effect_Clear();
}

// The group in its registration order: a name's position is its function index. The colour setters come
// with "color" first, then "colour"; aliases share a routine.
const SBuiltinRecord s_ParticleFunctions[] = {
    {"part_type_create", F_PartTypeCreate, 0, true},
    {"part_type_destroy", F_PartTypeDestroy, 1, true},
    {"part_type_exists", F_PartTypeExists, 1, true},
    {"part_type_clear", F_PartTypeClear, 1, true},
    {"part_type_shape", F_PartTypeShape, 2, true},
    {"part_type_sprite", F_PartTypeSprite, 5, true},
    {"part_type_size", F_PartTypeSize, 5, true},
    {"part_type_scale", F_PartTypeScale, 3, true},
    {"part_type_life", F_PartTypeLife, 3, true},
    {"part_type_step", F_PartTypeStep, 3, true},
    {"part_type_death", F_PartTypeDeath, 3, true},
    {"part_type_speed", F_PartTypeSpeed, 5, true},
    {"part_type_direction", F_PartTypeDirection, 5, true},
    {"part_type_orientation", F_PartTypeOrientation, 6, true},
    {"part_type_gravity", F_PartTypeGravity, 3, true},
    {"part_type_color_mix", F_PartTypeColourMix, 3, true},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7, true},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7, true},
    {"part_type_color1", F_PartTypeColour1, 2, true},
    {"part_type_color2", F_PartTypeColour2, 3, true},
    {"part_type_color3", F_PartTypeColour3, 4, true},
    {"part_type_color", F_PartTypeColour3, 4, true},
    {"part_type_colour_mix", F_PartTypeColourMix, 3, true},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7, true},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7, true},
    {"part_type_colour1", F_PartTypeColour1, 2, true},
    {"part_type_colour2", F_PartTypeColour2, 3, true},
    {"part_type_colour3", F_PartTypeColour3, 4, true},
    {"part_type_colour", F_PartTypeColour3, 4, true},
    {"part_type_alpha1", F_PartTypeAlpha1, 2, true},
    {"part_type_alpha2", F_PartTypeAlpha2, 3, true},
    {"part_type_alpha3", F_PartTypeAlpha3, 4, true},
    {"part_type_alpha", F_PartTypeAlpha3, 4, true},
    {"part_type_blend", F_PartTypeBlend, 2, true},
    {"part_system_create", F_PartSystemCreate, 0, true},
    {"part_system_destroy", F_PartSystemDestroy, 1, true},
    {"part_system_exists", F_PartSystemExists, 1, true},
    {"part_system_clear", F_PartSystemClear, 1, true},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, true},
    {"part_system_depth", F_PartSystemDepth, 2, true},
    {"part_system_position", F_PartSystemPosition, 3, true},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, true},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, true},
    {"part_system_update", F_PartSystemUpdate, 1, true},
    {"part_system_drawit", F_PartSystemDrawit, 1, true},
    {"part_particles_create", F_PartParticlesCreate, 5, true},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6, true},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6, true},
    {"part_particles_clear", F_PartParticlesClear, 1, true},
    {"part_particles_count", F_PartParticlesCount, 1, true},
    {"part_emitter_create", F_PartEmitterCreate, 1, true},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, true},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, true},
    {"part_emitter_exists", F_PartEmitterExists, 2, true},
    {"part_emitter_clear", F_PartEmitterClear, 2, true},
    {"part_emitter_region", F_PartEmitterRegion, 8, true},
    {"part_emitter_burst", F_PartEmitterBurst, 4, true},
    {"part_emitter_stream", F_PartEmitterStream, 4, true},
    {"effect_create_below", F_EffectCreateBelow, 5, true},
    {"effect_create_above", F_EffectCreateAbove, 5, true},
    {"effect_clear", F_EffectClear, 0, true},
};

}  // namespace

void InitParticleFunctions()
{
    Builtin_AddTable(s_ParticleFunctions);
}
