// AchievementCache: the queue of achievement and score postings that a platform service could not
// deliver (see the header). The file holds the records of the queue from head to tail, each the kind
// (u32 little-endian), the name with its zero byte and the value (u32 little-endian).
#include "Files/Run/AchievementCache.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

namespace {

// Keeps unsent postings in a doubly linked queue and mirrors it to the save file when an entry is
// added, delivered, dropped or moved. AchievementCache_Queue loads the saved records if the queue
// is empty, then appends the new one. AchievementCache_Process, called once per frame, works on
// the head entry through a small state machine: it sends, waits for AchievementCache_SetState to
// report the outcome, then removes the entry or moves it to the tail and pauses. Nothing is sent
// until AchievementCache_SetAvailable(true).
struct SAchievementCacheEntry {
    SAchievementCacheEntry* next;
    SAchievementCacheEntry* previous;
    uint32_t kind;
    uint32_t value;
    char* name;  // stored behind the record in the same block
};

SAchievementCacheEntry* s_CacheHead = nullptr;
SAchievementCacheEntry* s_CacheTail = nullptr;
int s_CacheCount = 0;
bool s_CacheAvailable = false;
int s_CacheState = 0;
SAchievementCacheEntry* s_CacheCurrent = nullptr;
int s_CacheCountdown = 0;
CMutex* s_CacheMutex = nullptr;

constexpr int CACHE_IDLE = 0;
constexpr int CACHE_WAITING = 1;
constexpr int CACHE_DELIVERED = 2;
constexpr int CACHE_FAILED = 3;
constexpr int CACHE_PAUSING = 4;
constexpr int CACHE_PAUSE_FRAMES = 600;

// Each conditional picks the place that points at the entry: the neighbour's link, or the list's
// head or tail when there is no neighbour. The entry is not freed, so it can be appended again.
void CacheUnlink(SAchievementCacheEntry* entry)
{
    (entry->previous != nullptr ? entry->previous->next : s_CacheHead) = entry->next;
    (entry->next != nullptr ? entry->next->previous : s_CacheTail) = entry->previous;
    entry->next = entry->previous = nullptr;
    --s_CacheCount;
}

void CacheAppend(SAchievementCacheEntry* entry)
{
    entry->next = nullptr;
    entry->previous = s_CacheTail;
    (s_CacheTail != nullptr ? s_CacheTail->next : s_CacheHead) = entry;
    s_CacheTail = entry;
    ++s_CacheCount;
}

void CacheRemove(SAchievementCacheEntry* entry)
{
    CacheUnlink(entry);
    // Cleared before the block is freed, so that the state machine cannot reach a freed entry.
    if (s_CacheCurrent == entry) s_CacheCurrent = nullptr;
    MemoryManager::Free(entry);
    AchievementCache_Write();
}

void PutU32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

float FloatOfBits(uint32_t bits)
{
    // Copies the bits unchanged instead of converting the number: 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The platform's sending operations: this platform has no service, so nothing is delivered.
bool Platform_SendAchievement(uint32_t, const char* name, float)
{
    g_Console.Output("Post Achievement %s\n", name);
    return false;
}

bool Platform_SendScore(uint32_t, const char* name, int32_t)
{
    g_Console.Output("Post High Score %s\n", name);
    return false;
}

}  // namespace

// The result lives in one static buffer that the next call overwrites; a longer name is cut to
// 1023 characters.
const char* AchievementCache_FileName()
{
    static char name[1024];
    std::snprintf(name, sizeof name, "%s%s", Platform_GetPlayerName(), ACHIEVEMENT_CACHE_SUFFIX);
    return name;
}

void AchievementCache_Init()
{
    delete s_CacheMutex;
    s_CacheMutex = new CMutex("comsachievementcache");
    AchievementCache_Clear();
}

// Leaves the save file untouched, so a later AchievementCache_Read can bring the saved entries
// back.
void AchievementCache_Clear()
{
    while (s_CacheHead != nullptr) {
        SAchievementCacheEntry* entry = s_CacheHead;
        s_CacheHead = entry->next;
        MemoryManager::Free(entry);
    }
    s_CacheHead = s_CacheTail = s_CacheCurrent = nullptr;
    s_CacheCount = 0;
    s_CacheState = CACHE_IDLE;
    s_CacheCountdown = 0;
}

void AchievementCache_Read()
{
    // Reading the file on top of entries already in memory would double them.
    if (s_CacheCount != 0) return;
    int size = 0;
    auto* data = static_cast<uint8_t*>(LoadSave_ReadSaveFile(AchievementCache_FileName(), &size));
    if (data == nullptr) return;
    int offset = 0;
    while (offset < size) {
        // A record cut short ends the reading, without a word: its kind, its name's zero byte and its value
        // must fit.
        if (size - offset < 4) break;
        uint32_t kind = GetU32(data + offset);
        const uint8_t* name = data + offset + 4;
        const void* end = std::memchr(name, 0, size_t(size - offset - 4));
        if (end == nullptr) break;
        int nameLength = int(static_cast<const uint8_t*>(end) - name);
        int valueOffset = offset + 4 + nameLength + 1;
        if (size - valueOffset < 4) break;
        // The add rewrites the file with the records read so far; parsing goes on from the copy in
        // data.
        AchievementCache_Add(kind, reinterpret_cast<const char*>(name), GetU32(data + valueOffset));
        offset = valueOffset + 4;
    }
    MemoryManager::Free(data);
}

void AchievementCache_Write()
{
    size_t total = 0;
    // A record takes 4 bytes of kind, the name with its zero byte and 4 bytes of value, hence
    // length + 9: the name "abc" takes 12, with the value at offset 8.
    for (auto* entry = s_CacheHead; entry != nullptr; entry = entry->next) total += std::strlen(entry->name) + 9;
    std::vector<uint8_t> bytes(total);
    size_t offset = 0;
    for (auto* entry = s_CacheHead; entry != nullptr; entry = entry->next) {
        size_t length = std::strlen(entry->name);
        PutU32(bytes.data() + offset, entry->kind);
        std::memcpy(bytes.data() + offset + 4, entry->name, length + 1);
        PutU32(bytes.data() + offset + 5 + length, entry->value);
        offset += length + 9;
    }
    LoadSave_WriteSaveFile(AchievementCache_FileName(), bytes.data(), int(total));
}

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value)
{
    // A full queue drops the new posting silently and keeps the older ones.
    if (s_CacheCount >= ACHIEVEMENT_CACHE_MAX) return;
    size_t length = std::strlen(name);
    auto* entry = static_cast<SAchievementCacheEntry*>(
        MemoryManager::Alloc(uint32_t(sizeof(SAchievementCacheEntry) + length + 1), __FILE__, __LINE__, true));
    entry->name = reinterpret_cast<char*>(entry + 1);
    std::memcpy(entry->name, name, length + 1);
    entry->kind = kind;
    entry->value = value;
    CacheAppend(entry);
    AchievementCache_Write();
}

