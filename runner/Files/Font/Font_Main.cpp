// Font_Main: the font registry: every font of the game by its index, the FONT chunk of the data file, the
// fonts that scripts add at run time, and the FreeType library that font files are read with.
#include "Files/Font/Font_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Registry state
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t CHARACTER_TABLE_BYTES = 512;
constexpr uint32_t RECORD_BYTES = 44;
constexpr int GROWTH = 5;

FT_Library s_FreeType = nullptr;
int s_Capacity = 0;
int s_Count = 0;
CFontQV** s_Fonts = nullptr;
char** s_Names = nullptr;
const uint8_t* s_CharacterTable = nullptr;  // 256 u16 codes inside the loaded data file

// Both arrays hold exactly capacity slots; slots beyond the count are null.
void SetCapacity(int capacity)
{
    if (capacity > 0) {
        MemoryManager::ReAllocTyped(&s_Fonts, uint32_t(capacity) * uint32_t(sizeof(CFontQV*)), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&s_Names, uint32_t(capacity) * uint32_t(sizeof(char*)), __FILE__, __LINE__);
        for (int i = s_Capacity; i < capacity; i++) {
            s_Fonts[i] = nullptr;
            s_Names[i] = nullptr;
        }
    }
    s_Capacity = capacity;
}

void EmptySlot(int index)
{
    delete s_Fonts[index];
    s_Fonts[index] = nullptr;
    MemoryManager::Free(s_Names[index]);
    s_Names[index] = nullptr;
}

int Append(CFontQV* font)
{
    if (s_Count == s_Capacity) SetCapacity(s_Count + GROWTH);
    int index = s_Count++;
    s_Fonts[index] = font;
    char digits[40];
    s_Names[index] = String_Concat(nullptr, "__newfont", IntToString(index, digits, 10));
    return index;
}

bool Replace(int index, CFontQV* font)
{
    if (index < 0 || index >= s_Count) {
        delete font;
        return false;
    }
    delete s_Fonts[index];
    s_Fonts[index] = font;
    return true;
}

// The UTF-8 text of frameCount characters: entry first + j of the character table for frame j, or, without
// the table or beyond its 256 entries, the code first + j itself.
char* SpriteCharacters(int sprite, int first, bool fromTable)
{
    CSprite* frameSource = Sprite_Get(sprite);
    // A skeleton sprite's frame count only stands for "any frame": it has no frame images to make
    // characters of, and 2^31 characters would not fit in memory.
    int frames = frameSource != nullptr && frameSource->GetKind() != 2 ? frameSource->GetNumFrames() : 0;
    if (frames < 0) frames = 0;
    auto* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(frames) * 4u + 1u, __FILE__, __LINE__, true));
    char* cursor = text;
    for (int j = 0; j < frames; j++) {
        int entry = first + j;
        uint16_t code = uint16_t(entry);
        if (fromTable && s_CharacterTable != nullptr && entry >= 0 && entry < 256) {
            const uint8_t* at = s_CharacterTable + 2 * entry;
            code = uint16_t(at[0] | (at[1] << 8));
        }
        UTF8_EncodeChar(&cursor, code);
    }
    *cursor = '\0';
    return text;
}

CFontQV* NewSpriteFont(int sprite, int first, bool fromTable, bool proportional, int separation)
{
    char* chars = SpriteCharacters(sprite, first, fromTable);
    auto* font = new CFontQV(sprite, chars, proportional, separation);
    MemoryManager::Free(chars);
    return font;
}

// FreeType is started once and kept: a second library per data file would leave the first unreachable.
void StartFreeType()
{
    if (s_FreeType != nullptr) return;
    FT_Error error = FT_Init_FreeType(&s_FreeType);
    if (error != 0) {
        g_Console.Output("Error while initialising FreeType %d\n", error);
        s_FreeType = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Loading and emptying
// ---------------------------------------------------------------------------------------------------

void Font_Clear()
{
    StartFreeType();
    if (s_Fonts != nullptr) {
        for (int i = 0; i < s_Count; i++) EmptySlot(i);
        MemoryManager::Free(s_Fonts);
        MemoryManager::Free(s_Names);
        s_Fonts = nullptr;
        s_Names = nullptr;
    }
    s_Capacity = s_Count = 0;
    s_CharacterTable = nullptr;
}

bool Font_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "FONT")) return false;
    // The table is the chunk's last 512 bytes, whatever else they hold.
    if (length < CHARACTER_TABLE_BYTES)
        return DataFile_Damaged("FONT: the character table does not fit in a chunk of %u bytes", length);
    for (int i = int(count); i < s_Count; i++) EmptySlot(i);
    SetCapacity(int(count));
    s_Count = int(count);
    s_CharacterTable = body + length - CHARACTER_TABLE_BYTES;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        EmptySlot(int(i));
        if (offset == 0) continue;
        const uint8_t* record = DataFile_At(offset, RECORD_BYTES, "font record");
        if (record == nullptr) return false;
        const char* name = DataFile_Text(DataFile_U32(record), "font name");
        if (name == nullptr && DataFile_U32(record) != 0) return false;
        auto* font = new CFontQV();
        s_Fonts[i] = font;
        // A record without a name offset gets the empty name, so that every present font has one.
        s_Names[i] = String_Duplicate(name != nullptr ? name : "");
        if (!font->LoadFromChunk(record, fileBase)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------------

int Font_GetCount()
{
    return s_Count;
}

bool Font_Exists(int index)
{
    return index >= 0 && index < s_Count && s_Fonts[index] != nullptr;
}

CFontQV* Font_Get(int index)
{
    return Font_Exists(index) ? s_Fonts[index] : nullptr;
}

const char* Font_GetName(int index)
{
    if (!Font_Exists(index) || s_Names[index] == nullptr) return "<undefined>";
    return s_Names[index];
}

int Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_Count; i++)
        if (s_Fonts[i] != nullptr && s_Names[i] != nullptr && std::strcmp(s_Names[i], name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Fonts made at run time
// ---------------------------------------------------------------------------------------------------

int Font_Add(const char* name, int size, bool bold, bool italic, int first, int last)
{
    return Append(new CFontQV(name, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    return Append(NewSpriteFont(sprite, first, true, proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* chars, bool proportional, int separation)
{
    return Append(new CFontQV(sprite, chars, proportional, separation));
}

bool Font_Replace(int index, const char* name, int size, bool bold, bool italic, int first, int last)
{
    if (index < 0 || index >= s_Count) return false;
    return Replace(index, new CFontQV(name, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation)
{
    if (index < 0 || index >= s_Count) return false;
    return Replace(index, NewSpriteFont(sprite, first, false, proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* chars, bool proportional, int separation)
{
    if (index < 0 || index >= s_Count) return false;
    return Replace(index, new CFontQV(sprite, chars, proportional, separation));
}

bool Font_Delete(int index)
{
    if (!Font_Exists(index)) return false;
    EmptySlot(index);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Textures and shut-down
// ---------------------------------------------------------------------------------------------------

void Font_InitTextures()
{
    for (int i = 0; i < s_Count; i++)
        if (s_Fonts[i] != nullptr) s_Fonts[i]->CreateTexture();
}

void Font_FreeTextures()
{
    for (int i = 0; i < s_Count; i++)
        if (s_Fonts[i] != nullptr) s_Fonts[i]->FreeTexture();
}

void Font_FreeAll()
{
    Font_FreeTextures();
    Font_Clear();
}

// Fonts made before any data file was read start FreeType themselves.
FT_LibraryRec_* Font_FreeTypeLibrary()
{
    StartFreeType();
    return s_FreeType;
}
