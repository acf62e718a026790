// The fixed parts of the game-server and master-server replies GameScan reads. Most of those
// replies are texts; these are the parts of known size between them. Byte order as marked: the
// games mix little-endian numbers with network-order addresses and ports.
#pragma once

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// Head of every control-protocol message (Quake, Hexen II).
typedef struct GQ_CONTROL_HEAD {
    uint8_t bFlag;      // 0x80
    uint8_t bZero;
    uint8_t length[2];  // big-endian, the head included
    uint8_t bCommand;
} GQ_CONTROL_HEAD;

// A control-protocol player answer after the name: colours, frags, connection time.
typedef struct GQ_CONTROL_PLAYER_TAIL {
    uint8_t colors[4];  // first byte: shirt in the high four bits, pants in the low four
    int32_t nFrags;     // little-endian
    int32_t nSeconds;   // little-endian
} GQ_CONTROL_PLAYER_TAIL;

// A Half-Life player record after the name.
typedef struct GQ_SEQUENCE_PLAYER_TAIL {
    int32_t nFrags;     // little-endian
    float fSeconds;     // little-endian IEEE single
} GQ_SEQUENCE_PLAYER_TAIL;

// One server in a master's answer.
typedef struct GQ_MASTER_RECORD {
    uint8_t ip[4];      // network order
    uint8_t port[2];    // network order
} GQ_MASTER_RECORD;

// Head of a Tribes master packet.
typedef struct GQ_TRIBES_MASTER_HEAD {
    uint8_t bKind[2];
    uint8_t bPacket;    // this packet's number, from 1
    uint8_t bTotal;     // packets in the answer
    uint8_t key[2];
    uint8_t master[2];  // big-endian
} GQ_TRIBES_MASTER_HEAD;

// One server in a Tribes master packet.
typedef struct GQ_TRIBES_MASTER_RECORD {
    uint8_t bUnused;
    uint8_t ip[4];      // network order
    uint8_t port[2];    // little-endian
} GQ_TRIBES_MASTER_RECORD;
#pragma pack(pop)

static_assert(sizeof(GQ_CONTROL_HEAD) == 5 && offsetof(GQ_CONTROL_HEAD, length) == 2 &&
              offsetof(GQ_CONTROL_HEAD, bCommand) == 4);
static_assert(sizeof(GQ_CONTROL_PLAYER_TAIL) == 12 && offsetof(GQ_CONTROL_PLAYER_TAIL, nFrags) == 4 &&
              offsetof(GQ_CONTROL_PLAYER_TAIL, nSeconds) == 8);
static_assert(sizeof(GQ_SEQUENCE_PLAYER_TAIL) == 8 && offsetof(GQ_SEQUENCE_PLAYER_TAIL, fSeconds) == 4);
static_assert(sizeof(GQ_MASTER_RECORD) == 6 && offsetof(GQ_MASTER_RECORD, port) == 4);
static_assert(sizeof(GQ_TRIBES_MASTER_HEAD) == 8 && offsetof(GQ_TRIBES_MASTER_HEAD, bPacket) == 2 &&
              offsetof(GQ_TRIBES_MASTER_HEAD, master) == 6);
static_assert(sizeof(GQ_TRIBES_MASTER_RECORD) == 7 && offsetof(GQ_TRIBES_MASTER_RECORD, ip) == 1 &&
              offsetof(GQ_TRIBES_MASTER_RECORD, port) == 5);
