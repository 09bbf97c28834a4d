// Support_Stream: MemoryStream, the growable little-endian byte stream with compressed blocks and hex text.
#include "Files/Support/Support_Stream.h"

#include <zlib.h>

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

// zlib works through buffers of this size.
constexpr int Z_CHUNK = 16384;
// Block sizes of the memory manager are 32-bit; a stream stays below 2 GB.
constexpr int64_t MAX_STREAM_SIZE = INT32_MAX - 64;

// ---------------------------------------------------------------------------------------------------------
// Little-endian fields
// ---------------------------------------------------------------------------------------------------------

static void PutLE(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(value >> (8 * i));
}

static uint64_t GetLE(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

// ---------------------------------------------------------------------------------------------------------
// MemoryStream
// ---------------------------------------------------------------------------------------------------------

MemoryStream::MemoryStream(int capacity)
    : m_Shared(false), m_Size(capacity > 0 ? capacity : 0), m_Position(0), m_Buffer(nullptr)
{
    if (capacity > 0) {
        m_Buffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, true));
    }
}

MemoryStream::~MemoryStream()
{
    FreeBuffer();
}

void MemoryStream_Delete(MemoryStream* stream)
{
    delete stream;
}

void MemoryStream::FreeBuffer()
{
    if (m_Shared) return;
    MemoryManager::Free(m_Buffer);
    m_Buffer = nullptr;
    m_Size = 0;
}

int MemoryStream::Seek(int offset, int16_t origin)
{
    switch (origin) {
    case 0: m_Position = offset; break;
    case 1: m_Position += offset; break;
    case 2: m_Position = m_Size + offset; break;
    default: break;
    }
    return int(m_Position);
}

// Bytes that can be read at the position; none when the position lies outside the buffer.
int64_t MemoryStream::Remaining() const
{
    if (m_Buffer == nullptr || m_Position < 0 || m_Position >= m_Size) return 0;
    return m_Size - m_Position;
}

// Makes room for count bytes at the position: the size grows to at least double, or to exactly what is
// needed when that is more. A view never grows and is never written: its bytes belong to another stream.
bool MemoryStream::Grow(int64_t count)
{
    if (m_Shared || m_Position < 0) return false;
    int64_t needed = m_Position + count;
    if (needed <= m_Size) return true;
    int64_t size = needed > 2 * m_Size ? needed : 2 * m_Size;
    if (size > MAX_STREAM_SIZE) size = needed;
    if (size > MAX_STREAM_SIZE) return false;
    auto* buffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_Buffer, uint32_t(size), __FILE__, __LINE__));
    if (buffer == nullptr) return false;
    // A block that was bigger than the stream (after FromHexString) may hold old bytes: the new part reads as zeros.
    memset(buffer + m_Size, 0, size_t(size - m_Size));
    m_Buffer = buffer;
    m_Size = size;
    return true;
}

int MemoryStream::Write(const void* source, int length)
{
    if (source == nullptr || length <= 0 || !Grow(length)) return 0;
    memcpy(m_Buffer + m_Position, source, size_t(length));
    m_Position += length;
    return length;
}

int MemoryStream::Reserve(int count)
{
    if (count < 1 || !Grow(count)) return 0;
    return count;
}

int MemoryStream::Read(void* destination, int length)
{
    if (destination == nullptr || length <= 0) return 0;
    int64_t count = Remaining();
    if (count > length) count = length;
    if (count < 1) return 0;
    memcpy(destination, m_Buffer + m_Position, size_t(count));
    m_Position += count;
    return int(count);
}

// A field cut short by the end of the data reads as 0 and uses up what was left.
int32_t MemoryStream::ReadInteger()
{
    int64_t remaining = Remaining();
    if (remaining == 0) return 0;
    if (remaining < 4) {
        m_Position = m_Size;
        return 0;
    }
    int32_t value = int32_t(uint32_t(GetLE(m_Buffer + m_Position, 4)));
    m_Position += 4;
    return value;
}

double MemoryStream::ReadReal()
{
    int64_t remaining = Remaining();
    if (remaining == 0) return 0.0;
    if (remaining < 8) {
        m_Position = m_Size;
        return 0.0;
    }
    uint64_t bits = GetLE(m_Buffer + m_Position, 8);
    m_Position += 8;
    double value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

bool MemoryStream::ReadBoolean()
{
    return ReadInteger() != 0;
}

// A length word read from the data must fit in what follows it; a damaged one ends the reading there,
// without a word: the reader's own result tells its caller.
int64_t MemoryStream::CheckedLength(int32_t length)
{
    if (length >= 0 && length <= Remaining()) return length;
    if (m_Position < m_Size) m_Position = m_Size;
    return -1;
}

void MemoryStream::ReadString(char** out)
{
    *out = nullptr;
    uint8_t word[4];
    if (Read(word, 4) < 4) return;
    int32_t length = int32_t(uint32_t(GetLE(word, 4)));
    if (length == 0 || CheckedLength(length) < 0) return;
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, true));
    Read(text, length);
    *out = text;
}

