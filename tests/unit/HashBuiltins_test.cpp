// The hashing and encoding builtins through the registry: strings, unicode forms and files.
#include <gtest/gtest.h>

#include <string>

#include "BuiltinCall.h"
#include "Files/Function/Function_Hash.h"
#include "Files/IO/Linux/LoadSave.h"
#include "TempSaveArea.h"

namespace {

// Calls the hashing and encoding builtins by name through the registry and checks the values they
// return. Around each test the fixture empties the registry, and SetUp then registers this one
// group, so the names and indexes a test sees belong to that group alone. String digests are
// compared with fixed hex texts, file digests with what md5sum and sha1sum print for the same
// file. HasNoText recognises a refused call, whose result is a string value with a null pointer.
class HashBuiltins : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        Builtin_FreeAll();
        InitHashingFunctions();
    }
    void TearDown() override
    {
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }
};

// The kind is tested first, so a result that is no string gives false without its str being read.
bool HasNoText(const OwnedValue& v)
{
    return Value_IsString(&v.v) && v.v.str == nullptr;
}

TEST_F(HashBuiltins, RegisteredInTheirOrderWithOneArgument)
{
    const char* names[] = {"base64_encode", "base64_decode", "md5_string_unicode", "md5_string_utf8",
                           "md5_file",      "sha1_string_unicode", "sha1_string_utf8", "sha1_file"};
    // A wrong count ends the test here, before the loop asks for entries that may not exist.
    ASSERT_EQ(Builtin_Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(Builtin_GetFunction(i)->name, names[i]);
        EXPECT_EQ(Builtin_GetFunction(i)->argCount, 1);
    }
}

TEST_F(HashBuiltins, StringDigestsAreTheStandardLowerCaseForms)
{
    // Empty text is still hashed: this is the MD5 of zero bytes, not a result without text.
    EXPECT_EQ(CallBuiltin("md5_string_utf8", {Text("")}).Text(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CallBuiltin("md5_string_utf8", {Text("message digest")}).Text(), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(CallBuiltin("sha1_string_utf8", {Text("abc")}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // "abc" as 16-bit units is a\0b\0c\0; é as one unit E9 00; nothing after the last character.
    EXPECT_EQ(CallBuiltin("md5_string_unicode", {Text("abc")}).Text(), "ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_EQ(CallBuiltin("sha1_string_unicode", {Text("abc")}).Text(), "9f04f41a848514162050e3d68c1a7abb441dc2b5");
    EXPECT_EQ(CallBuiltin("md5_string_unicode", {Text("\xC3\xA9")}).Text(), "ed71e8ffd3d8c47c1a2e22c53cd384aa");

    EXPECT_TRUE(HasNoText(CallBuiltin("md5_string_utf8", {Real(5)})));
    OwnedValue noText;
    noText.v.kind = VALUE_STRING;
    EXPECT_TRUE(HasNoText(CallBuiltin("sha1_string_utf8", {noText})));
}

TEST_F(HashBuiltins, Base64RoundTripsAndStopsAtTheFirstNonAlphabetCharacter)
{
    // Four bytes leave one over after a group of three, which takes two characters and two pads;
    // five leave two over, which take three characters and one pad.
    EXPECT_EQ(CallBuiltin("base64_encode", {Text("foob")}).Text(), "Zm9vYg==");
    EXPECT_EQ(CallBuiltin("base64_encode", {Text("fooba")}).Text(), "Zm9vYmE=");
    EXPECT_EQ(CallBuiltin("base64_encode", {Text("")}).Text(), "");
    EXPECT_EQ(CallBuiltin("base64_decode", {Text("Zm9vYmFy")}).Text(), "foobar");
    EXPECT_EQ(CallBuiltin("base64_decode", {Text("YQ==Zm9v")}).Text(), "a");
    EXPECT_EQ(CallBuiltin("base64_decode", {Text("YWJj\nZGVm")}).Text(), "abc");
    EXPECT_EQ(CallBuiltin("base64_decode", {Text("AGFi")}).Text(), "");  // decodes to \0ab: cut at the zero
    EXPECT_TRUE(HasNoText(CallBuiltin("base64_decode", {Real(1)})));
}

TEST_F(HashBuiltins, FileDigestsPreferTheSaveAreaCopy)
{
    std::string bundleBytes = "bundle copy";
    std::string saveBytes(5000, 'x');
    // The pattern runs through all 256 byte values, zeros included, so a reader that stopped at a
    // zero byte would give another digest.
    for (size_t i = 0; i < saveBytes.size(); ++i) saveBytes[i] = char(i * 13);
    WriteRaw(root + "/assets/both.bin", bundleBytes);
    WriteRaw(root + "/assets/only.bin", bundleBytes);
    // The two copies of both.bin differ in content, so the digest shows which one was read;
    // only.bin has no save copy and tests the fallback.
    WriteRaw(SaveDir() + "both.bin", saveBytes);

    auto tool = [](const std::string& command) {
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        if (pipe != nullptr) pclose(pipe);
        // The tools print the digest, a space and the file name.
        return output.substr(0, output.find(' '));
    };
    EXPECT_EQ(CallBuiltin("md5_file", {Text("both.bin")}).Text(), tool("md5sum " + SaveDir() + "both.bin"));
    EXPECT_EQ(CallBuiltin("sha1_file", {Text("both.bin")}).Text(), tool("sha1sum " + SaveDir() + "both.bin"));
    EXPECT_EQ(CallBuiltin("md5_file", {Text("only.bin")}).Text(), tool("md5sum " + root + "/assets/only.bin"));
    EXPECT_EQ(CallBuiltin("sha1_file", {Text("only.bin")}).Text(), tool("sha1sum " + root + "/assets/only.bin"));
    EXPECT_TRUE(HasNoText(CallBuiltin("md5_file", {Text("missing.bin")})));
    EXPECT_TRUE(HasNoText(CallBuiltin("sha1_file", {Text("../outside.bin")})));
}

}  // namespace
