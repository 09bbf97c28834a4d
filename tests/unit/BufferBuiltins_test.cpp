// The buffer builtins: argument checks and their messages, typed access through scripts, files, Base64 and
// digests, and asynchronous saves and loads carried out by their requests in a private save area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BuiltinCall.h"
#include "DeathTest.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/IO/Whitelist.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "RealGLFixture.h"
#include "TempSaveArea.h"

namespace {

// Buffers, maps, asynchronous requests and the builtin table are global, and TearDown empties them
// so that a test finds ids starting at 0. The data structure builtins are registered too, because
// the result of a request arrives as a map that is read with ds_map_find_value.
class BufferBuiltins : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        Builtin_FreeAll();
        InitBufferFunctions();
        InitDsFunctions();
    }

    void TearDown() override
    {
        // Frees requests that a test queued but did not run. The head is moved on before the
        // delete, since the next pointer lives inside the request.
        while (Async_RequestList != nullptr) {
            HTTP_REQ_CONTEXT* request = Async_RequestList;
            Async_RequestList = request->next;
            delete request;
        }
        // A test may end with a group still open, as the misuse test does with "g". Without this
        // reset the next test to open a group would meet the fatal error for a second one.
        AsyncSaveLoad_Reset();
        BufferPool_FreeAll();
        Ds_FreeAll();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }

    static std::string Output(const char* name, std::initializer_list<OwnedValue> arguments, OwnedValue* out = nullptr)
    {
        testing::internal::CaptureStdout();
        OwnedValue r = CallBuiltin(name, arguments);
        if (out != nullptr) Value_Copy(&out->v, &r.v);
        return testing::internal::GetCapturedStdout();
    }

    // Makes a buffer with alignment 1, so values lie side by side and the offsets in the tests can
    // be counted without padding.
    static double Create(int size, int type = BUFFER_GROW)
    {
        return CallBuiltin("buffer_create", {Real(size), Real(type), Real(1)}).Real();
    }

    // Writes through the script builtin, which also moves the buffer's position. The unsigned loop
    // variable keeps bytes above 127 from turning into negative numbers.
    static void WriteBytes(double buffer, const std::string& bytes)
    {
        for (unsigned char c : bytes) CallBuiltin("buffer_write", {Real(buffer), Real(BUFFER_U8), Real(c)});
    }

    // Runs the newest request as the async stage would: its file work, then its result map.
    static int RunNewestRequest()
    {
        // A new request stands at the head of the list. Nothing else runs requests here, so a test
        // decides itself what happens between the call and its file work.
        HTTP_REQ_CONTEXT* request = Async_RequestList;
        if (request == nullptr) return -1;
        request->process(request);
        EXPECT_EQ(request->state, ASYNC_STATE_FINISHED);
        int map = -1;
        // The completion must answer 72 and stores the id of the map it made through its last
        // parameter. That map outlives the request deleted below and is freed with the other data
        // structures in TearDown.
        EXPECT_EQ(request->completion(request, request->userData, &map), 72);
        Async_RequestList = request->next;
        delete request;
        return map;
    }

    // Reads a number from a result map the way a script would, by its key.
    static double MapReal(int map, const char* key)
    {
        return CallBuiltin("ds_map_find_value", {Real(map), Text(key)}).Real();
    }
};

}  // namespace

