// MemoryStream: growth, typed little-endian fields, damaged lengths, copies, hex text and zlib blocks.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/Linux/LoadSave.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

// Checks MemoryStream by writing fields or blocks, moving the position back and reading them
// again, with damaged or cut-short input alongside the good. Reads and writes share one position,
// so nearly all tests set it between the two steps. GetSize is the size of the buffer, which
// growth can push past the bytes written, so comparisons name the range they mean. Strings and
// streams handed out by the calls belong to the caller and are released through TakeText or
// MemoryStream_Delete. The file tests pass zlib blocks to and from Python, so the format is judged
// by a second implementation.
std::string Bytes(const MemoryStream& stream, int from, int count)
{
    // The caller must keep from + count inside the buffer. The explicit length keeps zero bytes in
    // the result.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()) + from, size_t(count));
}

std::string TakeText(char* text)
{
    // Null is turned into a marker so that a test can tell it from an empty string. The text is
    // copied first because the original is freed on the next line.
    std::string copy = text != nullptr ? text : "<null>";
    MemoryManager::Free(text);
    return copy;
}

// Compressible text with a stretch of pseudo-random bytes, long enough for several zlib chunks.
std::string Sample()
{
    std::string data;
    // These lines come to 70890 bytes, which with the 40000 below makes 110890.
    for (int i = 0; i < 3000; i++) data += "line " + std::to_string(i) + " of the sample\n";
    uint32_t state = 7;
    for (int i = 0; i < 40000; i++) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the fixed start value gives the
        // same bytes on each run. The top byte is used because the low bits of such a generator
        // repeat quickly.
        state = state * 1664525u + 1013904223u;
        data += char(state >> 24);
    }
    return data;
}

std::string RunPython(const std::string& script)
{
    // The script sits between single quotes for the shell and so must not contain one itself; the
    // scripts below use double quotes throughout.
    std::string command = "python3 -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "<no python>";
    std::string output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
    pclose(pipe);
    return output;
}

