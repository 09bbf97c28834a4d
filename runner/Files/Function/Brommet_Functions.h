// Brommet_Functions: the maker-platform builtin group: its registration, its per-frame and shut-down
// hooks, the achievement builtins over the achievement cache, virtual keys, URL, cloud, advertising,
// social and analytics builtins, OS and device queries, and the stubs of services this platform does not
// have.
#pragma once

struct Value;

// The group's registrar (start-up, "Brommet.."); it installs the per-frame hook in the step's stages.
void InitBrommetFunctions();
// Once per frame in the input stage: the achievement-cache pump and the pause event.
void BrommetFunctions_Update();
// Once at shut-down: the achievement cache is written.
void BrommetFunctions_Shutdown();
