// Extension_Class: the records of extension packages, their deep copies and lookups, and the package
// stream form with the contents of the package's files.
#include "Files/Extension/Extension_Class.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/VCL.h"
#include "Files/Code/Value.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Every record of the stream form begins with this version.
constexpr int32_t STREAM_VERSION = 700;
// A record of the stream form takes at least its version word: a count beyond what the stream still holds
// at that rate marks the stream as damaged.
constexpr int32_t SMALLEST_RECORD = 4;
constexpr int RANDOM_FOLDER_RANGE = 999;
constexpr const char* DEFINE = "#define";
constexpr size_t DEFINE_LENGTH = 7;

void SetText(char** field, const char* text)
{
    if (*field == text) return;
    char* copy = text != nullptr ? String_Duplicate(text) : nullptr;
    MemoryManager::Free(*field);
    *field = copy;
}

void ReadText(MemoryStream* stream, char** field)
{
    MemoryManager::Free(*field);
    stream->ReadString(field);
}

// A count read from the stream, refused (-1) when negative or beyond what the rest of the stream can hold.
int32_t ReadCount(MemoryStream* stream)
{
    int32_t count = stream->ReadInteger();
    int32_t remaining = stream->GetSize() - stream->GetPosition();
    if (count < 0 || count > remaining / SMALLEST_RECORD) return -1;
    return count;
}

// A name that stays inside the folder it is joined to: not empty, no separator, not "." or "..".
bool IsPlainName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return false;
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr) return false;
    return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------------------------------

template <typename T>
void CExtensionList<T>::SetCount(int count)
{
    if (count < 0) count = 0;
    if (count == m_count) return;
    for (int i = count; i < m_count; ++i) delete m_items[i];
    if (count == 0) {
        MemoryManager::Free(m_items);
        m_items = nullptr;
        m_count = 0;
        return;
    }
    MemoryManager::ReAllocTyped(&m_items, uint32_t(count) * sizeof(T*), __FILE__, __LINE__);
    for (int i = m_count; i < count; ++i) m_items[i] = new T();
    m_count = count;
}

template <typename T>
void CExtensionList<T>::Assign(const CExtensionList& other)
{
    if (&other == this) return;
    SetCount(other.Count());
    for (int i = 0; i < m_count; ++i) m_items[i]->Assign(*other.Get(i));
}

template class CExtensionList<CExtensionConstant>;
template class CExtensionList<CExtensionFunction>;
template class CExtensionList<CExtensionFile>;

// ---------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------

CExtensionConstant::~CExtensionConstant()
{
    Clear();
}

void CExtensionConstant::Clear()
{
    SetText(&m_name, nullptr);
    SetText(&m_value, nullptr);
}

void CExtensionConstant::Assign(const CExtensionConstant& other)
{
    SetText(&m_name, other.m_name);
    SetText(&m_value, other.m_value);
}

void CExtensionConstant::SetName(const char* text)
{
    SetText(&m_name, text);
}

void CExtensionConstant::SetValue(const char* text)
{
    SetText(&m_value, text);
}

bool CExtensionConstant::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream->ReadInteger() != STREAM_VERSION) return false;
    ReadText(stream, &m_name);
    ReadText(stream, &m_value);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------

CExtensionFunction::CExtensionFunction()
{
    for (int& type : m_argTypes) type = EXTENSION_TYPE_REAL;
}

CExtensionFunction::~CExtensionFunction()
{
    Clear();
}

void CExtensionFunction::Clear()
{
    SetText(&m_name, nullptr);
    SetText(&m_externalName, nullptr);
    SetText(&m_code, nullptr);
    m_callType = 0;
    m_id = EXTENSION_NO_ID;
    m_argCount = -1;
    for (int& type : m_argTypes) type = EXTENSION_TYPE_REAL;
    m_returnType = EXTENSION_TYPE_REAL;
    m_package = nullptr;
}

