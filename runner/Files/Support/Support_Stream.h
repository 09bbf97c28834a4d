// Support_Stream: MemoryStream, the growable little-endian byte stream with compressed blocks and hex text.
#pragma once

#include <cstdint>

// A stream owns a block of the memory manager, or is a read-only view into another stream's block.
// Integers are 4 bytes and reals 8 bytes, little-endian; strings and sub-streams carry a 4-byte length;
// a compressed block is a 4-byte length and one zlib stream.
class MemoryStream {
public:
    explicit MemoryStream(int capacity);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    void FreeBuffer();

    uint8_t* GetBuffer() const { return m_Buffer; }
    int GetPosition() const { return int(m_Position); }
    int GetSize() const { return int(m_Size); }
    bool IsShared() const { return m_Shared; }
    void SetPosition(int position) { m_Position = position; }
    int Seek(int offset, int16_t origin);

    int Write(const void* source, int length);
    int WriteBuffer(const void* source, int length) { return Write(source, length); }
    int Reserve(int count);
    int Read(void* destination, int length);
    int ReadBuffer(void* destination, int length) { return Read(destination, length); }

    int32_t ReadInteger();
    double ReadReal();
    bool ReadBoolean();
    void ReadString(char** out);
    char* ReadNewString();
    MemoryStream* ReadSubStream();
    void SkipBlock();

    void WriteInteger(int32_t value);
    void WriteReal(double value);
    void WriteBoolean(bool value);
    void WriteString(const char* text);

    int64_t CopyFrom(MemoryStream* source, int64_t length, bool share);
    void LoadFromFile(const char* name, int skip);
    bool SaveToFile(const char* path);
    void WriteCompressed(MemoryStream* source);
    void ToHexString(char** out);
    void FromHexString(const char* hex);
    void Unscramble(int seed, int start, int length);

private:
    bool Grow(int64_t count);
    int64_t Remaining() const;
    int64_t CheckedLength(int32_t length);

    bool m_Shared;
    int64_t m_Size;
    int64_t m_Position;
    uint8_t* m_Buffer;
};

// Destroys and deletes a stream; null is allowed.
void MemoryStream_Delete(MemoryStream* stream);

// Reads one compressed block at the source's position: a new stream of the inflated bytes at position 0,
// or null when the block does not inflate.
MemoryStream* ZDecompressStream(MemoryStream* source);

// Inflate or deflate a whole zlib stream from the source's position into the destination; 0 on success.
int ZInflateStream(MemoryStream* source, MemoryStream* destination);
int ZDeflateStream(MemoryStream* source, MemoryStream* destination, int level);

// The byte permutation of a seed and its inverse; scrambled data maps each byte b to forward[b].
void Scramble_BuildTables(int seed, uint8_t forward[256], uint8_t inverse[256]);
