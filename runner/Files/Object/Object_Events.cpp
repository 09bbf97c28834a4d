// Object_Events: the event performer and the event stages of the step.
#include "Files/Object/Object_Events.h"

// ---- Seam until the event performer and the stages are built: no event runs.
void PerformInstanceEvent(CInstance*, CInstance*, int, int) {}
void PerformEventAll(int, int) {}
void HandleStep(int) {}
void HandleTimeLine() {}
void HandleAlarm() {}
void HandleKeyboard() {}
void HandleMouse() {}
void HandleOther() {}
void HandleCollision() {}
// ---- end of seam
