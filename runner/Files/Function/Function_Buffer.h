// Function_Buffer: the byte-buffer builtins of the "Buffers.." group, with the asynchronous buffer saves and
// loads that finish in the async stage as Save-Load events.
#pragma once

// Registers the buffer builtins in their fixed order (start-up, "Buffers..").
void InitBufferFunctions();
// Drops the pending saves and loads and the open group (shut-down and tests).
void AsyncSaveLoad_Reset();
