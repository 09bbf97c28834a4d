// IniFile: one INI text parsed into sections of key and value pairs, with lookups, changes and writing back.
#include "Files/Base/IniFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* SOURCE = "Files/Base/IniFile";

// Takes exactly length bytes and adds the terminator itself, so text may be a slice out of the
// middle of m_text, as ReadSection and ReadKey pass it. The caller owns the result and frees it
// through MemoryManager.
char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), SOURCE, __LINE__, false));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* CopyText(const char* text)
{
    return CopyText(text, std::strlen(text));
}

// The characters that skipping space passes over (comment starts included); a run of them directly in front
// of '=' is not part of the key's name.
bool IsSpaceOrComment(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';';
}

// A lone '\r' already counts as an end, so in CR LF text a value stops before the CR and never
// carries it along.
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Does not unlink anything: the caller must have taken the key out of its list, or saved its next
// pointer, before the call.
void FreeKey(IniKey* key)
{
    MemoryManager::Free(key->name);
    MemoryManager::Free(key->value);
    MemoryManager::Free(key);
}

void FreeSection(IniSection* section)
{
    for (IniKey* key = section->keys; key != nullptr;) {
        // Read before FreeKey, because next lives in the block that is about to be freed.
        IniKey* next = key->next;
        FreeKey(key);
        key = next;
    }
    MemoryManager::Free(section->name);
    MemoryManager::Free(section);
}

// Takes ownership of name, which FreeSection later frees. Neither keys nor next is set here, and
// the list walks need keys to be null for a new section, so the block has to come zeroed.
IniSection* NewSection(char* name)
{
    auto* section = static_cast<IniSection*>(MemoryManager::Alloc(sizeof(IniSection), SOURCE, __LINE__, true));
    section->name = name;
    return section;
}

// Takes ownership of both texts. The caller links the key in, and value may be null only until
// WriteString fills it in, since Flush and ReadInt use it unchecked.
IniKey* NewKey(char* name, char* value)
{
    auto* key = static_cast<IniKey*>(MemoryManager::Alloc(sizeof(IniKey), SOURCE, __LINE__, true));
    key->name = name;
    key->value = value;
    return key;
}

// Appends text of the given length at *cursor and advances it.
void Put(char** cursor, const char* text, size_t length)
{
    std::memcpy(*cursor, text, length);
    *cursor += length;
}

}  // namespace

IniFile::IniFile()
    : m_fileName(nullptr),
      m_textLength(0),
      m_sections(nullptr),
      m_position(0),
      m_text(nullptr),
      m_line(0),
      m_dirty(false),
      m_noEqualsFrom(INT32_MAX)
{
}

IniFile::~IniFile()
{
    Clear();
}

// Brings the object back to the state the constructor gives, so that both Open methods can be used
// again on a filled object. Unsaved changes are dropped without a flush.
void IniFile::Clear()
{
    for (IniSection* section = m_sections; section != nullptr;) {
        IniSection* next = section->next;
        FreeSection(section);
        section = next;
    }
    m_sections = nullptr;
    MemoryManager::Free(m_fileName);
    m_fileName = nullptr;
    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_textLength = 0;
    m_position = 0;
    m_line = 0;
    m_dirty = false;
    m_noEqualsFrom = INT32_MAX;
}

// ---------------------------------------------------------------------------------------------------
// Opening and parsing
// ---------------------------------------------------------------------------------------------------

bool IniFile::OpenFromFile(const char* name, bool log)
{
    Clear();
    if (name == nullptr) return false;
    m_fileName = CopyText(name);
    // ReadText leaves the text in m_text, so Parse finds it there and does not read the file a
    // second time. The text is printed by length because nothing here adds a terminator to a block
    // from the file service.
    if (log && ReadText()) g_Console.Output("%s file contents: %.*s\n", m_fileName, int(m_textLength), m_text);
    return Parse();
}

bool IniFile::OpenFromString(const char* text)
{
    Clear();
    if (text == nullptr) text = "";
    size_t length = std::strlen(text);
    // Longer texts are cut. The limit keeps the length within int32_t and leaves room for the
    // terminator that CopyText adds.
    if (length > size_t(INT32_MAX - 1)) length = size_t(INT32_MAX - 1);
    m_text = CopyText(text, length);
    m_textLength = int32_t(length);
    return Parse();
}

