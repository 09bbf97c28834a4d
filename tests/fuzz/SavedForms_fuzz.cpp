// SavedForms_fuzz: libFuzzer target over the saved and streamed forms read back from files: values in
// their saved form, typed memory-stream reads with compressed blocks and hex text, 32-bit bitmap stream
// records, and input recording records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/IO/IO_Record.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// The caller owns the returned stream and must release it with MemoryStream_Delete.
MemoryStream* StreamOf(const uint8_t* data, size_t size)
{
    MemoryStream* stream = new MemoryStream(0);
    stream->Write(data, int(size));
    // Writing leaves the position behind the last byte, so without the rewind the readers would
    // start at the end.
    stream->SetPosition(0);
    return stream;
}

void SavedValue(const uint8_t* data, size_t size)
{
    Buffer_Standard buffer(const_cast<uint8_t*>(data), int(size), 0, 1, false);
    Value value;
    if (Value_Deserialise(&value, &buffer)) {
        // What was read writes out again and reads back.
        Buffer_Standard copy(16, 1, 1);
        Value_Serialise(&value, &copy);
        copy.Seek(0, 0);
        Value again;
        // The result is not compared with the first value, so this round trip checks only that the
        // reading code survives.
        Value_Deserialise(&again, &copy);
        Value_Free(&again);
    }
    // Runs after a refused read too, so a failed Value_Deserialise must leave the value in a state
    // that can be freed.
    Value_Free(&value);
}

void TypedStream(const uint8_t* data, size_t size)
{
    MemoryStream* stream = StreamOf(data, size);
    while (stream->GetPosition() < stream->GetSize()) {
        int before = stream->GetPosition();
        // The low three bits choose the read: 12 gives 4, a compressed block, while 5 to 7 share
        // the default.
        switch (stream->ReadInteger() & 7) {
        case 0: stream->ReadReal(); break;
        case 1: {
            char* text = stream->ReadNewString();
            MemoryManager::Free(text);
            break;
        }
        case 2: MemoryStream_Delete(stream->ReadSubStream()); break;
        case 3: stream->SkipBlock(); break;
        case 4: MemoryStream_Delete(ZDecompressStream(stream)); break;
        default: stream->ReadBoolean(); break;
        }
        // A round that does not move the position forward ends the walk, which could otherwise
        // loop forever.
        if (stream->GetPosition() <= before) break;
    }
    MemoryStream_Delete(stream);

    // FromHexString is given no length, so the copy supplies the terminating zero that the raw
    // input may lack.
    std::string hex(reinterpret_cast<const char*>(data), size);
    MemoryStream fromHex(0);
    fromHex.FromHexString(hex.c_str());
}

void BitmapRecord(const uint8_t* data, size_t size)
{
    MemoryStream* stream = StreamOf(data, size);
    delete CBitmap32::CBitmap32FromStream(stream);
    MemoryStream_Delete(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    SavedValue(data, size);
    TypedStream(data, size);
    BitmapRecord(data, size);
    // The decoder is passed no size, so a whole record must be present first.
    if (size >= size_t(IO_RECORD_SIZE)) IO_DecodeRecord(data);
    return 0;
}
