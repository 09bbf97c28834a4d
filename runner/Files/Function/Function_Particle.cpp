// Function_Particle: the particle group of builtins: particle types, systems, particles, emitters and the
// built-in effects, each a thin wrapper over the particle engine.
#include "Files/Function/Function_Particle.h"


#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Particle/Particle_Main.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Argument readers: every argument is taken as a number whatever its kind (a kind without a number,
// such as a string or undefined, reads 0), with no kind error, so no particle call ends the game.
// ---------------------------------------------------------------------------------------------------

// Ids, numbers of particles, lives, colours, channels and distributions: the nearest integer, halves to
// even; NaN and numbers outside int32 give 0.
int32_t Whole(const Value* args, int i) { return Real_NearestOrZero(Arg_Number(args, i)); }
// Positions, sizes, speeds, angles, increments, wiggles, scales, gravity, alphas and depths.
float Amount(const Value* args, int i) { return Arg_NumberSingle(args, i); }
// Switch arguments go through the same numeric reading as the rest, so no separate boolean kind is
// needed from the script.
bool Flag(const Value* args, int i) { return Arg_NumberBool(args, i); }

// ---------------------------------------------------------------------------------------------------
// Particle types
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartTypeCreate)
{
    // The new id goes back to the script as a double, which holds every int32 exactly, so passing
    // it in again as argument 0 gives Whole the same integer.
    Value_SetReal(result, ParticleType_Create());
}

BUILTIN(F_PartTypeDestroy)
{
    // Nothing here tests whether the id names a type; that is left to the engine. An argument
    // without a number reads 0, so such a call addresses id 0.
    ParticleType_Destroy(Whole(args, 0));
}

