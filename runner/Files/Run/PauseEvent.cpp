// PauseEvent: the pause that a platform layer reports, raised for one frame (see the header).
#include "Files/Run/PauseEvent.h"

#include "Files/Base/Common.h"

namespace {

// Turns a pause request into a paused flag that lasts one frame. Requests set the pending flag;
// PauseEvent_Update moves it into the paused flag on one call and clears that on the next.
bool s_PauseEventPaused = false;
bool s_PauseEventPending = false;

}  // namespace

void PauseEvent_Request()
{
    s_PauseEventPending = true;
}

void PauseEvent_Set(bool paused)
{
    if (paused) {
        s_PauseEventPending = true;
    } else {
        s_PauseEventPaused = false;
        s_PauseEventPending = false;
    }
}

void PauseEvent_Update()
{
    // Tested first, so a request made during a paused frame keeps the pause for another frame.
    if (s_PauseEventPending) {
        g_Console.Output("Pause event has been registered for this frame\n");
        s_PauseEventPaused = true;
        s_PauseEventPending = false;
    } else if (s_PauseEventPaused) {
        g_Console.Output("Pause event has been unregistered\n");
        s_PauseEventPaused = false;
    }
}

bool PauseEvent_IsPaused()
{
    return s_PauseEventPaused;
}
