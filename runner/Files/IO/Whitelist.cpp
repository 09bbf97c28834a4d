// Whitelist: file names and folders outside the save area that scripts may use as they stand.
#include "Files/IO/Whitelist.h"

#include <strings.h>

#include <cstring>

#include "Platform/MemoryManager.h"

SWhitelistEntry* File_Whitelist = nullptr;

static bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A folder entry covers the names inside that folder: the name must go on with a separator right where
// the entry ends (or the entry ends in one), so that "/data/save" does not cover "/data/saves/x".
static bool PrefixMatches(const SWhitelistEntry* entry, const char* name)
{
    size_t length = strlen(entry->path);
    if (length == 0 || strncasecmp(entry->path, name, length) != 0) return false;
    return IsSeparator(entry->path[length - 1]) || name[length] == '\0' || IsSeparator(name[length]);
}

static bool Matches(const SWhitelistEntry* first, const char* name, bool prefixOnly)
{
    if (name == nullptr) return false;
    for (const SWhitelistEntry* entry = first; entry != nullptr; entry = entry->next) {
        if (entry->isPrefix) {
            if (PrefixMatches(entry, name)) return true;
        } else if (!prefixOnly && strcasecmp(entry->path, name) == 0) {
            return true;
        }
    }
    return false;
}

void Whitelist_Add(SWhitelistEntry** head, const char* path, bool isPrefix)
{
    if (head == nullptr || path == nullptr) return;
    auto* entry = static_cast<SWhitelistEntry*>(
        MemoryManager::Alloc(sizeof(SWhitelistEntry), __FILE__, __LINE__, true));
    size_t length = strlen(path);
    entry->path = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, true));
    memcpy(entry->path, path, length);
    entry->isPrefix = isPrefix;
    entry->next = *head;
    *head = entry;
}

bool Whitelist_Contains(const SWhitelistEntry* first, const char* name)
{
    return Matches(first, name, false);
}

bool Whitelist_MatchesPrefix(const SWhitelistEntry* first, const char* name)
{
    return Matches(first, name, true);
}

void Whitelist_Clear(SWhitelistEntry** head)
{
    if (head == nullptr) return;
    while (*head != nullptr) {
        SWhitelistEntry* entry = *head;
        *head = entry->next;
        MemoryManager::Free(entry->path);
        MemoryManager::Free(entry);
    }
}
