// Function_Sound: the registrar of the sound builtins and the routines of the audio builtins.
#pragma once

// Adds the sound builtins in their fixed order.
void InitSoundFunctions();
