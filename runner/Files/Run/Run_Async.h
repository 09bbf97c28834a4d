// Run_Async: the queue through which asynchronous results become events.
#pragma once

// ---- Seam until the async queue is built: nothing is queued. Replaced by the queue's own.
// Delivers the finished requests and posted results as async events (the step's async stage).
void HandleAsyncEvents();
// ---- end of seam
