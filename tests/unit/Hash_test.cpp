// CRC-32, SHA-1, MD5 and Base64 against published vectors, zlib and the system's digest tools.
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"

namespace {

// Feeds known messages to the checksum, digest and Base64 routines and compares the results with
// fixed values or an independent implementation. Md5Hex and Sha1Hex each take a whole message
// through a fresh context, in the order start, input, finish, text. FirstWordOf supplies the
// system tools' answer for a temporary file holding the same bytes. The Base64 vector tests fill
// their output buffers with a marker first, so that a missing terminator shows.
std::string Md5Hex(const std::string& bytes)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, (const uint8_t*)bytes.data(), (unsigned)bytes.size());
    MD5_Final(&context);
    // 16 digest bytes give 32 hex digits, plus the terminator.
    char text[33];
    MD5_DigestText(&context, text);
    return text;
}

std::string Sha1Hex(const std::string& bytes)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, (const uint8_t*)bytes.data(), (unsigned)bytes.size());
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not
    // compile in a function that returns a string.
    EXPECT_TRUE(SHA1_Result(&context));
    char text[41];
    SHA1_DigestText(&context, text);
    return text;
}

// Runs a shell command and returns the first word of its output.
std::string FirstWordOf(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
    // Output with neither blank nor newline, as from base64 -w0, is kept whole: the search gives
    // npos and substr takes everything.
    return output.substr(0, output.find_first_of(" \n"));
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

TEST(Hash, Crc32IsTheComplementOfTheStandardCrc)
{
    CRC32_BuildTable();
    EXPECT_TRUE(CRC32_CheckTable());
    // The running value starts at 0xFFFFFFFF and is returned without the final inversion, so empty
    // and null input give the start value back.
    EXPECT_EQ(CRC32_Buffer(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_SafeString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_SafeString("123456789"), 0x340BC6D9u);

    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)(i * 7 + i / 13);
    for (int length : {0, 1, 3, 255, 1000}) {
        uint32_t standard = (uint32_t)crc32(0L, bytes.data(), (uInt)length);
        EXPECT_EQ(CRC32_Buffer(bytes.data(), length), ~standard) << length;
    }
    // With no final inversion, the result for one part serves directly as the start for the next:
    // 400 bytes and then 600 equal one run over 1000.
    uint32_t split = CRC32_BufferUpdate(bytes.data() + 400, 600, CRC32_BufferUpdate(bytes.data(), 400, 0xFFFFFFFFu));
    EXPECT_EQ(split, CRC32_Buffer(bytes.data(), 1000));
    EXPECT_EQ(CRC32_StringUpdate("456789", CRC32_String("123")), 0x340BC6D9u);
}

TEST(Hash, Md5MatchesThePublishedSuite)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // The last two inputs, 62 and 80 bytes long, need a second 64-byte block once padding is
    // added.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.input), c.digest) << c.input;
}

