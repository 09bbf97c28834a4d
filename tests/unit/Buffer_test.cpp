// Byte buffers: typed writes and reads, alignment, wrapping, growth, peeks and pokes, copies, fills, files
// and the buffer pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeathTest.h"
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

// Drives the byte buffers through their public calls and compares exact bytes, positions and
// answer codes. A number is wrapped in a Value, Write encodes it at the current position, Seek
// moves back and ReadReal decodes it, while Bytes looks at the raw memory without touching the
// position. Write and Read answer 0 on success and a negative code on failure: -1 for a value or
// type that cannot be handled, -2 for no room, -3 for nothing left to read, -4 for a type a fast
// buffer refuses. Most buffers live inside one test, but the pool is shared state and has to be
// emptied again.
Value R(double d) { return Value_MakeReal(d); }

// Covers the whole size, not just the part written, so untouched bytes show up in the expected
// lists too. Widening to int lets them compare with plain number lists.
std::vector<int> Bytes(const IBuffer& b)
{
    return std::vector<int>(b.GetData(), b.GetData() + b.GetSize());
}

// The number is taken out before the Value is freed. A caller that cares about failure passes
// answer, since a failed read also gives 0 and looks like a stored zero.
double ReadReal(IBuffer& b, int type, int* answer = nullptr)
{
    Value out = Value_MakeUndefined();
    int a = b.Read(type, &out);
    if (answer != nullptr) *answer = a;
    double d = out.real;
    Value_Free(&out);
    return d;
}

TEST(Buffer, FixedGrowAndWrapAtTheEnd)
{
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    Value v = R(7);
    EXPECT_EQ(fixed.Write(BUFFER_U32, &v), 0);
    // The four bytes are used up, so this write is refused as a whole and the position stays at 4.
    EXPECT_EQ(fixed.Write(BUFFER_U32, &v), -2);
    EXPECT_EQ(fixed.GetPosition(), 4);
    int answer = 99;
    EXPECT_EQ(ReadReal(fixed, BUFFER_U8, &answer), -3);
    EXPECT_EQ(answer, 0);

    Buffer_Standard grow(1, BUFFER_GROW, 1);
    for (int i = 0; i < 5; ++i) {
        Value n = R(i + 1);
        grow.Write(BUFFER_U16, &n);
    }
    // Five u16 values need 10 bytes, and the size reaches 16 as if doubled from 1: 2, 4, 8, 16.
    // The fifth value starts at byte 8, which the seek below relies on.
    EXPECT_EQ(grow.GetSize(), 16);
    grow.Seek(0, 8);
    EXPECT_EQ(ReadReal(grow, BUFFER_U16), 5);

    Buffer_Standard grow2(4, BUFFER_GROW, 1);
    grow2.Seek(0, 100);
    grow2.Write(BUFFER_U32, &v);
    // A seek may go past the end of a growing buffer. The write needs 100 + 4 = 104 bytes, and
    // doubling from 4 first covers that at 128.
    EXPECT_EQ(grow2.GetSize(), 128);

    Buffer_Standard wrap(3, BUFFER_WRAP, 1);
    for (int i = 1; i <= 4; ++i) {
        Value n = R(i);
        wrap.Write(BUFFER_U8, &n);
    }
    // The fourth byte lands on the first one, leaving the position just after it.
    EXPECT_EQ(Bytes(wrap), (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(wrap.GetPosition(), 1);

    // A bool or an empty string is one byte too, but only u8 and s8 stay at the end until the next write.
    struct SCase {
        int type;
        int expected;
    };
    for (SCase c : {SCase{BUFFER_U8, 3}, SCase{BUFFER_S8, 3}, SCase{BUFFER_BOOL, 0}, SCase{BUFFER_STRING, 0}}) {
        Buffer_Standard last(3, BUFFER_WRAP, 1);
        last.Seek(0, 2);
        Value one = c.type == BUFFER_STRING ? Value_MakeString("") : R(1);
        EXPECT_EQ(last.Write(c.type, &one), 0);
        EXPECT_EQ(last.GetPosition(), c.expected) << "type " << c.type;
        Value_Free(&one);
    }
}

TEST(Buffer, AlignmentAndItsPhaseAcrossWraps)
{
    // Other sizes round up to a power of two, but 0, 512 and 1024 give 1, even though 300 gives
    // 512.
    EXPECT_EQ(Buffer_RoundAlignment(512), 1);
    EXPECT_EQ(Buffer_RoundAlignment(1024), 1);
    EXPECT_EQ(Buffer_RoundAlignment(3), 4);
    EXPECT_EQ(Buffer_RoundAlignment(300), 512);
    EXPECT_EQ(Buffer_RoundAlignment(0), 1);

    Buffer_Standard b(16, BUFFER_FIXED, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 4, 0u);
    Value one = R(1), big = R(0x01020304);
    b.Write(BUFFER_U8, &one);
    b.Write(BUFFER_U32, &big);
    // The u8 leaves the position at 1. The u32 is moved up to the next multiple of 4 and fills
    // bytes 4 to 7, low byte first, so byte 4 holds 0x04.
    EXPECT_EQ(b.GetPosition(), 8);
    EXPECT_EQ(b.GetData()[4], 4);

    // Size 10, alignment 4: positions 0, 4, 8, then 2 and 6 on the second pass.
    Buffer_Standard w(10, BUFFER_WRAP, 4);
    std::vector<int> starts;
    for (int i = 0; i < 5; ++i) {
        Value x = R(i);
        w.Write(BUFFER_U8, &x);
        // A u8 moves the position by one, so one less is where it was stored. After 8 the next
        // aligned place is 12, which is 12 - 10 = 2 in the buffer.
        starts.push_back(w.GetPosition() - 1);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 4, 8, 2, 6}));
}

