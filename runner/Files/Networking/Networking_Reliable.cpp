// Networking_Reliable: the reliable layer over UDP (RELY in its messages): checksummed, sequenced
// datagrams, duplicates dropped, acknowledgements sent in batches, and datagrams resent until they are
// acknowledged.
#include "Files/Networking/Networking_Reliable.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

namespace {

// The last numbers received from a peer: repeats are recognised among them only, so a repeat older
// than that, or a peer that starts counting again, is delivered.
constexpr int RING_SIZE = 255;

// A sender is told apart by socket, address and port together. The seen ring serves two purposes:
// every entry filters duplicates, and the entries from readIndex up to writeIndex still wait to be
// acknowledged.
struct SRelyPeer {
    char* address;
    int port;
    int socketId;
    uint32_t seen[RING_SIZE];
    uint8_t readIndex;
    uint8_t writeIndex;
    SRelyPeer* next;
    SRelyPeer* previous;
    // Starts at the peer's creation and moves only when a batch goes out. After a quiet spell
    // longer than the interval, the next new number is therefore acknowledged at the next
    // Rely_Process.
    int64_t lastAcknowledgement;
};

// Owns both its buffer and its copy of the host text; FreeUnacked releases them. The buffer holds
// the finished datagram, header included, so a resend carries the same sequence number and the
// receiver can recognise it as a repeat.
struct SRelyUnacked {
    uint32_t sequence;
    int bufferId;
    char* host;
    int port;
    int socketId;
    int64_t timeSent;
    SRelyUnacked* next;
    SRelyUnacked* previous;
};

// The links live inside the items, so an item can be in one list at a time, and the list neither
// allocates nor frees anything.
template <typename T>
struct SList {
    T* head = nullptr;
    T* tail = nullptr;
    int count = 0;

    void Append(T* item)
    {
        item->next = nullptr;
        item->previous = tail;
        if (tail != nullptr) {
            tail->next = item;
        } else {
            head = item;
        }
        tail = item;
        count++;
    }