// Runs calls that each have one thing wrong, and compares the report and the result left behind.
// The result is what the builtin starts from, -1 in most rows but 0 for buffer_copy, so a script
// cannot test all of them the same way.
TEST_F(BufferBuiltins, ArgumentChecksReportAndKeepTheInitialResult)
{
    struct Case {
        const char* builtin;
        // The lists are written inside the braces that initialise the local array, so their values
        // live as long as that array. A list assigned later from a temporary would be left
        // pointing at destroyed values.
        std::initializer_list<OwnedValue> args;
        const char* message;
        double result;
    };
    // A valid buffer, so that in the rows using it the fault lies in another argument and not in
    // the index.
    double id = Create(8);
    // Alignment 1025 is the first value refused: the silent-failure test passes 1024 and gets no
    // report about it.
    const Case cases[] = {
        {"buffer_create", {Real(0), Real(1), Real(1)}, "buffer_create: Illegal size", -1},
        {"buffer_create", {Real(16), Real(0), Real(1025)}, "buffer_create: Illegal alignment size", -1},
        {"buffer_create", {Text("8"), Real(0), Real(1)}, "buffer_create: Illegal argument type", -1},
        {"buffer_seek", {Real(77), Real(0), Real(0)}, "Illegal Buffer Index", -1},
        {"buffer_write", {Real(id), Real(BUFFER_TEXT), Real(1)}, "Wrong qvl type for buffer type", -1},
        {"buffer_write", {Real(id), Real(BUFFER_U8), Text("x")}, "Wrong qvl type for buffer type", -1},
        {"buffer_copy", {Real(id), Real(0), Real(1), Real(id), Real(0)}, "Source and Destination buffers can't be the same", 0},
        {"buffer_copy", {Real(id), Real(0), Real(1), Real(55), Real(0)}, "Illegal Source Buffer Index", 0},
        {"buffer_load", {Text("missing.bin")}, "Cannot load buffer file", -1},
        {"buffer_get_size", {Real(-1)}, "Illegal Buffer Index", -1},
        {"buffer_get_surface", {Real(id), Real(3), Real(0), Real(0), Real(0)},
         "Error in buffer_get_surface(): surface does not exist", -1},
        {"buffer_create_from_vertex_buffer", {Real(0), Real(1), Real(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.", -1},
    };

    for (const Case& c : cases) {
        OwnedValue r;
        std::string out = Output(c.builtin, c.args, &r);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.builtin << ": " << out;
        EXPECT_EQ(r.Real(), c.result) << c.builtin;
    }
    EXPECT_EQ(CallBuiltin("buffer_tell", {Real(id)}).Real(), 0);  // nothing was written
    // Unlike the calls above, deleting an index that does not exist prints nothing.
    EXPECT_EQ(Output("buffer_delete", {Real(40)}), "");
}

// A size whose block (size + alignment) passes the largest block makes no buffer, and a resize to one
// leaves the buffer as it was; neither reports anything.
TEST_F(BufferBuiltins, SizesWhoseBlockCannotBeMadeFailSilently)
{
    // The first two pairs both add up to 2147483648, one more than a signed 32-bit number holds,
    // and the third to 2147484671. Adding them in 32 bits would overflow, so the limit has to be
    // checked in a way that cannot wrap.
    const double sizes[][2] = {{2147483647, 1}, {2147483644, 4}, {2147483647, 1024}};
    for (const auto& c : sizes) {
        OwnedValue r;
        EXPECT_EQ(Output("buffer_create", {Real(c[0]), Real(BUFFER_FIXED), Real(c[1])}, &r), "") << c[0];
        EXPECT_EQ(r.Real(), -1) << c[0] << " aligned " << c[1];
    }
    double id = Create(8);
    ASSERT_EQ(id, 0);  // no slot was taken
    // Leaves a known state: 77 in the first four bytes and the position at 4. The refused resize
    // must keep the size, the position and the contents.
    CallBuiltin("buffer_write", {Real(id), Real(BUFFER_U32), Real(77)});
    OwnedValue r;
    EXPECT_EQ(Output("buffer_resize", {Real(id), Real(2147483647)}, &r), "");
    EXPECT_EQ(r.Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(id)}).Real(), 8);
    EXPECT_EQ(CallBuiltin("buffer_tell", {Real(id)}).Real(), 4);
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(id), Real(0), Real(BUFFER_U32)}).Real(), 77);
}