TEST(Hash, Sha1MatchesThePublishedVectors)
{
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");

    // A million 'a' fed in uneven pieces.
    SHA1Context context;
    SHA1_Reset(&context);
    std::string piece = Repeat('a', 999);
    unsigned fed = 0;
    while (fed < 1000000) {
        // 999 is no multiple of the 64-byte block, so pieces end inside a block and the context
        // must carry the rest over. After 1001 full pieces one byte remains, and the minimum cuts
        // the last piece to it.
        unsigned n = std::min<unsigned>(999, 1000000 - fed);
        SHA1_Input(&context, (const uint8_t*)piece.data(), n);
        fed += n;
    }
    ASSERT_TRUE(SHA1_Result(&context));
    char text[41];
    SHA1_DigestText(&context, text);
    EXPECT_STREQ(text, "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Lengths around the padding boundary, compared with the system's tools on files of those bytes.
TEST(Hash, DigestsOfBlockBoundaryLengthsMatchTheSystemTools)
{
    char path[] = "/tmp/hash_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp has created the file and put its name into path; each round below reopens it by name
    // and truncates it.
    close(fd);
    // Padding adds at least nine bytes, a marker and an eight-byte length: 55 + 9 fills one block
    // exactly, while 56 needs a second; likewise 119 fills two and 120 needs a third.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 4097u}) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes += (char)(i * 31 + 5);
        FILE* file = std::fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Closing flushes the buffered bytes, which the tools must find in the file.
        std::fclose(file);
        EXPECT_EQ(Md5Hex(bytes), FirstWordOf(std::string("md5sum ") + path)) << length;
        EXPECT_EQ(Sha1Hex(bytes), FirstWordOf(std::string("sha1sum ") + path)) << length;

        // Room for the padded text and its terminator: 55 bytes encode to 76 characters, and 55 *
        // 4 / 3 + 4 is 77.
        std::vector<char> encoded(bytes.size() * 4 / 3 + 4);
        Base64_Encode((const uint8_t*)bytes.data(), (int)bytes.size(), encoded.data());
        EXPECT_EQ(std::string(encoded.data()), FirstWordOf(std::string("base64 -w0 ") + path)) << length;
    }
    std::remove(path);
}

TEST(Hash, Sha1RefusesInputAfterTheResult)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, (const uint8_t*)"abc", 3);
    EXPECT_TRUE(SHA1_Result(&context));
    EXPECT_TRUE(SHA1_Result(&context));
    // Input of length zero after the result changes nothing; the single byte below spoils the
    // context, and SHA1_Result then reports failure.
    SHA1_Input(&context, (const uint8_t*)"d", 0);
    EXPECT_TRUE(SHA1_Result(&context));
    SHA1_Input(&context, (const uint8_t*)"d", 1);
    EXPECT_FALSE(SHA1_Result(&context));
}

TEST(Hash, ThisProcessorIsLittleEndian)
{
    EXPECT_FALSE(IsBigEndian());
}

TEST(Base64, EncodesTheRfcVectors)
{
    const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
                              {"a", "YQ=="},    {"ab", "YWI="}};
    for (auto& c : cases) {
        char out[16];
        std::memset(out, 'X', sizeof(out));
        Base64_Encode((const uint8_t*)c[0], (int)std::strlen(c[0]), out);
        EXPECT_STREQ(out, c[1]) << c[0];
    }
}

TEST(Base64, DecodesAndStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const char* cases[][2] = {
        {"Zm9vYmFy", "foobar"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYg==", "foob"}, {"YWJj", "abc"},
        {"YWI=", "ab"},         {"YQ==", "a"},         {"", ""},
        {"YWJj\nZGVm", "abc"},  {"YWJj ZGVm", "abc"},  {"YQ==ZGVm", "a"},    {"YW*j", "a"},
    };
    for (auto& c : cases) {
        uint8_t out[32];
        std::memset(out, 0xAA, sizeof(out));
        // The capacity leaves room for the terminator: 8 characters give 8 * 3 / 4 + 4 = 10, for 6
        // decoded bytes and a zero.
        Base64_Decode(c[0], (int)std::strlen(c[0]) * 3 / 4 + 4, out, true);
        EXPECT_STREQ((const char*)out, c[1]) << c[0];
    }
    EXPECT_EQ(Base64_CharIndex('A'), 0);
    EXPECT_EQ(Base64_CharIndex('/'), 63);
    // Padding has no index, so it counts as a character outside the alphabet.
    EXPECT_EQ(Base64_CharIndex('='), -1);
    EXPECT_FALSE(Base64_IsChar('='));
}

TEST(Base64, DecodingPastTheCapacityWritesCapacityLessOneAndNoTerminator)
{
    uint8_t out[8];
    std::memset(out, 0xAA, sizeof(out));
    Base64_Decode("Zm9vYmFy", 4, out, true);
    // The length is given explicitly because the output has no terminator; the marker still in
    // out[3] shows that the fourth byte was not touched.
    EXPECT_EQ(std::string((const char*)out, 3), "foo");
    EXPECT_EQ(out[3], 0xAA);
}

}  // namespace
