// Function_Hash: the builtins that turn script text or files into Base64 text, MD5 or SHA-1 digests.
#include "Files/Function/Function_Hash.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

static const char* const FUNCTION_HASH = "Files/Function/Function_Hash";

// The common frame: the result starts as a string without text and stays so unless the one argument is
// a string with a text, which is returned.
static const char* TextArgument(Value* result, int argc, const Value* args)
{
    Value_SetStringOwned(result, nullptr);
    if (argc != 1 || !Value_IsString(&args[0])) return nullptr;
    return args[0].str;
}

// One digest over byte ranges, MD5 or SHA-1.
struct SDigest {
    bool sha1;
    MD5Context md5;
    SHA1Context sha;

    explicit SDigest(bool useSha1) : sha1(useSha1)
    {
        if (sha1) SHA1_Reset(&sha);
        else MD5_Init(&md5);
    }
    void Add(const uint8_t* data, unsigned length)
    {
        if (sha1) SHA1_Input(&sha, data, length);
        else MD5_Update(&md5, data, length);
    }
    // Finishes and stores the lower-case hexadecimal text in result.
    void Finish(Value* result)
    {
        char text[41];
        if (sha1) {
            SHA1_Result(&sha);
            SHA1_DigestText(&sha, text);
        } else {
            MD5_Final(&md5);
            MD5_DigestText(&md5, text);
        }
        Value_SetString(result, text);
    }
};

static void DigestOfText(Value* result, int argc, const Value* args, bool sha1)
{
    const char* text = TextArgument(result, argc, args);
    if (text == nullptr) return;
    SDigest digest(sha1);
    digest.Add(reinterpret_cast<const uint8_t*>(text), static_cast<unsigned>(std::strlen(text)));
    digest.Finish(result);
}

// The text as one 16-bit little-endian unit per character, with no byte-order mark and no terminator.
static void DigestOfUnicode(Value* result, int argc, const Value* args, bool sha1)
{
    const char* text = TextArgument(result, argc, args);
    if (text == nullptr) return;
    int count = UTF8_Length(text);
    uint8_t* units = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(count) * 2 + 1, FUNCTION_HASH, __LINE__, false));
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        uint16_t ch = UTF8_DecodeChar(&p);
        units[i * 2] = static_cast<uint8_t>(ch & 0xFF);
        units[i * 2 + 1] = static_cast<uint8_t>(ch >> 8);
    }
    SDigest digest(sha1);
    digest.Add(units, static_cast<unsigned>(count) * 2);
    digest.Finish(result);
    MemoryManager::Free(units);
}

// The save-area copy wins over the bundle copy. A save-area file is read in pieces of at most 2048 bytes;
// a bundle file is hashed from the whole-file read. A file that cannot be opened or read whole is not
// hashed: the result stays a string without text.
static void DigestOfFile(Value* result, int argc, const Value* args, bool sha1)
{
    const char* name = TextArgument(result, argc, args);
    if (name == nullptr) return;
    bool inBundle = LoadSave_BundleFileExists(name);
    bool inSave = LoadSave_SaveFileExists(name);
    if (!inBundle && !inSave) return;
    SDigest digest(sha1);
    if (inSave) {
        char area[LOADSAVE_PATH_SIZE];
        if (!LoadSave_SaveFileName(area, sizeof area, name)) return;
        FILE* file = std::fopen(area, "rb");
        if (file == nullptr) return;
        bool whole = std::fseek(file, 0, SEEK_END) == 0;
        long remaining = whole ? std::ftell(file) : -1;
        whole = remaining >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
        while (whole && remaining > 0) {
            size_t piece = remaining < static_cast<long>(sizeof area) ? static_cast<size_t>(remaining) : sizeof area;
            size_t got = std::fread(area, 1, piece, file);
            if (got == 0) {
                whole = false;
                break;
            }
            digest.Add(reinterpret_cast<const uint8_t*>(area), static_cast<unsigned>(got));
            remaining -= static_cast<long>(got);
        }
        std::fclose(file);
        if (!whole) return;
    } else {
        int size = 0;
        void* data = LoadSave_ReadBundleFile(name, &size);
        if (data == nullptr) return;
        digest.Add(static_cast<const uint8_t*>(data), static_cast<unsigned>(size));
        MemoryManager::Free(data);
    }
    digest.Finish(result);
}

void F_Base64Encode(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    const char* text = TextArgument(result, argc, args);
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    char* encoded = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(length * 4 / 3 + 4), FUNCTION_HASH, __LINE__, true));
    Base64_Encode(reinterpret_cast<const uint8_t*>(text), static_cast<int>(length), encoded);
    Value_SetString(result, encoded);
    MemoryManager::Free(encoded);
}

// Decoded data is cut at its first zero byte.
void F_Base64Decode(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    const char* text = TextArgument(result, argc, args);
    if (text == nullptr) return;
    int capacity = static_cast<int>(std::strlen(text) * 3 / 4 + 4);
    uint8_t* decoded = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(capacity), FUNCTION_HASH, __LINE__, true));
    Base64_Decode(text, capacity, decoded, true);
    Value_SetString(result, reinterpret_cast<const char*>(decoded));
    MemoryManager::Free(decoded);
}

void F_MD5StringUnicode(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfUnicode(r, argc, a, false); }
void F_MD5StringUTF8(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfText(r, argc, a, false); }
void F_MD5File(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfFile(r, argc, a, false); }
void F_SHA1StringUnicode(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfUnicode(r, argc, a, true); }
void F_SHA1StringUTF8(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfText(r, argc, a, true); }
void F_SHA1File(Value* r, CInstance*, CInstance*, int argc, Value* a) { DigestOfFile(r, argc, a, true); }

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord HASH_BUILTINS[] = {
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_MD5StringUnicode, 1},
    {"md5_string_utf8", F_MD5StringUTF8, 1},
    {"md5_file", F_MD5File, 1},
    {"sha1_string_unicode", F_SHA1StringUnicode, 1},
    {"sha1_string_utf8", F_SHA1StringUTF8, 1},
    {"sha1_file", F_SHA1File, 1},
};

void InitHashingFunctions()
{
    Builtin_AddTable(HASH_BUILTINS);
}