void CExtensionFunction::Assign(const CExtensionFunction& other)
{
    SetText(&m_name, other.m_name);
    SetText(&m_externalName, other.m_externalName);
    SetText(&m_code, other.m_code);
    m_callType = other.m_callType;
    m_id = other.m_id;
    m_argCount = other.m_argCount;
    memcpy(m_argTypes, other.m_argTypes, sizeof m_argTypes);
    m_returnType = other.m_returnType;
    m_package = other.m_package;
}

int CExtensionFunction::GetArgType(int index) const
{
    return index >= 0 && index < EXTENSION_MAX_ARGS ? m_argTypes[index] : EXTENSION_TYPE_REAL;
}

void CExtensionFunction::SetArgType(int index, int type)
{
    if (index >= 0 && index < EXTENSION_MAX_ARGS) m_argTypes[index] = type;
}

void CExtensionFunction::SetName(const char* text)
{
    SetText(&m_name, text);
}

void CExtensionFunction::SetExternalName(const char* text)
{
    SetText(&m_externalName, text);
}

void CExtensionFunction::SetCode(const char* text)
{
    SetText(&m_code, text);
}

char* CExtensionFunction::TakeCode()
{
    char* code = m_code;
    m_code = nullptr;
    return code;
}

// The 17th argument type of the record stands where the return type is read next, which replaces it.
bool CExtensionFunction::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream->ReadInteger() != STREAM_VERSION) return false;
    ReadText(stream, &m_name);
    ReadText(stream, &m_externalName);
    m_callType = stream->ReadInteger();
    m_id = stream->ReadInteger();
    m_argCount = stream->ReadInteger();
    for (int& type : m_argTypes) type = stream->ReadInteger();
    stream->ReadInteger();
    m_returnType = stream->ReadInteger();
    if (m_returnType != EXTENSION_TYPE_STRING && m_returnType != EXTENSION_TYPE_REAL) m_returnType = EXTENSION_TYPE_REAL;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------------

CExtensionFile::~CExtensionFile()
{
    Clear();
}

void CExtensionFile::Clear()
{
    SetText(&m_fileName, nullptr);
    SetText(&m_initFunction, nullptr);
    SetText(&m_finalFunction, nullptr);
    m_kind = 0;
    m_functions.SetCount(0);
    m_constants.SetCount(0);
}

void CExtensionFile::Assign(const CExtensionFile& other)
{
    SetText(&m_fileName, other.m_fileName);
    SetText(&m_initFunction, other.m_initFunction);
    SetText(&m_finalFunction, other.m_finalFunction);
    m_kind = other.m_kind;
    m_functions.Assign(other.m_functions);
    m_constants.Assign(other.m_constants);
}

void CExtensionFile::SetFileName(const char* text)
{
    SetText(&m_fileName, text);
}

void CExtensionFile::SetInitFunction(const char* text)
{
    SetText(&m_initFunction, text);
}

void CExtensionFile::SetFinalFunction(const char* text)
{
    SetText(&m_finalFunction, text);
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const
{
    for (int i = 0; i < m_functions.Count(); ++i) {
        CExtensionFunction* function = m_functions.Get(i);
        if (name != nullptr && function->GetName() != nullptr && strcmp(function->GetName(), name) == 0) return function;
    }
    return nullptr;
}

CExtensionFunction* CExtensionFile::FindFunctionById(int id) const
{
    for (int i = 0; i < m_functions.Count(); ++i) {
        if (m_functions.Get(i)->GetId() == id) return m_functions.Get(i);
    }
    return nullptr;
}

CExtensionConstant* CExtensionFile::FindConstant(const char* name) const
{
    for (int i = 0; i < m_constants.Count(); ++i) {
        CExtensionConstant* constant = m_constants.Get(i);
        if (name != nullptr && constant->GetName() != nullptr && strcmp(constant->GetName(), name) == 0) return constant;
    }
    return nullptr;
}

// A damaged count fails the record, which stays cleared; the reading goes on from where the stream stands.
bool CExtensionFile::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream->ReadInteger() != STREAM_VERSION) return false;
    ReadText(stream, &m_fileName);
    m_kind = stream->ReadInteger();
    ReadText(stream, &m_initFunction);
    ReadText(stream, &m_finalFunction);
    int32_t count = ReadCount(stream);
    if (count < 0) {
        Clear();
        return false;
    }
    m_functions.SetCount(count);
    for (int i = 0; i < count; ++i) m_functions.Get(i)->LoadFromStream(stream);
    count = ReadCount(stream);
    if (count < 0) {
        Clear();
        return false;
    }
    m_constants.SetCount(count);
    for (int i = 0; i < count; ++i) m_constants.Get(i)->LoadFromStream(stream);
    return true;
}

