// LoadSave: file names resolved in the save area and the bundle, whole-file reads and safe whole-file writes.
#include "Files/IO/Linux/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/Whitelist.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

// Largest file that is read whole: block sizes and byte counts are 32-bit.
constexpr int64_t MAX_FILE_SIZE = INT32_MAX - 64;

enum class NameResult { OK, REFUSED, TOO_LONG };

static bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// True when some component of the name, between separators of either kind, is "..".
static bool ClimbsOut(const char* name)
{
    for (const char* p = name; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && !IsSeparator(*end)) end++;
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return true;
        p = (*end != '\0') ? end + 1 : end;
    }
    return false;
}

// True when the ".." components of a name placed under a folder take it above that folder: "a/../b" stays
// inside, "a/../../b" does not.
static bool LeavesFolder(const char* name)
{
    int depth = 0;
    for (const char* p = name; *p != '\0';) {
        const char* end = p;
        while (*end != '\0' && !IsSeparator(*end)) end++;
        size_t length = size_t(end - p);
        if (length == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0) return true;
        } else if (length > 0 && !(length == 1 && p[0] == '.')) {
            depth++;
        }
        p = (*end != '\0') ? end + 1 : end;
    }
    return false;
}

static bool StartsWith(const char* text, const char* prefix, size_t prefixLength)
{
    return prefixLength > 0 && strncmp(text, prefix, prefixLength) == 0;
}

// out = head + rest with every backslash turned into a slash, when it fits.
static NameResult Compose(char* out, int outSize, const char* head, const char* rest)
{
    int length = snprintf(out, size_t(outSize), "%s%s", head, rest);
    if (length < 0 || length >= outSize) {
        out[0] = '\0';
        return NameResult::TOO_LONG;
    }
    for (char* p = out; *p != '\0'; p++) {
        if (*p == '\\') *p = '/';
    }
    return NameResult::OK;
}

// A name under the working directory or the save area is re-rooted into the save area, a whitelisted
// name stays as it is, and any other name, absolute ones too, is placed in the save area. Without a save
// area (no HOME) the name is taken relative to the process's working directory. A name whose ".." parts
// would climb out of the folder it is placed in, or an absolute name without a save area, is refused.
static NameResult SaveFileName(char* out, int outSize, const char* name)
{
    if (out == nullptr || outSize <= 0) return NameResult::TOO_LONG;
    out[0] = '\0';
    if (name == nullptr) return NameResult::REFUSED;

    const char* prefix = Platform_GetSavePrePend();
    size_t prefixLength = strlen(prefix);
    const char* workingDirectory = Variable_GetWorkingDirectory();
    size_t workingLength = workingDirectory != nullptr ? strlen(workingDirectory) : 0;

    const char* head = prefix;
    const char* rest = name;
    bool whitelisted = false;
    if (StartsWith(name, workingDirectory, workingLength)) {
        rest = name + workingLength;
    } else if (StartsWith(name, prefix, prefixLength)) {
        rest = name + prefixLength;
    } else if (Whitelist_Contains(File_Whitelist, name)) {
        head = "";
        whitelisted = true;
    }
    bool refused = whitelisted ? ClimbsOut(rest) : LeavesFolder(rest) || (prefixLength == 0 && IsSeparator(rest[0]));
    if (refused) return NameResult::REFUSED;
    return Compose(out, outSize, head, rest);
}

bool LoadSave_SaveFileName(char* out, int outSize, const char* name)
{
    return SaveFileName(out, outSize, name) == NameResult::OK;
}

bool LoadSave_BundleFileName(char* out, int outSize, const char* name)
{
    if (out == nullptr || outSize <= 0) return false;
    out[0] = '\0';
    if (name == nullptr) return false;
    const char* workingDirectory = Variable_GetWorkingDirectory();
    size_t workingLength = workingDirectory != nullptr ? strlen(workingDirectory) : 0;
    const char* rest = StartsWith(name, workingDirectory, workingLength) ? name + workingLength : name;
    if (LeavesFolder(rest)) return false;

    const char* prefix = Platform_GetAssetsPrePend();
    if (Compose(out, outSize, prefix, rest) != NameResult::OK) return false;
    for (char* p = out + strlen(prefix); *p != '\0'; p++) {
        *p = char(tolower(static_cast<unsigned char>(*p)));
    }
    return true;
}

bool LoadSave_LocalFileName(const char* name)
{
    if (name == nullptr) return false;
    return !IsSeparator(name[0]) && !LeavesFolder(name);
}