    void Unlink(T* item)
    {
        if (item->previous != nullptr) {
            item->previous->next = item->next;
        } else {
            head = item->next;
        }
        if (item->next != nullptr) {
            item->next->previous = item->previous;
        } else {
            tail = item->previous;
        }
        // The links are cleared here, so a loop that unlinks must have read the next item
        // beforehand.
        item->next = item->previous = nullptr;
        count--;
    }
};

SList<SRelyPeer> s_Peers;
SList<SRelyUnacked> s_Unacked;
// One counter for data and acknowledgements to all peers. A single peer therefore sees gaps in the
// numbers, and a gap does not mean a loss.
uint32_t s_Sequence = 1;
float s_AcknowledgeTime = 1.0f;
float s_ResendTime = 3.0f;

int64_t Now()
{
    return Clock_GetMicroseconds();
}

// The subtraction is done in 64-bit integers first: a float keeps about seven digits, too few for
// a raw microsecond clock.
float SecondsSince(int64_t then)
{
    return float(Now() - then) / 1000000.0f;
}

// The payload must already be in place, because the checksum is written last and covers everything
// after its own four bytes. With a payload of 5 bytes, length is 17 and 13 bytes are summed.
void WriteHeader(uint8_t* datagram, uint8_t type, uint32_t sequence, int length)
{
    Network_WriteWord(datagram, 0);
    datagram[4] = type;
    datagram[5] = datagram[6] = datagram[7] = 0;
    Network_WriteWord(datagram + 8, sequence);
    Network_WriteWord(datagram, CRC32_Buffer(datagram + 4, length - 4));
}

// Sends size bytes of the buffer (-1: its used size) as one plain datagram through the socket.
int SendRaw(int socketId, const char* host, int port, int bufferId, int size)
{
    return Network_SendBufferUDP(socketId, host, port, bufferId, size, false);
}

// Takes over the buffer, which must stay alive for resends and is deleted with the record. The
// host is copied so that the record does not depend on the caller's text.
void AddUnacked(uint32_t sequence, int bufferId, const char* host, int port, int socketId)
{
    auto* record = static_cast<SRelyUnacked*>(MemoryManager::Alloc(sizeof(SRelyUnacked), __FILE__, __LINE__, true));
    record->sequence = sequence;
    record->bufferId = bufferId;
    record->host = String_Duplicate(host != nullptr ? host : "");
    record->port = port;
    record->socketId = socketId;
    record->timeSent = Now();
    s_Unacked.Append(record);
}

void FreeUnacked(SRelyUnacked* record)
{
    s_Unacked.Unlink(record);
    BufferPool_Delete(record->bufferId);
    MemoryManager::Free(record->host);
    MemoryManager::Free(record);
}

// An unknown number is ignored, as when its record went with its socket. The loop must return
// after the match, since the record it would step on from has been freed.
void RemoveUnacked(uint32_t sequence)
{
    for (SRelyUnacked* record = s_Unacked.head; record != nullptr; record = record->next) {
        if (record->sequence != sequence) continue;
        FreeUnacked(record);
        return;
    }
}

// Numbers still waiting to be acknowledged go with the peer; nothing is sent for them.
void FreePeer(SRelyPeer* peer)
{
    s_Peers.Unlink(peer);
    MemoryManager::Free(peer->address);
    MemoryManager::Free(peer);
}

// A sequenced datagram of its own: the header and the list, recorded until the peer acknowledges it.
void SendAck(int socketId, const char* address, int port, const uint8_t* list, int listSize)
{
    uint32_t sequence = s_Sequence++;
    int size = listSize + RELY_HEADER_SIZE;
    int bufferId = BufferPool_Create(size, BUFFER_FAST, 1);
    IBuffer* buffer = BufferPool_Get(bufferId);
    if (buffer == nullptr) return;
    uint8_t* datagram = buffer->GetData();
    // The list goes in before WriteHeader, whose checksum covers it.
    std::memcpy(datagram + RELY_HEADER_SIZE, list, size_t(listSize));
    WriteHeader(datagram, RELY_ACK, sequence, size);
    buffer->UpdateUsedSize(size, true);
    SendRaw(socketId, address, port, bufferId, size);
    AddUnacked(sequence, bufferId, address, port, socketId);
}

// Adding RING_SIZE keeps the remainder from going negative once writeIndex has wrapped: with
// readIndex 250 and writeIndex 3 the result is (3 - 250 + 255) % 255 = 8. Equal indices mean none,
// so the ring can show at most 254 as pending.
int PendingCount(const SRelyPeer* peer)
{
    return (int(peer->writeIndex) - int(peer->readIndex) + RING_SIZE) % RING_SIZE;
}

// Packs the waiting numbers, oldest first, into one list of four bytes each: 8 pending give 32
// bytes. Moving readIndex up to writeIndex only marks them as sent; they stay in the ring to
// filter repeats.
void SendAcks(SRelyPeer* peer)
{
    int pending = PendingCount(peer);
    if (pending == 0) return;
    uint8_t list[RING_SIZE * 4];
    int at = 0;
    for (int i = 0, index = peer->readIndex; i < pending; ++i, index = (index + 1) % RING_SIZE, at += 4)
        Network_WriteWord(list + at, peer->seen[index]);
    SendAck(peer->socketId, peer->address, peer->port, list, at);
    peer->readIndex = peer->writeIndex;
    peer->lastAcknowledgement = Now();
}

SRelyPeer* FindPeer(int socketId, const char* address, int port)
{
    for (SRelyPeer* peer = s_Peers.head; peer != nullptr; peer = peer->next)
        if (peer->socketId == socketId && peer->port == port && std::strcmp(peer->address, address) == 0) return peer;
    return nullptr;
}

// Every ring entry counts, also those not written yet (zero).
bool SeenBefore(const SRelyPeer* peer, uint32_t sequence)
{
    for (uint32_t number : peer->seen)
        if (number == sequence) return true;
    return false;
}

// True for a new number, false for a repeat.
bool RecordReceived(int socketId, const char* address, int port, uint32_t sequence)
{
    // A new peer's first number is accepted without a look at the ring. Its indices and ring
    // entries are not set here, so they depend on the allocation coming zeroed.
    SRelyPeer* peer = FindPeer(socketId, address, port);
    if (peer == nullptr) {
        peer = static_cast<SRelyPeer*>(MemoryManager::Alloc(sizeof(SRelyPeer), __FILE__, __LINE__, true));
        peer->address = String_Duplicate(address);
        peer->port = port;
        peer->socketId = socketId;
        peer->lastAcknowledgement = Now();
        s_Peers.Append(peer);
    } else if (SeenBefore(peer, sequence)) {
        // A repeat is not queued again: its number either still waits in the ring or has gone out
        // in an acknowledgement that is itself resent until acknowledged.
        g_Console.Output("Already received packet %d from %s:%d\n", int(sequence), address, port);
        return false;
    }
    peer->seen[peer->writeIndex] = sequence;
    peer->writeIndex = uint8_t((peer->writeIndex + 1) % RING_SIZE);
    // The batch goes out at 254 pending without waiting for the timer. One more number would bring
    // writeIndex round to readIndex, and the full ring would look empty.
    if (PendingCount(peer) >= RING_SIZE - 1) SendAcks(peer);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Sending and receiving
// ---------------------------------------------------------------------------------------------------

int Rely_SendReliable(int socketId, const char* host, int port, int bufferId, int size)
{
    IBuffer* source = BufferPool_Get(bufferId);
    if (source == nullptr || size < 0) return -1;
    // A request beyond the buffer's size is cut to it, and the return value then counts the
    // shorter payload.
    if (size > source->GetSize()) size = source->GetSize();
    // Keeps the sum with the header below within an int.
    if (size > INT32_MAX - RELY_HEADER_SIZE) return -1;
    uint32_t sequence = s_Sequence++;
    int total = size + RELY_HEADER_SIZE;
    int datagramId = BufferPool_Create(total, BUFFER_FAST, 1);
    IBuffer* buffer = BufferPool_Get(datagramId);
    if (buffer == nullptr) return -1;
    uint8_t* datagram = buffer->GetData();
    // The payload is copied, so the caller may change or delete its own buffer right after the
    // call, while resends still carry the original bytes.
    if (size > 0) std::memcpy(datagram + RELY_HEADER_SIZE, source->GetData(), size_t(size));
    WriteHeader(datagram, RELY_SEQUENCED, sequence, total);
    buffer->UpdateUsedSize(total, true);
    int sent = SendRaw(socketId, host, port, datagramId, total);
    // Recorded even when the send failed, so Rely_Process tries it again later; a negative result
    // does not mean that the peer will not get the data.
    AddUnacked(sequence, datagramId, host, port, socketId);
    // A send of 112 bytes is reported as 100 of payload. An empty payload sends just the 12 header
    // bytes and so gives -4.
    if (sent > RELY_HEADER_SIZE) return sent - RELY_HEADER_SIZE;
    if (sent >= 0) return -4;
    return sent;
}

const uint8_t* Rely_Receive(int socketId, const uint8_t* datagram, int length, const char* address, int port)
{
    // A datagram too short for the header of its kind is dropped without a word: nothing of it is read
    // beyond its end.
    if (length < 4) return nullptr;
    if (Network_ReadWord(datagram) != CRC32_Buffer(datagram + 4, length - 4)) {
        g_Console.Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return nullptr;
    }
    if (length < 5) return nullptr;
    uint8_t type = datagram[4];
    // This kind has no sequence number, so its payload starts at byte 8 instead of 12, and it is
    // neither recorded nor acknowledged.
    if (type == RELY_UNSEQUENCED) return length >= 8 ? datagram + 8 : nullptr;
    if (type != RELY_SEQUENCED && type != RELY_ACK) {
        g_Console.Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return nullptr;
    }
    if (length < RELY_HEADER_SIZE) return nullptr;
    uint32_t sequence = Network_ReadWord(datagram + 8);
    // Done for both remaining kinds before they part, so acknowledgements also take ring entries
    // and are acknowledged in turn.
    bool fresh = RecordReceived(socketId, address, port, sequence);
    // The result points into the caller's datagram and lasts as long as that buffer does.
    if (type == RELY_SEQUENCED) return fresh ? datagram + RELY_HEADER_SIZE : nullptr;
    if (fresh) {
        // A tail shorter than a whole number is ignored: a length of 22 leaves 10 bytes of list,
        // read as two numbers.
        for (int at = RELY_HEADER_SIZE; at + 4 <= length; at += 4) RemoveUnacked(Network_ReadWord(datagram + at));
    }
    return nullptr;
}

void Rely_Process()
{
    for (SRelyPeer* peer = s_Peers.head; peer != nullptr; peer = peer->next)
        if (SecondsSince(peer->lastAcknowledgement) > s_AcknowledgeTime) SendAcks(peer);
    // The oldest overdue datagram goes out again and moves to the end: one resend per frame in all.
    SRelyUnacked* record = s_Unacked.head;
    // Looking at the head is enough: new and resent records are both appended with the current
    // time, so the list stays in order of timeSent.
    if (record != nullptr && SecondsSince(record->timeSent) > s_ResendTime) {
        s_Unacked.Unlink(record);
        // The -1 sends the used size, which was set to the whole datagram when it was built. The
        // result is not looked at; a failed resend waits out another interval.
        SendRaw(record->socketId, record->host, record->port, record->bufferId, -1);
        record->timeSent = Now();
        s_Unacked.Append(record);
    }
}

// ---------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------

void Rely_ForgetSocket(int socketId)
{
    for (SRelyUnacked* record = s_Unacked.head; record != nullptr;) {
        // Read first, because FreeUnacked clears the links and frees the record.
        SRelyUnacked* next = record->next;
        if (record->socketId == socketId) FreeUnacked(record);
        record = next;
    }
    for (SRelyPeer* peer = s_Peers.head; peer != nullptr;) {
        SRelyPeer* next = peer->next;
        if (peer->socketId == socketId) FreePeer(peer);
        peer = next;
    }
}

void Rely_Reset()
{
    while (s_Unacked.head != nullptr) FreeUnacked(s_Unacked.head);
    while (s_Peers.head != nullptr) FreePeer(s_Peers.head);
    // The timers given to Rely_SetTimers are left as they are.
    s_Sequence = 1;
}

void Rely_SetTimers(float acknowledgeSeconds, float resendSeconds)
{
    s_AcknowledgeTime = acknowledgeSeconds;
    s_ResendTime = resendSeconds;
}

// Counts this side's own acknowledgement datagrams too, since SendAck records them like data.
int Rely_UnackedCount()
{
    return s_Unacked.count;
}

int Rely_PeerCount()
{
    return s_Peers.count;
}
