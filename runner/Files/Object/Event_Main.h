// Event_Main: event numbering and the texts that name events.
#pragma once

// The long description of an event for error messages ("Create Event", "Alarm Event for alarm 3", ...), in
// a buffer shared with the event names and valid until the next call.
const char* Event_GetDescription(int type, int subtype);
