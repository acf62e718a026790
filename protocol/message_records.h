// Records of user-to-user traffic: relayed and direct messages, authorization, system events,
// invitations and the presence datagrams clients exchange directly. Little-endian, no padding
// beyond what is written here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// A message relayed by the server (P_MESSAGE to or from the server): this header, then the body.
typedef struct VEK_RELAY_HEADER {
    uint16_t wKind;
    uint16_t wLength; // body bytes
    uint32_t dwFrom;
    uint32_t ftTimeLow; // send time, FILETIME (UTC)
    uint32_t ftTimeHigh;
    uint32_t dwTo;
} VEK_RELAY_HEADER;

// A message on a direct connection (P_MESSAGE between clients) and as clients store it: this
// header, then the body. The connection field is zero on the wire and in files.
typedef struct VEK_MESSAGE_HEADER {
    uint32_t dwFrom;
    uint32_t ftTimeLow;
    uint32_t ftTimeHigh;
    uint16_t wKind;
    uint16_t wLength;
    uint32_t dwConnection;
} VEK_MESSAGE_HEADER;

// The payload of the four authorization packets.
typedef struct VEK_AUTH_RECORD {
    uint32_t reserved;
    uint32_t dwFrom;
    char szNick[32];
    uint32_t dwTo;
    char szText[256];
} VEK_AUTH_RECORD;

// P_SYSTEM_EVENT and a client's stored event: the kind (the packet that caused it, or the notice
// kind) and its data.
typedef struct VEK_EVENT_RECORD {
    uint32_t dwKind;
    uint8_t data[1024];
} VEK_EVENT_RECORD;

// P_INVITE: whom to mail and the inviter's note.
typedef struct VEK_INVITE {
    char szEmail[51];
    char szNote[256];
} VEK_INVITE;

// A presence datagram sent directly between clients, without framing.
typedef struct VEK_PEER_DATAGRAM {
    uint16_t wKind;
    uint16_t zero1;
    uint32_t dwFrom;
    uint16_t wStatus;
    uint16_t zero2;
    uint32_t dwTo;
    uint32_t dwPort;
    uint8_t zero3[12];
} VEK_PEER_DATAGRAM;
#pragma pack(pop)

// The largest message body one packet carries.
constexpr size_t VEK_RELAY_BODY_MAX = 2046 - sizeof(VEK_RELAY_HEADER);

static_assert(sizeof(VEK_RELAY_HEADER) == 20, "relayed message header is 20 bytes");
static_assert(offsetof(VEK_RELAY_HEADER, wLength) == 2 && offsetof(VEK_RELAY_HEADER, dwFrom) == 4 &&
                  offsetof(VEK_RELAY_HEADER, ftTimeLow) == 8 &&
                  offsetof(VEK_RELAY_HEADER, dwTo) == 16,
              "relayed message layout");
static_assert(sizeof(VEK_MESSAGE_HEADER) == 20, "direct message header is 20 bytes");
static_assert(offsetof(VEK_MESSAGE_HEADER, ftTimeLow) == 4 &&
                  offsetof(VEK_MESSAGE_HEADER, wKind) == 12 &&
                  offsetof(VEK_MESSAGE_HEADER, wLength) == 14 &&
                  offsetof(VEK_MESSAGE_HEADER, dwConnection) == 16,
              "direct message layout");
static_assert(sizeof(VEK_AUTH_RECORD) == 300, "authorization record is 300 bytes");
static_assert(offsetof(VEK_AUTH_RECORD, dwFrom) == 4 && offsetof(VEK_AUTH_RECORD, szNick) == 8 &&
                  offsetof(VEK_AUTH_RECORD, dwTo) == 40 && offsetof(VEK_AUTH_RECORD, szText) == 44,
              "authorization layout");
static_assert(sizeof(VEK_EVENT_RECORD) == 1028 && offsetof(VEK_EVENT_RECORD, data) == 4,
              "event record is 1028 bytes");
static_assert(offsetof(VEK_EVENT_RECORD, data) + offsetof(VEK_AUTH_RECORD, dwFrom) == 8,
              "an authorization event's sender sits at 8");
static_assert(sizeof(VEK_INVITE) == 307 && offsetof(VEK_INVITE, szNote) == 51, "invitation layout");
static_assert(sizeof(VEK_PEER_DATAGRAM) == 32, "peer datagram is 32 bytes");
static_assert(offsetof(VEK_PEER_DATAGRAM, dwFrom) == 4 && offsetof(VEK_PEER_DATAGRAM, wStatus) == 8 &&
                  offsetof(VEK_PEER_DATAGRAM, dwTo) == 12 &&
                  offsetof(VEK_PEER_DATAGRAM, dwPort) == 16,
              "peer datagram layout");