char* MemoryStream::ReadNewString()
{
    char* text;
    ReadString(&text);
    return text;
}

MemoryStream* MemoryStream::ReadSubStream()
{
    int32_t length = ReadInteger();
    auto* stream = new MemoryStream(0);
    if (length == 0 || CheckedLength(length) < 0) return stream;
    stream->CopyFrom(this, length, false);
    stream->m_Position = 0;
    return stream;
}

void MemoryStream::SkipBlock()
{
    int32_t length = ReadInteger();
    if (CheckedLength(length) >= 0) m_Position += length;
}

void MemoryStream::WriteInteger(int32_t value)
{
    if (Reserve(4) == 0) return;
    PutLE(m_Buffer + m_Position, uint32_t(value), 4);
    m_Position += 4;
}

void MemoryStream::WriteReal(double value)
{
    if (Reserve(8) == 0) return;
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    PutLE(m_Buffer + m_Position, bits, 8);
    m_Position += 8;
}

void MemoryStream::WriteBoolean(bool value)
{
    WriteInteger(value ? 1 : 0);
}

void MemoryStream::WriteString(const char* text)
{
    int length = text != nullptr ? int(strlen(text)) : 0;
    WriteInteger(length);
    if (length > 0) Write(text, length);
}

// length 0 copies the whole source from its start; share makes this stream a view of the next length
// bytes of the source; otherwise the next length bytes (no more than are left) are copied.
int64_t MemoryStream::CopyFrom(MemoryStream* source, int64_t length, bool share)
{
    if (source == nullptr || source == this) return 0;
    if (length == 0) {
        source->m_Position = 0;
        int written = source->m_Buffer != nullptr ? Write(source->m_Buffer, int(source->m_Size)) : 0;
        source->m_Position = source->m_Size;
        return written;
    }
    int64_t count = source->Remaining();
    if (length < count) count = length < 0 ? 0 : length;
    if (share) {
        FreeBuffer();
        m_Shared = true;
        m_Buffer = count > 0 ? source->m_Buffer + source->m_Position : nullptr;
        m_Size = count;
        m_Position = count;
        source->m_Position += count;
        return count;
    }
    int written = count > 0 ? Write(source->m_Buffer + source->m_Position, int(count)) : 0;
    source->m_Position += count;
    return written;
}

// The save area is asked first, then the bundle.
void MemoryStream::LoadFromFile(const char* name, int skip)
{
    FreeBuffer();
    if (m_Shared) {
        m_Shared = false;
        m_Buffer = nullptr;
        m_Size = 0;
    }
    int fileSize = 0;
    void* image = nullptr;
    if (LoadSave_SaveFileExists(name)) {
        image = LoadSave_ReadSaveFile(name, &fileSize);
    } else if (LoadSave_BundleFileExists(name)) {
        image = LoadSave_ReadBundleFile(name, &fileSize);
    }
    if (image == nullptr) return;
    if (skip >= 0 && skip < fileSize) {
        m_Size = fileSize - skip;
        m_Buffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(m_Size), __FILE__, __LINE__, true));
        memcpy(m_Buffer, static_cast<uint8_t*>(image) + skip, size_t(m_Size));
    }
    MemoryManager::Free(image);
}

// Writes the bytes before the position to the path as it stands; false when the file was not written whole.
bool MemoryStream::SaveToFile(const char* path)
{
    if (m_Buffer == nullptr) return false;
    int64_t count = m_Position < m_Size ? m_Position : m_Size;
    return LoadSave_WriteFile(path, m_Buffer, count > 0 ? int(count) : 0);
}

void MemoryStream::WriteCompressed(MemoryStream* source)
{
    if (source == nullptr) return;
    int64_t saved = source->m_Position;
    source->m_Position = 0;
    MemoryStream deflated(0);
    ZDeflateStream(source, &deflated, Z_DEFAULT_COMPRESSION);
    WriteInteger(int32_t(deflated.m_Position));
    Write(deflated.m_Buffer, int(deflated.m_Position));
    source->m_Position = saved;
}

void MemoryStream::ToHexString(char** out)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    *out = nullptr;
    int64_t count = m_Position < m_Size ? m_Position : m_Size;
    if (count <= 0 || m_Buffer == nullptr) return;
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(2 * count + 1), __FILE__, __LINE__, true));
    for (int64_t i = 0; i < count; i++) {
        text[2 * i] = DIGITS[m_Buffer[i] >> 4];
        text[2 * i + 1] = DIGITS[m_Buffer[i] & 15];
    }
    *out = text;
}

static bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The low four bits, plus 9 for letters (bit 6 set): 0-9 for the digits and 10-15 for both cases of A-F.
static uint8_t HexValue(char c)
{
    return uint8_t((c & 0x0F) + ((c & 0x40) != 0 ? 9 : 0));
}

