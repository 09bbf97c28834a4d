// Hash: the table-driven CRC-32, the SHA-1 and MD5 digests, and the byte-order test of the buffer code.
#include "Files/Base/Hash.h"

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------------------------------

static uint32_t s_CRC32Table[256];
static bool s_CRC32TableBuilt = false;

// Works out the table value of one byte by eight shifts, lowest bit first, applying the
// bit-reversed CRC-32 polynomial whenever a 1 is shifted out.
static uint32_t CRC32_Entry(uint32_t n)
{
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return c;
}

void CRC32_BuildTable()
{
    for (uint32_t n = 0; n < 256; ++n) s_CRC32Table[n] = CRC32_Entry(n);
    s_CRC32TableBuilt = true;
}

// Recomputes each entry and compares. A table not yet built fails at n = 1, because entry 0 is 0
// in either case.
bool CRC32_CheckTable()
{
    for (uint32_t n = 0; n < 256; ++n)
        if (s_CRC32Table[n] != CRC32_Entry(n)) return false;
    return true;
}

// Start-up builds the table before anything hashes; a caller that comes first still gets a real table.
static inline void CRC32_EnsureTable()
{
    if (!s_CRC32TableBuilt) CRC32_BuildTable();
}

// Takes and returns the raw running value, so a long input can be hashed in pieces by passing each
// result to the next call. Null data or a length of 0 or less leaves crc unchanged.
uint32_t CRC32_BufferUpdate(const uint8_t* data, int length, uint32_t crc)
{
    CRC32_EnsureTable();
    if (data == nullptr) return crc;
    for (int i = 0; i < length; ++i) crc = (crc >> 8) ^ s_CRC32Table[(crc ^ data[i]) & 0xFF];
    return crc;
}

// Starts from all ones but does not invert the result, as the common CRC-32 does. The bytes
// "123456789" give 0x340BC6D9, the complement of the usual 0xCBF43926.
uint32_t CRC32_Buffer(const uint8_t* data, int length)
{
    return CRC32_BufferUpdate(data, length, 0xFFFFFFFFu);
}

