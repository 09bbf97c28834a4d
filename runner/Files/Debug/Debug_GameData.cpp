// Debug_GameData: the game structure packet that maps the running bytecode back to the game (code units,
// objects and their events, scripts, names, room creation code, timelines), and the lookup of the loaded
// code that breakpoint addresses must lie in.
#include "Files/Debug/Debug_GameData.h"

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/DebugFile.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Writes the loaded game's structure into one reply as a run of tagged sections, and finds the
// bytecode word behind an address. Debug_SendGameStructure fixes the section order; the section
// writers append to the shared buffer at its current position. Where entries are filtered, a
// writer leaves a zero count, writes what passes and patches the count afterwards. Code units are
// tied together across sections by index and by handle, the address of their bytecode in memory.
// Debug_ForEachCode is the common walk under both the code section and Debug_FindInstruction, so
// the addresses that can be found lie in the units that are sent.
constexpr uint32_t TAG_VERSION = 0x5645525Fu;  // "VER_"
constexpr uint32_t VERSION = 4;
constexpr uint32_t TAG_CODE = 0x434F4445u;      // "CODE"
constexpr uint32_t TAG_OBJECTS = 0x4F424A5Fu;   // "OBJ_"
constexpr uint32_t TAG_SCRIPTS = 0x53435254u;   // "SCRT"
constexpr uint32_t TAG_NAMES = 0x46554E43u;     // "FUNC"
constexpr uint32_t TAG_ROOM_CODE = 0x43434F44u;  // "CCOD"
constexpr uint32_t TAG_TIME_LINES = 0x544D4C4Eu; // "TMLN"
constexpr int EVENT_TYPES_SENT = 11;
constexpr uint32_t INSTANCE_OBJECT = 8, INSTANCE_CODE = 16;

// Overwrites a count reserved earlier at the absolute position at. The position must go back to
// the end afterwards, or the next section would be written over the entries that follow the count.
void PatchU32(IBuffer* reply, int at, uint32_t value)
{
    int end = reply->GetPosition();
    reply->Seek(0, at);
    reply->WriteU32(value);
    reply->Seek(0, end);
}

bool HasBytecode(const CCode* code)
{
    return code != nullptr && code->GetVMBuffer() != nullptr && code->GetVMBuffer()->GetSize() > 0;
}

// True when the code unit is in the runner's list of code units.
bool InList(const CCode* code)
{
    for (CCode* c = Code_GetFirst(); c != nullptr; c = c->GetNext())
        if (c == code) return true;
    return false;
}

// The moment's action is a tagged integer: 0 is no action, an odd value names a script, and an
// even one is the address of a CEvent. Null therefore covers an empty moment, a script moment and
// an event without code.
CCode* TimeLineMomentCode(CTimeLine* timeline, int moment)
{
    TMomentAction action = timeline->GetEvent(moment);
    // An odd action names a script rather than an event.
    if (action == 0 || (action & 1) != 0) return nullptr;
    return reinterpret_cast<CEvent*>(action)->GetCode();
}