TEST_F(BufferBuiltins, TypedWritesReadsPeeksAndSizes)
{
    double id = Create(4);
    // "abc" and its zero byte fill the four bytes exactly, so the position reaches the end without
    // the buffer having to grow.
    EXPECT_EQ(CallBuiltin("buffer_write", {Real(id), Real(BUFFER_STRING), Text("abc")}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_tell", {Real(id)}).Real(), 4);
    // These two bytes go to offsets 4 and 5, which a buffer of size 4 does not have, so it must
    // grow to at least 6. 513 is 0x0201, two different bytes, and so a lost or swapped one would
    // show.
    EXPECT_EQ(CallBuiltin("buffer_write", {Real(id), Real(BUFFER_U16), Real(513)}).Real(), 0);
    EXPECT_GE(CallBuiltin("buffer_get_size", {Real(id)}).Real(), 6);  // a grow buffer grew
    // Replaces the "a" in place. The string read later begins with "X", which shows that the poke
    // and the read work on the same bytes.
    CallBuiltin("buffer_poke", {Real(id), Real(0), Real(BUFFER_U8), Real('X')});
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(id), Real(4), Real(BUFFER_U16)}).Real(), 513);
    // The writes left the position behind the data, so it goes back to the start before the string
    // is read.
    EXPECT_EQ(CallBuiltin("buffer_seek", {Real(id), Real(0), Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_read", {Real(id), Real(BUFFER_STRING)}).Text(), "Xbc");
    // The half float type has size 0, while the 64-bit type answers its real 8.
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {Real(BUFFER_F16)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("buffer_sizeof", {Real(BUFFER_U64)}).Real(), 8);
    OwnedValue address = CallBuiltin("buffer_get_address", {Real(id)});
    ASSERT_TRUE(Value_IsPointer(&address.v));
    // Four bytes are compared, so the zero byte that ends the string is checked too.
    EXPECT_EQ(std::memcmp(address.v.ptr, "Xbc", 4), 0) << "the pointer reaches the buffer's bytes";
}

TEST_F(BufferBuiltins, DigestsAndBase64)
{
    double id = Create(3);
    WriteBytes(id, "abc");
    // A size of -1 means up to the end of the buffer. The buffer was made with 3 bytes and holds
    // nothing but "abc", so the digests are the well-known ones of that text.
    EXPECT_EQ(CallBuiltin("buffer_md5", {Real(id), Real(0), Real(-1)}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CallBuiltin("buffer_sha1", {Real(id), Real(0), Real(-1)}).Text(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CallBuiltin("buffer_base64_encode", {Real(id), Real(0), Real(-1)}).Text(), "YWJj");
    // Offset 1 and size 1 select "b" alone. One byte needs two Base64 characters and two padding
    // signs.
    EXPECT_EQ(CallBuiltin("buffer_base64_encode", {Real(id), Real(1), Real(1)}).Text(), "Yg==");

    // Creating a buffer of size 0 is refused as an illegal size, so an empty one is made with one
    // byte and then shrunk.
    double empty = CallBuiltin("buffer_create", {Real(1), Real(BUFFER_GROW), Real(1)}).Real();
    CallBuiltin("buffer_resize", {Real(empty), Real(0)});
    // The two digests treat an empty range differently: MD5 answers a string without characters,
    // while SHA-1 answers the digest of the empty message.
    OwnedValue md5 = CallBuiltin("buffer_md5", {Real(empty), Real(0), Real(-1)});
    EXPECT_TRUE(Value_IsString(&md5.v) && md5.v.str == nullptr);
    EXPECT_EQ(CallBuiltin("buffer_sha1", {Real(empty), Real(0), Real(-1)}).Text(),
              "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    double decoded = CallBuiltin("buffer_base64_decode", {Text("QUJD")}).Real();
    IBuffer* b = BufferPool_Get(int(decoded));
    ASSERT_NE(b, nullptr);
    // The new buffer is larger than what was decoded: four characters give 3 bytes in a buffer of
    // 7, and the eight characters below give 6 in a buffer of 10. The explicit length keeps the
    // four zero bytes in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()), size_t(b->GetSize())), std::string("ABC\0\0\0\0", 7));
    double eight = CallBuiltin("buffer_base64_decode", {Text("QUJDREVG")}).Real();
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(eight)}).Real(), 10);
    // Text outside the alphabet decodes what comes before it and nothing past the buffer.
    double junk = CallBuiltin("buffer_base64_decode", {Text("QU*&%$#@!")}).Real();
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(junk), Real(0), Real(BUFFER_U8)}).Real(), 'A');
}

