// Function_SoundLegacy: the builtins of the legacy sound system, the CD-audio builtins and MCI_command.
#pragma once

// Registers the 42 builtins in their order; the sound group's registrar calls it first.
void InitSoundLegacyFunctions();
