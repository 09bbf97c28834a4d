// Object_Events: the event stages of the step: keyboard, mouse, alarms, step, other, collisions,
// timelines, and the async events that the async queue hands over.
#pragma once

class CInstance;

// The performer itself (PerformInstanceEvent, PerformEventAll) lives with the event record.
#include "Files/Object/Event_Class.h"

// The stages: step kind 1 begin, 0 normal, 2 end.
void HandleStep(int kind);
void HandleTimeLine();
void HandleAlarm();
void HandleKeyboard();
void HandleMouse();
void HandleOther();
void HandleCollision();

// The keyboard walks of one key: keyboard (type 5), key press (9), key release (10).
void HandleKeyboardKey(int key);
void HandleKeyPressKey(int key);
void HandleKeyReleaseKey(int key);
// The mouse walks of one subtype: local (the mouse position must hit the instance) and global.
void HandleMouseLocal(int subtype);
void HandleMouseGlobal(int subtype);
// Updates the hover states and raises Mouse Enter and Mouse Leave.
void HandleMouseEnterLeave();
// Performs the async event (7, asyncType) on every instance that has it, also while a room change is
// pending; only the async types 60 to 64, 67 and 69 to 75 are raised this way.
void PerformAsyncEvent(int asyncType);
