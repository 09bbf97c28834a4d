// Runner: the start-up of a pass (pre-initialisation, the runner initialisation with its printed steps,
// the registration of every builtin group) and the releases after the main loop.
#pragma once

// The fixed pre-initialisations of every pass; true.
bool Runner_PreInit();
// The start-up steps in their order, each announced on the console: true when the game started; false
// or a value of 0 or less when a step failed (the pass then shuts down without running).
int InitRunner();
// Loads the game data, prepares the game and starts it; false when loading or preparing failed.
bool DoTheWork();
// Registers every builtin group in the fixed order (a later registration of a name replaces an earlier
// one), printing each group's label on one console line.
void InitQVLFunctions();
// The releases after the main loop: input recording, the legacy sound hardware and the profiler first,
// then every subsystem in the fixed order.
void Runner_PreShutdown();
void Runner_Shutdown();