TEST(Buffer, EncodingsOfTheDataTypes)
{
    // Integers wrap to their width (300 - 256 = 44), multi-byte values are stored low byte first,
    // and a bool is true only above 0.5 in these cases. The value read back can therefore differ
    // from the one written.
    struct Case {
        int type;
        double value;
        std::vector<int> bytes;
        double readBack;
    } cases[] = {
        {BUFFER_U8, 300, {44}, 44},
        {BUFFER_U8, -1, {255}, 255},
        {BUFFER_S8, -1, {255}, -1},
        {BUFFER_BOOL, 0.5, {0}, 0},
        {BUFFER_BOOL, 0.6, {1}, 1},
        {BUFFER_S16, -2, {0xFE, 0xFF}, -2},
        {BUFFER_U32, 3000000000.0, {0x00, 0x5E, 0xD0, 0xB2}, 3000000000.0},
        {BUFFER_F32, 0.5, {0, 0, 0, 0x3F}, 0.5},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(8, BUFFER_GROW, 1);
        Value v = R(c.value);
        ASSERT_EQ(b.Write(c.type, &v), 0);
        // Only the encoded bytes are compared, because the buffer is larger than any of the cases.
        EXPECT_EQ(std::vector<int>(b.GetData(), b.GetData() + c.bytes.size()), c.bytes) << c.type;
        b.Seek(0, 0);
        EXPECT_EQ(ReadReal(b, c.type), c.readBack) << c.type;
    }

    Buffer_Standard b(4, BUFFER_GROW, 1);
    Value s = Value_MakeString("hi");
    b.Write(BUFFER_STRING, &s);
    // A string stores its ending zero, 2 + 1 = 3 bytes; a text stores just the 2 characters, which
    // gives 5.
    EXPECT_EQ(b.GetPosition(), 3);
    b.Write(BUFFER_TEXT, &s);
    EXPECT_EQ(b.GetPosition(), 5);
    Value_Free(&s);
    Value missing = Value_MakeString(nullptr);
    EXPECT_EQ(b.Write(BUFFER_STRING, &missing), -1);
    EXPECT_EQ(b.Write(BUFFER_F16, &missing), -1);
    int answer = 0;
    b.Seek(0, 0);
    EXPECT_EQ(ReadReal(b, BUFFER_F16, &answer), 0);
    EXPECT_EQ(answer, -1);

    // A string read runs to the used size when no zero ends it, and steps one past it.
    Buffer_Standard t(8, BUFFER_FIXED, 1);
    std::memcpy(t.GetData(), "abcdefgh", 8);
    // The returned text belongs to the caller and is released through MemoryManager.
    char* text = t.ReadString();
    EXPECT_STREQ(text, "abcdefgh");
    EXPECT_EQ(t.GetPosition(), 9);
    MemoryManager::Free(text);

    // Peek gives 0 for strings, texts and u64 even when their bytes are there.
    Value out;
    t.Peek(0, BUFFER_STRING, &out);
    EXPECT_EQ(out.real, 0);
    t.Peek(0, BUFFER_U64, &out);
    EXPECT_EQ(out.real, 0);
    t.Peek(1, BUFFER_U8, &out);
    EXPECT_EQ(out.real, 'b');
    // A u16 at offset 7 would need bytes 7 and 8, but the size is 8, so the peek gives 0.
    t.Peek(7, BUFFER_U16, &out);
    EXPECT_EQ(out.real, 0);
}