// Has the callback form that Debug_ForEachCode expects, with the reply passed as argument. The
// bytecode goes out with its own length and padding through Debug_WriteBytes.
void WriteCodeEntry(CCode* code, void* argument)
{
    auto* reply = static_cast<IBuffer*>(argument);
    reply->WriteU32(uint32_t(code->GetIndex()));
    Debug_WriteString(reply, code->GetName());
    const VMBuffer* bytes = code->GetVMBuffer();
    Debug_WriteBytes(reply, bytes != nullptr ? bytes->GetData() : nullptr, bytes != nullptr ? bytes->GetSize() : 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Code units
// ---------------------------------------------------------------------------------------------------

uint64_t Debug_CodeHandle(const CCode* code)
{
    if (!HasBytecode(code)) return 0;
    return uint64_t(reinterpret_cast<uintptr_t>(code->GetVMBuffer()->GetData()));
}

// Calls fn for units with a non-empty bytecode buffer, so callbacks may use GetVMBuffer without a
// null test. The runner's list comes first, then units reached only through objects, scripts,
// rooms and timelines.
void Debug_ForEachCode(void (*fn)(CCode* code, void* argument), void* argument)
{
    for (CCode* code = Code_GetFirst(); code != nullptr; code = code->GetNext())
        if (HasBytecode(code)) fn(code, argument);
    auto other = [&](CCode* code) {
        // Only the runner's list is checked for duplicates. A unit outside it that two owners
        // share is passed to fn once for each, so callbacks must accept repeats.
        if (HasBytecode(code) && !InList(code)) fn(code, argument);
    };
    for (int o = 0; o < Object_GetTableSize(); ++o) {
        CObject* object = Object_FindByIndex(o);
        if (object == nullptr) continue;
        // Twelve event types are walked, one more than the object section sends, so code of type
        // 11 appears in the code section without an entry under its object.
        for (int type = 0; type < 12; ++type) {
            for (int slot = 0; slot < object->GetSlotCount(type); ++slot) {
                CEvent* event = object->GetEvent(type, object->GetSlotSubtype(type, slot));
                if (event != nullptr) other(event->GetCode());
            }
        }
    }
    for (int s = 0; s < Script_GetCount(); ++s)
        if (CScript* script = Script_Get(s)) other(script->GetCode());
    for (int r = 0; r < Room_Count(); ++r)
        if (CRoom* room = Room_Get(r)) other(room->GetCode());
    for (int t = 0; t < TimeLine_GetCount(); ++t) {
        CTimeLine* timeline = TimeLine_Get(t);
        if (timeline == nullptr) continue;
        for (int m = 0; m < timeline->GetCount(); ++m) other(TimeLineMomentCode(timeline, m));
    }
}

// Returns a pointer into the live bytecode, not a copy, or null when the address lies in no walked
// unit or does not fall on the start of an instruction.
uint8_t* Debug_FindInstruction(uint64_t address)
{
    struct SFind {
        uint64_t address;
        uint8_t* word;
    } find{address, nullptr};
    Debug_ForEachCode(
        [](CCode* code, void* argument) {
            auto* f = static_cast<SFind*>(argument);
            const VMBuffer* bytes = code->GetVMBuffer();
            uint64_t start = uint64_t(reinterpret_cast<uintptr_t>(bytes->GetData()));
            // The range is half open: with start 0x1000 and size 0x40, address 0x1010 gives offset
            // 16 and 0x1040 is refused. The walk cannot be stopped early, so a found word makes
            // the remaining calls return at once.
            if (f->word != nullptr || f->address < start || f->address >= start + uint64_t(bytes->GetSize())) return;
            int32_t offset = int32_t(f->address - start);
            if (VM_IsInstructionStart(bytes, offset)) f->word = bytes->GetData() + offset;
        },
        &find);
    return find.word;
}

// ---------------------------------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------------------------------

void Debug_WriteBytes(IBuffer* reply, const uint8_t* bytes, int count)
{
    // Missing bytes become an empty block, so the length word is still written and the reader
    // stays in step.
    if (bytes == nullptr || count < 0) count = 0;
    reply->WriteU32(uint32_t(count));
    if (count > 0) reply->WriteBytes(bytes, 1, count);
    static const uint8_t zeros[3] = {0, 0, 0};
    // Zeros fill the data up to a multiple of 4, but the length word holds the unpadded count. For
    // count 6 the block is 4 + 6 + 2 = 12 bytes; a reader must skip the last two itself.
    if (count % 4 != 0) reply->WriteBytes(zeros, 1, 4 - count % 4);
}

void Debug_WriteCode(IBuffer* reply)
{
    int at = reply->GetPosition();
    reply->WriteU32(0);
    // The callbacks are captureless lambdas, which become plain function pointers, so the buffer
    // and the running count travel together through the argument pointer.
    struct SCount {
        IBuffer* reply;
        uint32_t count;
    } walk{reply, 0};
    Debug_ForEachCode(
        [](CCode* code, void* argument) {
            auto* w = static_cast<SCount*>(argument);
            WriteCodeEntry(code, w->reply);
            w->count++;
        },
        &walk);
    PatchU32(reply, at, walk.count);
}

// Counts are nested here: one for the objects and, within each object, one for each event type
// sent. Both are reserved first because slots without an event or code are skipped.
void Debug_WriteObjects(IBuffer* reply)
{
    int at = reply->GetPosition();
    reply->WriteU32(0);
    uint32_t count = 0;
    for (CObject* object : Object_InRegistryOrder()) {
        reply->WriteU32(uint32_t(object->GetIndex()));
        reply->WriteU32(object->GetFlags());
        reply->WriteU32(uint32_t(object->GetSpriteIndex()));
        reply->WriteU32(uint32_t(object->GetMaskIndex()));
        reply->WriteU32(uint32_t(object->GetDepth()));
        reply->WriteU32(uint32_t(object->GetParentIndex()));
        Debug_WriteString(reply, object->GetName());
        for (int type = 0; type < EVENT_TYPES_SENT; ++type) {
            int listAt = reply->GetPosition();
            reply->WriteU32(0);
            uint32_t m = 0;
            for (int slot = 0; slot < object->GetSlotCount(type); ++slot) {
                int subtype = object->GetSlotSubtype(type, slot);
                CEvent* event = object->GetEvent(type, subtype);
                // The test is for a code unit, not for bytecode: a unit with an empty buffer is
                // still listed, with handle 0.
                if (event == nullptr || event->GetCode() == nullptr) continue;
                CCode* code = event->GetCode();
                reply->WriteU32(uint32_t(subtype));
                reply->WriteU32(uint32_t(code->GetIndex()));
                reply->WriteU64(Debug_CodeHandle(code));
                Debug_WriteString(reply, code->GetName());
                m++;
            }
            PatchU32(reply, listAt, m);
        }
        count++;
    }
    PatchU32(reply, at, count);
}

void Debug_WriteScripts(IBuffer* reply)
{
    int at = reply->GetPosition();
    reply->WriteU32(0);
    uint32_t count = 0;
    for (int s = 0; s < Script_GetCount(); ++s) {
        CScript* script = Script_Get(s);
        // Skipped scripts leave no gap entry, so a reader must identify a script by the code index
        // written with it, not by its place in the list.
        if (script == nullptr || script->GetCodeIndex() < 0) continue;
        reply->WriteU32(uint32_t(script->GetCodeIndex()));
        reply->WriteU64(Debug_CodeHandle(script->GetCode()));
        Debug_WriteString(reply, script->GetName());
        count++;
    }
    PatchU32(reply, at, count);
}

// Built-in functions and variables are sent without an id, so their place in the list is their
// index. User variables carry an explicit id, since the one looked up by name need not be
// VARIABLE_ID_USER + i; that sum is used only when the name is null.
void Debug_WriteNames(IBuffer* reply)
{
    int builtins = Builtin_Count();
    reply->WriteU32(uint32_t(builtins));
    for (int i = 0; i < builtins; ++i) {
        const char* name = nullptr;
        Builtin_GetEntry(i, &name, nullptr, nullptr);
        Debug_WriteString(reply, name);
    }
    int variables = Variable_GetBuiltinCount();
    reply->WriteU32(uint32_t(variables));
    for (int i = 0; i < variables; ++i) Debug_WriteString(reply, Variable_GetBuiltinName(i));
    int users = Code_Variable_GetCount();
    reply->WriteU32(uint32_t(users));
    for (int i = 0; i < users; ++i) {
        const char* name = Code_Variable_GetName(VARIABLE_ID_USER + i);
        reply->WriteU32(uint32_t(name != nullptr ? Variable_NameToId(name) : VARIABLE_ID_USER + i));
        Debug_WriteString(reply, name);
    }
    // The address of the string table goes ahead of its entries. Without a table both the address
    // and the count are 0 and the section ends there.
    reply->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(g_CodeTables.strings)));
    reply->WriteU32(g_CodeTables.strings != nullptr ? g_CodeTables.stringCount : 0);
    if (g_CodeTables.strings == nullptr) return;
    for (uint32_t i = 0; i < g_CodeTables.stringCount; ++i) Debug_WriteString(reply, Code_GetString(i));
}

