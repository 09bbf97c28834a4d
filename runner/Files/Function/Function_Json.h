// Function_Json: ds maps (with their nested lists and maps) to JSON text and back, through json-c.
#pragma once

class CInstance;
struct Value;

// When the id names a live ds map, *text becomes a new memory-manager copy of its JSON text (the old block
// freed; null when no text could be made); otherwise *text is left alone.
void Json_EncodeDsMap(int mapId, char** text);
// Parses the text. With mapId >= 0 its members are added to that map and -1 is returned; otherwise a new
// map is made and its id returned. -1 when the text is not valid JSON or is not an object.
int Json_DecodeToDsMap(const char* text, int mapId);
// The text as json_decode reads it: an object whole, an array or anything else wrapped as the member
// "default" of an object; the new map's id, or -1.
int Json_Decode(const char* text);

void F_JsonEncode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_JsonDecode(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
