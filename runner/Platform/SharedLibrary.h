// SharedLibrary: loading an optional shared library at run time, on the first use of the feature that needs
// it, instead of linking it: a linked library is mapped and relocated at every start of the program.
#pragma once

#include <cstddef>

// One function to look up: its name in the library and where its address goes (the address of a function
// pointer, as void**).
struct SLibrarySymbol {
    const char* name;
    void** slot;
};

// Loads the library named `name` (a file name looked up the way the dynamic linker does) and fills every
// slot. On failure nothing is filled, the library is not kept, and the console is told why once, as
// "<feature> unavailable: <reason>" (nothing is said when the feature is null: its caller reports the
// failure in its own words). The library stays loaded to the end of the process.
bool SharedLibrary_Load(const char* name, const char* feature, const SLibrarySymbol* symbols, size_t count);