void Debug_WriteRoomCode(IBuffer* reply)
{
    int rooms = Room_Count();
    reply->WriteU32(uint32_t(rooms));
    // Counts across all rooms and advances only for instances that are written. If room 0 writes
    // two, room 1 starts with name 2, so changing the skip tests below would shift the names of
    // later instances.
    int named = 0;
    for (int r = 0; r < rooms; ++r) {
        CRoom* room = Room_Get(r);
        // A null room still gets a full entry with no code and no instances, which keeps the place
        // in the list equal to the room index.
        Debug_WriteString(reply, room != nullptr ? room->GetRecordName() : nullptr);
        CCode* code = room != nullptr ? room->GetCode() : nullptr;
        if (code != nullptr) {
            reply->WriteU32(uint32_t(code->GetIndex()));
            reply->WriteU64(Debug_CodeHandle(code));
        } else {
            // A room without code writes only this 4-byte marker, with no handle after it, whereas
            // a room with code writes 4 + 8 = 12 bytes.
            reply->WriteU32(0xFFFFFFFFu);
        }
        int at = reply->GetPosition();
        reply->WriteU32(0);
        uint32_t m = 0;
        const SRoomRecordBlock* records = room != nullptr ? room->GetInstanceRecords() : nullptr;
        for (uint32_t k = 0; records != nullptr && k < records->count; ++k) {
            const uint8_t* record = records->entries[k];
            if (record == nullptr || RoomRecord_I32(record, INSTANCE_OBJECT) < 0) continue;
            CCode* instanceCode = Code_GetEntry(RoomRecord_I32(record, INSTANCE_CODE));
            if (instanceCode == nullptr || instanceCode->GetIndex() == -1) continue;
            reply->WriteU32(uint32_t(instanceCode->GetIndex()));
            reply->WriteU64(Debug_CodeHandle(instanceCode));
            Debug_WriteString(reply, DebugFile_GetInstanceName(named++));
            reply->WriteU32(uint32_t(RoomRecord_I32(record, INSTANCE_OBJECT)));
            m++;
        }
        PatchU32(reply, at, m);
    }
}

