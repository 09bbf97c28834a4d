// Whitelist: file names and folders outside the save area that scripts may use as they stand.
#pragma once

// One entry: an exact file name, or a folder whose files all match (prefix).
struct SWhitelistEntry {
    SWhitelistEntry* next;
    char* path;
    bool isPrefix;
};

// The program's whitelist: the head of the list, null when empty.
extern SWhitelistEntry* File_Whitelist;

// Pushes a copy of path at the head of the list; duplicates are not looked for.
void Whitelist_Add(SWhitelistEntry** head, const char* path, bool isPrefix);

// True when an exact entry equals name, or name lies inside the folder of a prefix entry (case ignored).
bool Whitelist_Contains(const SWhitelistEntry* first, const char* name);

// As Whitelist_Contains, looking at prefix entries only.
bool Whitelist_MatchesPrefix(const SWhitelistEntry* first, const char* name);

// Frees every entry of the list (shut-down).
void Whitelist_Clear(SWhitelistEntry** head);
