// NetFrame_fuzz: libFuzzer target over the TCP packet reader. The input's first byte chooses how the
// rest is cut into pieces; each piece is written into one end of a local stream pair and the reader runs
// on the other end between pieces, as frames would. Every delivered packet must fit in what was written.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"

namespace {

size_t s_Written = 0;

void CheckEvent(int type)
{
    if (type != ASYNC_EVENT_NETWORKING) __builtin_trap();
    CDS_Map* map = DsMapGet(Async_LoadMap);
    if (map == nullptr) __builtin_trap();
    Value key = Value_MakeString("size");
    const SMapEntry* size = map->Find(&key);
    Value_Free(&key);
    if (size == nullptr || size->value.real < 0 || size->value.real > double(s_Written)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        InitDsFunctions();
        ready = true;
    }
    if (size < 1 || size > 60000) return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    Async_EventObserver = CheckEvent;
    s_Written = 0;
    auto* reader = new kjSocket(pair[0], SOCKET_TYPE_TCP, true);
    size_t piece = size_t(data[0] % 17) + 1;
    for (size_t at = 1; at < size; at += piece) {
        size_t length = size - at < piece ? size - at : piece;
        ssize_t n = send(pair[1], data + at, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) s_Written += size_t(n);
        reader->ReceiveTCP(nullptr);
    }
    close(pair[1]);
    reader->ReceiveTCP(nullptr);
    delete reader;
    Async_EventObserver = nullptr;
    return 0;
}
