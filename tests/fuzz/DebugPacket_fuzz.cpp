// DebugPacket_fuzz: libFuzzer target over the debugger's packet dispatcher. The input is the packet after
// its first three header words (magic, 44, total length), which the target puts in front: the command word
// and its payload. Watches are left out (their code may loop for ever, as a client's own expression may);
// every other command reads its request, which may end anywhere, against a map, a list, a grid and a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace {

constexpr uint32_t WATCH_COMMAND = 9;

void Setup()
{
    InitBuiltinVariables();
    Variable_Init();
    VM_Init();
    InitDsFunctions();
    int map = g_DsMaps.AllocIndex();
    g_DsMaps.slots[map] = new CDS_Map();
    Value key = Value_MakeString("k"), one = Value_MakeReal(1);
    g_DsMaps.slots[map]->Add(&key, &one);
    Value_Free(&key);
    int list = g_DsLists.AllocIndex();
    g_DsLists.slots[list] = new CDS_List();
    g_DsLists.slots[list]->Add(&one);
    int grid = g_DsGrids.AllocIndex();
    g_DsGrids.slots[grid] = new CDS_Grid(3, 2);
    BufferPool_Create(3000, BUFFER_GROW, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size > 65536) return 0;
    // No watch anywhere: at the top or as a sub-command of a batch.
    for (size_t at = 0; at + 4 <= size; at += 4)
        if (Network_ReadWord(data + at) == WATCH_COMMAND) return 0;
    std::vector<uint8_t> packet(12 + size);
    Network_WriteWord(packet.data(), 0xBE11C0DEu);
    Network_WriteWord(packet.data() + 4, 44);
    Network_WriteWord(packet.data() + 8, uint32_t(packet.size()));
    if (size > 0) std::memcpy(packet.data() + 12, data, size);
    // An exact-size copy, so that a read past the packet's end is caught.
    auto* exact = new uint8_t[packet.size()];
    std::memcpy(exact, packet.data(), packet.size());
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    ProcessDebugPacket(nullptr, &reply, exact, int(packet.size()));
    delete[] exact;
    VM_ClearAllBreakpoints();
    Run_Paused = false;
    Run_FramePacing = true;
    New_Room = -1;
    return 0;
}
