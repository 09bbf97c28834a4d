// Object_Main: the object registry (an array indexed directly by object index), the OBJT chunk
// loader, parent linking, preparation and the lookups.
#pragma once

#include <cstdint>
#include <vector>

class CObject;

// An empty registry and an object count of 0 (second-pass start).
void Object_Init();
// Reads the OBJT chunk body {u32 count, count u32 record offsets (0 = no object)}: one object per record,
// named from the text at the record's first word, then parents linked. The offsets are absolute offsets
// into the data file that starts at fileBase and holds Data_FileSize bytes, whose general header gave
// Data_FormatVersion. False, with a recorded data-file fault, when the chunk or a record is damaged.
bool Object_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Gives every object the parent object its parent index names (0..99999). A parent that would close a
// cycle makes the data file a damaged one: false, with the fault recorded.
bool Object_LinkParents();
// Every sprite and mask an object names must be a sprite of the data file: false, with a recorded
// data-file fault naming the object and the sprite, at the first that is not.
bool Object_CheckSprites();
// Compiles every object's events with the current event object set to each; false at the first failure.
bool Object_Prepare();

// The number of object indices in use (some may be empty).
int Object_GetCount();
// The object of that index, null when none.
CObject* Object_FindByIndex(int index);
// One more than the highest object index the registry has a slot for (empty slots included).
int Object_GetTableSize();
// The objects in the registry's iteration order: bucket by bucket of a hash of 512 buckets keyed by index.
std::vector<CObject*> Object_InRegistryOrder();
bool Object_Exists(int index);
// The name, "<undefined>" for a missing object (or one without a name).
const char* Object_GetName(int index);
// The index of the first object with exactly that name in registry order; -1 when none.
int Object_Find(const char* name);
// A new object with the next index, named "__newobject" followed by it; returns that index.
int Object_Add();
// Removes and frees the object; its children lose their parent object, its instances their object.
// Always true; the object count is not lowered.
bool Object_Delete(int index);
// Empties the two instance lists of every object.
void Object_ClearInstanceLists();
// Deletes every object and the registry (shut-down).
void Object_FreeAll();
