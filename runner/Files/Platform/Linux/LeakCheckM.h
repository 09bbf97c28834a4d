// LeakCheckM: what the sanitizer build does so that its leak check at exit sees only the runner's own leaks.
#pragma once

// In a build with AddressSanitizer: marks every shared object loaded now as never to be unloaded, so that
// memory a system library keeps in its own globals (the GL driver's caches made once per process) is still
// reachable when the leak check runs at exit. Elsewhere it does nothing. Called before the X display closes,
// which unloads the GL driver.
void LeakCheck_KeepLoadedLibraries();
