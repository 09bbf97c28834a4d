// Run_Score: the high-score table of ten places, kept in "hiscore.dat" in the save area.
#include "Files/Run/Run_Score.h"

#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

const char FILE_NAME[] = "hiscore.dat";
// File layout: these four bytes, a word with the whole file's length, then for each place a name
// length, the name padded to four bytes, and the value.
const char MAGIC[4] = {'H', 'I', 'S', 'C'};
constexpr uint32_t MAX_NAME = 256;

char s_Caption[] = "Top Ten Players";
char s_Nobody[] = "<nobody>";
char s_Escape[] = "press <Escape> to close";
char s_Font[] = "Times New Roman";

// Compares addresses, not characters: the start texts are static arrays that must not reach
// MemoryManager::Free, while a copy with the same wording must.
bool IsConstant(const char* text) { return text == s_Caption || text == s_Nobody || text == s_Escape || text == s_Font; }

void SetName(SHighScoreEntry* entry, const char* name)
{
    MemoryManager::Free(entry->name);
    entry->name = name != nullptr ? String_Duplicate(name) : nullptr;
}

void PutWord(std::vector<uint8_t>* out, uint32_t word)
{
    // Low byte first whatever the machine's byte order: 0x0102 becomes 02 01 00 00, which GetWord
    // reassembles.
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(word >> (8 * i)));
}

bool GetWord(const uint8_t* data, uint32_t size, uint32_t* at, uint32_t* word)
{
    // The first test keeps the subtraction from wrapping below zero. On failure neither the
    // position nor the word changes.
    if (*at > size || size - *at < 4) return false;
    *word = uint32_t(data[*at]) | uint32_t(data[*at + 1]) << 8 | uint32_t(data[*at + 2]) << 16 |
            uint32_t(data[*at + 3]) << 24;
    *at += 4;
    return true;
}

}  // namespace

SHighScoreTable HighScore_Table = {};
SHighScoreSettings HighScore_Settings = {-1,       true, 0xF0FBFF, 0x0000FF, 0, s_Font, 12,
                                         s_Caption, s_Nobody, s_Escape};

void HighScore_SetText(char** setting, const char* text)
{
    if (!IsConstant(*setting)) MemoryManager::Free(*setting);
    *setting = String_Duplicate(text != nullptr ? text : "");
}

void HighScore_Add(const char* name, int value)
{
    // Equal scores keep the older one ahead: with 50, 40, 40 at the top, a new 40 lands at index
    // 3. A value that only equals the last place is dropped, so a 0 never enters a freshly cleared
    // table.
    int place = 0;
    while (place < HIGHSCORE_PLACES && HighScore_Table.entries[place].value >= value) ++place;
    if (place >= HIGHSCORE_PLACES) return;
    // The last place falls off the table; its name is freed first because the shift overwrites the
    // pointer.
    MemoryManager::Free(HighScore_Table.entries[HIGHSCORE_PLACES - 1].name);
    for (int i = HIGHSCORE_PLACES - 1; i > place; --i) HighScore_Table.entries[i] = HighScore_Table.entries[i - 1];
    // The old pointer is overwritten without a free: it now belongs to the place below, or was
    // freed above when this is the last place.
    HighScore_Table.entries[place].name = name != nullptr ? String_Duplicate(name) : nullptr;
    HighScore_Table.entries[place].value = value;
    HighScore_Table.changed = true;
}

void HighScore_GetEntry(int place, const char** name, int* value)
{
    bool valid = place >= 1 && place <= HIGHSCORE_PLACES;
    // Hands out the table's own pointer, not a copy, so it lasts only until that entry's name is
    // replaced or dropped.
    if (name != nullptr) *name = valid ? HighScore_Table.entries[place - 1].name : nullptr;
    if (value != nullptr) *value = valid ? HighScore_Table.entries[place - 1].value : 0;
}

const char* HighScore_GetName(int place)
{
    const char* name = nullptr;
    HighScore_GetEntry(place, &name, nullptr);
    return name;
}

int HighScore_GetValue(int place)
{
    int value = 0;
    HighScore_GetEntry(place, nullptr, &value);
    return value;
}