// The terminating zero is not hashed, so the result equals that of the buffer form over
// strlen(text) bytes.
uint32_t CRC32_StringUpdate(const char* text, uint32_t crc)
{
    CRC32_EnsureTable();
    if (text == nullptr) return crc;
    for (const uint8_t* p = (const uint8_t*)text; *p != 0; ++p) crc = (crc >> 8) ^ s_CRC32Table[(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CRC32_String(const char* text)
{
    return CRC32_StringUpdate(text, 0xFFFFFFFFu);
}

uint32_t CRC32_SafeString(const char* text)
{
    // Null gives the same value as the empty text, the untouched start value.
    return text == nullptr ? 0xFFFFFFFFu : CRC32_String(text);
}

// ---------------------------------------------------------------------------------------------------
// SHA-1
// ---------------------------------------------------------------------------------------------------

static inline uint32_t RotateLeft(uint32_t x, int bits)
{
    // bits must be 1 to 31, since 0 would shift by the full 32 bits, which is undefined.
    return (x << bits) | (x >> (32 - bits));
}

// Must run before the first SHA1_Input and again before a context is used for another message,
// because it also clears the Computed and Corrupted flags.
void SHA1_Reset(SHA1Context* context)
{
    context->Length_Low = 0;
    context->Length_High = 0;
    context->Message_Block_Index = 0;
    context->Message_Digest[0] = 0x67452301;
    context->Message_Digest[1] = 0xEFCDAB89;
    context->Message_Digest[2] = 0x98BADCFE;
    context->Message_Digest[3] = 0x10325476;
    context->Message_Digest[4] = 0xC3D2E1F0;
    context->Computed = 0;
    context->Corrupted = 0;
    std::memset(context->Message_Block, 0, sizeof(context->Message_Block));
}

static void SHA1_ProcessBlock(SHA1Context* context)
{
    static const uint32_t K[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t W[80];
    const uint8_t* block = context->Message_Block;
    // The bytes are joined highest first, as SHA-1 defines, so the result does not depend on the
    // machine's byte order.
    for (int t = 0; t < 16; ++t)
        W[t] = ((uint32_t)block[t * 4] << 24) | ((uint32_t)block[t * 4 + 1] << 16) |
               ((uint32_t)block[t * 4 + 2] << 8) | block[t * 4 + 3];
    for (int t = 16; t < 80; ++t) W[t] = RotateLeft(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);

    uint32_t A = context->Message_Digest[0], B = context->Message_Digest[1], C = context->Message_Digest[2],
             D = context->Message_Digest[3], E = context->Message_Digest[4];
    // The mixing function and the constant change every 20 steps. Step 45, for example, uses the
    // majority of B, C and D with K[2].
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20) f = (B & C) | (~B & D);
        else if (t < 40) f = B ^ C ^ D;
        else if (t < 60) f = (B & C) | (B & D) | (C & D);
        else f = B ^ C ^ D;
        uint32_t temp = RotateLeft(A, 5) + f + E + W[t] + K[t / 20];
        E = D;
        D = C;
        C = RotateLeft(B, 30);
        B = A;
        A = temp;
    }
    // Adding to the old digest instead of replacing it chains the blocks, so each one depends on
    // all before it.
    context->Message_Digest[0] += A;
    context->Message_Digest[1] += B;
    context->Message_Digest[2] += C;
    context->Message_Digest[3] += D;
    context->Message_Digest[4] += E;
    context->Message_Block_Index = 0;
}

void SHA1_Input(SHA1Context* context, const uint8_t* data, unsigned length)
{
    if (length == 0) return;
    // Once SHA1_Result has padded the message, more data would make the digest meaningless, so the
    // context is marked and later SHA1_Result calls return false. Null data with a nonzero length
    // does the same.
    if (context->Computed || context->Corrupted || data == nullptr) {
        context->Corrupted = 1;
        return;
    }
    for (unsigned i = 0; i < length && !context->Corrupted; ++i) {
        context->Message_Block[context->Message_Block_Index++] = data[i];
        // The length is counted in bits. The low word wraps to 0 after 2^29 bytes, which is when
        // the high word takes the carry.
        context->Length_Low += 8;
        if (context->Length_Low == 0) {
            context->Length_High++;
            if (context->Length_High == 0) context->Corrupted = 1;  // more than 2^64 bits
        }
        if (context->Message_Block_Index == 64) SHA1_ProcessBlock(context);
    }
}

static void SHA1_PadMessage(SHA1Context* context)
{
    int index = context->Message_Block_Index;
    context->Message_Block[index++] = 0x80;
    // The last 8 bytes of the final block hold the length. A remainder of 55 bytes plus the 0x80
    // mark just fits before them, while 56 bytes need a further block.
    if (index > 56) {
        while (index < 64) context->Message_Block[index++] = 0;
        SHA1_ProcessBlock(context);
        index = 0;
    }
    while (index < 56) context->Message_Block[index++] = 0;
    uint8_t* tail = context->Message_Block + 56;
    // The length goes in highest byte first, high word before low. Padding is written straight
    // into the block, not through SHA1_Input, so it is not counted.
    for (int i = 0; i < 4; ++i) tail[i] = (uint8_t)(context->Length_High >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) tail[4 + i] = (uint8_t)(context->Length_Low >> (24 - 8 * i));
    SHA1_ProcessBlock(context);
}

bool SHA1_Result(SHA1Context* context)
{
    if (context->Corrupted) return false;
    // Padding happens only once, so asking again returns true and leaves the digest as it is.
    if (!context->Computed) {
        SHA1_PadMessage(context);
        context->Computed = 1;
    }
    return true;
}

void SHA1_DigestText(const SHA1Context* context, char out[41])
{
    // Each piece writes 8 digits and a zero byte that the next piece overwrites; the last zero
    // lands in out[40]. The digest is final only after SHA1_Result has returned true.
    for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", (unsigned)context->Message_Digest[i]);
}

// ---------------------------------------------------------------------------------------------------
// MD5
// ---------------------------------------------------------------------------------------------------

void MD5_Init(MD5Context* context)
{
    context->count[0] = 0;
    context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    std::memset(context->buffer, 0, sizeof(context->buffer));
    std::memset(context->digest, 0, sizeof(context->digest));
}

static void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    // Per-step shift amounts and sine-derived constants of the four rounds.
    static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    static const uint32_t T[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    uint32_t X[16];
    // MD5 reads its words lowest byte first, the opposite of SHA-1 above.
    for (int i = 0; i < 16; ++i)
        X[i] = (uint32_t)block[i * 4] | ((uint32_t)block[i * 4 + 1] << 8) | ((uint32_t)block[i * 4 + 2] << 16) |
               ((uint32_t)block[i * 4 + 3] << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each round of 16 steps uses its own mixing function and visits all 16 words in its own
    // order, given by g. The second round begins with words 1, 6 and 11.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The four variables change roles at every step: the old d is kept here because it becomes
        // a after d has been overwritten.
        uint32_t temp = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + T[i] + X[g], S[i]);
        a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Update(MD5Context* context, const uint8_t* data, unsigned length)
{
    if (length == 0 || data == nullptr) return;
    // The bit count also tells how many bytes wait in the buffer, namely the byte total modulo 64,
    // so no separate index is stored.
    unsigned index = (context->count[0] >> 3) & 0x3F;
    uint32_t bits = (uint32_t)length << 3;
    context->count[0] += bits;
    // An unsigned sum smaller than what was added has wrapped, so the carry goes into the high
    // word. The next line adds the top three bits of length, lost in the shift by 3.
    if (context->count[0] < bits) context->count[1]++;
    context->count[1] += (uint32_t)length >> 29;

    unsigned partLength = 64 - index;
    unsigned i = 0;
    // With 10 bytes waiting and 100 arriving, 54 complete the buffered block and the other 46 go
    // to the start of the buffer.
    if (length >= partLength) {
        std::memcpy(context->buffer + index, data, partLength);
        MD5_Transform(context->state, context->buffer);
        // Further whole blocks are hashed straight from the caller's data without passing through
        // the buffer.
        for (i = partLength; i + 63 < length; i += 64) MD5_Transform(context->state, data + i);
        index = 0;
    }
    std::memcpy(context->buffer + index, data + i, length - i);
}

// Pads through MD5_Update and so changes state and count. Call it once per message, since a second
// call would hash the padding as further data and give another digest.
void MD5_Final(MD5Context* context)
{
    static const uint8_t padding[64] = {0x80};
    uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        // The length is saved before padding, because the MD5_Update calls below go on counting.
        // It is stored lowest byte first, low word first.
        bits[i] = (uint8_t)(context->count[0] >> (8 * i));
        bits[4 + i] = (uint8_t)(context->count[1] >> (8 * i));
    }
    unsigned index = (context->count[0] >> 3) & 0x3F;
    // Pads to 56 modulo 64 with at least one byte: 55 waiting bytes take 1, and 56 take 64. The 8
    // length bytes then complete a block, so nothing is left unhashed.
    unsigned padLength = index < 56 ? 56 - index : 120 - index;
    MD5_Update(context, padding, padLength);
    MD5_Update(context, bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) context->digest[i * 4 + k] = (uint8_t)(context->state[i] >> (8 * k));
}

void MD5_DigestText(const MD5Context* context, char out[33])
{
    // The size of 3 covers two digits and a zero byte, which the next pair overwrites. The digest
    // bytes stay zero from MD5_Init until MD5_Final fills them.
    for (int i = 0; i < 16; ++i) std::snprintf(out + i * 2, 3, "%02x", context->digest[i]);
}

// ---------------------------------------------------------------------------------------------------
// Byte order
// ---------------------------------------------------------------------------------------------------

bool IsBigEndian()
{
    const uint16_t probe = 1;
    uint8_t first;
    // Copies the byte at the lowest address: it is 1 when the low byte comes first and 0 on a
    // big-endian machine.
    std::memcpy(&first, &probe, 1);
    return first == 0;
}
