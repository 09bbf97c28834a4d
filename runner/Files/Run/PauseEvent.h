// PauseEvent: the pause that a platform layer reports when the system pauses the application: a request is
// registered at the next frame and shows as paused (os_is_paused) until the frame after.
#pragma once

// The platform layer's call when the system pauses the application.
void PauseEvent_Request();
// The platform layer's report: true requests the pause, false ends it at once.
void PauseEvent_Set(bool paused);
// Once per frame: a pending pause becomes the paused state, a paused state ends.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
