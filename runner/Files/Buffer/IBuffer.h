// IBuffer: byte buffers with a position, a type, an alignment and typed access, and the pool of buffer ids.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// Growth policy of a buffer at the end of its block.
enum EBufferType : int {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

// Data types of the typed operations, as scripts number them.
enum EBufferDataType : int {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// Bytes of one element of the data type; 0 for strings, texts, f16 and unknown numbers.
int Buffer_SizeOfType(int type);
// The alignment a request gives: its low 9 bits rounded up to a power of two (0, 512 and 1024 give 1).
int Buffer_RoundAlignment(int alignment);
// Whether a raw block of size bytes (below 0: none) and the rounded alignment fits one memory-manager block
// and an int.
bool Buffer_RawBlockFits(int size, int alignment);

// A block of bytes with a read and write position. Multi-byte values are little-endian at any address.
// Virtual operations in slot order: destructors, Write, Read, Seek, Peek, Poke, Save, Load, Base64Encode,
// Base64Decode, MD5, SHA1, Resize, Copy, Fill, GetSurface, SetSurface.
// The serial of the next buffer made.
uint32_t IBuffer_NextSerial();

class IBuffer {
public:
    // size 0, no block, alignment 1, a grow buffer.
    IBuffer();
    // A zero-filled block of size bytes; the caller gives a size whose raw block fits (Buffer_RawBlockFits).
    IBuffer(int size, int type, int alignment);
    // A buffer over existing bytes, released with the buffer when owns is set.
    IBuffer(void* bytes, int size, int type, int alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 done, -1 unsupported type or null text, -2 no room.
    virtual int Write(int type, const Value* value);
    // 0 (out holds the value, or real -3 past the end), -1 unsupported type.
    virtual int Read(int type, Value* out);
    // base 0 start, 1 relative, 2 from the end; the new position.
    virtual int Seek(int base, int offset);
    virtual void Peek(int offset, int type, Value* out);
    virtual void Poke(int offset, int type, const Value* value);
    // The clamped range written as a raw file into the save area; true when it was written.
    virtual bool Save(const char* name, int offset, int size);
    // A save-area or bundle file copied in at the destination offset; true when a file was read.
    virtual bool Load(const char* name, int sourceOffset, int size, int destOffset);
    // The clamped range as Base64 text; the text decoded into a capacity of 3/4 of its length + 4 zero-filled
    // bytes, all placed at the offset (false for a null text); lowercase hexadecimal digests of the range
    // (MD5 leaves out alone for an empty buffer).
    virtual void Base64Encode(Value* out, int offset, int size);
    virtual bool Base64Decode(const char* text, int destOffset, int size);
    virtual void MD5(Value* out, int offset, int size);
    virtual void SHA1(Value* out, int offset, int size);
    // Leaves the buffer as it is when no raw block of the new size can be made.
    virtual void Resize(int newSize);
    virtual void Copy(int sourceOffset, int size, IBuffer* destination, int destOffset);
    virtual void Fill(int offset, int size, int type, const Value* value);
    // Surface pixels (RGBA rows) copied into the buffer; the upload the other way is not supported by the
    // graphics back end. Both do nothing for a missing surface or a buffer too small.
    virtual void GetSurface(int surface, int mode, int offset, int rowGap);
    virtual void SetSurface(int surface, int offset, int rowGap);

    uint8_t* GetData() const { return m_data; }
    int GetSize() const { return m_size; }
    int GetUsedSize() const { return m_usedSize; }
    int GetPosition() const { return m_position; }
    int GetType() const { return m_type; }
    int GetAlignment() const { return m_alignment; }
    // Set by a typed read that found too few bytes (a number past the end, a text without its 0 byte);
    // kept until cleared, so that a reader of many items checks once whether all of them were there.
    bool GetReadShort() const { return m_readShort; }
    void ClearReadShort() { m_readShort = false; }
    // Users that hold the buffer (a sound made from it): deletion refuses a buffer in use.
    void AddUse() { m_useCount++; }
    void ReleaseUse()
    {
        if (m_useCount > 0) m_useCount--;
    }
    int GetUseCount() const { return m_useCount; }
    // Distinct for every buffer made in the run: a deleted buffer's id goes to the next buffer made, its
    // serial to none.
    uint32_t GetSerial() const { return m_serial; }

    // With -1 the position is taken; the used size is raised to it (set to it with force), capped at size.
    void UpdateUsedSize(int position, bool force);
    void WrapForward();
    void WrapBackward();
    // Unformatted moves at the position, without alignment; the number of bytes moved.
    int WriteBytes(const void* source, int itemSize, int count);
    int ReadBytes(void* destination, int itemSize, int count);
    // Copy into the buffer; the end offset, or -1 when nothing can be placed.
    int CopyFromMemory(const void* source, int sourceSize, int sourceOffset, int size, int destOffset, bool grow,
                       bool destWraps, bool sourceWraps);
    // 1, or 0 for a null source.
    int LoadFromMemory(const void* source, int sourceSize, int sourceOffset, int size, int destOffset);
    // The clamped range in a new memory-manager block (null for an empty range) and its length.
    uint8_t* CopyOutRange(int offset, int size, int* outLength);

    // Typed helpers through the scratch value.
    void WriteU32(uint32_t n);
    void WriteS32(int32_t n);
    void WriteF32(float f);
    void WriteF64(double d);
    void WriteU64(uint64_t n);
    void WriteS64(int64_t n);
    void WriteBool(bool b);
    // A null text is written as the one-character text of code 4.
    void WriteString(const char* text);
    int ReadByte();
    int32_t ReadS32();
    uint32_t ReadU32();
    float ReadF32();
    double ReadF64();
    bool ReadBool();
    // A new memory-manager text, or null for the null marker and for a failed read.
    char* ReadString();

protected:
    void AlignPosition();
    // Brings a wrap buffer's position below the size; false when the buffer has no bytes to wrap over.
    bool WrapPosition();
    void ReleaseBlock();

    uint8_t* m_rawBlock = nullptr;
    int32_t m_rawSize = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_type = BUFFER_GROW;
    int32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_phase = 0;
    Value m_scratch;
    bool m_ownsBlock = true;
    bool m_readShort = false;
    int32_t m_useCount = 0;
    uint32_t m_serial = IBuffer_NextSerial();
};

class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int size, int type, int alignment) : IBuffer(size, type, alignment) {}
    Buffer_Standard(void* bytes, int size, int type, int alignment, bool owns)
        : IBuffer(bytes, size, type, alignment, owns) {}
    ~Buffer_Standard() override = default;
};

// Single unsigned bytes only: no alignment, no wrapping, no growth; other data types answer -4.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int size, int type, int alignment) : IBuffer(size, type, alignment) {}
    ~Buffer_Fast() override = default;