TEST_F(BufferBuiltins, FilesSavedAndLoadedThroughTheSaveArea)
{
    double id = Create(5);
    WriteBytes(id, "hello");
    CallBuiltin("buffer_save", {Real(id), Text("dir/h.bin")});
    EXPECT_EQ(ReadRaw(SaveDir() + "dir/h.bin"), "hello");
    // Offset 1 and size 3 out of "hello" give "ell".
    CallBuiltin("buffer_save_ext", {Real(id), Text("part.bin"), Real(1), Real(3)});
    EXPECT_EQ(ReadRaw(SaveDir() + "part.bin"), "ell");

    double loaded = CallBuiltin("buffer_load", {Text("dir/h.bin")}).Real();
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(loaded)}).Real(), 5);
    EXPECT_EQ(CallBuiltin("buffer_tell", {Real(loaded)}).Real(), 0);
    // An empty file is not a failed load: it gives a valid buffer of size 0.
    WriteRaw(SaveDir() + "empty.bin", "");
    double empty = CallBuiltin("buffer_load", {Text("empty.bin")}).Real();
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(empty)}).Real(), 0);

    double fixed = Create(4, BUFFER_FIXED);
    // Reads from file offset 1 to the file's end, "ello", into the buffer from offset 2. The fixed
    // buffer has four bytes and does not grow here, so "e" and "l" fit and the rest is dropped.
    CallBuiltin("buffer_load_partial", {Real(fixed), Text("dir/h.bin"), Real(1), Real(-1), Real(2)});
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(fixed), Real(2), Real(BUFFER_U8)}).Real(), 'e');
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(fixed), Real(3), Real(BUFFER_U8)}).Real(), 'l');

    // Names that leave the save area are neither written nor read.
    testing::internal::CaptureStdout();
    CallBuiltin("buffer_save", {Real(id), Text("../../escaped.bin")});
    CallBuiltin("buffer_save", {Real(id), Text("/tmp/runner-buffer-escaped.bin")});
    WriteRaw(root + "/secret.bin", "s");
    OwnedValue refused = CallBuiltin("buffer_load", {Text("../../secret.bin")});
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(root + "/home/escaped.bin"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/runner-buffer-escaped.bin"));
    EXPECT_EQ(refused.Real(), -1);
}

// The bytes are copied when the call is made, not when the request runs, so a script may go on
// changing the buffer at once. Files saved outside a group go to the folder "default".
TEST_F(BufferBuiltins, AsyncSaveTakesTheBytesAtTheCallAndWritesIntoItsGroup)
{
    double id = Create(10);
    WriteBytes(id, "0123456789");
    double request = CallBuiltin("buffer_save_async", {Real(id), Text("ten.bin"), Real(0), Real(10)}).Real();
    EXPECT_GE(request, 0);
    // Changes the first byte after the call but before the request runs. The file must still begin
    // with "0".
    CallBuiltin("buffer_poke", {Real(id), Real(0), Real(BUFFER_U8), Real('X')});
    int map = RunNewestRequest();
    EXPECT_EQ(ReadRaw(SaveDir() + "default/ten.bin"), "0123456789");
    EXPECT_EQ(MapReal(map, "id"), request);
    EXPECT_EQ(MapReal(map, "status"), 1);
    EXPECT_EQ(MapReal(map, "error"), 0);

    CallBuiltin("buffer_async_group_begin", {Text("slot1")});
    // Inside a group a save answers -1 because it has no request of its own. The one id for all of
    // them comes from buffer_async_group_end.
    EXPECT_EQ(CallBuiltin("buffer_save_async", {Real(id), Text("a.bin"), Real(0), Real(2)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_save_async", {Real(id), Text("a.bin"), Real(2), Real(2)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("buffer_save_async", {Real(id), Text("b.bin"), Real(4), Real(3)}).Real(), -1);
    double group = CallBuiltin("buffer_async_group_end", {}).Real();
    EXPECT_GE(group, 0);
    map = RunNewestRequest();
    EXPECT_EQ(MapReal(map, "id"), group);
    // "a.bin" was queued twice, first with "X1" (offset 0, after the poke) and then with "23"
    // (offset 2). The file ends up with the earlier bytes, so among saves to one name the first
    // call wins.
    EXPECT_EQ(ReadRaw(SaveDir() + "slot1/a.bin"), "X1");  // the first request is written last
    EXPECT_EQ(ReadRaw(SaveDir() + "slot1/b.bin"), "456");
}

// Status 1 means that the bytes arrived and 0 that they did not. A failed load must leave the
// buffer's size and contents alone.
TEST_F(BufferBuiltins, AsyncLoadFillsGrowsOrReportsFailure)
{
    WriteRaw(SaveDir() + "default/six.bin", "abcdef");
    double fixed = Create(2, BUFFER_FIXED);
    // Six bytes placed from offset 1 need 7. The buffer has 2 and is of the fixed type, yet the
    // asynchronous load enlarges it to exactly 7, unlike the partial load in the file test.
    CallBuiltin("buffer_load_async", {Real(fixed), Text("six.bin"), Real(1), Real(-1)});
    int map = RunNewestRequest();
    EXPECT_EQ(MapReal(map, "status"), 1);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(fixed)}).Real(), 7);
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(fixed), Real(6), Real(BUFFER_U8)}).Real(), 'f');

    double other = Create(2, BUFFER_FIXED);
    CallBuiltin("buffer_load_async", {Real(other), Text("none.bin"), Real(0), Real(-1)});
    EXPECT_EQ(MapReal(RunNewestRequest(), "status"), 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(other)}).Real(), 2);

    // A buffer deleted before its load runs is not written.
    CallBuiltin("buffer_load_async", {Real(other), Text("six.bin"), Real(0), Real(-1)});
    CallBuiltin("buffer_delete", {Real(other)});
    EXPECT_EQ(MapReal(RunNewestRequest(), "status"), 0);

    // Nor is a buffer made under the deleted one's id before the load runs.
    double doomed = Create(2, BUFFER_FIXED);
    CallBuiltin("buffer_load_async", {Real(doomed), Text("six.bin"), Real(0), Real(-1)});
    CallBuiltin("buffer_delete", {Real(doomed)});
    double heir = Create(2, BUFFER_FIXED);
    // The case depends on the freed index being handed out again. With a different index the
    // checks below would pass without proving anything.
    ASSERT_EQ(heir, doomed);
    EXPECT_EQ(MapReal(RunNewestRequest(), "status"), 0);
    // Size 2 and a zero first byte show that the late load did not reach the new owner of the
    // index.
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(heir)}).Real(), 2);
    EXPECT_EQ(CallBuiltin("buffer_peek", {Real(heir), Real(0), Real(BUFFER_U8)}).Real(), 0);
}

