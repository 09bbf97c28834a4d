// IBuffer: byte buffers with a position, a type, an alignment and typed access, and the pool of buffer ids.
#include "Files/Buffer/IBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Implements byte buffers and the table that maps integer ids to them. A typed read or write first
// rounds m_position up to the alignment, then folds it into range for wrap buffers, then converts
// between a script value and raw bytes; writes also raise m_usedSize. m_phase remembers how
// earlier laps of a wrap buffer shifted the alignment, so it has to change together with the
// position. Bulk copies settle the source range, then the destination range, and only then move
// bytes. Growth goes through Resize, which swaps the memory block, while the typed helpers near
// the end share the one m_scratch value.
const char* const BUFFER_FILE = "IBuffer";

// The text that stands for a null text in the buffer.
const char NULL_TEXT_MARKER[] = "\x04";

// The real a numeric value stands for.
double NumberOf(const Value* v)
{
    // Int64 values above 2^53 can lose low digits here, because a double holds 53 significant
    // bits. Strings, arrays and undefined count as 0 instead of being parsed.
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return v->real;
    case VALUE_INT32: return v->i32;
    case VALUE_INT64: return double(v->i64);
    case VALUE_STRING:
    case VALUE_ARRAY:
    case VALUE_UNDEFINED: return 0.0;
    default: return Value_ToReal(v);
    }
}

// Encodes one element of a numeric type (1 to 6, 8 to 10, 12) into bytes; the byte count.
int EncodeNumber(int type, const Value* value, uint8_t bytes[8])
{
    double d = NumberOf(value);
    switch (type) {
    case BUFFER_U8:
    // The cast keeps the low 8 bits, so out-of-range numbers wrap instead of clamping: 300 is
    // stored as 44 and -1 as 255. The 16-bit case below works the same way.
    case BUFFER_S8: bytes[0] = uint8_t(Real_ToInt32(d)); return 1;
    case BUFFER_U16:
    case BUFFER_S16: {
        uint16_t n = uint16_t(Real_ToInt32(d));
        std::memcpy(bytes, &n, 2);
        return 2;
    }
    case BUFFER_U32: {
        // Real_ToInt32 gives a signed result, so numbers from 2^31 up are converted less 2^31 and
        // get the top bit back by the OR: 3000000000 becomes 852516352, and with 0x80000000 set it
        // is 3000000000 again.
        uint32_t n = d < 2147483648.0 ? uint32_t(Real_ToInt32(d)) : (uint32_t(Real_ToInt32(d - 2147483648.0)) | 0x80000000u);
        std::memcpy(bytes, &n, 4);
        return 4;
    }
    case BUFFER_S32: {
        int32_t n = Real_ToInt32(d);
        std::memcpy(bytes, &n, 4);
        return 4;
    }
    case BUFFER_F32: {
        float f = float(d);
        std::memcpy(bytes, &f, 4);
        return 4;
    }
    case BUFFER_F64: std::memcpy(bytes, &d, 8); return 8;
    // The threshold is strict: 0.5 is stored as 0 and 0.6 as 1.
    case BUFFER_BOOL: bytes[0] = d > 0.5 ? 1 : 0; return 1;
    // Taken straight from the integer field and not from d, since a trip through a double would
    // round large 64-bit numbers.
    case BUFFER_U64: std::memcpy(bytes, &value->i64, 8); return 8;
    default: return 0;
    }
}

// Decodes the bytes of a numeric type into out (real 0 first).
void DecodeNumber(int type, const uint8_t* bytes, Value* out)
{
    Value_SetReal(out, 0.0);
    switch (type) {
    case BUFFER_U8: out->real = bytes[0]; break;
    // The int8_t cast restores the sign: a stored byte of 200 reads back as -56.
    case BUFFER_S8: out->real = int8_t(bytes[0]); break;
    case BUFFER_U16: { uint16_t n; std::memcpy(&n, bytes, 2); out->real = n; break; }
    case BUFFER_S16: { int16_t n; std::memcpy(&n, bytes, 2); out->real = n; break; }
    case BUFFER_U32: { uint32_t n; std::memcpy(&n, bytes, 4); out->real = n; break; }
    case BUFFER_S32: { int32_t n; std::memcpy(&n, bytes, 4); out->real = n; break; }
    case BUFFER_F32: { float f; std::memcpy(&f, bytes, 4); out->real = f; break; }
    case BUFFER_F64: std::memcpy(&out->real, bytes, 8); break;
    case BUFFER_BOOL: out->real = bytes[0]; break;
    case BUFFER_U64: std::memcpy(&out->i64, bytes, 8); break;
    default: break;
    }
}

// The range tests lean on the numeric order of the type constants. Types that fall in the gaps,
// text types among them, are rejected here, so EncodeNumber and DecodeNumber do not reach their
// default cases through Write, Peek, Poke or Fill.
bool IsNumericType(int type)
{
    return (type >= BUFFER_U8 && type <= BUFFER_S32) || (type >= BUFFER_F32 && type <= BUFFER_BOOL) ||
           type == BUFFER_U64;
}

// Non-negative remainder.
int Mod(int64_t a, int b)
{
    // The C++ remainder takes the sign of the dividend, so a negative one is shifted up by b: -3
    // with b = 8 gives 5. b must be positive; callers rule out an empty buffer first, and
    // alignments are at least 1.
    int64_t r = a % b;
    return int(r < 0 ? r + b : r);
}

// The pool.
IBuffer** g_Pool = nullptr;
// Number of slots in g_Pool. An id is an index below this number, and a null slot is free.
int g_PoolCapacity = 0;

}  // namespace

// Size in bytes of one element. Text types and unknown types give 0, which callers must not take
// for a real element size.
int Buffer_SizeOfType(int type)
{
    switch (type) {
    case BUFFER_U8: case BUFFER_S8: case BUFFER_BOOL: return 1;
    case BUFFER_U16: case BUFFER_S16: return 2;
    case BUFFER_U32: case BUFFER_S32: case BUFFER_F32: return 4;
    case BUFFER_F64: case BUFFER_U64: return 8;
    default: return 0;
    }
}

