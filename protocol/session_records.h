// Records of the client-server session: log-in, presence, notify and status lists, account check,
// user information and server statistics. Little-endian, no padding beyond what is written here.
#pragma once

#include "user_record.h"

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
// P_VERSION: the client's build.
typedef struct VEK_VERSION {
    uint32_t dwBuild;
} VEK_VERSION;

// P_LOGIN.
typedef struct VEK_LOGIN {
    uint32_t uid;
    char pw[16];
    uint32_t dwPort; // the client's direct-connection port
    uint16_t wStatus;
    uint8_t zero[6];
} VEK_LOGIN;

// P_ACCOUNT_CHECK.
typedef struct VEK_ACCOUNT_CHECK {
    uint32_t uid;
    char pw[12];
} VEK_ACCOUNT_CHECK;

// One user's presence, in P_USER_STATUS and the status list.
typedef struct VEK_PRESENCE {
    uint32_t uid;
    uint8_t ip[4]; // network order
    uint32_t dwPort;
    uint16_t wStatus;
    uint16_t wPad;
} VEK_PRESENCE;

// The start of P_NOTIFY_LIST and P_STATUS_LIST: a count, then that many user numbers (notify list,
// followed by four zero bytes) or presence records (status list).
typedef struct VEK_LIST_HEADER {
    uint8_t bCount;
    uint8_t zero[3];
} VEK_LIST_HEADER;

// The answer to P_USER_INFO: the record and two times in seconds since 1970 (UTC).
typedef struct VEK_USER_INFO_REPLY {
    USER_INFO_STRUCT uis;
    uint32_t dwLastOn;
    uint32_t dwCreated;
} VEK_USER_INFO_REPLY;

// The answer to P_SERVER_STATS.
typedef struct VEK_SERVER_STATS {
    uint32_t dwUsers;
    uint32_t dwOnline;
} VEK_SERVER_STATS;
#pragma pack(pop)

// The most user numbers one notify-list packet carries.
constexpr size_t VEK_NOTIFY_MAX = 21;
// The most presence records that fit one status-list packet.
constexpr size_t VEK_STATUS_LIST_MAX = (2046 - sizeof(VEK_LIST_HEADER)) / sizeof(VEK_PRESENCE);

// Sizes of the variable packets.
constexpr size_t vekNotifyListSize(size_t count) { return sizeof(VEK_LIST_HEADER) + count * 4 + 4; }
constexpr size_t vekStatusListSize(size_t count) {
    return sizeof(VEK_LIST_HEADER) + count * sizeof(VEK_PRESENCE);
}

static_assert(sizeof(VEK_VERSION) == 4, "version is 4 bytes");
static_assert(sizeof(VEK_LOGIN) == 32, "log-in is 32 bytes");
static_assert(offsetof(VEK_LOGIN, pw) == 4 && offsetof(VEK_LOGIN, dwPort) == 20 &&
                  offsetof(VEK_LOGIN, wStatus) == 24 && offsetof(VEK_LOGIN, zero) == 26,
              "log-in layout");
static_assert(sizeof(VEK_ACCOUNT_CHECK) == 16 && offsetof(VEK_ACCOUNT_CHECK, pw) == 4,
              "account check layout");
static_assert(sizeof(VEK_PRESENCE) == 16, "presence is 16 bytes");
static_assert(offsetof(VEK_PRESENCE, ip) == 4 && offsetof(VEK_PRESENCE, dwPort) == 8 &&
                  offsetof(VEK_PRESENCE, wStatus) == 12,
              "presence layout");
static_assert(sizeof(VEK_LIST_HEADER) == 4, "list header is 4 bytes");
static_assert(vekNotifyListSize(21) == 21 * 4 + 8, "notify list size");
static_assert(sizeof(VEK_USER_INFO_REPLY) == 612 && offsetof(VEK_USER_INFO_REPLY, dwLastOn) == 604 &&
                  offsetof(VEK_USER_INFO_REPLY, dwCreated) == 608,
              "user information answer layout");
static_assert(sizeof(VEK_SERVER_STATS) == 8 && offsetof(VEK_SERVER_STATS, dwOnline) == 4,
              "statistics layout");
