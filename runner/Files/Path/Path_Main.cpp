// Path_Main: the path table: paths by index (slots never reused) with their names, and the PATH chunk.
#include "Files/Path/Path_Main.h"

#include <cstring>

#include "Files/Base/ResourceTable.h"
#include "Files/Code/Code_Error.h"
#include "Files/Path/Path_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Keeps the paths in one table that every function here shares, and fills it from a chunk of the
// loaded file or from a stream. Both loaders empty the table first and size it to the slot count
// before they read, so a path keeps its index even when slots before it are empty. The other
// functions reach a path by index, and an empty slot looks the same to them as an index out of
// range.
constexpr uint32_t RECORD_HEADER = 20;  // name, kind, closed, precision, point count

CResourceTable<CPath> s_Paths;

// Reads one record into path; false with the damage recorded.
bool ReadRecord(uint32_t offset, CPath* path)
{
    const uint8_t* record = DataFile_At(offset, RECORD_HEADER, "path record");
    if (record == nullptr) return false;
    int32_t count = int32_t(DataFile_U32(record + 16));
    uint32_t available = g_LoadedGame.size - (offset + RECORD_HEADER);
    // Dividing the bytes left, rather than multiplying the count, keeps the test from overflowing.
    // With 100 bytes after the header, 100 / 12 allows 8 points and refuses 9.
    if (count < 0 || uint32_t(count) > available / 12) {
        return DataFile_Damaged("the path record at %u has %d control points", offset, count);
    }
    SPathPoint* points = count > 0 ? static_cast<SPathPoint*>(MemoryManager::Alloc(
                                         uint32_t(count) * uint32_t(sizeof(SPathPoint)), __FILE__, __LINE__, false))
                                   : nullptr;
    for (int32_t j = 0; j < count; j++) {
        const uint8_t* at = record + RECORD_HEADER + 12 * uint32_t(j);
        // The three reals are read as words and copied bit for bit, so no conversion touches them.
        uint32_t words[3] = {DataFile_U32(at), DataFile_U32(at + 4), DataFile_U32(at + 8)};
        memcpy(&points[j], words, sizeof words);
    }
    path->LoadFromRecord(int32_t(DataFile_U32(record + 4)), DataFile_U32(record + 8) != 0,
                         int32_t(DataFile_U32(record + 12)), points, count);
    // The array belongs to this function, so LoadFromRecord must not keep the pointer.
    MemoryManager::Free(points);
    return true;
}

}  // namespace

void Path_FreeAll()
{
    s_Paths.FreeAll();
}

void Path_Init()
{
    Path_FreeAll();
}

void Path_InitTable()
{
    s_Paths.FreeAll();
}

bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t*)
{
    Path_Init();
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "the PATH path list")) return false;
    s_Paths.Resize(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // A zero offset is an empty slot. It is skipped and not closed up, so later paths stay at
        // their own index.
        if (offset == 0) continue;
        auto* path = new CPath();
        // The path enters the table before it is read, so the early returns below have nothing to
        // delete.
        s_Paths.Set(int(i), path, nullptr);
        if (!ReadRecord(offset, path)) return false;
        // A record without a name gives a path without one (its name reads as empty text).
        const char* name = DataFile_Text(DataFile_U32(g_LoadedGame.data + offset), "path name");
        // A null name alone is no failure, so damage is told by the fault flag instead.
        if (DataFile_HasFault()) return false;
        s_Paths.SetName(int(i), name);
    }
    return true;
}

bool Path_LoadFromStream(MemoryStream* stream)
{
    Path_Init();
    if (stream == nullptr) return false;
    const int32_t version = stream->ReadInteger();
    if (version != 420 && version != 800) return false;
    const int32_t count = stream->ReadInteger();
    // Every row takes at least one 4-byte word, so a larger count is damage, refused before the table grows.
    if (count < 0 || count > (int64_t(stream->GetSize()) - stream->GetPosition()) / 4) return false;
    s_Paths.Resize(count);
    for (int32_t i = 0; i < count; i++) {
        // In version 420 block stays null and row is the caller's stream, so one set of reads
        // serves both forms and the clean-up below touches only a block made here.
        MemoryStream* block = version == 800 ? ZDecompressStream(stream) : nullptr;
        if (version == 800 && block == nullptr) return false;
        MemoryStream* row = block != nullptr ? block : stream;
        bool ok = true;
        if (row->ReadBoolean()) {
            char* name = row->ReadNewString();
            auto* path = new CPath();
            ok = path->LoadFromStream(row);
            if (ok) {
                // The path joins the table only once its whole record is read. The name buffer is
                // freed below in either case, so the table must hold its own copy.
                s_Paths.Set(i, path, name);
            } else {
                delete path;
            }
            MemoryManager::Free(name);
        }
        MemoryStream_Delete(block);
        if (!ok) return false;
    }
    return true;
}

bool Path_Exists(int index)
{
    return Path_Get(index) != nullptr;
}

CPath* Path_Get(int index)
{
    return s_Paths.Get(index);
}

const char* Path_GetName(int index)
{
    if (!Path_Exists(index)) return "<undefined>";
    return s_Paths.Name(index) != nullptr ? s_Paths.Name(index) : "";
}

int Path_Find(const char* name)
{
    return s_Paths.Find(name);
}

int Path_Count()
{
    return s_Paths.Count();
}

int Path_Add()
{
    return s_Paths.Append(new CPath(), "__newpath");
}

int Path_Duplicate(int source)
{
    if (!Path_Exists(source)) return -1;
    // The copy gets its name from Path_Add, so it is called "__newpath" whatever the source is
    // called.
    int index = Path_Add();
    s_Paths.Get(index)->Assign(s_Paths.Get(source));
    return index;
}

bool Path_Assign(int dest, int source)
{
    // The destination may be an empty slot but must lie inside the table: with 3 slots, index 3 is
    // refused.
    if (!Path_Exists(source) || dest < 0 || dest >= s_Paths.Count()) return false;
    if (dest == source) {
        ShowErrorReport("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // A recreated slot keeps its name (none for a deleted path).
    if (s_Paths.Get(dest) == nullptr) s_Paths.Set(dest, new CPath(), s_Paths.Name(dest));
    s_Paths.Get(dest)->Assign(s_Paths.Get(source));
    return true;
}

bool Path_Delete(int index)
{
    return s_Paths.Delete(index);
}
