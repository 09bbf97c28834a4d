// Run_SaveGame: saved games: the whole run state written into a buffer or a file of the save area, and a
// load that is queued and applied at the start of the next step, only once the whole saved game has been
// read and found sound.
#pragma once

#include <cstdint>

class IBuffer;

// The first word of a saved game and of its virtual key section.
constexpr int32_t SAVEGAME_VERSION = 851;

// Writes the four sections (run header, globals, rooms, virtual keys) at the position of the pool's
// buffer; false when the pool has no buffer with that id (game_save_buffer).
bool GameSave_ToBuffer(int bufferId);
// Writes a saved game to the file in the save area, through a temporary file renamed over it; false, with
// a console line, when it was not written (game_save, action_save_game).
bool GameSave_ToFile(const char* name);
// Queues the pool's buffer, read from its position at the start of the next step; the script keeps the
// buffer. False while a load from a file is pending or when there is no such buffer (game_load_buffer).
bool GameLoad_QueueBuffer(int bufferId);
// Reads the file (from the save area, else the bundle) into a new buffer and queues it (game_load,
// action_load_game).
void GameLoad_FromFile(const char* name);
// Applies the queued load: the whole saved game is read aside and checked first, and a damaged or foreign
// one is refused with a console line, changing nothing. True when a load was applied. No event runs.
bool GameLoad_ApplyQueued();
// Forgets a queued load and deletes the buffer of a pending file load (end of the game).
void GameLoad_Reset();

// The sections that the writer is made of.
void GameSave_WriteHeader(IBuffer* buffer);
void GameSave_WriteRooms(IBuffer* buffer);
