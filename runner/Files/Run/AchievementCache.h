// AchievementCache: achievement and score postings that a platform service could not deliver, kept in a
// file of the save area and handed to the service again one at a time, once per frame.
#pragma once

#include <cstdint>

constexpr int ACHIEVEMENT_CACHE_MAX = 2049;
// The cache file's name in the save area: the platform's player name followed by this.
constexpr const char* ACHIEVEMENT_CACHE_SUFFIX = "achievementcache.dat";

// The cache file's name in the save area.
const char* AchievementCache_FileName();

// Creates the cache's mutex anew and empties the queue (registration of the maker-platform group).
void AchievementCache_Init();
void AchievementCache_Read();
void AchievementCache_Write();
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
void AchievementCache_Queue(uint32_t kind, const char* name, uint32_t value);
// One step of the pump (once per frame).
void AchievementCache_Process();
void AchievementCache_SetAvailable(bool available);
bool AchievementCache_IsAvailable();
void AchievementCache_SetState(int state);
// Empties the queue.
void AchievementCache_Clear();
int AchievementCache_Count();
int AchievementCache_GetState();