std::string Hex(const std::string& bytes)
{
    // Lower case, to match what Python's hex() prints.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Going through unsigned char keeps bytes from 0x80 up from giving a negative index.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST(MemoryStream, GrowsToTheFirstWriteThenDoubles)
{
    MemoryStream stream(0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(stream.Write(ten, 10), 10);
    // An empty stream grows to just what the first write needs. One byte more then doubles it to
    // 20 although only 11 are in use.
    EXPECT_EQ(stream.GetSize(), 10);
    EXPECT_EQ(stream.Write("x", 1), 1);
    EXPECT_EQ(stream.GetSize(), 20);
    EXPECT_EQ(stream.GetPosition(), 11);
    // The 9 bytes gained by doubling and not yet written are zero.
    EXPECT_EQ(Bytes(stream, 11, 9), std::string(9, '\0'));
    EXPECT_EQ(stream.Write(nullptr, 4), 0);
    EXPECT_EQ(stream.Write("x", 0), 0);
    EXPECT_EQ(stream.Reserve(0), 0);
    // Reserve makes room behind the position without moving it: 11 + 100 = 111.
    EXPECT_EQ(stream.Reserve(100), 100);
    EXPECT_EQ(stream.GetSize(), 111);
    EXPECT_EQ(stream.GetPosition(), 11);
    // A position before the start is never written through.
    stream.SetPosition(-4);
    EXPECT_EQ(stream.Write("abcd", 4), 0);
}

TEST(MemoryStream, TypedFieldsRoundTripLittleEndian)
{
    MemoryStream stream(0);
    stream.WriteInteger(0x01020304);
    stream.WriteInteger(INT_MIN);
    stream.WriteReal(-2.5);
    stream.WriteBoolean(true);
    stream.WriteBoolean(false);
    stream.WriteString("h\xc3\xa9llo");
    stream.WriteString(nullptr);
    stream.WriteString("");
    // A string is a 4-byte length and its bytes without a terminator. The accented letter takes
    // two bytes, hence 6; null and empty text are a zero length alone. The sum is 42.
    EXPECT_EQ(stream.GetPosition(), 4 + 4 + 8 + 4 + 4 + 4 + 6 + 4 + 4);
    EXPECT_EQ(Bytes(stream, 0, 4), "\x04\x03\x02\x01");
    // The expected bytes hold zeros, so the length is passed explicitly; without it the string
    // would end at the first one.
    EXPECT_EQ(Bytes(stream, 8, 8), std::string("\0\0\0\0\0\0\x04\xc0", 8));

    EXPECT_EQ(stream.Seek(0, 0), 0);
    EXPECT_EQ(stream.ReadInteger(), 0x01020304);
    EXPECT_EQ(stream.ReadInteger(), INT_MIN);
    EXPECT_EQ(stream.ReadReal(), -2.5);
    EXPECT_TRUE(stream.ReadBoolean());
    EXPECT_FALSE(stream.ReadBoolean());
    EXPECT_EQ(TakeText(stream.ReadNewString()), "h\xc3\xa9llo");
    int before = stream.GetPosition();
    EXPECT_EQ(TakeText(stream.ReadNewString()), "<null>");
    // A zero length still uses up its 4 bytes, though null comes back. Without that step the next
    // field would be read from the wrong place.
    EXPECT_EQ(stream.GetPosition(), before + 4);
    EXPECT_EQ(TakeText(stream.ReadNewString()), "<null>");
    // The second argument picks the origin: 0 the start, 1 the current position, 2 the end. The
    // unknown origin 9 below leaves the position where it was.
    EXPECT_EQ(stream.Seek(-4, 1), before + 4);
    EXPECT_EQ(stream.Seek(-1, 2), stream.GetSize() - 1);
    EXPECT_EQ(stream.Seek(5, 9), stream.GetSize() - 1);
}

TEST(MemoryStream, ReadsStopAtTheEnd)
{
    MemoryStream stream(0);
    stream.Write("abcdefg", 7);
    stream.SetPosition(7);
    EXPECT_EQ(stream.ReadInteger(), 0);
    // At the very end a read gives 0 and the position stays put.
    EXPECT_EQ(stream.GetPosition(), 7);
    EXPECT_EQ(stream.ReadReal(), 0.0);
    EXPECT_EQ(stream.GetPosition(), 7);

    char out[8];
    stream.SetPosition(4);
    // Asking for 8 with 3 left hands over the 3 and says so.
    EXPECT_EQ(stream.Read(out, 8), 3);
    EXPECT_EQ(stream.Read(out, 8), 0);
    // Fields cut short by the end read as 0 and use up the rest; nothing outside the buffer is read.
    stream.SetPosition(5);
    // Two bytes remain and an integer needs four, so the result is 0 rather than a value built
    // from half a field.
    EXPECT_EQ(stream.ReadInteger(), 0);
    EXPECT_EQ(stream.GetPosition(), 7);
    stream.SetPosition(1);
    EXPECT_EQ(stream.ReadReal(), 0.0);
    EXPECT_EQ(stream.GetPosition(), 7);
    stream.SetPosition(-3);
    EXPECT_EQ(stream.ReadInteger(), 0);
    EXPECT_EQ(stream.Read(out, 2), 0);
}

TEST(MemoryStream, DamagedLengthsEndTheReading)
{
    struct Case {
        int32_t length;
        const char* what;
    };
    // INT_MAX added to a position of 4 would overflow an int, so this length also tests that the
    // bounds check itself does not wrap.
    const Case cases[] = {{-1, "negative"}, {1000, "beyond the data"}, {INT_MAX, "huge"}};
    for (const Case& c : cases) {
        MemoryStream stream(0);
        stream.WriteInteger(c.length);
        stream.Write("abc", 3);
        testing::internal::CaptureStdout();

        stream.SetPosition(0);
        EXPECT_EQ(TakeText(stream.ReadNewString()), "<null>") << c.what;
        // After a bad length there is no telling where the next field starts, so the position goes
        // to the end and later reads find nothing.
        EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << c.what;

        stream.SetPosition(0);
        MemoryStream* sub = stream.ReadSubStream();
        // Unlike the string, a damaged sub-stream is an empty stream and not null, so callers can
        // use it without a check but must still delete it.
        EXPECT_EQ(sub->GetSize(), 0) << c.what;
        MemoryStream_Delete(sub);
        EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << c.what;

        stream.SetPosition(0);
        stream.SkipBlock();
        EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
    }
    // A length word cut short gives no string.
    MemoryStream cut(0);
    // Two of the four length bytes are present. Taken as they stand they would say 2, but a
    // partial word reads as 0.
    cut.Write("\x02\x00", 2);
    cut.SetPosition(0);
    EXPECT_EQ(TakeText(cut.ReadNewString()), "<null>");
    MemoryStream_Delete(nullptr);
}

TEST(MemoryStream, SubStreamsAndSkippedBlocks)
{
    MemoryStream stream(0);
    stream.WriteInteger(3);
    stream.Write("xyz", 3);
    stream.WriteInteger(0);
    stream.WriteInteger(2);
    stream.Write("pq", 2);
    stream.WriteInteger(42);
    stream.SetPosition(0);

    MemoryStream* sub = stream.ReadSubStream();
    // The sub-stream has its own copy of the bytes, so it does not depend on the parent's buffer.
    EXPECT_FALSE(sub->IsShared());
    EXPECT_EQ(sub->GetPosition(), 0);
    ASSERT_EQ(sub->GetSize(), 3);
    EXPECT_EQ(Bytes(*sub, 0, 3), "xyz");
    MemoryStream_Delete(sub);

    MemoryStream* empty = stream.ReadSubStream();
    EXPECT_EQ(empty->GetSize(), 0);
    MemoryStream_Delete(empty);
    // The first block takes 4 + 3 bytes and the empty one 4.
    EXPECT_EQ(stream.GetPosition(), 11);  // right behind the zero length word

    // Skipping passes the length word and the 2 bytes it announces, which leaves the position on
    // the 42.
    stream.SkipBlock();
    EXPECT_EQ(stream.ReadInteger(), 42);
}

TEST(MemoryStream, CopiesAndViews)
{
    MemoryStream source(0);
    source.Write("0123456789", 10);

    MemoryStream rest(0);
    source.SetPosition(6);
    // The copy starts at the source's position and is cut to what is left: 10 - 6 = 4 bytes.
    EXPECT_EQ(rest.CopyFrom(&source, 100, false), 4);
    EXPECT_EQ(source.GetPosition(), 10);
    EXPECT_EQ(Bytes(rest, 0, 4), "6789");

    MemoryStream whole(0);
    source.SetPosition(3);
    // A count of 0 means the whole source from its first byte, whatever its position, and leaves
    // the source at its end.
    EXPECT_EQ(whole.CopyFrom(&source, 0, false), 10);
    EXPECT_EQ(source.GetPosition(), 10);
    EXPECT_EQ(Bytes(whole, 0, 10), "0123456789");

    MemoryStream view(0);
    source.SetPosition(2);
    EXPECT_EQ(view.CopyFrom(&source, 3, true), 3);
    EXPECT_TRUE(view.IsShared());
    // A view points straight into the source's buffer, so the source must not grow or go away
    // while the view is in use.
    EXPECT_EQ(view.GetBuffer(), source.GetBuffer() + 2);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(source.GetPosition(), 5);
    view.SetPosition(0);
    EXPECT_EQ(view.ReadInteger(), 0);  // only 3 bytes in the view: the field is cut short
    // A view is read only: writes never reach the other stream's bytes.
    view.SetPosition(0);
    EXPECT_EQ(view.Write("ab", 2), 0);
    view.WriteInteger(7);
    view.FromHexString("FFFF");
    EXPECT_EQ(Bytes(source, 0, 10), "0123456789");

    MemoryStream tooFar(0);
    source.SetPosition(8);
    // A view is cut to the source's end as well: 50 asked for at position 8 gives 2.
    EXPECT_EQ(tooFar.CopyFrom(&source, 50, true), 2);
    EXPECT_EQ(source.GetPosition(), 10);
}

TEST(MemoryStream, HexText)
{
    MemoryStream stream(0);
    // A pointer that cannot be real, so the null below proves that an empty stream writes to it.
    char* text = reinterpret_cast<char*>(1);
    stream.ToHexString(&text);
    EXPECT_EQ(text, nullptr);

    stream.Write("\x00\xab\x7f", 3);
    stream.ToHexString(&text);
    EXPECT_EQ(TakeText(text), "00AB7F");

    struct Case {
        const char* hex;
        std::string bytes;
    };
    // Either case of digit is accepted, a lone last digit is dropped so that 123 gives the single
    // byte 0x12, and text that is not hex decodes to nothing.
    const Case cases[] = {
        {"0aFF", std::string("\x0a\xff", 2)},
        {"123", "\x12"},
        {"00AB7F", std::string("\x00\xab\x7f", 3)},
        {"zz", ""},
    };
    for (const Case& c : cases) {
        MemoryStream decoded(0);
        // Old contents that must be gone afterwards: the size has to equal the decoded length
        // exactly.
        decoded.Write("previous bytes", 14);
        decoded.FromHexString(c.hex);
        EXPECT_EQ(decoded.GetPosition(), 0) << c.hex;
        ASSERT_EQ(decoded.GetSize(), int(c.bytes.size())) << c.hex;
        EXPECT_EQ(Bytes(decoded, 0, decoded.GetSize()), c.bytes) << c.hex;
    }
    MemoryStream untouched(0);
    untouched.Write("ab", 2);
    // Empty text leaves the stream alone, whereas the undecodable text above empties it.
    untouched.FromHexString("");
    EXPECT_EQ(untouched.GetPosition(), 2);
}

TEST(MemoryStream, CompressedBlockRoundTrip)
{
    std::string data = Sample();
    MemoryStream source(0);
    source.Write(data.data(), int(data.size()));
    // An odd position, to show that compressing takes the source from its first byte and puts the
    // position back.
    source.SetPosition(17);

    MemoryStream stream(0);
    stream.WriteInteger(11);
    stream.WriteCompressed(&source);
    stream.WriteInteger(22);
    EXPECT_EQ(source.GetPosition(), 17);

    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInteger(), 11);
    testing::internal::CaptureStdout();
    MemoryStream* inflated = ZDecompressStream(&stream);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(inflated->GetPosition(), 0);
    // The buffer of the inflated stream may be larger than the data, so the size is a lower bound
    // and only the data's own length is compared.
    ASSERT_GE(inflated->GetSize(), int(data.size()));
    EXPECT_EQ(Bytes(*inflated, 0, int(data.size())), data);
    MemoryStream_Delete(inflated);
    // Reading 22 shows that decompression stops right behind its own block and not somewhere in
    // the following field.
    EXPECT_EQ(stream.ReadInteger(), 22);
    EXPECT_NE(printed.find("ZDecompressStream "), std::string::npos);
    EXPECT_NE(printed.find("Done ZDecompressStream\n"), std::string::npos);

    MemoryStream empty(0);
    MemoryStream block(0);
    // An empty source still gives a valid block, which inflates to an empty stream; null is kept
    // for damage.
    block.WriteCompressed(&empty);
    block.SetPosition(0);
    testing::internal::CaptureStdout();
    inflated = ZDecompressStream(&block);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(inflated->GetSize(), 0);
    MemoryStream_Delete(inflated);
}

TEST(MemoryStream, DamagedCompressedBlocksGiveNull)
{
    std::string data = Sample();
    MemoryStream source(0);
    source.Write(data.data(), int(data.size()));
    MemoryStream good(0);
    good.WriteCompressed(&source);
    // The position after writing counts the 4-byte length word, which is not part of the
    // compressed data.
    int blockLength = good.GetPosition() - 4;

    struct Case {
        const char* what;
        int32_t length;
        int keep;        // bytes of the good block that follow the length word
        int flipAt;      // a byte to damage, -1 for none
    };
    const Case cases[] = {
        {"zero length", 0, 0, -1},
        {"negative length", -5, blockLength, -1},
        {"cut short", blockLength, blockLength / 2, -1},
        {"length beyond the data", blockLength + 100, blockLength, -1},
        {"damaged data", blockLength, blockLength, 40},
        {"damaged header", blockLength, blockLength, 0},
    };
    for (const Case& c : cases) {
        MemoryStream stream(0);
        stream.WriteInteger(c.length);
        stream.Write(good.GetBuffer() + 4, c.keep);
        // The offset skips the length word: 0 hits the first byte of the zlib header, 40 lands
        // inside the compressed data.
        if (c.flipAt >= 0) stream.GetBuffer()[4 + c.flipAt] ^= 0x55;
        stream.SetPosition(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ZDecompressStream(&stream), nullptr) << c.what;
        std::string printed = testing::internal::GetCapturedStdout();
        // The opening line shows the length as stored, even a negative one, and the closing line
        // is absent because decompression did not succeed.
        EXPECT_EQ(printed, "ZDecompressStream " + std::to_string(c.length) + "\n") << c.what;
    }
}

class MemoryStreamFiles : public TempSaveArea {};

TEST_F(MemoryStreamFiles, PythonZlibReadsOurBlock)
{
    std::string data = Sample();
    MemoryStream source(0);
    source.Write(data.data(), int(data.size()));
    MemoryStream stream(0);
    stream.WriteCompressed(&source);
    ASSERT_TRUE(stream.SaveToFile("block.bin"));

    // Python reads the length as a little-endian 32-bit integer, then checks that the file ends
    // with the block and that the zlib stream reached its proper end. The data is printed as hex
    // because raw bytes would not survive a text pipe. Both sides name block.bin alone, so they
    // must share a working directory.
    std::string output = RunPython(
        "import struct, zlib\n"
        "d = open(\"block.bin\", \"rb\").read()\n"
        "n = struct.unpack(\"<i\", d[:4])[0]\n"
        "z = zlib.decompressobj()\n"
        "out = z.decompress(d[4:4 + n])\n"
        "print(len(d) == 4 + n, z.eof, out.hex())\n");
    EXPECT_EQ(output, "True True " + Hex(data) + "\n");
}

TEST_F(MemoryStreamFiles, WeReadPythonZlibBlock)
{
    std::string data = Sample();
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Python opens it.
        std::ofstream("plain.bin", std::ios::binary) << data;
    }
    // The four bytes behind the block show whether the reader takes more than the length word
    // allows.
    std::string output = RunPython(
        "import struct, zlib\n"
        "c = zlib.compress(open(\"plain.bin\", \"rb\").read(), 9)\n"
        "open(\"packed.bin\", \"wb\").write(struct.pack(\"<i\", len(c)) + c + b\"TAIL\")\n"
        "print(\"ok\")\n");
    ASSERT_EQ(output, "ok\n");

    int size = 0;
    void* file = LoadSave_ReadFile("packed.bin", &size);
    ASSERT_NE(file, nullptr);
    MemoryStream stream(0);
    stream.Write(file, size);
    // The stream holds its own copy by now, so the file's buffer can go.
    MemoryManager::Free(file);
    stream.SetPosition(0);
    testing::internal::CaptureStdout();
    MemoryStream* inflated = ZDecompressStream(&stream);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(Bytes(*inflated, 0, int(data.size())), data);
    MemoryStream_Delete(inflated);
    char tail[4];
    ASSERT_EQ(stream.Read(tail, 4), 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST_F(MemoryStreamFiles, SaveToFileWritesTheBytesBeforeThePosition)
{
    MemoryStream stream(0);
    stream.Write("written", 7);
    // Moving back to 5 cuts the file to the first five bytes, though seven were written.
    stream.SetPosition(5);
    ASSERT_TRUE(stream.SaveToFile("out.bin"));
    EXPECT_EQ(ReadRaw("out.bin"), "writt");
    EXPECT_FALSE(stream.SaveToFile("missing/folder/out.bin"));
    MemoryStream empty(0);
    // With nothing before the position there is nothing to save, and the call reports failure.
    EXPECT_FALSE(empty.SaveToFile("empty.bin"));
}

TEST(MemoryStream, UnscrambleUndoesTheSeedsPermutation)
{
    uint8_t forward[256];
    uint8_t inverse[256];
    Scramble_BuildTables(1234, forward, inverse);
    bool seen[256] = {};
    for (int i = 0; i < 256; i++) {
        // 256 inputs that reach all 256 outputs make the table a permutation, without which no
        // inverse could exist.
        seen[forward[i]] = true;
        EXPECT_EQ(inverse[forward[i]], i);
    }
    for (bool b : seen) EXPECT_TRUE(b);

    std::string plain = "function main() { return 42; }";
    std::string scrambled = plain;
    // The cast to uint8_t keeps the table index within 0 to 255 where char is signed.
    for (char& c : scrambled) c = char(forward[uint8_t(c)]);
    EXPECT_NE(scrambled, plain);

    struct Case {
        int start;
        int length;
    };
    const Case cases[] = {{0, 0}, {0, -3}, {5, 0}, {5, 4}, {10, 1000}};
    for (const Case& c : cases) {
        MemoryStream stream(0);
        stream.Write(scrambled.data(), int(scrambled.size()));
        stream.Unscramble(1234, c.start, c.length);
        // A length below 1 means up to the end, and a longer one is cut there. The text has 30
        // bytes, so 5, 4 covers 5 to 8 and 10, 1000 stops at 30.
        int end = c.length < 1 ? int(plain.size()) : std::min(int(plain.size()), c.start + c.length);
        // Bytes outside the range must stay scrambled, so the expected text is pieced together
        // from both versions.
        std::string expected = scrambled.substr(0, size_t(c.start)) +
                               plain.substr(size_t(c.start), size_t(end - c.start)) + scrambled.substr(size_t(end));
        EXPECT_EQ(Bytes(stream, 0, int(plain.size())), expected) << c.start << "," << c.length;
    }
}

}  // namespace