// Rounds up to a power of two between 1 and 512. The result is at least 1, so it can serve as a
// divisor everywhere in this class.
int Buffer_RoundAlignment(int alignment)
{
    // Only the low nine bits count: 5 rounds to 8 and 511 to 512, while 512 is masked to 0 and
    // ends up as 1.
    alignment &= 511;
    int rounded = 1;
    while (rounded < alignment) rounded <<= 1;
    return rounded;
}

// Tells whether size plus padding stays within an int. The constructor adds the two as plain ints,
// so BufferPool_Create asks this first; the sum here is done in 64 bits so that the test itself
// cannot overflow.
bool Buffer_RawBlockFits(int size, int alignment)
{
    // The memory manager's largest block is 0x7FFFFFFF bytes, which is also the largest int.
    return int64_t(size < 0 ? 0 : size) + Buffer_RoundAlignment(alignment) <= int64_t(INT32_MAX);
}

// ---------------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------------

uint32_t IBuffer_NextSerial()
{
    // The pre-increment makes 1 the first serial, and 0 is not handed out until the 32-bit counter
    // wraps round. The atomic gives concurrent callers different numbers.
    static std::atomic<uint32_t> s_Serial{0};
    return ++s_Serial;
}

IBuffer::IBuffer() = default;

// Allocates alignment extra bytes so that m_data can be moved up to an aligned address inside the
// block. The full size counts as used from the start. The caller has to make sure that size plus
// rounded alignment fits an int, as Buffer_RawBlockFits checks.
IBuffer::IBuffer(int size, int type, int alignment)
{
    if (size < 0) size = 0;
    m_alignment = Buffer_RoundAlignment(alignment);
    m_type = type;
    m_rawSize = size + m_alignment;
    m_rawBlock = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(m_rawSize), BUFFER_FILE, __LINE__, true));
    uintptr_t address = reinterpret_cast<uintptr_t>(m_rawBlock);
    // With alignment 16 and an address that leaves remainder 8, the data starts 8 bytes in. With
    // remainder 0 the inner term is 16 and the outer modulo turns it into 0, so an aligned block
    // is not shifted.
    m_data = m_rawBlock + ((m_alignment - address % m_alignment) % m_alignment);
    m_size = size;
    m_usedSize = size;
}

// Wraps existing memory without copying it. The address is taken as it comes, so the alignment
// here governs positions within the buffer and not the address of its first byte. With owns false
// the memory has to outlive its use by the buffer.
IBuffer::IBuffer(void* bytes, int size, int type, int alignment, bool owns)
{
    m_rawBlock = static_cast<uint8_t*>(bytes);
    m_data = m_rawBlock;
    m_size = size < 0 ? 0 : size;
    m_rawSize = m_size;
    m_alignment = Buffer_RoundAlignment(alignment);
    m_type = type;
    m_usedSize = m_size;
    m_ownsBlock = owns;
}

IBuffer::~IBuffer()
{
    ReleaseBlock();
    Value_Free(&m_scratch);
}

