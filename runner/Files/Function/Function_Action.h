// Function_Action: the action builtins (the library behind the drag-and-drop actions), their particle system
// and slots, and the direct entries that compiled game code calls; the relative flag they read is
// Event_Class's.
#pragma once

#include "Files/Code/Code_GameLink.h"

class CInstance;

// The particle system of the particle actions (-1 none), and the particle type and emitter each of the
// sixteen slots stands for (-1 empty).
constexpr int ACTION_PARTICLE_SLOTS = 16;
extern int Action_ParticleSystem;
extern int Action_ParticleTypes[ACTION_PARTICLE_SLOTS];
extern int Action_Emitters[ACTION_PARTICLE_SLOTS];

// Empties the particle slots and registers the group's builtins in their order.
void InitActionFunctions();
// The number of names the group registers.
int Action_BuiltinCount();

// Direct entries: the work of the action of the same name, for compiled code.
void Action_Move(CInstance* self, const char* directions, float speed);
void Action_SetGravity(CInstance* self, float direction, float gravity);
void Action_MovePoint(CInstance* self, float x, float y, float speed);
void Action_ReverseXDir(CInstance* self);
void Action_ReverseYDir(CInstance* self);
void Action_Path(CInstance* self, int path, float speed, int endAction, bool absolute);
// Whether the goal was reached.
bool Action_LinearStep(CInstance* self, float x, float y, float stepSize, bool checkAll);
void Action_CreateObject(CInstance* self, int object, float x, float y);
void Action_CreateObjectMotion(CInstance* self, int object, float x, float y, float speed, float direction);
void Action_ChangeObject(CInstance* self, int object, bool performEvents);
void Action_KillObject(CInstance* self);
void Action_NextRoom();
void Action_SetAlarm(CInstance* self, int steps, int alarm);
// Action_EndGame: a direct entry declared in Code_GameLink.h.
void Action_RestartGame();
// The test of action_if_number: operation 1 fewer, 2 more, anything else exactly that many instances.
bool Action_IfNumber(int object, double number, int operation);
// 1 windowed, 2 full screen, anything else toggles.
// Action_Fullscreen: a direct entry declared in Code_GameLink.h.
void Action_SetRelative(bool relative);
void Action_Sound(int sound, bool loop);
void Action_EndSound(int sound);