BUILTIN(F_PartTypeExists)
{
    // The engine's bool becomes the number 1 or 0, since results here are handed back as reals.
    Value_SetReal(result, ParticleType_Exists(Whole(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartTypeClear)
{
    // Only the id is passed, so the type keeps its number and scripts can go on using it after the
    // call.
    ParticleType_Clear(Whole(args, 0));
}

BUILTIN(F_PartTypeShape)
{
    // Both arguments round half to even: 2.5 selects 2 and 3.5 selects 4.
    ParticleType_Shape(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartTypeSprite)
{
    // The sprite index is passed on as a bare number. No sprite lookup happens here, so an index
    // that names none is the engine's matter.
    ParticleType_Sprite(Whole(args, 0), Whole(args, 1), Flag(args, 2), Flag(args, 3), Flag(args, 4));
}

BUILTIN(F_PartTypeSize)
{
    // The four amounts keep the script's order and are neither sorted nor clamped on the way.
    ParticleType_Size(Whole(args, 0), Amount(args, 1), Amount(args, 2), Amount(args, 3), Amount(args, 4));
}

BUILTIN(F_PartTypeScale)
{
    // The two factors stay fractional; reading them with Whole would turn 0.4 into 0.
    ParticleType_Scale(Whole(args, 0), Amount(args, 1), Amount(args, 2));
}

BUILTIN(F_PartTypeLife)
{
    // Lives are whole, so 10.5 becomes 10 and 11.5 becomes 12.
    ParticleType_Life(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeStep)
{
    // Both arguments after the id are whole, so a fraction such as 0.3 rounds to 0 and is not
    // carried over between calls.
    ParticleType_Step(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeDeath)
{
    // The arguments have the same shape as in the step call above; the two differ only in the
    // engine routine they reach.
    ParticleType_Death(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeSpeed)
{
    // Speeds are singles, so values below 1 survive the trip to the engine.
    ParticleType_Speed(Whole(args, 0), Amount(args, 1), Amount(args, 2), Amount(args, 3), Amount(args, 4));
}

BUILTIN(F_PartTypeDirection)
{
    // Angles go on just as the script wrote them: nothing is wrapped to one turn or changed to
    // radians here, so 370 arrives as 370.
    ParticleType_Direction(Whole(args, 0), Amount(args, 1), Amount(args, 2), Amount(args, 3),
                           Amount(args, 4));
}

BUILTIN(F_PartTypeOrientation)
{
    // One argument more than the direction call: the sixth is a switch, so it is read with Flag
    // and not as an amount.
    ParticleType_Orientation(Whole(args, 0), Amount(args, 1), Amount(args, 2), Amount(args, 3),
                             Amount(args, 4), Flag(args, 5));
}

BUILTIN(F_PartTypeGravity)
{
    ParticleType_Gravity(Whole(args, 0), Amount(args, 1), Amount(args, 2));
}

BUILTIN(F_PartTypeColourMix)
{
    // Colours must fit int32. 16777215 passes unchanged, but 4294967295 lies outside the range and
    // is read as 0.
    ParticleType_ColourMix(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeColourRGB)
{
    // Six channel numbers follow the id and are not clamped here: 300 goes on as 300, and 126.5
    // rounds to 126.
    ParticleType_ColourRGB(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3), Whole(args, 4),
                           Whole(args, 5), Whole(args, 6));
}

BUILTIN(F_PartTypeColourHSV)
{
    // Laid out as in the RGB call, so exchanging the two routines would compile and change only
    // how the numbers are understood.
    ParticleType_ColourHSV(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3), Whole(args, 4),
                           Whole(args, 5), Whole(args, 6));
}

BUILTIN(F_PartTypeColour1)
{
    // The one to three colour variants differ in how many colours they pass; each has its own
    // engine routine instead of a count argument.
    ParticleType_Colour1(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartTypeColour2)
{
    ParticleType_Colour2(Whole(args, 0), Whole(args, 1), Whole(args, 2));
}

BUILTIN(F_PartTypeColour3)
{
    // Four script names reach this routine: the two spellings of the numbered name and the two of
    // the plain one. A change here changes all four.
    ParticleType_Colour3(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

BUILTIN(F_PartTypeAlpha1)
{
    // Alphas are fractions and must be read with Amount; Whole would turn 0.25 into 0 and 0.75
    // into 1.
    ParticleType_Alpha1(Whole(args, 0), Amount(args, 1));
}

BUILTIN(F_PartTypeAlpha2)
{
    ParticleType_Alpha2(Whole(args, 0), Amount(args, 1), Amount(args, 2));
}

BUILTIN(F_PartTypeAlpha3)
{
    // Both part_type_alpha3 and part_type_alpha land here, so the plain name needs all three
    // alphas.
    ParticleType_Alpha3(Whole(args, 0), Amount(args, 1), Amount(args, 2), Amount(args, 3));
}

BUILTIN(F_PartTypeBlend)
{
    ParticleType_Blend(Whole(args, 0), Flag(args, 1));
}

// ---------------------------------------------------------------------------------------------------
// Particle systems
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartSystemCreate)
{
    // System ids and type ids come from different engine calls, so the same number may name one of
    // each.
    Value_SetReal(result, ParticleSystem_Create());
}

BUILTIN(F_PartSystemDestroy)
{
    ParticleSystem_Destroy(Whole(args, 0));
}

BUILTIN(F_PartSystemExists)
{
    Value_SetReal(result, ParticleSystem_Exists(Whole(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_PartSystemClear)
{
    ParticleSystem_Clear(Whole(args, 0));
}

BUILTIN(F_PartSystemDrawOrder)
{
    ParticleSystem_DrawOrder(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemDepth)
{
    // Depth is a single and may be fractional. Whole depths are exact only up to 16777216;
    // 16777217 arrives as 16777216.
    ParticleSystem_Depth(Whole(args, 0), Amount(args, 1));
}

BUILTIN(F_PartSystemPosition)
{
    ParticleSystem_Position(Whole(args, 0), Amount(args, 1), Amount(args, 2));
}

BUILTIN(F_PartSystemAutomaticUpdate)
{
    // This switch and the drawing switch below are separate, so a script may turn one off and
    // drive that half itself.
    ParticleSystem_AutomaticUpdate(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemAutomaticDraw)
{
    ParticleSystem_AutomaticDraw(Whole(args, 0), Flag(args, 1));
}

BUILTIN(F_PartSystemUpdate)
{
    // Runs an update of one system on request; the script chooses the moment, for example after
    // turning automatic updates off.
    ParticleSystem_Update(Whole(args, 0));
}

BUILTIN(F_PartSystemDrawit)
{
    // The script name ends in drawit while the engine routine is plain Draw; nothing else is done
    // on the way.
    ParticleSystem_Draw(Whole(args, 0));
}

// ---------------------------------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartParticlesCreate)
{
    // The position is fractional, while the last two arguments are whole: a number of particles of
    // 0.4 rounds to 0.
    ParticleSystem_CreateParticles(Whole(args, 0), Amount(args, 1), Amount(args, 2), Whole(args, 3),
                                   Whole(args, 4));
}

BUILTIN(F_PartParticlesCreateColour)
{
    // Takes one whole argument more than the plain call, so the arguments after the position do
    // not all line up between the two.
    ParticleSystem_CreateParticlesColour(Whole(args, 0), Amount(args, 1), Amount(args, 2), Whole(args, 3),
                                         Whole(args, 4), Whole(args, 5));
}

BUILTIN(F_PartParticlesClear)
{
    ParticleSystem_ClearParticles(Whole(args, 0));
}

BUILTIN(F_PartParticlesCount)
{
    // The number is the engine's answer for one system, not a total over all systems.
    Value_SetReal(result, ParticleSystem_ParticleCount(Whole(args, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_PartEmitterCreate)
{
    // An emitter is made inside a system, and later calls on it take the system id first and the
    // emitter id second.
    Value_SetReal(result, ParticleSystem_EmitterCreate(Whole(args, 0)));
}

BUILTIN(F_PartEmitterDestroy)
{
    ParticleSystem_EmitterDestroy(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartEmitterDestroyAll)
{
    // Needs only the system id, as no single emitter is picked out.
    ParticleSystem_EmitterDestroyAll(Whole(args, 0));
}

BUILTIN(F_PartEmitterExists)
{
    // Both ids take part in the test, so an emitter id is asked about within the given system.
    Value_SetReal(result, ParticleSystem_EmitterExists(Whole(args, 0), Whole(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_PartEmitterClear)
{
    ParticleSystem_EmitterClear(Whole(args, 0), Whole(args, 1));
}

BUILTIN(F_PartEmitterRegion)
{
    // Four fractional bounds come first, then two whole selectors. The bounds are not put in order
    // here.
    ParticleSystem_EmitterRegion(Whole(args, 0), Whole(args, 1), Amount(args, 2), Amount(args, 3),
                                 Amount(args, 4), Amount(args, 5), Whole(args, 6), Whole(args, 7));
}

BUILTIN(F_PartEmitterBurst)
{
    // Burst and stream take the same four whole arguments and differ only in the engine routine
    // called.
    ParticleSystem_EmitterBurst(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

BUILTIN(F_PartEmitterStream)
{
    ParticleSystem_EmitterStream(Whole(args, 0), Whole(args, 1), Whole(args, 2), Whole(args, 3));
}

// ---------------------------------------------------------------------------------------------------
// Built-in effects
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_EffectCreateBelow)
{
    // The leading true is what makes this the below variant; the five script arguments follow in
    // the same order as for above.
    Effect_Create(true, Whole(args, 0), Amount(args, 1), Amount(args, 2), Whole(args, 3), Whole(args, 4));
}

BUILTIN(F_EffectCreateAbove)
{
    // False selects the above variant. Any change to the argument order must be made in both
    // calls.
    Effect_Create(false, Whole(args, 0), Amount(args, 1), Amount(args, 2), Whole(args, 3), Whole(args, 4));
}

BUILTIN(F_EffectClear)
{
    // Takes no arguments, so it cannot be limited to one kind of effect.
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
    // The table goes over as a whole and its order counts: a row inserted in the middle would move
    // the function index of each row after it.
    Builtin_AddTable(s_ParticleFunctions);
}
