// Function_SoundEngine: the routines of the audio builtins over buffer sounds, play queues, recording, sync
// groups and the audio debug displays.
#pragma once

// Gives those builtins, already registered in the sound group's order, their routines.
void InitSoundEngineFunctions();
