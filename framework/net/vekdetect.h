// Whether the machine can reach the network, and on which Windows family the program runs.
#pragma once

#include "veksock.h"

// vekOSInfo results.
#define VEK_OS_UNKNOWN 0
#define VEK_OS_NT 1
#define VEK_OS_95 2
#define VEK_OS_98 3 // Windows 98 and later members of the 9x family

// The host vekDetectLAN looks up when it is given none.
#define VEK_DETECT_DEFAULT_HOST "www.example.com"

#ifdef __cplusplus
extern "C" {
#endif

// 1 while a dial-up connection (the remote-access service's kind of link) is up, else 0.
int vekDetectDialup(void);
// Starts looking up szHost (null: VEK_DETECT_DEFAULT_HOST) at port 80 on a new socket owned by
// hOwner/uMsg: NM_SOCK_ASYNC with dwTag when the name resolved, NM_SOCK_ERROR with
// "gSockAsyncResolveProc()" when it did not. The previous call's socket is closed first, so only
// the latest outcome arrives. The result is vekSockResolveAsync's.
BOOL vekDetectLAN(HWND hOwner, UINT uMsg, DWORD dwTag, LPCSTR szHost);
// Fills the 156-byte block (the plain 148-byte form where the extended one is unknown) and tells
// the family: VEK_OS_NT, VEK_OS_95, VEK_OS_98, or VEK_OS_UNKNOWN when it cannot be learnt.
int vekOSInfo(LPOSVERSIONINFOEX pInfo);

#ifdef __cplusplus
}
#endif