// Frees the raw block and not m_data, which may point some bytes into it. Borrowed memory is
// merely forgotten. m_size is left as it was, so a caller that keeps the buffer alive must install
// a new block at once, as Resize does.
void IBuffer::ReleaseBlock()
{
    if (m_ownsBlock) MemoryManager::Free(m_rawBlock);
    m_rawBlock = nullptr;
    m_data = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Position, alignment and wrapping
// ---------------------------------------------------------------------------------------------------

void IBuffer::UpdateUsedSize(int position, bool force)
{
    // -1 stands for the current position. Without force the used size is a high-water mark that
    // can only rise; with force it may also drop. Either way it is cut to m_size.
    if (position == -1) position = m_position;
    if (force || position > m_usedSize) m_usedSize = position;
    if (m_usedSize > m_size) m_usedSize = m_size;
}

// Accounts for one lap forward. m_phase is the distance of byte 0 from an aligned spot, as if the
// laps lay end to end: with size 10 and alignment 4, one lap makes the phase 2.
void IBuffer::WrapForward()
{
    m_phase = Mod(int64_t(m_phase) + m_size, m_alignment);
}

// Undoes one WrapForward. With size 10 and alignment 4, phase 2 becomes (2 + 4 - 2) mod 4 = 0.
// Adding the alignment first keeps the sum from going negative.
void IBuffer::WrapBackward()
{
    m_phase = Mod(int64_t(m_phase) + m_alignment - (m_size % m_alignment), m_alignment);
}

// Rounds the position up as counted over all laps and then takes the phase off again. With
// alignment 4, phase 2 and position 1, the sum 3 rounds to 4 and the position becomes 2. The
// result may lie at or past the end, so callers wrap or test it afterwards.
void IBuffer::AlignPosition()
{
    int64_t p = int64_t(m_position) + m_phase;
    p = (p + m_alignment - 1) / m_alignment * m_alignment;
    int64_t aligned = p - m_phase;
    m_position = aligned > INT32_MAX ? INT32_MAX : int32_t(aligned);
}

// Folds the position of a wrap buffer back into range, one lap at a time so that the phase
// follows. Other buffer types pass through unchanged, even when their position is past the end.
bool IBuffer::WrapPosition()
{
    if (m_type != BUFFER_WRAP) return true;
    // Without this test an empty wrap buffer would subtract 0 for ever in the loop below.
    if (m_size < 1) return false;
    while (m_position >= m_size) {
        WrapForward();
        m_position -= m_size;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Typed access at the position
// ---------------------------------------------------------------------------------------------------

int IBuffer::Write(int type, const Value* value)
{
    // Returns 0 when written, -1 for null text or a type that cannot be written, and -2 when there
    // is no room. Aligning comes before wrapping because it can push the position over the end:
    // with size 10 and alignment 4, position 9 goes to 12 and then to 2 with phase 2, which is
    // still aligned. The position stays aligned even when the write then fails.
    AlignPosition();
    if (!WrapPosition()) return -2;
    // A grow buffer may start at or beyond its end, because the block is enlarged further down.
    // For the other types there is nothing left to write into.
    if (m_position >= m_size && m_type != BUFFER_GROW) return -2;

    uint8_t number[8];
    const uint8_t* bytes = number;
    int n;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const char* text = Value_GetText(value);
        if (text == nullptr) return -1;
        // A string stores its terminating zero and a text does not, so reading a text back depends
        // on what follows it.
        size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
        if (length > size_t(INT32_MAX)) return -2;
        n = int(length);
        bytes = reinterpret_cast<const uint8_t*>(text);
    } else if (IsNumericType(type)) {
        n = EncodeNumber(type, value, number);
    } else {
        return -1;
    }

    if (int64_t(m_position) + n > m_size) {
        if (m_type == BUFFER_GROW) {
            // Doubling keeps a run of small writes from reallocating each time: size 16, position
            // 14 and 8 bytes need 22, so the buffer becomes 32. It starts from 1 because doubling
            // 0 would not end.
            int64_t newSize = m_size < 1 ? 1 : m_size;
            while (newSize < int64_t(m_position) + n) newSize *= 2;
            // Resize returns without a change or an error for such a size, so without this test
            // the copy below would run past the block.
            if (newSize > INT32_MAX - m_alignment) return -2;  // no raw block of that size fits an int
            Resize(int(newSize));
        } else if (m_type != BUFFER_WRAP) {
            return -2;
        }
    }
    // Only u8 and s8 leave the position at the size of a wrap buffer (the next operation wraps it); every
    // other type, a one-byte bool or an empty string included, restarts at 0 as soon as it reaches the end.
    if (m_type == BUFFER_WRAP && type != BUFFER_U8 && type != BUFFER_S8) {
        for (int i = 0; i < n; ++i) {
            m_data[m_position++] = bytes[i];
            if (m_position >= m_size) {
                WrapForward();
                m_position = 0;
            }
        }
    } else {
        std::memcpy(m_data + m_position, bytes, size_t(n));
        m_position += n;
    }
    // The position is final at this point, so -1 records the end of what was just written.
    UpdateUsedSize(-1, false);
    return 0;
}

// Running past the end still returns 0: out then holds -3 and m_readShort is set. Since -3 can
// also be real data, the flag is what tells them apart, and nothing here clears it. A type that
// cannot be read returns -1 with out at 0.
int IBuffer::Read(int type, Value* out)
{
    Value_SetReal(out, 0.0);
    AlignPosition();
    if (!WrapPosition() || m_position >= m_size) {
        out->real = -3;
        m_readShort = true;
        return 0;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        // Text stops at the used size and not at the capacity, so bytes that were never written do
        // not become part of it.
        int end = m_usedSize < m_size ? m_usedSize : m_size;
        int stop = m_position;
        while (stop < end && m_data[stop] != 0) ++stop;
        // A string is expected to end in a zero byte, so a missing one marks the read as short
        // although the text is still delivered. A text may simply run to the end.
        if (type == BUFFER_STRING && stop >= end) m_readShort = true;
        int length = stop > m_position ? stop - m_position : 0;
        // The extra byte is the terminator. It is not written explicitly, so the block has to come
        // back zero-filled.
        char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, BUFFER_FILE, __LINE__, true));
        if (length > 0) std::memcpy(text, m_data + m_position, size_t(length));
        Value_SetStringOwned(out, text);
        // Steps over the terminator as well. Without one the position may land one past the end,
        // which the next access wraps or refuses.
        m_position += length + 1;
        return 0;
    }
    int n = Buffer_SizeOfType(type);
    if (int64_t(m_position) + n > m_size && m_type != BUFFER_WRAP) {
        out->real = -3;
        m_readShort = true;
        return 0;
    }
    uint8_t bytes[8] = {0};
    // A value may straddle the end of a wrap buffer, so it is gathered byte by byte. Unlike in
    // Write, a single byte also restarts the position at 0 here.
    if (m_type == BUFFER_WRAP) {
        for (int i = 0; i < n; ++i) {
            bytes[i] = m_data[m_position++];
            if (m_position >= m_size) {
                WrapForward();
                m_position = 0;
            }
        }
    } else {
        std::memcpy(bytes, m_data + m_position, size_t(n));
        m_position += n;
    }
    if (!IsNumericType(type)) return -1;
    DecodeNumber(type, bytes, out);
    return 0;
}

// Base 0 counts from the start, 1 from the current position and 2 backwards from the end; another
// base changes nothing. Returns the resulting position.
int IBuffer::Seek(int base, int offset)
{
    switch (base) {
    case 0:
        // There is no upper limit here, so the position may lie past the end; a grow buffer then
        // extends on the next write.
        m_position = offset < 0 ? 0 : offset;
        // An absolute position belongs to the first lap, so the shift left by earlier laps is
        // dropped.
        m_phase = 0;
        break;
    case 1: {
        int64_t p = int64_t(m_position) + offset;
        // Whole laps are taken one by one so that m_phase moves along: with size 10, position 8
        // and offset 5, 13 becomes 3 after one WrapForward.
        if (m_type == BUFFER_WRAP && m_size >= 1) {
            while (p >= m_size) {
                WrapForward();
                p -= m_size;
            }
            while (p < 0) {
                WrapBackward();
                p += m_size;
            }
        } else if (p < 0) {
            p = 0;
        }
        m_position = p > INT32_MAX ? INT32_MAX : int32_t(p);
        break;
    }
    case 2:
        if (offset < 0) offset = 0;
        if (offset > m_size) offset = m_size;
        // With size 100, offset 10 gives position 90 and offset 0 gives 100, just past the last
        // byte.
        m_position = m_size - offset;
        m_phase = 0;
        break;
    default:
        break;
    }
    return m_position;
}

// Reads at an absolute offset without touching position or phase and without aligning. Out is 0
// for an offset out of range and for text and u64 types.
void IBuffer::Peek(int offset, int type, Value* out)
{
    Value_SetReal(out, 0.0);
    if (offset < 0 || m_size < 1) return;
    int n = Buffer_SizeOfType(type);
    if (m_type == BUFFER_WRAP) {
        offset %= m_size;
    } else if (int64_t(offset) + n > m_size) {
        return;
    }
    if (!IsNumericType(type) || type == BUFFER_U64) return;
    uint8_t bytes[8] = {0};
    // The modulo carries a value over the end of a wrap buffer. For other types the range test
    // above already keeps every index below m_size.
    for (int i = 0; i < n; ++i) bytes[i] = m_data[(offset + i) % m_size];
    DecodeNumber(type, bytes, out);
}