    int Write(int type, const Value* value) override;
    int Read(int type, Value* out) override;
    void Peek(int offset, int type, Value* out) override;
    void Poke(int offset, int type, const Value* value) override;
};

// The plain-block copy of CopyFromMemory, without growth; the end offset or -1.
int Buffer_CopyMemory(uint8_t* dest, int destSize, const uint8_t* source, int sourceSize, int sourceOffset, int size,
                      int destOffset, bool destWraps, bool sourceWraps);

// ---------------------------------------------------------------------------------------------------
// The buffer pool: a buffer's id is its slot
// ---------------------------------------------------------------------------------------------------

// A new buffer in the lowest empty slot; an unknown type is a fatal runtime error and gives -1.
int BufferPool_Create(int size, int type, int alignment);
// A fixed buffer of alignment 1 over the bytes.
int BufferPool_CreateFromMemory(void* bytes, int size, bool owns);
// Null for a negative id, one beyond the pool or an empty slot.
IBuffer* BufferPool_Get(int id);
// A buffer in use is refused with the non-fatal report "Cannot delete buffer, it's in use".
void BufferPool_Delete(int id);
int BufferPool_FindFreeSlot();
int BufferPool_GetCapacity();
// Deletes every buffer and the pool itself (shut-down and tests).
void BufferPool_FreeAll();