namespace {

// Shared by all IniFile objects. While the pointers are null, ReadText fails and Flush skips its
// write.
SIniFileAccess s_FileAccess = {nullptr, nullptr};

}  // namespace

void IniFile_SetFileAccess(SIniFileAccess access)
{
    s_FileAccess = access;
}

// The whole file, from the save area when it is there, else from the bundle.
bool IniFile::ReadText()
{
    if (s_FileAccess.read == nullptr) return false;
    int size = 0;
    void* block = s_FileAccess.read(m_fileName, &size);
    if (block == nullptr) return false;
    // The object takes over the block; Parse or Clear frees it through MemoryManager.
    m_text = static_cast<char*>(block);
    m_textLength = size;
    return true;
}

// Consumes m_text: one header is read, then keys are attached to that section until the next
// header, and so on to the end. Sections and keys hold copies, so the text can be freed
// afterwards. Malformed input only loses entries; the one failure reported is a text that could
// not be read.
bool IniFile::Parse()
{
    if (m_text == nullptr && !ReadText()) return false;

    m_position = 0;
    m_line = 0;
    m_noEqualsFrom = INT32_MAX;
    // Steps over a UTF-8 byte order mark.
    if (m_textLength >= 3 && static_cast<unsigned char>(m_text[0]) == 0xEF &&
        static_cast<unsigned char>(m_text[1]) == 0xBB && static_cast<unsigned char>(m_text[2]) == 0xBF) {
        m_position = 3;
    }

    // ReadSection passes over everything before the first '[', so keys above the first header are
    // lost. A text without a complete header gives an empty object, and the result is still true.
    IniSection* current = ReadSection();
    if (current != nullptr) {
        current->next = m_sections;
        m_sections = current;
    }
    while (current != nullptr && m_position < m_textLength) {
        if (IniKey* key = ReadKey()) {
            key->next = current->keys;
            current->keys = key;
            continue;
        }
        // No key here: a section header follows, or no '=' is left, so that only headers can still come
        // (anything in front of the next one is passed over). Otherwise a dropped key: read on from here.
        if (m_position >= m_textLength) break;
        // Trying again cannot loop forever: a key dropped by ReadKey has already moved m_position
        // past its '='.
        if (m_text[m_position] != '[' && m_position < m_noEqualsFrom) continue;
        // A null result means no complete header is left; it ends the loop, and the rest of the
        // text is ignored.
        current = ReadSection();
        if (current != nullptr) {
            current->next = m_sections;
            m_sections = current;
        }
    }

    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_textLength = 0;
    return true;
}

// Skips blanks, line ends and whole comments, and raises m_line when it passes a '\n' or a
// comment. m_line is not an exact line number: a comment ended by CR LF raises it by two. ReadKey
// only checks whether it changed.
void IniFile::SkipSpace()
{
    while (m_position < m_textLength) {
        char c = m_text[m_position];
        if (c == '#' || c == ';') {
            while (m_position < m_textLength && !IsLineEnd(m_text[m_position])) m_position++;
            m_line++;
            if (m_position < m_textLength) m_position++;
        } else if (c == '\n') {
            m_line++;
            m_position++;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            m_position++;
        } else {
            break;
        }
    }
}

// "[name]": anything in front of the '[' is passed over; the name runs to the next ']', line ends included.
IniSection* IniFile::ReadSection()
{
    // Skipping comments first keeps a '[' inside a comment that starts here from being taken as a
    // header: "# [x]" followed by "[a]" gives "a".
    SkipSpace();
    const char* text = m_text;
    const void* open = std::memchr(text + m_position, '[', size_t(m_textLength - m_position));
    if (open == nullptr) {
        // Moving to the end stops the loop in Parse. The same is done below for a '[' that is
        // never closed.
        m_position = m_textLength;
        return nullptr;
    }
    int32_t start = int32_t(static_cast<const char*>(open) - text) + 1;
    const void* close = std::memchr(text + start, ']', size_t(m_textLength - start));
    if (close == nullptr) {
        m_position = m_textLength;
        return nullptr;
    }
    int32_t end = int32_t(static_cast<const char*>(close) - text);
    m_position = end + 1;
    // The name is kept exactly as written, so "[ a ]" is stored with both spaces and must be
    // looked up that way.
    return NewSection(CopyText(text + start, size_t(end - start)));
}