// Writes at an absolute offset and leaves position and phase alone. It does not enlarge a grow
// buffer: a value that does not fit entirely is dropped, as are null text and u64 values.
void IBuffer::Poke(int offset, int type, const Value* value)
{
    if (offset < 0 || m_size < 1 || type == BUFFER_U64) return;
    uint8_t number[8];
    const uint8_t* bytes = number;
    int n;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const char* text = Value_GetText(value);
        if (text == nullptr) return;
        size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
        if (length > size_t(INT32_MAX)) return;
        n = int(length);
        bytes = reinterpret_cast<const uint8_t*>(text);
    } else if (IsNumericType(type)) {
        n = EncodeNumber(type, value, number);
    } else {
        return;
    }
    if (m_type == BUFFER_WRAP) {
        offset %= m_size;
    } else if (int64_t(offset) + n > m_size) {
        return;
    }
    UpdateUsedSize(int(int64_t(offset) + n > INT32_MAX ? INT32_MAX : offset + n), false);
    // In a wrap buffer, text longer than the buffer laps over its own beginning, so the last bytes
    // written remain.
    for (int i = 0; i < n; ++i) m_data[(int64_t(offset) + i) % m_size] = bytes[i];
}

// ---------------------------------------------------------------------------------------------------
// Raw moves and copies
// ---------------------------------------------------------------------------------------------------

int IBuffer::WriteBytes(const void* source, int itemSize, int count)
{
    // Raw copy at the position with no alignment step; returns the number of bytes stored. The
    // product is taken in 64 bits so that large item counts cannot overflow before the test.
    int64_t n64 = int64_t(itemSize) * count;
    if (source == nullptr || n64 < 1 || n64 > INT32_MAX) return 0;
    int n = int(n64);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    if (m_type == BUFFER_GROW) {
        if (m_position < 0) m_position = 0;
        if (int64_t(m_position) + n > m_size) {
            if (int64_t(m_position) + n > INT32_MAX - m_alignment) return 0;
            // Grows to exactly the bytes needed, without the doubling of Write. n is at least 1
            // here, so the new size lies above the position and Resize does not reset it.
            Resize(m_position + n);
        }
    } else if (m_size < 1) {
        return 0;
    }
    if (m_type == BUFFER_WRAP) {
        int pos = Mod(m_position, m_size);
        int done = 0;
        while (done < n) {
            // Each piece ends at the end of the data or of the buffer: with size 10, position 7
            // and 8 bytes, the pieces are 3 and 5 and the position ends at 5.
            int piece = n - done < m_size - pos ? n - done : m_size - pos;
            std::memcpy(m_data + pos, bytes + done, size_t(piece));
            done += piece;
            pos += piece;
            if (pos >= m_size) pos = 0;
            // A position of 0 after a piece means that the piece reached the end, so the whole
            // buffer counts as used.
            UpdateUsedSize(pos == 0 ? m_size : pos, false);
        }
        m_position = pos;
        return n;
    }
    if (m_position < 0) m_position = 0;
    if (m_position >= m_size) return 0;
    // Fixed-size buffers take what fits and report the shorter count.
    if (n > m_size - m_position) n = m_size - m_position;
    std::memcpy(m_data + m_position, bytes, size_t(n));
    m_position += n;
    UpdateUsedSize(-1, false);
    return n;
}

// Counterpart of WriteBytes; returns the number of bytes delivered. A wrap buffer delivers the
// full count, repeating its contents if necessary, so the destination must have room for all of
// it. Other types stop at the end.
int IBuffer::ReadBytes(void* destination, int itemSize, int count)
{
    int64_t n64 = int64_t(itemSize) * count;
    if (destination == nullptr || n64 < 1 || m_size < 1) return 0;
    int n = n64 > INT32_MAX ? INT32_MAX : int(n64);
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_type == BUFFER_WRAP) {
        int pos = Mod(m_position, m_size);
        int done = 0;
        while (done < n) {
            int piece = n - done < m_size - pos ? n - done : m_size - pos;
            std::memcpy(out + done, m_data + pos, size_t(piece));
            done += piece;
            pos += piece;
            if (pos >= m_size) pos = 0;
        }
        m_position = pos;
        return n;
    }
    if (m_position < 0) m_position = 0;
    if (m_position >= m_size) return 0;
    if (n > m_size - m_position) n = m_size - m_position;
    std::memcpy(out, m_data + m_position, size_t(n));
    m_position += n;
    return n;
}

namespace {

// The shared copy of CopyFromMemory and Buffer_CopyMemory once both sides are settled: one move when no
// side wraps, else pieces that continue modulo each side's size. The final destination offset.
int CopyPieces(uint8_t* dest, int destSize, const uint8_t* source, int sourceSize, int sourceOffset, int size,
               int destOffset, bool destWraps, bool sourceWraps, IBuffer* usedOwner)
{
    if (!destWraps && !sourceWraps) {
        // memmove, because a buffer can be copied onto itself with overlapping ranges.
        if (size > 0) std::memmove(dest + destOffset, source + sourceOffset, size_t(size));
        if (usedOwner != nullptr) usedOwner->UpdateUsedSize(destOffset + size, false);
        return destOffset + size;
    }
    int remaining = size;
    while (remaining > 0) {
        // A piece is the smallest of what remains, the room to the destination's end and the room
        // to the source's end. Five bytes to offset 6 of a destination of 8, from offset 0 of a
        // source of 10, go as 2 and 3, and the result is 3. Both offsets must start below their
        // sizes, or a piece would be empty and the loop would not end.
        int piece = remaining;
        if (piece > destSize - destOffset) piece = destSize - destOffset;
        if (piece > sourceSize - sourceOffset) piece = sourceSize - sourceOffset;
        std::memmove(dest + destOffset, source + sourceOffset, size_t(piece));
        remaining -= piece;
        if (usedOwner != nullptr) usedOwner->UpdateUsedSize(destOffset + piece, false);
        destOffset = (destOffset + piece) % destSize;
        sourceOffset = (sourceOffset + piece) % sourceSize;
    }
    return destOffset;
}

// Source side of a copy: reduces or clamps the offset and cuts the size; false when nothing can be read.
void SettleSource(int sourceSize, int* sourceOffset, int* size, bool* sourceWraps)
{
    if (*size < 0) *size = sourceSize;
    // A wrapping source keeps the requested size. The flag is then narrowed to whether this very
    // range crosses the end, so that CopyPieces can use a single move otherwise: offset 23 in 10
    // bytes becomes 3, and 5 bytes from there need no wrap.
    if (*sourceWraps) {
        *sourceOffset = Mod(*sourceOffset, sourceSize);
        *sourceWraps = int64_t(*sourceOffset) + *size > sourceSize;
        return;
    }
    if (*sourceOffset < 0) *sourceOffset = 0;
    // An offset past the end falls back to the last byte, so one byte is still copied. This relies
    // on the callers having refused an empty source.
    if (*sourceOffset >= sourceSize) *sourceOffset = sourceSize - 1;
    if (*size > sourceSize - *sourceOffset) *size = sourceSize - *sourceOffset;
}

// Destination side without growth; false when nothing can be placed.
bool SettleDestination(int destSize, int* destOffset, int* size, bool* destWraps)
{
    // Runs after SettleSource, since it cuts the size that was settled there. Unlike the source
    // side, an offset at or past the end is refused and not moved to the last byte.
    if (destSize < 1) return false;
    if (*destWraps) {
        *destOffset = Mod(*destOffset, destSize);
        *destWraps = int64_t(*destOffset) + *size > destSize;
        return true;
    }
    if (*destOffset < 0) *destOffset = 0;
    if (*destOffset >= destSize) return false;
    if (*size > destSize - *destOffset) *size = destSize - *destOffset;
    return true;
}

}  // namespace