// The synchronous calls print "Illegal Buffer Index" for such an index. The asynchronous ones
// print nothing, so the -1 is the one sign a script gets.
TEST_F(BufferBuiltins, AsyncCallsOnABufferThatIsNotThereAnswerMinusOneSilently)
{
    for (const char* builtin : {"buffer_save_async", "buffer_load_async"}) {
        OwnedValue r;
        EXPECT_EQ(Output(builtin, {Real(77), Text("x.bin"), Real(0), Real(1)}, &r), "") << builtin;
        EXPECT_EQ(r.Real(), -1) << builtin;
    }
}

TEST_F(BufferBuiltins, AsyncGroupMisuseIsFatal)
{
    double id = Create(4);
    // The checked call ends its process with code 1, yet the test carries on, so it runs in a
    // process of its own and its changes are lost here. The state for the next checks is therefore
    // built by plain calls in between.
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_end", {}), 1, "no matching buffer_group_begin");
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_begin", {Text("a/b")}), 1,
                       "Group name should not contain whitespace or slash characters.");
    // Opens the group in the test's own process. Both checks that follow need it open: a second
    // begin is refused, and so is an end with nothing queued.
    CallBuiltin("buffer_async_group_begin", {Text("g")});
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_begin", {Text("h")}), 1, "only one buffer group at a time");
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_end", {}), 1, "no content in group to save");
    // The first request decides what the group holds. After this load a save is refused.
    CallBuiltin("buffer_load_async", {Real(id), Text("x.bin"), Real(0), Real(-1)});
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_save_async", {Real(id), Text("y.bin"), Real(0), Real(-1)}), 1,
                       "mixing async save and loads in the same group");
    // The arguments go through the readers: a number for the name is their fatal error.
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_load_async", {Real(id), Real(5), Real(0), Real(-1)}), 1,
                       "buffer_load_async argument 2 incorrect type expecting a String");
    // So do the option's name and value.
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_option", {Real(1), Real(1)}), 1,
                       "buffer_async_group_option argument 1 incorrect type expecting a String");
    // The kind of value expected depends on the option's name: "subtitle" needs a string,
    // "showdialog" a number.
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_option", {Text("subtitle"), Real(1)}), 1,
                       "buffer_async_group_option argument 2 incorrect type expecting a String");
    RUNNER_EXPECT_EXIT(CallBuiltin("buffer_async_group_option", {Text("showdialog"), Text("1")}), 1,
                       "buffer_async_group_option argument 2 incorrect type expecting a Number");
}

