// Audio_Record: recording from the machine's capture devices through OpenAL's capture interface; the
// per-frame step hands what was captured to the game in buffers, about ten times a second.
#pragma once

// The async event of captured samples.
constexpr int AUDIO_RECORDING_EVENT = 73;
// Captured samples: signed 16-bit mono at this rate.
constexpr int AUDIO_RECORDING_RATE = 16000;

// Lists the capture devices anew; their count.
int Audio_GetRecorderCount();
// A new ds map describing the device of the list, or -1.
int Audio_GetRecorderInfo(int device);
// Opens and starts the device of the list; the recorder index, or -1.
int Audio_StartRecording(int device);
// Stops and closes the recorder; 0, or -1 when it does not record.
int Audio_StopRecording(int recorder);
// The per-frame step: what each recorder has captured beyond a tenth of a second becomes an event.
void Audio_RecordingStep();
// Closes every recorder (audio shut-down). The device list stays: a later game in this process still names
// devices by it until it counts them again.
void Audio_CloseRecorders();