TEST(Buffer, SeekResizeAndPositionsBeyondTheEnd)
{
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    // Base 0 counts from the start, 1 from the current position and 2 back from the end. Results
    // before the start are held at 0.
    EXPECT_EQ(b.Seek(2, 0), 10);
    EXPECT_EQ(b.Seek(2, 50), 0);
    EXPECT_EQ(b.Seek(0, -5), 0);
    EXPECT_EQ(b.Seek(1, -5), 0);
    b.Seek(0, 8);
    b.Resize(4);
    // Position 8 no longer fits in 4 bytes, and it goes back to 0 rather than to the new end.
    EXPECT_EQ(b.GetPosition(), 0);
    EXPECT_EQ(b.GetSize(), 4);

    Buffer_Standard w(4, BUFFER_WRAP, 1);
    // Wrap buffers take a relative seek modulo the size: 0 - 1 becomes 3, then 3 + 9 = 12 becomes
    // 0.
    EXPECT_EQ(w.Seek(1, -1), 3);
    EXPECT_EQ(w.Seek(1, 9), 0);

    // A wrap buffer of size 0 refuses writes instead of looping.
    Buffer_Standard empty(0, BUFFER_WRAP, 1);
    Value v = R(1);
    EXPECT_EQ(empty.Write(BUFFER_U8, &v), -2);
    EXPECT_EQ(ReadReal(empty, BUFFER_U8), -3);
    Buffer_Standard zeroGrow(0, BUFFER_GROW, 1);
    EXPECT_EQ(zeroGrow.Write(BUFFER_U32, &v), 0);
    // With no size to double, the buffer grows to the 4 bytes needed.
    EXPECT_EQ(zeroGrow.GetSize(), 4);
}

TEST(Buffer, CopiesFillsAndFastBuffers)
{
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    // The answer is the offset where the copied range ends: 2 + 2 = 4 after cutting to the room
    // left, and 3 + 6 = 9 in the growing buffer below, which grows to exactly 9. Starting at the
    // very end of a fixed buffer gives -1.
    EXPECT_EQ(fixed.CopyFromMemory(six, 6, 0, 6, 2, false, false, false), 4);
    EXPECT_EQ(Bytes(fixed), (std::vector<int>{0, 0, 1, 2}));
    Buffer_Standard grow(4, BUFFER_GROW, 1);
    EXPECT_EQ(grow.CopyFromMemory(six, 6, 0, 6, 3, true, false, false), 9);
    EXPECT_EQ(grow.GetSize(), 9);
    EXPECT_EQ(fixed.CopyFromMemory(six, 6, 0, 2, 4, false, false, false), -1);

    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    std::memcpy(wrap.GetData(), "\x00\x01\x02\x03", 4);
    Buffer_Standard target(4, BUFFER_FIXED, 1);
    // The source range runs past the end and continues at byte 0, so bytes 2, 3, 0, 1 are copied.
    wrap.Copy(2, 4, &target, 0);
    EXPECT_EQ(Bytes(target), (std::vector<int>{2, 3, 0, 1}));

    Buffer_Standard aligned(8, BUFFER_FIXED, 4);
    Value seven = R(7);
    aligned.Fill(0, 8, BUFFER_U8, &seven);
    // Each u8 starts on a multiple of 4, and the fill leaves the gaps as they were.
    EXPECT_EQ(Bytes(aligned), (std::vector<int>{7, 0, 0, 0, 7, 0, 0, 0}));
    Buffer_Standard odd(7, BUFFER_FIXED, 1);
    Value word = R(0x0101);
    // A size of -1 fills to the end. Three u16 values take 6 of the 7 bytes, and the last byte
    // stays 0 because half a value is not written.
    odd.Fill(0, -1, BUFFER_U16, &word);
    EXPECT_EQ(Bytes(odd), (std::vector<int>{1, 1, 1, 1, 1, 1, 0}));

    // The alignment of 8 has no effect here: two u8 values fit side by side in 2 bytes.
    Buffer_Fast fast(2, BUFFER_FAST, 8);
    Value v = R(300);
    EXPECT_EQ(fast.Write(BUFFER_U16, &v), -4);
    EXPECT_EQ(fast.Write(BUFFER_U8, &v), 0);
    EXPECT_EQ(fast.Write(BUFFER_U8, &v), 0);
    EXPECT_EQ(fast.Write(BUFFER_U8, &v), -2);
    EXPECT_EQ(fast.GetData()[0], 44);
    Value out;
    fast.Peek(2, BUFFER_U8, &out);
    EXPECT_EQ(out.real, 0);
}

