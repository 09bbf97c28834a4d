// Hash: the table-driven CRC-32, the SHA-1 and MD5 digests, and the byte-order test of the buffer code.
#pragma once

#include <cstdint>

// CRC-32 over the reflected polynomial 0xEDB88320, started at 0xFFFFFFFF and never inverted at the end,
// so every result is the complement of the usual CRC-32 of the same bytes.
void CRC32_BuildTable();
bool CRC32_CheckTable();
uint32_t CRC32_Buffer(const uint8_t* data, int length);
uint32_t CRC32_BufferUpdate(const uint8_t* data, int length, uint32_t crc);
uint32_t CRC32_String(const char* text);
uint32_t CRC32_StringUpdate(const char* text, uint32_t crc);
// As CRC32_String; a null text gives 0xFFFFFFFF.
uint32_t CRC32_SafeString(const char* text);

struct SHA1Context {
    uint32_t Message_Digest[5];  // H0 to H4; the digest once computed
    uint32_t Length_Low;         // message length in bits
    uint32_t Length_High;
    uint8_t Message_Block[64];
    int Message_Block_Index;
    int Computed;
    int Corrupted;
};

void SHA1_Reset(SHA1Context* context);
// Input after SHA1_Result, or into a corrupted context, corrupts it and is dropped.
void SHA1_Input(SHA1Context* context, const uint8_t* data, unsigned length);
// Finishes the digest once; false when the context is corrupted.
bool SHA1_Result(SHA1Context* context);

struct MD5Context {
    uint32_t count[2];  // message length in bits, low word first
    uint32_t state[4];
    uint8_t buffer[64];
    uint8_t digest[16];
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const uint8_t* data, unsigned length);
// Pads, appends the bit count and stores the 16 digest bytes in the context.
void MD5_Final(MD5Context* context);

// The lower-case hexadecimal text forms that the callers show: 32 digits plus a zero byte for MD5,
// 40 digits (eight per hash word, H0 first) plus a zero byte for SHA-1.
void MD5_DigestText(const MD5Context* context, char out[33]);
void SHA1_DigestText(const SHA1Context* context, char out[41]);

// True when the processor stores the low byte of an integer last.
bool IsBigEndian();
