// Function_Particle: the particle group of builtins: particle types, systems, particles, emitters and the
// built-in effects, each a thin wrapper over the particle engine.
#pragma once

// Registers the group's builtins in their fixed order.
void InitParticleFunctions();