void Debug_WriteTimeLines(IBuffer* reply)
{
    int count = TimeLine_GetCount();
    reply->WriteU32(uint32_t(count));
    for (int t = 0; t < count; ++t) {
        CTimeLine* timeline = TimeLine_Get(t);
        Debug_WriteString(reply, TimeLine_GetName(t));
        int moments = timeline != nullptr ? timeline->GetCount() : 0;
        reply->WriteU32(uint32_t(moments));
        for (int m = 0; m < moments; ++m) {
            CCode* code = TimeLineMomentCode(timeline, m);
            reply->WriteU32(uint32_t(timeline->GetTime(m)));
            reply->WriteU32(uint32_t(code != nullptr ? code->GetIndex() : -1));
            // Unlike the room section, the handle is written here even when there is no code: the
            // index is then -1 and the handle 0, so a moment takes 16 bytes in either case.
            reply->WriteU64(Debug_CodeHandle(code));
        }
    }
}

// Debug_BeginReply must run before the first field and Debug_SendReply after the last section. No
// section carries its byte length, so a reader has to parse one completely to reach the next tag;
// a change to any section's layout must be matched on the reading side.
void Debug_SendGameStructure(kjSocket* socket, IBuffer* reply)
{
    Debug_BeginReply(reply, 2);
    reply->WriteU32(TAG_VERSION);
    reply->WriteU32(VERSION);
    reply->WriteU32(uint32_t(int32_t(Platform_GetOSType())));
    reply->WriteU32(TAG_CODE);
    Debug_WriteCode(reply);
    reply->WriteU32(TAG_OBJECTS);
    Debug_WriteObjects(reply);
    reply->WriteU32(TAG_SCRIPTS);
    Debug_WriteScripts(reply);
    reply->WriteU32(TAG_NAMES);
    Debug_WriteNames(reply);
    reply->WriteU32(TAG_ROOM_CODE);
    Debug_WriteRoomCode(reply);
    reply->WriteU32(TAG_TIME_LINES);
    Debug_WriteTimeLines(reply);
    // The position equals the packet size only because PatchU32 returns to the end after each
    // patch.
    g_Console.Output("Debug_SendGameStructure: packet size %d\n", reply->GetPosition());
    Debug_SendReply(socket, reply);
}