// "name = value": the scan for '=' crosses line ends, so a line without one starts the next key's name.
IniKey* IniFile::ReadKey()
{
    SkipSpace();
    if (m_position >= m_textLength || m_text[m_position] == '[') return nullptr;
    // An earlier scan has shown that no '=' follows, so the rest of the text is not scanned again
    // for each remaining section.
    if (m_position >= m_noEqualsFrom) return nullptr;

    const char* text = m_text;
    int32_t start = m_position;
    // Start of the current run of blanks or comment characters, or -1. Any other character resets
    // it, so only a run that touches the '=' is cut: in "my key  =5" the run at 2 is reset by the
    // 'k', the one at 6 stays, and the name is "my key".
    int32_t runStart = -1;
    int32_t scan = start;
    while (scan < m_textLength && text[scan] != '=') {
        if (IsSpaceOrComment(text[scan])) {
            if (runStart < 0) runStart = scan;
        } else {
            runStart = -1;
        }
        scan++;
    }
    if (scan >= m_textLength) {
        // m_position still equals start here, so Parse sees that it has reached m_noEqualsFrom and
        // looks for a header instead of trying another key.
        m_noEqualsFrom = start;
        return nullptr;
    }
    int32_t nameEnd = runStart >= 0 ? runStart : scan;

    // A value that would start on a later line (or after a comment) drops the key.
    m_position = scan + 1;
    int32_t line = m_line;
    SkipSpace();
    // In "a=", line end, "b=2", the skip passes the line end, so a is dropped and m_position is at
    // 'b', ready for the next call. An "a=" at the very end of the text passes no line end and is
    // kept with an empty value.
    if (m_line != line) return nullptr;

    int32_t valueStart;
    int32_t valueEnd;
    char quote = m_position < m_textLength ? text[m_position] : '\0';
    // Inside quotes '#' and ';' belong to the value. The value ends at the same quote character
    // or, if that is missing, at the line end; whatever follows the closing quote on the line is
    // passed over. The trimming further down also cuts trailing blanks inside the quotes.
    if (quote == '"' || quote == '\'') {
        m_position++;
        valueStart = m_position;
        while (m_position < m_textLength && text[m_position] != quote && !IsLineEnd(text[m_position])) m_position++;
        valueEnd = m_position;
        if (m_position < m_textLength && text[m_position] == quote) {
            while (m_position < m_textLength && !IsLineEnd(text[m_position])) m_position++;
        }
    } else {
        valueStart = m_position;
        while (m_position < m_textLength) {
            char c = text[m_position];
            // In "v=10 ; note" the value stops at the ';' and the trimming below leaves "10".
            // m_position stays on the ';', so the next SkipSpace takes the comment.
            if (c == '#' || c == ';' || IsLineEnd(c)) break;
            m_position++;
        }
        valueEnd = m_position;
    }
    while (valueEnd > valueStart && (text[valueEnd - 1] == ' ' || text[valueEnd - 1] == '\t')) valueEnd--;

    return NewKey(CopyText(text + start, size_t(nameEnd - start)),
                  CopyText(text + valueStart, size_t(valueEnd - valueStart)));
}

// ---------------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------------

IniSection* IniFile::GetSection(const char* section)
{
    if (section == nullptr) return nullptr;
    for (IniSection* entry = m_sections; entry != nullptr; entry = entry->next) {
        if (std::strcmp(entry->name, section) == 0) return entry;
    }
    return nullptr;
}

// Only the first section found under the name is searched. If "[a]" occurs twice, with x in the
// earlier and y in the later one, x is not found, because the later section heads the list.
IniKey* IniFile::GetKey(const char* section, const char* key)
{
    IniSection* entry = GetSection(section);
    if (entry == nullptr || key == nullptr) return nullptr;
    for (IniKey* k = entry->keys; k != nullptr; k = k->next) {
        if (std::strcmp(k->name, key) == 0) return k;
    }
    return nullptr;
}