TEST_F(BufferBuiltins, AsyncGroupsTakeAnyNameWithoutASeparatorAndCloseAfterAReportThatReturns)
{
    double id = Create(4);
    WriteBytes(id, "abcd");
    // "." is the save directory itself; ".." opens too, and its files are refused by the save area.
    CallBuiltin("buffer_async_group_begin", {Text(".")});
    OwnedValue offset, size;
    // Offset and size may be integer values as well as reals. Offset 1 and size 2 of "abcd" give
    // "bc".
    offset.v = Value_MakeInt64(1);
    size.v = Value_MakeInt32(2);
    CallBuiltin("buffer_save_async", {Real(id), Text("dot.bin"), offset, size});
    CallBuiltin("buffer_async_group_end", {});
    EXPECT_EQ(MapReal(RunNewestRequest(), "status"), 1);
    EXPECT_EQ(ReadRaw(SaveDir() + "dot.bin"), "bc");
    CallBuiltin("buffer_async_group_begin", {Text("..")});
    CallBuiltin("buffer_save_async", {Real(id), Text("up.bin"), Real(0), Real(4)});
    CallBuiltin("buffer_async_group_end", {});
    testing::internal::CaptureStdout();
    // The group ".." opens and its save is queued without complaint. The refusal comes when the
    // request runs and shows as status 0.
    EXPECT_EQ(MapReal(RunNewestRequest(), "status"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "../up.bin"));

    // An empty group is closed even when its report returns, so the next group can open.
    CallBuiltin("buffer_async_group_begin", {Text("g")});
    // In this mode the fatal error returns to its caller instead of ending the process. The mode
    // is global, so it is switched off again straight after the call.
    Debug_ErrorCatchMode = true;
    CallBuiltin("buffer_async_group_end", {});
    Debug_ErrorCatchMode = false;
    // Were "g" still open, this would be the fatal error for a second group.
    CallBuiltin("buffer_async_group_begin", {Text("h")});
    CallBuiltin("buffer_save_async", {Real(id), Text("h.bin"), Real(0), Real(1)});
    EXPECT_GE(CallBuiltin("buffer_async_group_end", {}).Real(), 0);
}

