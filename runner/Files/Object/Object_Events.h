// Object_Events: the event performer and the event stages of the step.
#pragma once

class CInstance;

// ---- Seam until the event performer and the stages are built: no event runs. Replaced by their own.
// Performs the event (type, subtype) of self's object on self; nothing for a null self.
void PerformInstanceEvent(CInstance* self, CInstance* other, int type, int subtype);
// Performs the event on every instance of the current room.
void PerformEventAll(int type, int subtype);
// The stages: step kind 1 begin, 0 normal, 2 end.
void HandleStep(int kind);
void HandleTimeLine();
void HandleAlarm();
void HandleKeyboard();
void HandleMouse();
void HandleOther();
void HandleCollision();
// ---- end of seam