void* LoadSave_ReadFile(const char* path, int* outSize)
{
    if (path == nullptr || path[0] == '\0') return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;

    // Only regular files have a size to read: a directory opens too, but reports no usable length.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int reason = errno;
        if (S_ISDIR(info.st_mode)) reason = EISDIR;
        else if (!S_ISREG(info.st_mode)) reason = EINVAL;
        close(fd);
        errno = reason;
        return nullptr;
    }
    if (info.st_size > MAX_FILE_SIZE) {
        close(fd);
        errno = EFBIG;
        return nullptr;
    }
    int size = int(info.st_size);
    // One byte more than the data, so that a text file reads as a terminated string. The file is read
    // straight into the block (no stdio buffer, no clearing pass over what the read fills).
    auto* block = static_cast<char*>(MemoryManager::Alloc(uint32_t(size) + 1, __FILE__, __LINE__, false));

    // Every read that brings less than was asked says so (with no newline); one that brings nothing ends
    // the loop. The size given back is the file's, whatever arrived.
    int got = 0;
    while (got < size) {
        ssize_t read = ::read(fd, block + got, size_t(size - got));
        if (read < 0 && errno == EINTR) continue;
        if (read < size - got) g_Console.Output("read underflow detected");
        if (read <= 0) break;
        got += int(read);
    }
    close(fd);
    // What the file did not fill (it shrank since its size was taken) and the terminator are zero.
    std::memset(block + got, 0, size_t(size - got) + 1);
    if (outSize != nullptr) *outSize = size;
    return block;
}

void* LoadSave_ReadSaveFile(const char* name, int* outSize)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof(path), name)) return nullptr;
    return LoadSave_ReadFile(path, outSize);
}

void* LoadSave_ReadBundleFile(const char* name, int* outSize)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_BundleFileName(path, sizeof(path), name)) return nullptr;
    return LoadSave_ReadFile(path, outSize);
}

static bool WriteAll(int descriptor, const char* data, int size)
{
    while (size > 0) {
        ssize_t written = write(descriptor, data, size_t(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        data += written;
        size -= int(written);
    }
    return true;
}

// The bytes go to a new file beside the target, which replaces the target only once it is complete.
bool LoadSave_WriteFile(const char* path, const void* data, int size)
{
    if (path == nullptr || path[0] == '\0' || size < 0 || (size > 0 && data == nullptr)) {
        errno = EINVAL;
        return false;
    }
    if (strlen(path) >= LOADSAVE_PATH_SIZE) {
        errno = ENAMETOOLONG;
        return false;
    }

    static std::atomic<unsigned> s_Counter{0};
    char temporary[LOADSAVE_PATH_SIZE + 48];
    int descriptor = -1;
    for (int attempt = 0; attempt < 16 && descriptor < 0; attempt++) {
        snprintf(temporary, sizeof(temporary), "%s.tmp%d_%u", path, int(getpid()), s_Counter++);
        descriptor = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) return false;
    }
    if (descriptor < 0) return false;

    // The first failure's errno is the reason given back, not what the clean-up sets.
    bool written = WriteAll(descriptor, static_cast<const char*>(data), size) && fsync(descriptor) == 0;
    int reason = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (written && rename(temporary, path) == 0) return true;
    if (written) reason = errno;
    unlink(temporary);
    errno = reason;
    return false;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int size)
{
    char path[LOADSAVE_PATH_SIZE - 1];
    NameResult result = SaveFileName(path, sizeof(path), name);
    if (result != NameResult::OK) {
        errno = result == NameResult::TOO_LONG ? ENAMETOOLONG : EACCES;
        return false;
    }
    File_CreateParentDirectory(path);
    return LoadSave_WriteFile(path, data, size);
}

bool LoadSave_CanOpenForReading(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    fclose(file);
    return true;
}

namespace {

// INI files read from the save area when the file is there, else from the bundle.
void* ReadIniFile(const char* name, int* size)
{
    return LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, size) : LoadSave_ReadBundleFile(name, size);
}

// The base library reaches files through this hook, set before anything runs.
[[maybe_unused]] const bool s_IniFileAccessSet = (IniFile_SetFileAccess({ReadIniFile, LoadSave_WriteSaveFile}), true);

}  // namespace

bool LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    return LoadSave_SaveFileName(path, sizeof(path), name) && LoadSave_CanOpenForReading(path);
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    return LoadSave_BundleFileName(path, sizeof(path), name) && LoadSave_CanOpenForReading(path);
}

void LoadSave_ReadIniOptions(IniFile*) {}

// ---------------------------------------------------------------------------------------------------
// Buffered file handles
// ---------------------------------------------------------------------------------------------------

static SFileHandle* NewHandle(IBuffer* buffer)
{
    SFileHandle* handle =
        static_cast<SFileHandle*>(MemoryManager::Alloc(sizeof(SFileHandle), __FILE__, __LINE__, true));
    handle->buffer = buffer;
    return handle;
}

