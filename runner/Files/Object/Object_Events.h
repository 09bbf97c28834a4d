// Object_Events: the event stages of the step.
#pragma once

class CInstance;

// The performer itself (PerformInstanceEvent, PerformEventAll) lives with the event record.
#include "Files/Object/Event_Class.h"

// ---- Seam until the dispatch stages are built: the stages raise no events. Replaced by their own.
// The stages: step kind 1 begin, 0 normal, 2 end.
void HandleStep(int kind);
void HandleTimeLine();
void HandleAlarm();
void HandleKeyboard();
void HandleMouse();
void HandleOther();
void HandleCollision();
// ---- end of seam
