// Object_Lists: for every event type and subtype the ascending list of objects that answer it (own or
// inherited events), and the list of object pairs with a collision event between them.
#pragma once

#include <cstdint>

class CObject;

struct SEventObjectList {
    int32_t capacity;
    int32_t* items;  // object indices, ascending
};

struct SCollisionPair {
    int32_t a;  // the object whose table (own or inherited) holds the collision event
    int32_t b;
    CObject* objectA;
    CObject* objectB;
};

constexpr int EVENT_LIST_SUBTYPES = 256;

// The lists and their counts; items 0..count-1 are valid. Readers index them directly and read the items
// afresh whenever their loop advances, since event code may rebuild them.
extern SEventObjectList Object_EventLists[12][EVENT_LIST_SUBTYPES];
extern int32_t Object_EventListCounts[12][EVENT_LIST_SUBTYPES];
extern SCollisionPair* Object_CollisionPairs;
extern int32_t Object_CollisionPairCount;

// Rebuilds the lists of every type (create 0, destroy 0, alarm 0..12, step 0..16, keyboard, mouse,
// other, key press and key release 0..128, draw 0) and then the collision pairs; notes which draw
// subtypes up to post draw some object answers.
void Object_BuildEventLists();
// Rebuilds the lists of one type for subtypes 0..lastSubtype.
void Object_BuildEventList(int type, int lastSubtype);
// Rebuilds the pair list; each unordered pair once, in the order first found.
void Object_BuildCollisionList();
// True when the last build (the lists, or for draw subtypes up to post draw the note beside them) knows
// that no object answers the type and subtype (own or inherited): a walk of the room's instances for that
// event would perform nothing.
bool Object_NoneAnswers(int type, int subtype);
// Frees every list (shut-down).
void Object_FreeEventLists();