SFileHandle* LoadSave_FOpen(const char* name, const char* mode)
{
    bool text = false, read = false, write = false, append = false;
    for (const char* m = mode != nullptr ? mode : ""; *m != '\0'; m++) {
        switch (*m) {
        case 'r': read = true; break;
        case 'w': case '+': write = true; break;
        case 'a': read = write = append = true; break;
        case 't': text = true; break;
        default: break;
        }
    }
    SFileHandle* handle = nullptr;
    if (read && name != nullptr) {
        int size = 0;
        void* bytes = LoadSave_ReadBundleFile(name, &size);
        if (bytes == nullptr) bytes = LoadSave_ReadSaveFile(name, &size);
        if (bytes != nullptr) {
            Buffer_Standard* buffer = new Buffer_Standard(size, BUFFER_GROW, 1);
            if (size > 0) memcpy(buffer->GetData(), bytes, size_t(size));
            const uint8_t* b = static_cast<const uint8_t*>(bytes);
            if (text && size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) buffer->Seek(0, 3);
            MemoryManager::Free(bytes);
            handle = NewHandle(buffer);
        }
    }
    if (write) {
        if (handle == nullptr) {
            handle = NewHandle(new Buffer_Standard(0, BUFFER_GROW, 1));
        } else if (append) {
            handle->buffer->Seek(2, 0);
        }
        handle->name = String_Duplicate(name);
        handle->writeBack = true;
    }
    if (handle != nullptr) handle->text = text;
    return handle;
}

bool LoadSave_FClose(SFileHandle* handle)
{
    if (handle == nullptr) return false;
    bool saved = true;
    if (handle->writeBack && handle->name != nullptr) {
        IBuffer* buffer = handle->buffer;
        // An empty file is written as such; Save's range clamping would otherwise keep one byte.
        saved = buffer->GetUsedSize() > 0 ? buffer->Save(handle->name, 0, buffer->GetUsedSize())
                                          : LoadSave_WriteSaveFile(handle->name, nullptr, 0);
    }
    MemoryManager::Free(handle->name);
    delete handle->buffer;
    MemoryManager::Free(handle);
    return saved;
}

int LoadSave_FTell(SFileHandle* handle)
{
    return handle->buffer->GetPosition();
}

int LoadSave_FSeek(SFileHandle* handle, int offset, int origin)
{
    if (origin < 0 || origin > 2) return handle->buffer->GetPosition();
    return handle->buffer->Seek(origin, offset);
}

bool LoadSave_FEof(SFileHandle* handle)
{
    return handle->buffer->GetPosition() >= handle->buffer->GetSize();
}

bool LoadSave_FEoln(SFileHandle* handle)
{
    if (LoadSave_FEof(handle)) return true;
    uint8_t c = handle->buffer->GetData()[handle->buffer->GetPosition()];
    return c == 13 || c == 10;
}

int LoadSave_FGetC(SFileHandle* handle)
{
    if (LoadSave_FEof(handle)) {
        handle->buffer->Seek(1, 1);
        return -1;
    }
    return int8_t(handle->buffer->ReadByte());
}

// A byte that strtod may consume in a number (in the "C" locale the runner keeps).
static bool NumberByte(uint8_t c)
{
    return isalnum(c) || c == '+' || c == '-' || c == '.' || c == '_' || c == '(' || c == ')';
}

int LoadSave_FReadReal(SFileHandle* handle, double* out)
{
    IBuffer* buffer = handle->buffer;
    const uint8_t* data = buffer->GetData();
    int size = buffer->GetSize();
    int position = buffer->GetPosition();
    while (position >= 0 && position < size && isspace(data[position])) position++;
    buffer->Seek(0, position);
    *out = 0.0;
    if (position < 0 || position >= size) return 0;
    // strtod runs on a terminated copy, so the parse stops at the buffer's end. The copy holds the run of
    // bytes that can belong to a number (digits, letters of exponents, hex, "inf" and "nan(...)", signs,
    // the point): strtod stops at the first byte outside it, so it consumes the same as on the whole rest.
    int length = 0;
    while (position + length < size && NumberByte(data[position + length])) length++;
    auto* number = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, false));
    memcpy(number, data + position, size_t(length));
    number[length] = '\0';
    char* end = number;
    double value = strtod(number, &end);
    int used = int(end - number);
    MemoryManager::Free(number);
    if (used == 0) return 0;
    *out = value;
    buffer->Seek(0, position + used);
    return used;
}

int LoadSave_FRead(void* dst, int size, int count, SFileHandle* handle)
{
    return handle->buffer->ReadBytes(dst, size, count);
}

int LoadSave_FWrite(const void* src, int size, int count, SFileHandle* handle)
{
    return handle->buffer->WriteBytes(src, size, count);
}

int LoadSave_FPutS(SFileHandle* handle, const char* text)
{
    if (text == nullptr || text[0] == '\0') return 0;
    size_t length = strlen(text);
    size_t bare = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bare++;
    }
    if (length + bare > size_t(INT32_MAX / 2)) return 0;
    if (bare == 0) return handle->buffer->WriteBytes(text, 1, int(length));
    char* converted = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + bare), __FILE__, __LINE__, false));
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted[out++] = '\r';
        converted[out++] = text[i];
    }
    int written = handle->buffer->WriteBytes(converted, 1, int(out));
    MemoryManager::Free(converted);
    return written;
}