// Returns the destination offset after the copy, or -1 when nothing was placed. A negative size
// means the whole source. Growing takes precedence over wrapping.
int IBuffer::CopyFromMemory(const void* source, int sourceSize, int sourceOffset, int size, int destOffset, bool grow,
                            bool destWraps, bool sourceWraps)
{
    if (source == nullptr || sourceSize < 1) return -1;
    SettleSource(sourceSize, &sourceOffset, &size, &sourceWraps);
    if (grow) {
        if (destOffset < 0) destOffset = 0;
        int64_t end = int64_t(destOffset) + size;
        // Tested before Resize, which would leave the buffer too small without saying so.
        if (end > INT32_MAX - m_alignment) return -1;
        if (end > m_size) Resize(int(end));
        destWraps = false;
    } else if (!SettleDestination(m_size, &destOffset, &size, &destWraps)) {
        return -1;
    }
    return CopyPieces(m_data, m_size, static_cast<const uint8_t*>(source), sourceSize, sourceOffset, size, destOffset,
                      destWraps, sourceWraps, this);
}

// The same copy between two plain memory ranges. Neither side can grow, and with no buffer behind
// the destination there is no used size to update.
int Buffer_CopyMemory(uint8_t* dest, int destSize, const uint8_t* source, int sourceSize, int sourceOffset, int size,
                      int destOffset, bool destWraps, bool sourceWraps)
{
    if (source == nullptr || sourceSize < 1 || dest == nullptr) return -1;
    SettleSource(sourceSize, &sourceOffset, &size, &sourceWraps);
    if (!SettleDestination(destSize, &destOffset, &size, &destWraps)) return -1;
    return CopyPieces(dest, destSize, source, sourceSize, sourceOffset, size, destOffset, destWraps, sourceWraps,
                      nullptr);
}

// An empty buffer of any type is enlarged to fit, like a grow buffer. The result 1 means that a
// source was given; it does not report how many bytes were placed.
int IBuffer::LoadFromMemory(const void* source, int sourceSize, int sourceOffset, int size, int destOffset)
{
    if (source == nullptr) return 0;
    CopyFromMemory(source, sourceSize, sourceOffset, size, destOffset, m_type == BUFFER_GROW || m_size == 0,
                   m_type == BUFFER_WRAP, false);
    return 1;
}

// Copies a range into a new block that the caller must free. The range is cut at the end even for
// wrap buffers: with 100 bytes, offset 90 and size 20 give 10 bytes. An empty range gives null and
// length 0.
uint8_t* IBuffer::CopyOutRange(int offset, int size, int* outLength)
{
    *outLength = 0;
    if (m_size < 1) return nullptr;
    if (offset < 0) offset = 0;
    if (offset >= m_size) offset = m_size - 1;
    if (size < 0) size = m_size;
    if (size > m_size - offset) size = m_size - offset;
    if (size < 1) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), BUFFER_FILE, __LINE__, false));
    std::memcpy(block, m_data + offset, size_t(size));
    *outLength = size;
    return block;
}

// ---------------------------------------------------------------------------------------------------
// Whole-block operations
// ---------------------------------------------------------------------------------------------------

bool IBuffer::Save(const char* name, int offset, int size)
{
    // Starts at 0 so that the length is defined for an empty buffer too.
    int length = 0;
    uint8_t* block = CopyOutRange(offset, size, &length);
    bool written = LoadSave_WriteSaveFile(name, block, length);
    MemoryManager::Free(block);
    return written;
}

// Web addresses are refused, since the file readers below handle local names. True means that a
// file was found and read.
bool IBuffer::Load(const char* name, int sourceOffset, int size, int destOffset)
{
    if (name == nullptr || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) {
        return false;
    }
    int length = 0;
    void* bytes = LoadSave_ReadSaveFile(name, &length);
    // The save area is tried first, so a saved file hides a bundled one of the same name.
    if (bytes == nullptr) bytes = LoadSave_ReadBundleFile(name, &length);
    if (bytes == nullptr) return false;
    LoadFromMemory(bytes, length, sourceOffset, size, destOffset);
    MemoryManager::Free(bytes);
    return true;
}

// Encodes a straight copy of the range, so a range that passes the end of a wrap buffer is
// shortened and does not continue at 0. The old value of out is released before the text is handed
// to it.
void IBuffer::Base64Encode(Value* out, int offset, int size)
{
    int length = 0;
    uint8_t* block = CopyOutRange(offset, size, &length);
    uint32_t capacity = uint32_t(length) * 4 / 3 + 4 + 1;
    char* text = static_cast<char*>(MemoryManager::Alloc(capacity + 2, BUFFER_FILE, __LINE__, true));
    Base64_Encode(block, length, text);
    MemoryManager::Free(block);
    Value_Free(out);
    Value_SetStringOwned(out, text);
}

