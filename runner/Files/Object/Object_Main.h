// Object_Main: the object registry, a hash of objects keyed by object index.
#pragma once

#include <cstdint>

class CObject;

// An empty registry (second-pass start).
void Object_Init();
// A new object with the next index; returns that index.
int Object_Add();
// The object of that index, null when none.
CObject* Object_FindByIndex(int index);
bool Object_Exists(int index);
// Deletes every object (shut-down).
void Object_FreeAll();

// ---- Seam of the data-file loader: replaced by the object registry's own loader and preparation ----
// The OBJT chunk.
bool Object_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Compiles every object's events (game preparation); false on failure.
bool Object_Prepare();
