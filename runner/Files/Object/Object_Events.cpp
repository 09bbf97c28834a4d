// Object_Events: the event stages of the step.
#include "Files/Object/Object_Events.h"

// ---- Seam until the dispatch stages are built: the stages raise no events.
void HandleStep(int) {}
void HandleTimeLine() {}
void HandleAlarm() {}
void HandleKeyboard() {}
void HandleMouse() {}
void HandleOther() {}
void HandleCollision() {}
// ---- end of seam
