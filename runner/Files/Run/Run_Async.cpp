// Run_Async: the queue through which asynchronous results become events.
#include "Files/Run/Run_Async.h"

// ---- Seam until the async queue is built: nothing is queued.
void HandleAsyncEvents() {}
// ---- end of seam