// The whole capacity goes in: the decoded bytes and the zero bytes after them.
bool IBuffer::Base64Decode(const char* text, int destOffset, int size)
{
    if (text == nullptr) return false;
    size_t textLength = strlen(text);
    if (textLength * 3 / 4 + 4 > size_t(INT32_MAX)) return false;  // no capacity of that size fits an int
    // Four characters carry three bytes, and 4 spare bytes are added: 8 characters give a capacity
    // of 10.
    int capacity = int(textLength * 3 / 4) + 4;
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), BUFFER_FILE, __LINE__, true));
    Base64_Decode(text, capacity, block, false);
    // A negative size stores the full capacity, so those 8 characters place 10 bytes, although at
    // most 6 were decoded.
    LoadFromMemory(block, capacity, 0, size, destOffset);
    MemoryManager::Free(block);
    return true;
}

// Feeds the digest range: a wrap buffer restarts at 0 as often as the size asks, others are clamped.
// False when there is nothing to feed.
template <typename TFeed>
static bool FeedRange(const uint8_t* data, int bufferSize, bool wraps, int offset, int size, TFeed feed)
{
    if (bufferSize < 1) return false;
    if (size < 0) size = bufferSize;
    if (wraps) {
        offset %= bufferSize;
        if (offset < 0) offset += bufferSize;
    } else {
        if (offset < 0) offset = 0;
        if (offset >= bufferSize) offset = bufferSize - 1;
        if (size > bufferSize - offset) size = bufferSize - offset;
    }
    // The first piece runs to the end and later ones start at 0: 25 bytes from offset 7 of a
    // 10-byte wrap buffer are fed as 3, 10, 10 and 2. Other types were clamped above and give a
    // single piece.
    while (size > 0) {
        int piece = size < bufferSize - offset ? size : bufferSize - offset;
        feed(data + offset, piece);
        size -= piece;
        offset = 0;
    }
    return true;
}

// An empty buffer leaves out untouched.
void IBuffer::MD5(Value* out, int offset, int size)
{
    if (m_size < 1) return;
    MD5Context context;
    MD5_Init(&context);
    FeedRange(m_data, m_size, m_type == BUFFER_WRAP, offset, size,
              [&](const uint8_t* bytes, int length) { MD5_Update(&context, bytes, unsigned(length)); });
    MD5_Final(&context);
    // 16 digest bytes as 32 hexadecimal digits, plus the terminator.
    char text[33];
    MD5_DigestText(&context, text);
    Value_Free(out);
    Value_SetString(out, text);
}

// Unlike MD5, an empty buffer still sets out: nothing is fed, and the result is the digest of
// empty input.
void IBuffer::SHA1(Value* out, int offset, int size)
{
    SHA1Context context;
    SHA1_Reset(&context);
    FeedRange(m_data, m_size, m_type == BUFFER_WRAP, offset, size,
              [&](const uint8_t* bytes, int length) { SHA1_Input(&context, bytes, unsigned(length)); });
    SHA1_Result(&context);
    // 20 digest bytes as 40 hexadecimal digits, plus the terminator.
    char text[41];
    SHA1_DigestText(&context, text);
    Value_Free(out);
    Value_SetString(out, text);
}

// Sizes below 0 are taken as 0; a size whose raw block (size + alignment) passes the largest block changes
// nothing.
void IBuffer::Resize(int newSize)
{
    if (newSize < 0) newSize = 0;
    if (int64_t(newSize) + m_alignment > int64_t(INT32_MAX)) return;
    int32_t rawSize = newSize + m_alignment;
    // A fresh block is taken even when shrinking, and the data start is aligned anew because the
    // new address may need a different shift.
    uint8_t* raw = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(rawSize), BUFFER_FILE, __LINE__, true));
    uintptr_t address = reinterpret_cast<uintptr_t>(raw);
    uint8_t* data = raw + ((m_alignment - address % m_alignment) % m_alignment);
    int keep = m_size < newSize ? m_size : newSize;
    if (keep > 0 && m_data != nullptr) std::memcpy(data, m_data, size_t(keep));
    // Must follow the copy above. Pointers into an owned old block are dead from here on, so
    // callers have to read m_data again after a resize.
    ReleaseBlock();
    m_rawBlock = raw;
    m_rawSize = rawSize;
    m_data = data;
    m_size = newSize;
    // The new block belongs to the buffer even if the previous memory was borrowed.
    m_ownsBlock = true;
    // A position that no longer lies inside the data restarts at 0. The comparison includes
    // equality, so a caller that has to keep its position must ask for a size above it.
    if (m_position >= newSize) {
        m_position = 0;
        m_phase = 0;
    }
    if (m_usedSize > m_size) m_usedSize = m_size;
}

// The destination's type decides about growing and wrapping on its side, and this buffer's type
// decides whether reading continues at 0. A null destination is ignored.
void IBuffer::Copy(int sourceOffset, int size, IBuffer* destination, int destOffset)
{
    if (destination == nullptr) return;
    destination->CopyFromMemory(m_data, m_size, sourceOffset, size, destOffset,
                                destination->m_type == BUFFER_GROW || destination->m_size == 0,
                                destination->m_type == BUFFER_WRAP, m_type == BUFFER_WRAP);
}

// Elements stand on multiples of the alignment counted from the first byte; the bytes between them are
// zeroed. The walk ends when less than one element of the range remains (that rest is left unchanged).
void IBuffer::Fill(int offset, int size, int type, const Value* value)
{
    if (m_size < 1) return;
    uint8_t number[8];
    const uint8_t* bytes = number;
    int n;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const char* text = Value_GetText(value);
        if (text == nullptr) return;
        size_t length = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
        // Empty text must stop here: an element of 0 bytes would not advance the walk below.
        if (length < 1 || length > size_t(INT32_MAX)) return;
        n = int(length);
        bytes = reinterpret_cast<const uint8_t*>(text);
    } else if (IsNumericType(type) && type != BUFFER_U64) {
        n = EncodeNumber(type, value, number);
    } else {
        return;
    }
    if (size < 0) size = m_size;
    if (m_type == BUFFER_WRAP) {
        offset = Mod(offset, m_size);
    } else {
        if (offset < 0 || offset >= m_size) return;
        if (size > m_size - offset) size = m_size - offset;
    }
    // The walk counts on past the end of a wrap buffer and is reduced only when indexing, so the
    // alignment is measured from the first lap. Two-byte elements over 8 bytes with alignment 4
    // fill bytes 0-1 and 4-5 and zero 2-3 and 6-7.
    int64_t walk = offset;
    int64_t end = int64_t(offset) + size;
    while (walk < end) {
        if (walk % m_alignment == 0) {
            // With four-byte elements, alignment 4 and 10 bytes, the walk stops at 8 and leaves
            // the last two bytes as they are.
            if (end - walk < n) break;
            for (int i = 0; i < n; ++i) m_data[(walk + i) % m_size] = bytes[i];
            walk += n;
        } else {
            m_data[walk % m_size] = 0;
            ++walk;
        }
        UpdateUsedSize(int(walk > m_size ? m_size : walk), false);
    }
}