int IniFile::ReadInt(const char* section, const char* key, int def)
{
    IniKey* entry = GetKey(section, key);
    if (entry == nullptr) return def;
    long value = std::strtol(entry->value, nullptr, 10);
    // Matters where long is wider than int: "3000000000" gives INT_MAX there. Where both have the
    // same size, strtol has already limited the value.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def)
{
    IniKey* entry = GetKey(section, key);
    return entry != nullptr ? entry->value : def;
}

// ---------------------------------------------------------------------------------------------------
// Changes
// ---------------------------------------------------------------------------------------------------

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set before any check, so even a call that stores nothing marks the object as changed. The
    // flush command relies on this: its Flush finds the object dirty and writes even if nothing
    // else was changed.
    m_dirty = true;
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
            std::strcmp(value, "NOW") == 0) {
            // Only the write inside Flush is wanted here, so the text it returns is freed at once.
            MemoryManager::Free(Flush());
        }
        return true;
    }
    if (section == nullptr || key == nullptr) return false;

    IniKey* entry = GetKey(section, key);
    if (entry == nullptr) {
        IniSection* owner = GetSection(section);
        if (owner == nullptr) {
            owner = NewSection(CopyText(section));
            owner->next = m_sections;
            m_sections = owner;
        }
        // The value stays null until the shared code below stores the copy, so new and existing
        // keys take the same path from there.
        entry = NewKey(CopyText(key), nullptr);
        entry->next = owner->keys;
        owner->keys = entry;
    }
    // Copied before the old value goes, since value may be the stored text itself.
    char* copy = CopyText(value != nullptr ? value : "");
    MemoryManager::Free(entry->value);
    entry->value = copy;
    return true;
}

// Walks the links rather than the keys, so the head of the list needs no special case. Only the
// newest key of that name goes: after "x=1" and "x=2" in one section, x reads 2, and once deleted
// it reads 1.
bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* owner = GetSection(section);
    if (owner == nullptr || key == nullptr) return false;
    for (IniKey** link = &owner->keys; *link != nullptr; link = &(*link)->next) {
        if (std::strcmp((*link)->name, key) == 0) {
            IniKey* found = *link;
            *link = found->next;
            FreeKey(found);
            m_dirty = true;
            return true;
        }
    }
    return false;
}

// Unlinks like DeleteKey and also removes just the first match, so an older section of the same
// name becomes visible to lookups.
bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr) return false;
    for (IniSection** link = &m_sections; *link != nullptr; link = &(*link)->next) {
        if (std::strcmp((*link)->name, section) == 0) {
            IniSection* found = *link;
            *link = found->next;
            FreeSection(found);
            m_dirty = true;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Writing back
// ---------------------------------------------------------------------------------------------------

char* IniFile::Flush()
{
    // "[name]" CR LF is the name + 4 bytes, name="value" CR LF the name + value + 5.
    uint64_t size = 0;
    // First pass: measures the text so that one block can hold it. Section "a" with x = 1 takes 5
    // + 7 = 12 bytes, and the block gets one more for the terminator.
    for (IniSection* section = m_sections; section != nullptr; section = section->next) {
        size += std::strlen(section->name) + 4;
        for (IniKey* key = section->keys; key != nullptr; key = key->next) {
            size += std::strlen(key->name) + std::strlen(key->value) + 5;
        }
    }
    // A text past the int range would wrap the block's size and the write's length: it is not written,
    // like any failed flush, and the object counts as clean.
    if (size > uint64_t(INT32_MAX - 1)) {
        m_dirty = false;
        // An allocated empty text rather than null, so callers can use and free the result as
        // usual.
        return CopyText("", 0);
    }

    auto* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(size + 1), SOURCE, __LINE__, false));
    char* cursor = text;
    // Second pass: must put out exactly the bytes counted above, since Put does not check the end
    // of the block. A change to the format has to be made in both passes.
    for (IniSection* section = m_sections; section != nullptr; section = section->next) {
        Put(&cursor, "[", 1);
        Put(&cursor, section->name, std::strlen(section->name));
        Put(&cursor, "]\r\n", 3);
        for (IniKey* key = section->keys; key != nullptr; key = key->next) {
            Put(&cursor, key->name, std::strlen(key->name));
            Put(&cursor, "=\"", 2);
            Put(&cursor, key->value, std::strlen(key->value));
            Put(&cursor, "\"\r\n", 3);
        }
    }
    *cursor = '\0';

    // A write that fails (or a name the save area refuses) is not reported; the object counts as clean
    // either way and keeps its contents.
    if (m_dirty) {
        // size leaves out the terminator, so the zero byte does not get into the file.
        if (m_fileName != nullptr && s_FileAccess.write != nullptr) s_FileAccess.write(m_fileName, text, int(size));
        m_dirty = false;
    }
    return text;
}