void HighScore_SetEntry(int place, const char* name, int value)
{
    if (place < 1 || place > HIGHSCORE_PLACES) return;
    // A null name is stored as empty text here, whereas HighScore_Add keeps it null.
    SetName(&HighScore_Table.entries[place - 1], name != nullptr ? name : "");
    HighScore_Table.entries[place - 1].value = value;
}

void HighScore_Clear()
{
    const char* nobody = HighScore_Settings.nobody != nullptr ? HighScore_Settings.nobody : "";
    for (SHighScoreEntry& entry : HighScore_Table.entries) {
        SetName(&entry, nobody);
        entry.value = 0;
    }
}

void HighScore_Show(int) {}

void HighScore_Init() { HighScore_Clear(); }

void HighScore_LoadFile()
{
    char path[LOADSAVE_SHORT_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof path, FILE_NAME)) return;
    HighScore_Load(path);
}

void HighScore_SaveIfChanged()
{
    if (!HighScore_Table.changed) return;
    char path[LOADSAVE_SHORT_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof path, FILE_NAME)) return;
    HighScore_Save(path);
}

int HighScore_PadLength(int length, int alignment)
{
    // Rounds up to the next multiple and returns the difference: length 5 with alignment 4 gives 8
    // - 5 = 3, and length 8 gives 0.
    return ((length + alignment - 1) / alignment) * alignment - length;
}

void HighScore_Save(const char* path)
{
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    // Holds the place of the length word, known only once all entries are written.
    PutWord(&out, 0);
    for (const SHighScoreEntry& entry : HighScore_Table.entries) {
        // A null name is written as length 0. An empty one is too, so both come back from
        // HighScore_Load as null.
        uint32_t n = entry.name != nullptr ? uint32_t(std::strlen(entry.name)) : 0;
        PutWord(&out, n);
        out.insert(out.end(), entry.name, entry.name + n);
        out.insert(out.end(), size_t(HighScore_PadLength(int(n), 4)), uint8_t(0xF0));
        PutWord(&out, uint32_t(entry.value));
    }
    uint32_t total = uint32_t(out.size());
    // Ten entries named "<nobody>" take 4 + 8 + 0 + 4 = 16 bytes each, so the total stored here is
    // 8 + 160 = 168.
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(total >> (8 * i));
    HighScore_Table.changed = false;
    // Written whole through a temporary file, so a failed write leaves the old table file intact.
    LoadSave_WriteFile(path, out.data(), int(out.size()));
}

void HighScore_Load(const char* path)
{
    int size = 0;
    uint8_t* data = static_cast<uint8_t*>(LoadSave_ReadFile(path, &size));
    HighScore_Table.changed = false;
    if (data == nullptr) return;
    // Reading starts behind the magic. The length word counts the file from its first byte, hence
    // its minimum of 8.
    uint32_t length = 0, at = 4;
    // A file that is not a table leaves the table as it is, without a message.
    if (size < 8 || std::memcmp(data, MAGIC, 4) != 0 || !GetWord(data, uint32_t(size), &at, &length) ||
        length > uint32_t(size) || length < 8) {
        MemoryManager::Free(data);
        return;
    }
    // Places are taken in order until an entry is damaged (a name over 256 bytes, or an entry running past
    // the length word); the places read before it keep the file's entries, the rest keep theirs.
    for (SHighScoreEntry& place : HighScore_Table.entries) {
        uint32_t n = 0, value = 0;
        // Bounded by the stored length, not the file size, so bytes after it are ignored. Limiting
        // n first keeps the padding sum small.
        if (!GetWord(data, length, &at, &n) || n > MAX_NAME) break;
        uint32_t padded = n + uint32_t(HighScore_PadLength(int(n), 4));
        if (length - at < padded) break;
        const uint8_t* name = data + at;
        at += padded;
        // The value is read before the place is touched, so an entry cut off here leaves the old
        // name and value together.
        if (!GetWord(data, length, &at, &value)) break;
        MemoryManager::Free(place.name);
        place.name = nullptr;
        if (n > 0) {
            // The extra byte is the terminator, which the file does not store; the copy leaves it
            // at the zero from the zero-filled allocation.
            place.name = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, true));
            std::memcpy(place.name, name, n);
        }
        place.value = int32_t(value);
    }
    MemoryManager::Free(data);
}