// Row i of the surface's RGBA pixels goes to offset + i * (width * 4 + row gap); the gaps keep their bytes.
// A negative gap overlaps the rows; every row must still lie inside the buffer.
void IBuffer::GetSurface(int surface, int mode, int offset, int rowGap)
{
    (void)mode;
    SSurface* found = GR_Surface_Get(surface);
    if (found == nullptr || !Graphics::IsInitialised() || offset < 0) return;
    int64_t width = found->width;
    int64_t height = found->height;
    if (width < 1 || height < 1) return;
    // There is no gap after the last row: 4 x 3 pixels with a gap of 8 need 48 + 16 = 64 bytes.
    int64_t needed = int64_t(offset) + height * (width * 4) + (height - 1) * int64_t(rowGap);
    // Rows are evenly spaced, so the first and the last bound all the others, whichever way they
    // run. Width 4 and gap -20 step by -4: from offset 8, three rows start at 8, 4 and 0.
    int64_t lastRow = int64_t(offset) + (height - 1) * (width * 4 + rowGap);
    if (needed > m_size || lastRow < 0 || std::max<int64_t>(offset, lastRow) + width * 4 > m_size) return;
    SGLTexture* texture = GR_Texture_GetGLTexture(found->textureId);
    if (texture == nullptr) return;
    Graphics::Flush();
    // The pixels arrive as rows without gaps, in a block that this method has to free.
    uint8_t* pixels = Graphics::ReadSurfacePixels(texture, 0, 0, int(width), int(height));
    if (pixels == nullptr) return;
    for (int64_t row = 0; row < height; row++) {
        std::memcpy(m_data + offset + row * (width * 4 + rowGap), pixels + row * width * 4, size_t(width * 4));
    }
    MemoryManager::Free(pixels);
}

// The back end cannot upload memory into a surface, so after the checks nothing changes.
void IBuffer::SetSurface(int surface, int offset, int rowGap)
{
    (void)rowGap;
    SSurface* found = GR_Surface_Get(surface);
    if (found == nullptr || offset < 0) return;
    // Computed in 64 bits, since 30000 x 30000 pixels of 4 bytes are 3.6 billion and exceed an
    // int.
    int64_t bytes = int64_t(found->width) * found->height * 4;
    if (int64_t(offset) + bytes > m_size) return;
    SGLTexture* texture = GR_Texture_GetGLTexture(found->textureId);
    if (texture != nullptr && Graphics::IsInitialised()) {
        Graphics::WriteSurfacePixels(m_data + offset, texture, 0, 0, found->width, found->height);
    }
}

// ---------------------------------------------------------------------------------------------------
// Typed helpers
// ---------------------------------------------------------------------------------------------------

void IBuffer::WriteU32(uint32_t n)
{
    // A double holds every 32-bit integer exactly, so the detour through a real loses nothing.
    // Like the other Write helpers, this one drops the result of Write, so a caller does not learn
    // of a full buffer.
    Value_SetReal(&m_scratch, n);
    Write(BUFFER_U32, &m_scratch);
}

void IBuffer::WriteS32(int32_t n)
{
    Value_SetReal(&m_scratch, n);
    Write(BUFFER_S32, &m_scratch);
}

void IBuffer::WriteF32(float f)
{
    Value_SetReal(&m_scratch, f);
    Write(BUFFER_F32, &m_scratch);
}

void IBuffer::WriteF64(double d)
{
    Value_SetReal(&m_scratch, d);
    Write(BUFFER_F64, &m_scratch);
}

// The value must be of the int64 kind here, because the u64 encoding reads the integer field
// directly.
void IBuffer::WriteU64(uint64_t n)
{
    Value_SetInt64(&m_scratch, int64_t(n));
    Write(BUFFER_U64, &m_scratch);
}

// The cast keeps the bit pattern, so -1 is stored as eight bytes of 0xFF.
void IBuffer::WriteS64(int64_t n)
{
    WriteU64(uint64_t(n));
}

// Takes four bytes as an s32 and not the one-byte bool type. ReadBool reads an s32 to match, so
// the two have to change together.
void IBuffer::WriteBool(bool b)
{
    Value_SetReal(&m_scratch, b ? 1.0 : 0.0);
    Write(BUFFER_S32, &m_scratch);
}

// The scratch value borrows the text for the one write and lets go of it without freeing it.
void IBuffer::WriteString(const char* text)
{
    Value_Free(&m_scratch);
    m_scratch.kind = VALUE_STRING;
    // Null is stored as the marker text so that ReadString can return null again. A genuine text
    // equal to the marker therefore also comes back as null.
    m_scratch.str = const_cast<char*>(text != nullptr ? text : NULL_TEXT_MARKER);
    Write(BUFFER_STRING, &m_scratch);
    m_scratch = Value_MakeReal(0.0);
}

// Past the end this gives -3, which cannot be confused with a byte of 0 to 255.
int IBuffer::ReadByte()
{
    Read(BUFFER_U8, &m_scratch);
    return Value_IsReal(&m_scratch) ? Real_ToInt32(m_scratch.real) : 0;
}

// Past the end this gives -3, the same as a stored -3; m_readShort tells the two apart.
int32_t IBuffer::ReadS32()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_S32, &m_scratch);
    return Value_IsReal(&m_scratch) ? Real_ToInt32(m_scratch.real) : 0;
}

uint32_t IBuffer::ReadU32()
{
    Read(BUFFER_U32, &m_scratch);
    double d = Value_IsReal(&m_scratch) ? m_scratch.real : 0.0;
    // The range test keeps the conversion to unsigned defined and turns the -3 of a short read
    // into 0.
    return (d >= 0.0 && d < 4294967296.0) ? uint32_t(d) : 0u;
}