TEST(Buffer, FastBuffersKeepToSingleBytesAndNeverGrow)
{
    Buffer_Fast fast(3, BUFFER_FAST, 1);
    Value minusOne = R(-1), word = R(7);
    EXPECT_EQ(fast.Write(BUFFER_U8, &minusOne), 0);
    EXPECT_EQ(fast.GetData()[0], 255);
    EXPECT_EQ(fast.Write(BUFFER_S32, &word), -4);
    EXPECT_EQ(fast.GetPosition(), 1);
    // Starting from 9 shows that the refused read sets the result to 0 itself.
    Value out = R(9);
    EXPECT_EQ(fast.Read(BUFFER_F32, &out), -4);
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(fast.GetPosition(), 1);
    EXPECT_EQ(fast.Read(BUFFER_U8, &out), 0);  // the byte after the one written
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(fast.GetPosition(), 2);

    // Peek and poke outside the bytes do nothing; peek answers 0.
    const int outside[] = {-1, 3};
    for (int offset : outside) {
        fast.Poke(offset, BUFFER_U8, &word);
        out = R(9);
        fast.Peek(offset, BUFFER_U8, &out);
        EXPECT_EQ(out.real, 0) << offset;
    }
    fast.Poke(2, BUFFER_U8, &word);
    fast.Peek(2, BUFFER_U8, &out);
    EXPECT_EQ(out.real, 7);
    // Poke and peek work at their own offset and leave the position alone.
    EXPECT_EQ(fast.GetPosition(), 2);
    EXPECT_EQ(fast.GetSize(), 3);
}

TEST(Buffer, PoolIdsAndTypes)
{
    // The ids expected below hold only if the pool is empty when this test starts.
    EXPECT_EQ(BufferPool_Get(0), nullptr);
    EXPECT_EQ(BufferPool_Create(4, BUFFER_FIXED, 1), 0);
    EXPECT_EQ(BufferPool_Create(4, BUFFER_FAST, 1), 1);
    EXPECT_EQ(BufferPool_GetCapacity(), 32);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(BufferPool_Get(1)), nullptr);
    BufferPool_Delete(0);
    EXPECT_EQ(BufferPool_Get(0), nullptr);
    // The freed id 0 is handed out again before a new one is used.
    EXPECT_EQ(BufferPool_Create(4, BUFFER_WRAP, 1), 0);
    // Ids 0 and 1 are taken, so these 31 buffers use 2 to 32. The 33rd buffer no longer fits in 32
    // places, and the capacity doubles to 64.
    for (int i = 2; i < 33; ++i) BufferPool_Create(1, BUFFER_GROW, 1);
    EXPECT_EQ(BufferPool_GetCapacity(), 64);
    EXPECT_EQ(BufferPool_Get(-1), nullptr);
    EXPECT_EQ(BufferPool_Get(64), nullptr);
    BufferPool_FreeAll();
    RUNNER_EXPECT_EXIT(BufferPool_Create(4, 5, 1), 1, "Unknown buffer type");
}

class BufferFiles : public TempSaveArea {};

TEST_F(BufferFiles, SaveAndLoadRanges)
{
    Buffer_Standard b(10, BUFFER_FIXED, 1);
    for (int i = 0; i < 10; ++i) b.GetData()[i] = uint8_t(i + 1);
    ASSERT_TRUE(b.Save("ten.bin", 0, -1));
    // Offset 50 lies past the 10 bytes and is pulled back, so one byte is written instead of
    // three.
    ASSERT_TRUE(b.Save("last.bin", 50, 3));
    Buffer_Standard empty(0, BUFFER_GROW, 1);
    ASSERT_TRUE(empty.Save("empty.bin", 0, -1));
    EXPECT_EQ(std::filesystem::file_size(SaveDir() + "last.bin"), 1u);
    EXPECT_EQ(std::filesystem::file_size(SaveDir() + "empty.bin"), 0u);

    Buffer_Standard grow(0, BUFFER_GROW, 1);
    // Skips 4 bytes of the file and loads the rest, growing the buffer from 0 to 6.
    ASSERT_TRUE(grow.Load("ten.bin", 4, -1, 0));
    EXPECT_EQ(Bytes(grow), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    Buffer_Standard small(4, BUFFER_FIXED, 1);
    // The last argument is the offset in the buffer. A fixed buffer keeps its size, so only the
    // first two file bytes fit.
    ASSERT_TRUE(small.Load("ten.bin", 0, -1, 2));
    EXPECT_EQ(Bytes(small), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_FALSE(small.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(small.Load("http://example/x", 0, -1, 0));
    EXPECT_FALSE(b.Save("../outside.bin", 0, -1));
}

}  // namespace
