// IniFile: one INI text parsed into sections of key and value pairs, with lookups, changes and writing back.
#pragma once

#include <cstdint>

// The file service of INI files, set by the platform at start-up. read gives the whole file as a
// memory-manager block (from the save area when it is there, else from the bundle) or null; write stores a
// text in the save area, false on failure. Without a service no file is found and nothing is written.
struct SIniFileAccess {
    void* (*read)(const char* name, int* size);
    bool (*write)(const char* name, const void* data, int size);
};
void IniFile_SetFileAccess(SIniFileAccess access);

// One key of a section; name and value are memory-manager texts owned by the key.
struct IniKey {
    IniKey* next;
    char* name;
    char* value;
};

// One section with its keys; the newest key heads the list.
struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

// Both lists put new entries at their head, while parsing too: a text read and flushed comes out with its
// sections, and the keys of each section, in reverse order, and a name that occurs twice is found as the
// later one. Names are compared byte for byte.
class IniFile {
public:
    IniFile();
    // Frees every section and key, the name and any text still held; writes nothing.
    ~IniFile();

    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Takes a copy of name and parses the file of that name, read from the save area when it is there,
    // else from the bundle; with log the text read is printed first. False when no file was found (the
    // object is then empty, keeps the name, and a later flush after changes creates the file).
    bool OpenFromFile(const char* name, bool log);
    // Parses a copy of text; the object has no file name, so a flush never writes. Always true.
    bool OpenFromString(const char* text);

    IniSection* GetSection(const char* section);
    IniKey* GetKey(const char* section, const char* key);

    // The value's leading decimal integer (after leading white space, optional sign; 0 when there is none,
    // clamped to the int range), or def when the key is absent.
    int ReadInt(const char* section, const char* key, int def);
    // The stored value itself (valid until the key changes or the object dies), or def when it is absent.
    const char* ReadString(const char* section, const char* key, const char* def);

    // Stores a copy of value (null stores ""), creating the section and the key when missing. The section
    // "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the value "NOW" flushes at once.
    // False for a null section or key.
    bool WriteString(const char* section, const char* key, const char* value);
    // True when the key, resp. the section with all its keys, existed and was removed.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // A new text of the whole object (sections as [name], keys as name="value", CR LF after every line),
    // which the caller frees through the memory manager. When the object changed and has a file name, the
    // text is also written into the save area; a failed write is not reported and the object counts as clean.
    char* Flush();

    bool IsDirty() const { return m_dirty; }
    const char* GetFileName() const { return m_fileName; }

private:
    void Clear();
    bool ReadText();
    bool Parse();
    void SkipSpace();
    IniSection* ReadSection();
    IniKey* ReadKey();

    char* m_fileName;
    int32_t m_textLength;
    IniSection* m_sections;
    int32_t m_position;
    char* m_text;
    int32_t m_line;
    bool m_dirty;
    // While parsing: no '=' lies at or after this position, so a key read from there fails at once.
    int32_t m_noEqualsFrom;
};
