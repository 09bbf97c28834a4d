// RelyPacket_fuzz: libFuzzer target over the reliable-UDP datagram reader. The input is a run of
// datagrams, each a 2-byte length and its bytes; a length with its top bit set has its checksum made
// right first, so that the reader's paths behind the checksum are reached too. A payload handed back
// must lie inside its datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Base/Hash.h"
#include "Files/Networking/Networking_Reliable.h"
#include "Files/Networking/kjSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at + 2 <= size) {
        unsigned word = unsigned(data[at]) | unsigned(data[at + 1]) << 8;
        at += 2;
        size_t length = word & 0x7FFF;
        if (length > size - at) length = size - at;
        std::vector<uint8_t> datagram(data + at, data + at + length);
        at += length;
        if ((word & 0x8000) != 0 && datagram.size() >= 4)
            Network_WriteWord(datagram.data(), CRC32_Buffer(datagram.data() + 4, int(datagram.size() - 4)));
        const uint8_t* begin = datagram.data();
        const uint8_t* payload = Rely_Receive(3, begin, int(datagram.size()), "127.0.0.1", int(word & 7));
        if (payload != nullptr && (payload < begin || payload > begin + datagram.size())) __builtin_trap();
        Rely_Process();
    }
    Rely_Reset();
    return 0;
}
