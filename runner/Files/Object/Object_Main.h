// Object_Main: the object registry, a hash of objects keyed by object index.
#pragma once

class CObject;

// An empty registry (second-pass start).
void Object_Init();
// A new object with the next index; returns that index.
int Object_Add();
// The object of that index, null when none.
CObject* Object_FindByIndex(int index);
bool Object_Exists(int index);
// The object's name; "<undefined>" when there is no such object or it has no name.
const char* Object_GetName(int index);
// Deletes every object (shut-down).
void Object_FreeAll();
