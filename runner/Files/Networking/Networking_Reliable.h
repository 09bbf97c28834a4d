// Networking_Reliable: the reliable layer over UDP (RELY in its messages): checksummed, sequenced
// datagrams, duplicates dropped, acknowledgements sent in batches, and datagrams resent until they are
// acknowledged.
#pragma once

#include <cstdint>

// Datagram types.
constexpr uint8_t RELY_UNSEQUENCED = 0;
constexpr uint8_t RELY_SEQUENCED = 1;
constexpr uint8_t RELY_ACK = 2;
constexpr int RELY_HEADER_SIZE = 12;  // checksum, type and three zero bytes, sequence number

// Sends size bytes of the buffer from its start as one sequenced datagram and keeps it until it is
// acknowledged: the payload bytes sent, -4 when no more than the header went out, or the send's code.
int Rely_SendReliable(int socketId, const char* host, int port, int bufferId, int size);
// Checks one received datagram: the payload inside it when it is to be delivered, or null (damaged,
// repeated, an acknowledgement, or of an unknown type).
const uint8_t* Rely_Receive(int socketId, const uint8_t* datagram, int length, const char* address, int port);
// Once per frame: acknowledgements that are due, then at most one overdue resend.
void Rely_Process();
// Forgets the peers and the unacknowledged datagrams of a socket id whose slot is freed.
void Rely_ForgetSocket(int socketId);
// Frees every record (the end of the run, and tests); the sequence counter starts again at 1.
void Rely_Reset();

// The acknowledgement send time and the resend time in seconds (1 and 3 at start); tests shorten them.
void Rely_SetTimers(float acknowledgeSeconds, float resendSeconds);
// The number of datagrams sent and not yet acknowledged, and of known peers (tests).
int Rely_UnackedCount();
int Rely_PeerCount();