void MemoryStream::FromHexString(const char* hex)
{
    if (hex == nullptr || hex[0] == '\0' || m_Shared) return;
    size_t pairs = strlen(hex) / 2;
    int64_t count = 0;
    for (size_t i = 0; i < pairs; i++) {
        if (IsHexDigit(hex[2 * i]) && IsHexDigit(hex[2 * i + 1])) count++;
    }
    if (count > MAX_STREAM_SIZE) return;
    if (count > 0) {
        auto* buffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_Buffer, uint32_t(count), __FILE__, __LINE__));
        if (buffer == nullptr) return;
        m_Buffer = buffer;
    }
    m_Size = count;
    m_Position = 0;
    for (int64_t i = 0; i < count; i++) {
        m_Buffer[i] = uint8_t(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
    }
}

void Scramble_BuildTables(int seed, uint8_t forward[256], uint8_t inverse[256])
{
    for (int i = 0; i < 256; i++) forward[i] = uint8_t(i);
    uint32_t state = uint32_t(seed);
    for (int i = 255; i > 0; i--) {
        state = state * 1103515245u + 12345u;
        int j = int((state >> 16) % uint32_t(i + 1));
        uint8_t swap = forward[i];
        forward[i] = forward[j];
        forward[j] = swap;
    }
    for (int i = 0; i < 256; i++) inverse[forward[i]] = uint8_t(i);
}

// length below 1 runs from start to the end of the buffer; the range is kept inside the buffer.
void MemoryStream::Unscramble(int seed, int start, int length)
{
    if (m_Shared || m_Buffer == nullptr || start < 0 || start >= m_Size) return;
    int64_t end = length < 1 ? m_Size : int64_t(start) + length;
    if (end > m_Size) end = m_Size;
    uint8_t forward[256];
    uint8_t inverse[256];
    Scramble_BuildTables(seed, forward, inverse);
    for (int64_t i = start; i < end; i++) m_Buffer[i] = inverse[m_Buffer[i]];
}

// ---------------------------------------------------------------------------------------------------------
// Compressed blocks
// ---------------------------------------------------------------------------------------------------------

static voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    uint64_t bytes = uint64_t(items) * size;
    if (bytes == 0 || bytes > UINT32_MAX) return Z_NULL;
    return MemoryManager::Alloc(uint32_t(bytes), __FILE__, __LINE__, true);
}

static void ZFree(voidpf, voidpf block)
{
    MemoryManager::Free(block);
}

int ZInflateStream(MemoryStream* source, MemoryStream* destination)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.zalloc = ZAlloc;
    stream.zfree = ZFree;
    int status = inflateInit(&stream);
    if (status != Z_OK) return status;

    uint8_t input[Z_CHUNK];
    uint8_t output[Z_CHUNK];
    bool ended = false;
    while (!ended) {
        memset(input, 0, sizeof(input));
        memset(output, 0, sizeof(output));
        int got = source->Read(input, Z_CHUNK);
        if (got <= 0) break;
        stream.next_in = input;
        stream.avail_in = uInt(got);
        do {
            stream.next_out = output;
            stream.avail_out = Z_CHUNK;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return status;
            }
            int produced = Z_CHUNK - int(stream.avail_out);
            if (produced > 0 && destination->Write(output, produced) != produced) {
                inflateEnd(&stream);
                return -1;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return ended ? Z_OK : Z_DATA_ERROR;
}

int ZDeflateStream(MemoryStream* source, MemoryStream* destination, int level)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    int status = deflateInit(&stream, level);
    if (status != Z_OK) return status;

    uint8_t input[Z_CHUNK];
    uint8_t output[Z_CHUNK];
    int flush;
    do {
        int got = source->Read(input, Z_CHUNK);
        // The last round finishes the stream: the source is used up (or cannot be read any further).
        flush = (got < Z_CHUNK || source->GetPosition() >= source->GetSize()) ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = input;
        stream.avail_in = uInt(got > 0 ? got : 0);
        do {
            stream.next_out = output;
            stream.avail_out = Z_CHUNK;
            deflate(&stream, flush);
            int produced = Z_CHUNK - int(stream.avail_out);
            if (produced > 0 && destination->Write(output, produced) != produced) {
                deflateEnd(&stream);
                return -1;
            }
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return 0;
}

MemoryStream* ZDecompressStream(MemoryStream* source)
{
    if (source == nullptr) return nullptr;
    auto* output = new MemoryStream(0);
    MemoryStream view(0);
    int32_t length = source->ReadInteger();
    // A length beyond what the source holds marks a damaged block: it is not inflated.
    bool whole = length > 0 && view.CopyFrom(source, length, true) == length;
    view.SetPosition(0);
    g_Console.Output("ZDecompressStream %d\n", length);
    if (!whole || ZInflateStream(&view, output) != 0) {
        delete output;
        return nullptr;
    }
    g_Console.Output("Done ZDecompressStream\n");
    output->SetPosition(0);
    return output;
}