void AchievementCache_Queue(uint32_t kind, const char* name, uint32_t value)
{
    // Without this, the write in AchievementCache_Add would replace records still waiting in the
    // file with the new one alone.
    AchievementCache_Read();
    AchievementCache_Add(kind, name, value);
}

void AchievementCache_Process()
{
    if (!s_CacheAvailable || s_CacheCount == 0) return;
    if (s_CacheMutex != nullptr) s_CacheMutex->Lock();
    switch (s_CacheState) {
    case CACHE_IDLE:
        if (s_CacheHead != nullptr) {
            s_CacheCurrent = s_CacheHead;
            s_CacheState = CACHE_WAITING;
            // Kinds 2 and 3 hold the value as float bits, kind 1 as a signed integer. The senders'
            // results are not looked at: the state stays CACHE_WAITING until
            // AchievementCache_SetState changes it.
            if (s_CacheCurrent->kind == 2 || s_CacheCurrent->kind == 3) {
                Platform_SendAchievement(s_CacheCurrent->kind, s_CacheCurrent->name, FloatOfBits(s_CacheCurrent->value));
            } else if (s_CacheCurrent->kind == 1) {
                Platform_SendScore(s_CacheCurrent->kind, s_CacheCurrent->name, int32_t(s_CacheCurrent->value));
            } else {
                // No sender takes any other kind, so the entry is dropped rather than left to
                // block the head.
                CacheRemove(s_CacheHead);
                s_CacheCountdown = CACHE_PAUSE_FRAMES;
                s_CacheState = CACHE_PAUSING;
            }
        }
        break;
    case CACHE_DELIVERED:
        if (s_CacheCurrent != nullptr) CacheRemove(s_CacheCurrent);
        s_CacheState = CACHE_IDLE;
        break;
    case CACHE_FAILED:
        s_CacheCountdown = CACHE_PAUSE_FRAMES;
        s_CacheState = CACHE_PAUSING;
        // Moving the failed entry to the tail gives the others their turn before it is tried
        // again.
        if (s_CacheCurrent != nullptr) {
            CacheUnlink(s_CacheCurrent);
            CacheAppend(s_CacheCurrent);
            AchievementCache_Write();
        }
        s_CacheCurrent = nullptr;
        break;
    case CACHE_PAUSING:
        // The 600 set on entry takes 600 calls to count down, the next call returns to CACHE_IDLE
        // and the one after that sends again.
        if (s_CacheCountdown > 0) {
            --s_CacheCountdown;
        } else {
            s_CacheState = CACHE_IDLE;
        }
        break;
    default:
        break;
    }
    if (s_CacheMutex != nullptr) s_CacheMutex->Unlock();
}

void AchievementCache_SetAvailable(bool available)
{
    s_CacheAvailable = available;
}

bool AchievementCache_IsAvailable()
{
    return s_CacheAvailable;
}

void AchievementCache_SetState(int state)
{
    s_CacheState = state;
}

int AchievementCache_Count()
{
    return s_CacheCount;
}

int AchievementCache_GetState()
{
    return s_CacheState;
}