// The text is cut into lines at carriage returns (line feeds dropped; what follows the last carriage return
// forms no line). A line that begins with "#define" opens the section named by the rest of the line; its
// body is the lines up to the next such line, joined with "\n", leading empty lines dropped. Each function
// whose external name equals a section's name receives its body, or loses its code for an empty section.
void CExtensionFile::LoadScriptCode(MemoryStream* text)
{
    for (int i = 0; i < m_functions.Count(); ++i) m_functions.Get(i)->SetCode(nullptr);
    if (m_kind != EXTENSION_FILE_SCRIPT || text == nullptr || text->GetBuffer() == nullptr) return;

    // A copy without line feeds in which every carriage return ends a NUL-terminated line.
    const uint8_t* bytes = text->GetBuffer();
    int size = text->GetSize();
    char* lines = static_cast<char*>(MemoryManager::Alloc(uint32_t(size) + 1, __FILE__, __LINE__, true));
    int length = 0;
    int lineCount = 0;
    for (int i = 0; i < size; ++i) {
        if (bytes[i] == '\n') continue;
        lines[length++] = bytes[i] == '\r' ? '\0' : char(bytes[i]);
        if (bytes[i] == '\r') ++lineCount;
    }
    char* body = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, true));

    const char* line = lines;
    int index = 0;
    auto nextLine = [&] {
        line += strlen(line) + 1;
        ++index;
    };
    auto isDefine = [&] { return strncmp(line, DEFINE, DEFINE_LENGTH) == 0; };
    while (index < lineCount && !isDefine()) nextLine();
    while (index < lineCount) {
        char* name = nullptr;
        VCL_Trim(&name, line + DEFINE_LENGTH);
        nextLine();
        size_t used = 0;
        for (; index < lineCount && !isDefine(); nextLine()) {
            if (used == 0 && line[0] == '\0') continue;
            if (used > 0) body[used++] = '\n';
            size_t lineLength = strlen(line);
            memcpy(body + used, line, lineLength);
            used += lineLength;
        }
        body[used] = '\0';
        for (int i = 0; i < m_functions.Count(); ++i) {
            CExtensionFunction* function = m_functions.Get(i);
            const char* external = function->GetExternalName();
            if (external != nullptr && name != nullptr && strcmp(external, name) == 0)
                function->SetCode(used > 0 ? body : nullptr);
        }
        MemoryManager::Free(name);
    }
    MemoryManager::Free(body);
    MemoryManager::Free(lines);
}

// ---------------------------------------------------------------------------------------------------
// Packages
// ---------------------------------------------------------------------------------------------------

CExtensionPackage::CExtensionPackage()
{
    Clear();
}

CExtensionPackage::~CExtensionPackage()
{
    SetText(&m_name, nullptr);
    SetText(&m_folderName, nullptr);
    SetText(&m_auxiliaryText, nullptr);
    m_files.SetCount(0);
}

void CExtensionPackage::Clear()
{
    SetText(&m_name, nullptr);
    SetText(&m_auxiliaryText, nullptr);
    m_files.SetCount(0);
    char digits[256];
    IntToString(int(Random_Int(RANDOM_FOLDER_RANGE)), digits, 10);
    SetText(&m_folderName, nullptr);
    m_folderName = String_Concat(nullptr, "temp", digits);
}

void CExtensionPackage::Assign(const CExtensionPackage& other)
{
    SetText(&m_name, other.m_name);
    SetText(&m_folderName, other.m_folderName);
    m_files.Assign(other.m_files);
}

