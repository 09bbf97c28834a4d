// Run_Frame: one frame (pacing to the room speed, frames per second, the step, the pending-room code)
// and one step (every event stage in its fixed order over the current room).
#pragma once

#include <cstdint>

class CInstance;

// The clock the frame paces itself by: the monotonic microsecond clock and a busy wait, replaceable
// for tests.
struct SFrameClock {
    int64_t (*now)();
    void (*wait)(int64_t microseconds);
};
extern SFrameClock Run_FrameClock;
// The monotonic clock and its sleeping wait.
SFrameClock Run_DefaultFrameClock();

// The step's stages in their order. An entry left null is a service not present in this build and is
// passed over. The step runs the list update and the pending-room check after each stage of the
// "Update" section (from beginStep to endStep).
struct SStepStages {
    void (*applyQueuedLoad)();  // a saved game queued by game_load
    void (*ioUpdate)();         // input state for this step, with recording or playback
    void (*platformStep)();     // the maker platform's step work, installed by its builtin group
    void (*beginStep)();
    void (*networking)();       // networking, then Steam, as one stage
    void (*steam)();
    void (*timeLine)();         // only while some instance has a running timeline
    void (*alarm)();
    void (*keyboard)();
    void (*inputStub)();
    void (*mouse)();
    void (*step)();
    bool (*movement)(bool hasPaths);  // true when a physics world stepped
    void (*other)();
    void (*async)();
    void (*collision)();              // only when no physics world stepped
    void (*endStep)();
    void (*particles)();
    void (*drawRoom)();
};
extern SStepStages Run_StepStages;
// The table with every stage's own entry.
SStepStages Run_DefaultStepStages();

// Frame state.
extern int64_t Run_FrameTime;       // scheduled start of the latest frame (microseconds)
extern int64_t Run_SleepTime;       // the wait computed for the latest frame
extern int64_t Run_FpsWindowStart;
extern int32_t Run_FpsFrameCount;
extern int32_t Run_Fps;             // frames counted in the previous whole second of the clock
extern bool Run_FramePacing;        // the debugger can switch the wait off
extern int32_t Run_DisplayResetRequest;
extern int64_t Run_StepTime;
extern int64_t Run_StepDelta;       // delta_time
extern int32_t Run_StepCounter;

// Starts the game once and enters the main loop.
void Run_Start();
// Resets the frame and step clocks and prints the main-loop banner.
void Run_EnterMainLoop();
// One frame.
void Run_Frame();
// Whether the frame just run is to be shown: it was ended with no room index pending and drawing is on.
bool Run_FramePresented();
// One step.
void DoAStep();
// Applies the object changes, depth changes and activations queued during a stage.
void UpdateActiveLists();
// Moves every instance of the room (or steps its physics world: then true).
bool HandleInstanceMovement(bool hasPaths);
// Advances the instance's image by its speed and raises Animation End when it wraps.
void Run_AdvanceImage(CInstance* inst);
// The wait in microseconds for a frame at speed frames per second after elapsed microseconds.
int64_t Run_FrameWait(int speed, int64_t elapsed);
