// Audio_Buffer: sounds made from the PCM samples of engine buffers, and play queues that play such sounds
// one after another on one voice, telling the game through the audio playback event as each one ends.
#pragma once

#include <cstdint>

struct SAudioVoice;

// The async event of a queued buffer that has been played.
constexpr int AUDIO_PLAYBACK_EVENT = 74;

// A sound of length bytes from offset of the buffer (0: all that is left); its id from 100000, or -1.
int Audio_CreateBufferSound(int bufferId, int dataType, int rate, int offset, int length, int channels);
// Stops its voices, gives the engine buffer its use back and frees the record; false when none.
bool Audio_FreeBufferSound(int id);
// A queue of the data type, rate and channel constant; its id from 200000, or -1.
int Audio_CreatePlayQueue(int dataType, int rate, int channels);
// Appends a sound of the buffer's bytes to the queue; the queue voice's play id, or -1.
int Audio_QueueBufferSound(int queueId, int bufferId, int offset, int length);
// Ends the queue, posting an event for every buffer still queued; false when none.
bool Audio_FreePlayQueue(int id);
// Takes the played buffers off the voice of the queue, frees their sounds and posts their events.
void Audio_ProcessQueueBuffers(SAudioVoice* v, int queueId, bool shutdown);
// The per-frame step: the played buffers of every queue.
void Audio_QueueStep();
// Audio shut-down: every buffer sound gives its engine buffer back before the tables are emptied.
void Audio_ReleaseBufferUses();