void CExtensionPackage::SetName(const char* text)
{
    SetText(&m_name, text);
}

void CExtensionPackage::SetFolderName(const char* text)
{
    SetText(&m_folderName, text);
}

void CExtensionPackage::SetAuxiliaryText(const char* text)
{
    SetText(&m_auxiliaryText, text);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const
{
    for (int i = 0; i < m_files.Count(); ++i) {
        if (CExtensionFunction* function = m_files.Get(i)->FindFunction(name)) return function;
    }
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int id) const
{
    for (int i = 0; i < m_files.Count(); ++i) {
        if (CExtensionFunction* function = m_files.Get(i)->FindFunctionById(id)) return function;
    }
    return nullptr;
}

CExtensionConstant* CExtensionPackage::FindConstant(const char* name) const
{
    for (int i = 0; i < m_files.Count(); ++i) {
        if (CExtensionConstant* constant = m_files.Get(i)->FindConstant(name)) return constant;
    }
    return nullptr;
}

bool CExtensionPackage::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream->ReadInteger() != STREAM_VERSION) return false;
    ReadText(stream, &m_name);
    ReadText(stream, &m_folderName);
    ReadText(stream, &m_auxiliaryText);
    int32_t fileCount = ReadCount(stream);
    m_files.SetCount(fileCount);
    for (int i = 0; i < m_files.Count(); ++i) m_files.Get(i)->LoadFromStream(stream);

    for (int i = 0; i < m_files.Count(); ++i) {
        CExtensionFile* file = m_files.Get(i);
        for (int k = 0; k < file->Functions().Count(); ++k) {
            CExtensionFunction* function = file->Functions().Get(k);
            char* trimmed = nullptr;
            if (function->GetName() != nullptr) {
                VCL_Trim(&trimmed, function->GetName());
                function->SetName(trimmed);
            }
            VCL_Trim(&trimmed, function->GetExternalName());
            function->SetExternalName(trimmed[0] != '\0' ? trimmed : m_name);
            MemoryManager::Free(trimmed);
            // Reals only past four arguments; the return type keeps its own kind.
            if (function->GetArgCount() > 4) {
                for (int a = 0; a < EXTENSION_MAX_ARGS; ++a) function->SetArgType(a, EXTENSION_TYPE_REAL);
            }
        }
    }

    MemoryStream* block = stream->ReadSubStream();
    WriteContents(block);
    delete block;
    return true;
}

// The content block: a scramble seed, then one compressed entry per file that has content (every kind but
// 3), in file order; the bytes from offset 5 on are scrambled. Native-library and other files are written
// into the package's folder in the temporary directory, script texts split into their functions' code.
void CExtensionPackage::WriteContents(MemoryStream* block)
{
    int32_t seed = block->ReadInteger();
    block->Unscramble(seed, 5, 0);

    char* temp = File_GetTempDirectory();
    char* folder = nullptr;
    if (temp != nullptr && IsPlainName(m_folderName)) {
        folder = String_Concat(nullptr, temp, "/", m_folderName);
        File_CreateDirectory(folder);
    }
    for (int i = 0; i < m_files.Count(); ++i) {
        CExtensionFile* file = m_files.Get(i);
        if (file->GetKind() == EXTENSION_FILE_EMPTY) continue;
        MemoryStream* content = ZDecompressStream(block);
        if (content == nullptr) continue;
        if (file->GetKind() == EXTENSION_FILE_SCRIPT) {
            file->LoadScriptCode(content);
        } else if (file->GetKind() == EXTENSION_FILE_NATIVE || file->GetKind() == EXTENSION_FILE_OTHER) {
            // A name from the stream never leaves the package's folder: such a file is not written.
            if (folder != nullptr && IsPlainName(file->GetFileName())) {
                char* path = String_Concat(nullptr, folder, "/", file->GetFileName());
                content->SetPosition(content->GetSize());
                content->SaveToFile(path);
                MemoryManager::Free(path);
            }
        }
        MemoryStream_Delete(content);
    }
    MemoryManager::Free(folder);
    MemoryManager::Free(temp);
}