// A result of 1 does not mark success as such: "temprloc" and "saveslotsize" are accepted and
// answer 0, the same as an unknown option. What tells the unknown one apart is its report.
TEST_F(BufferBuiltins, AsyncGroupOptions)
{
    // "temprloc" makes the files of a folder usable where they are, outside the save area.
    std::string outside = root + "/outside/";
    std::filesystem::create_directories(outside);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Text("temprloc"), Text(outside.c_str())}).Real(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    double id = Create(1);
    // The full path lies outside the save area, where a save is otherwise refused. It works here
    // because the option put the folder on the whitelist.
    CallBuiltin("buffer_save", {Real(id), Text((outside + "x.bin").c_str())});
    // Has to follow the save, which needs the entry. The whitelist is global, and leaving the
    // folder on it would open it to later tests as well.
    Whitelist_Clear(&File_Whitelist);
    EXPECT_TRUE(std::filesystem::exists(outside + "x.bin"));

    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Text("showdialog"), Real(1)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Text("subtitle"), Text("t")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("buffer_async_group_option", {Text("saveslotsize"), Real(4)}).Real(), 0);
    OwnedValue r;
    EXPECT_NE(Output("buffer_async_group_option", {Text("colour"), Real(1)}, &r)
                  .find("unknown option colour passed to F_BUFFER_Async_Group_Option"),
              std::string::npos);
    EXPECT_EQ(r.Real(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Surface pixels into buffers, on a real OpenGL context
// ---------------------------------------------------------------------------------------------------

namespace {

class BufferSurface : public RealGL::Fixture {
protected:
    void TearDown() override
    {
        // The graphics objects can be released only with a context, and on a machine without one
        // there is nothing to free. This runs before the base fixture's own clean-up.
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            GR_Surface_FreeAll();
            GR_Texture_FreeAll();
            FreeTextureResources();
            RenderTarget_ResetStack();
        }
        RealGL::Fixture::TearDown();
    }
};

}  // namespace

TEST_F(BufferSurface, GetSurfaceCopiesRowsWithTheirGapsAndRefusesASmallBuffer)
{
    RenderTarget_ResetStack();
    int surface = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    // Red and blue are both 0 in this colour while green and alpha are 255, so a pixel reads 00 FF
    // 00 FF whichever of red and blue comes first.
    Graphics::ClearAll(int(0xFF00FF00u));
    ASSERT_TRUE(GR_Surface_ResetTarget());

    Buffer_Standard buffer(20, BUFFER_FIXED, 1);
    std::memset(buffer.GetData(), 0x11, 20);
    // Offset 1 and a gap of 2: a row is 2 pixels of 4 bytes, so the first fills bytes 1 to 8, the
    // gap is 9 and 10, and the second row fills 11 to 18. Bytes 0 and 19 keep the 0x11 they were
    // filled with.
    buffer.GetSurface(surface, 0, 1, 2);
    const uint8_t* d = buffer.GetData();
    EXPECT_EQ(d[0], 0x11);
    EXPECT_EQ(d[1], 0x00);
    EXPECT_EQ(d[2], 0xFF);
    EXPECT_EQ(d[3], 0x00);
    EXPECT_EQ(d[4], 0xFF);
    EXPECT_EQ(d[9], 0x11);   // the row gap keeps its bytes
    EXPECT_EQ(d[10], 0x11);
    EXPECT_EQ(d[12], 0xFF);  // the second row starts after the gap
    EXPECT_EQ(d[19], 0x11);

    // A negative gap overlaps the rows; rows that would start before byte 0 or end past the buffer are
    // refused although the sum of the sizes fits.
    std::memset(buffer.GetData(), 0x11, 20);
    // The second row starts at 4 + 8 - 4 = 8 and overwrites half of the first. Together they fill
    // bytes 4 to 15.
    buffer.GetSurface(surface, 0, 4, -4);
    EXPECT_EQ(d[3], 0x11);
    EXPECT_EQ(d[4], 0x00);
    EXPECT_EQ(d[15], 0xFF);
    EXPECT_EQ(d[16], 0x11);
    std::memset(buffer.GetData(), 0x11, 20);
    // With offset 0 the second row would start at 0 + 8 - 12 = -4. With offset 16 the first row
    // would end at 24 in a buffer of 20, although 16 + 8 - 12 + 8 is just 20. So each row's own
    // range has to be checked, not the total.
    buffer.GetSurface(surface, 0, 0, -12);
    buffer.GetSurface(surface, 0, 16, -12);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(d[i], 0x11) << i;

    // The surface needs 16 bytes and the buffer has 15, so nothing is copied, not even the row
    // that would fit. Byte 1 would be 0xFF otherwise.
    Buffer_Standard small(15, BUFFER_FIXED, 1);
    small.GetSurface(surface, 0, 0, 0);
    EXPECT_EQ(small.GetData()[1], 0x00);
    EXPECT_EQ(small.GetData()[0], 0x00);
    // An index with no surface behind it must simply return. There is no value to compare, just
    // the absence of a crash.
    small.GetSurface(surface + 7, 0, 0, 0);
}

// Vertices written through the vertex builder reach byte buffers whole, or as a run cut at the last vertex.
TEST_F(BufferBuiltins, VertexBuffersFillNewAndExistingBuffers)
{
    // The fixture registers the buffer and data structure builtins alone, so the vertex groups are
    // added by this test.
    InitVertexFormatFunctions();
    InitVertexBufferFunctions();
    CallBuiltin("vertex_format_begin", {});
    CallBuiltin("vertex_format_add_position", {});
    double format = CallBuiltin("vertex_format_end", {}).Real();
    double empty = CallBuiltin("vertex_create_buffer", {}).Real();
    double vb = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(vb), Real(format)});
    // A position is two floats, 8 bytes, so the three vertices (0, 10), (1, 11) and (2, 12) take
    // 24. The float at offset 20 is the last vertex's second number, 12.
    for (int i = 0; i < 3; ++i) CallBuiltin("vertex_position", {Real(vb), Real(i), Real(10 + i)});
    CallBuiltin("vertex_end", {Real(vb)});
    auto floatAt = [](double buffer, int offset) {
        return CallBuiltin("buffer_peek", {Real(buffer), Real(offset), Real(BUFFER_F32)}).Real();
    };

    double whole = CallBuiltin("buffer_create_from_vertex_buffer", {Real(vb), Real(BUFFER_FIXED), Real(1)}).Real();
    ASSERT_GE(whole, 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(whole)}).Real(), 24);
    EXPECT_EQ(floatAt(whole, 20), 12);
    // Asks for five vertices from vertex 1. Two are left, so the run is cut to 16 bytes, and it
    // starts with that vertex's first number, 1.
    double run = CallBuiltin("buffer_create_from_vertex_buffer_ext",
                             {Real(vb), Real(BUFFER_FIXED), Real(1), Real(1), Real(5)}).Real();
    ASSERT_GE(run, 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(run)}).Real(), 16);
    EXPECT_EQ(floatAt(run, 0), 1);

    // Release-mode writers count a vertex at its element count whatever bytes it took (here two colours, 8
    // bytes of a 12-byte stride): every counted vertex is copied at the stride, as far as the vertex
    // buffer's memory reaches.
    CallBuiltin("vertex_format_begin", {});
    CallBuiltin("vertex_format_add_position", {});
    CallBuiltin("vertex_format_add_colour", {});
    double coloured = CallBuiltin("vertex_format_end", {}).Real();
    double loose = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(loose), Real(coloured)});
    // With checking off, a colour is accepted where the format expects a position. The switch is
    // global and goes back on before the buffer is closed.
    VertexBuilder_SetValidating(false);
    // Six colours of 4 bytes are 24 bytes of data. The format has two elements, so they count as
    // three vertices, and at a stride of 8 + 4 = 12 the new buffer gets 36 bytes.
    for (int i = 0; i < 6; ++i) CallBuiltin("vertex_colour", {Real(loose), Real(0), Real(1)});
    VertexBuilder_SetValidating(true);
    CallBuiltin("vertex_end", {Real(loose)});
    double counted = CallBuiltin("buffer_create_from_vertex_buffer", {Real(loose), Real(BUFFER_FIXED), Real(1)}).Real();
    ASSERT_GE(counted, 0);
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(counted)}).Real(), 36);

    double target = Create(1, BUFFER_GROW);
    // Copies vertex 2 alone to offset 4. The target has one byte and grows to 4 + 8 = 12, and the
    // vertex's second number lands at offset 8.
    CallBuiltin("buffer_copy_from_vertex_buffer", {Real(vb), Real(2), Real(1), Real(target), Real(4)});
    EXPECT_EQ(CallBuiltin("buffer_get_size", {Real(target)}).Real(), 12);
    EXPECT_EQ(floatAt(target, 8), 12);

    struct Case {
        const char* builtin;
        std::initializer_list<OwnedValue> args;
        const char* message;
        double result;
    };
    // The start vertex 3 is one past the last of 0 to 2, and a count of 0 is refused and not taken
    // as an empty run. As in the table of the argument test, the creating calls leave -1 and the
    // copying ones 0.
    const Case cases[] = {
        {"buffer_create_from_vertex_buffer", {Real(empty), Real(0), Real(1)},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.", -1},
        {"buffer_create_from_vertex_buffer", {Real(vb), Real(0), Real(2048)},
         "buffer_create_from_vertex_buffer: Illegal alignment size", -1},
        {"buffer_create_from_vertex_buffer_ext", {Real(vb), Real(0), Real(1), Real(0), Real(0)},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.", -1},
        {"buffer_create_from_vertex_buffer_ext", {Real(vb), Real(0), Real(1), Real(3), Real(1)},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.", -1},
        {"buffer_copy_from_vertex_buffer", {Real(vb), Real(0), Real(1), Real(99), Real(0)},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index", 0},
        {"buffer_copy_from_vertex_buffer", {Real(77), Real(0), Real(1), Real(target), Real(0)},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index", 0},
    };
    for (const Case& c : cases) {
        OwnedValue r;
        std::string out = Output(c.builtin, c.args, &r);
        EXPECT_NE(out.find(c.message), std::string::npos) << c.builtin << ": " << out;
        EXPECT_EQ(r.Real(), c.result) << c.builtin;
    }
    // Vertex buffers and formats are global and the fixture's TearDown does not cover them, so
    // they are released here.
    VertexBuffer_FreeAll();
    VertexFormat_Reset();
}
