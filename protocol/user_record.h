// The user record, as the server's user database hands it to clients and clients keep it, and the
// search records cut from its first 128 bytes. Little-endian, strings NUL-terminated and
// zero-padded.
#pragma once

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)
typedef struct USER_INFO_STRUCT {
    uint32_t uid;
    char szEmail[51];
    char nick[21];
    char szFirst[26];
    char szLast[26];
    char pw[11];
    uint8_t bPad;
    uint32_t dwZip;
    uint16_t wAreaCode;
    char szCity[31];
    char szState[31];
    char szCountry[31];
    char szPhone[21];
    char szWeb[76];
    uint16_t wGender; // 0 not specified, 1 male, 2 female
    uint16_t wAge;
    uint8_t reserved1[4];
    char szInfo[256];
    uint8_t reserved2[4];
} USER_INFO_STRUCT, *PUIS;

// A search: the number (0 = any) and the texts to look for, at the user record's offsets.
typedef struct VEK_SEARCH_BLOCK {
    uint32_t uid;
    char szEmail[51];
    char nick[21];
    char szFirst[26];
    char szLast[26];
} VEK_SEARCH_BLOCK;

// One search result: shaped like a user record, with the user's status where the postal code would
// be. Nothing beyond the status is filled in.
typedef struct VEK_SEARCH_RESULT {
    VEK_SEARCH_BLOCK block;
    uint8_t zero1[12];
    uint16_t wStatus;
    uint8_t zero2[462];
} VEK_SEARCH_RESULT;
#pragma pack(pop)

// The e-mail address of a random search.
#define VEK_RANDOM_SEARCH "random@VEK"

static_assert(sizeof(USER_INFO_STRUCT) == 604, "user record is 604 bytes");
static_assert(offsetof(USER_INFO_STRUCT, szEmail) == 4 && offsetof(USER_INFO_STRUCT, nick) == 55 &&
                  offsetof(USER_INFO_STRUCT, szFirst) == 76 &&
                  offsetof(USER_INFO_STRUCT, szLast) == 102 && offsetof(USER_INFO_STRUCT, pw) == 128,
              "user record names");
static_assert(offsetof(USER_INFO_STRUCT, dwZip) == 140 &&
                  offsetof(USER_INFO_STRUCT, wAreaCode) == 144 &&
                  offsetof(USER_INFO_STRUCT, szCity) == 146 &&
                  offsetof(USER_INFO_STRUCT, szState) == 177 &&
                  offsetof(USER_INFO_STRUCT, szCountry) == 208 &&
                  offsetof(USER_INFO_STRUCT, szPhone) == 239 &&
                  offsetof(USER_INFO_STRUCT, szWeb) == 260,
              "user record address fields");
static_assert(offsetof(USER_INFO_STRUCT, wGender) == 336 && offsetof(USER_INFO_STRUCT, wAge) == 338 &&
                  offsetof(USER_INFO_STRUCT, reserved1) == 340 &&
                  offsetof(USER_INFO_STRUCT, szInfo) == 344 &&
                  offsetof(USER_INFO_STRUCT, reserved2) == 600,
              "user record tail");
static_assert(sizeof(VEK_SEARCH_BLOCK) == 128, "search block is the record's first 128 bytes");
static_assert(offsetof(VEK_SEARCH_BLOCK, szEmail) == offsetof(USER_INFO_STRUCT, szEmail) &&
                  offsetof(VEK_SEARCH_BLOCK, nick) == offsetof(USER_INFO_STRUCT, nick) &&
                  offsetof(VEK_SEARCH_BLOCK, szFirst) == offsetof(USER_INFO_STRUCT, szFirst) &&
                  offsetof(VEK_SEARCH_BLOCK, szLast) == offsetof(USER_INFO_STRUCT, szLast),
              "search block matches the user record");
static_assert(sizeof(VEK_SEARCH_RESULT) == sizeof(USER_INFO_STRUCT), "result is record-shaped");
static_assert(offsetof(VEK_SEARCH_RESULT, wStatus) == 140, "result status sits at 140");
