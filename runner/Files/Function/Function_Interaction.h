// Function_Interaction: the interaction builtin group: splash and media screens, message and question
// boxes, input queries, file choosers, the keyboard and mouse queries and the high-score builtins.
#pragma once

#include "Files/Code/Code_GameLink.h"

// Registers the group's builtins.
void InitInteractionFunctions();
// The keyboard_check test (0: no key down, 1: any key down, 2..255: that key), which compiled game code
// also calls directly.
// IO_KeyboardCheck: a direct entry declared in Code_GameLink.h.
bool Keyboard_CheckState(int key);

class CInstance;
struct Value;
// The buttons (device, button) and room positions (device) of the ten pointer devices; registered by the
// maker-platform group.
void F_DeviceMouseCheckButton(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DeviceMouseCheckButtonPressed(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DeviceMouseCheckButtonReleased(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DeviceMouseX(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_DeviceMouseY(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