float IBuffer::ReadF32()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_F32, &m_scratch);
    return Value_IsReal(&m_scratch) ? float(m_scratch.real) : 0.0f;
}

double IBuffer::ReadF64()
{
    Value_SetReal(&m_scratch, 0.0);
    Read(BUFFER_F64, &m_scratch);
    return Value_IsReal(&m_scratch) ? m_scratch.real : 0.0;
}

bool IBuffer::ReadBool()
{
    return ReadS32() != 0;
}

// The text the read left in the scratch value is handed over as the new copy.
char* IBuffer::ReadString()
{
    // Returns a text that the caller must free through the MemoryManager, or null for a stored
    // null or when the position was already past the end.
    Value_SetReal(&m_scratch, 0.0);
    // Read returns 0 even past the end and then leaves a real in the scratch value, so the kind
    // has to be tested too.
    if (Read(BUFFER_STRING, &m_scratch) != 0 || !Value_IsString(&m_scratch)) {
        Value_SetReal(&m_scratch, 0.0);
        return nullptr;
    }
    char* text = m_scratch.str;
    // Overwritten without freeing, because the text now belongs to the caller; otherwise a later
    // release of the scratch value would free it a second time.
    m_scratch = Value_MakeReal(0.0);
    if (text != nullptr && std::strcmp(text, NULL_TEXT_MARKER) == 0) {
        MemoryManager::Free(text);
        return nullptr;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Buffer_Fast
// ---------------------------------------------------------------------------------------------------

int Buffer_Fast::Write(int type, const Value* value)
{
    // The fast variant handles single u8 values and skips alignment, wrapping, growth and the used
    // size. It returns -4 for another type and -2 outside the data.
    if (type != BUFFER_U8) return -4;
    if (m_position >= m_size || m_position < 0) return -2;
    m_data[m_position++] = uint8_t(Real_ToInt32(NumberOf(value)));
    return 0;
}

// Unlike IBuffer::Read, the end is reported by the return value -2. Out stays 0 and m_readShort is
// not set.
int Buffer_Fast::Read(int type, Value* out)
{
    Value_SetReal(out, 0.0);
    if (type != BUFFER_U8) return -4;
    if (m_position >= m_size || m_position < 0) return -2;
    out->real = m_data[m_position++];
    return 0;
}

void Buffer_Fast::Peek(int offset, int type, Value* out)
{
    Value_SetReal(out, 0.0);
    if (type == BUFFER_U8 && offset >= 0 && offset < m_size) out->real = m_data[offset];
}

void Buffer_Fast::Poke(int offset, int type, const Value* value)
{
    if (type == BUFFER_U8 && offset >= 0 && offset < m_size) m_data[offset] = uint8_t(Real_ToInt32(NumberOf(value)));
}

// ---------------------------------------------------------------------------------------------------
// The pool
// ---------------------------------------------------------------------------------------------------

int BufferPool_FindFreeSlot()
{
    // Picks the lowest empty slot, so the id of a deleted buffer is given out again. The slot is
    // not reserved: the caller must fill it before the next search, or the same id is returned
    // twice.
    for (int i = 0; i < g_PoolCapacity; ++i) {
        if (g_Pool[i] == nullptr) return i;
    }
    int first = g_PoolCapacity;
    int capacity = g_PoolCapacity == 0 ? 32 : g_PoolCapacity * 2;
    // The table grows from 32 to 64, 128 and so on. No nulls are written to the new slots here,
    // while the search and BufferPool_Get read them, so they have to come back zeroed.
    MemoryManager::ReAllocTyped(&g_Pool, uint32_t(capacity) * sizeof(IBuffer*), BUFFER_FILE, __LINE__);
    g_PoolCapacity = capacity;
    return first;
}

// Returns the new id, or -1 for an unknown type or a size too large for one block. Both tests come
// before the slot search, so a refused request does not enlarge the table.
int BufferPool_Create(int size, int type, int alignment)
{
    if (type < BUFFER_FIXED || type > BUFFER_VBUFFER) {
        RuntimeError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                     "buffer_vbuffer");
        return -1;
    }
    if (!Buffer_RawBlockFits(size, alignment)) return -1;
    int id = BufferPool_FindFreeSlot();
    if (type == BUFFER_FAST) {
        g_Pool[id] = new Buffer_Fast(size, type, alignment);
    } else {
        g_Pool[id] = new Buffer_Standard(size, type, alignment);
    }
    return id;
}

// Makes a fixed buffer directly over the given bytes. With owns true they must come from the
// MemoryManager, which frees them with the buffer; with owns false the caller keeps them alive.
int BufferPool_CreateFromMemory(void* bytes, int size, bool owns)
{
    int id = BufferPool_FindFreeSlot();
    g_Pool[id] = new Buffer_Standard(bytes, size, BUFFER_FIXED, 1, owns);
    return id;
}

IBuffer* BufferPool_Get(int id)
{
    return (id < 0 || id >= g_PoolCapacity) ? nullptr : g_Pool[id];
}

// Unknown ids and empty slots are ignored. A buffer with a use count above 0 stays in place and is
// reported.
void BufferPool_Delete(int id)
{
    IBuffer* buffer = BufferPool_Get(id);
    if (buffer == nullptr) return;
    if (buffer->GetUseCount() > 0) {
        ShowErrorReport("Cannot delete buffer, it's in use", false);
        return;
    }
    // Emptied before the delete, so that the id does not lead to a buffer that is being destroyed.
    g_Pool[id] = nullptr;
    delete buffer;
}

// Counts slots and not live buffers, so a loop over ids up to this number has to expect null from
// BufferPool_Get.
int BufferPool_GetCapacity()
{
    return g_PoolCapacity;
}

void BufferPool_FreeAll()
{
    // Shut-down deletes buffers still in use too.
    for (int i = 0; i < g_PoolCapacity; ++i) {
        delete g_Pool[i];
        g_Pool[i] = nullptr;
    }
    MemoryManager::Free(g_Pool);
    g_Pool = nullptr;
    // With the capacity back at 0, the next search allocates a new table of 32 slots.
    g_PoolCapacity = 0;
}
