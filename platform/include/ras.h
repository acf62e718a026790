// Remote Access Service: the dial-up connections that are up, from "rasapi32.dll" (the layer
// provides it). A dial-up connection is a point-to-point link that is up (ppp and the like), a
// mobile-broadband link (wwan), or a NetworkManager connection of type gsm or pppoe. The records
// have the first (Windows 95) layout: RASCONN is 412 bytes and RASCONNSTATUS 160 bytes on a 32-bit
// build; the connection handle is pointer-sized here.
#pragma once

#include "windef.h"

#define RAS_MaxEntryName 256
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128

#define RASDT_Modem "modem"
#define RASDT_PPPoE "PPPoE"

#define ERROR_BUFFER_TOO_SMALL 603L
#define ERROR_INVALID_SIZE 632L

VEK_BEGIN_DECLS

DECLARE_HANDLE(HRASCONN);
typedef HRASCONN* LPHRASCONN;

typedef struct tagRASCONNA {
    DWORD dwSize;
    HRASCONN hrasconn;
    CHAR szEntryName[RAS_MaxEntryName + 1];
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASCONNA, *LPRASCONNA;

#define RASCS_PAUSED 0x1000
#define RASCS_DONE 0x2000

typedef enum tagRASCONNSTATE {
    RASCS_OpenPort = 0,
    RASCS_PortOpened,
    RASCS_ConnectDevice,
    RASCS_DeviceConnected,
    RASCS_AllDevicesConnected,
    RASCS_Authenticate,
    RASCS_Connected = RASCS_DONE,
    RASCS_Disconnected
} RASCONNSTATE;

typedef struct tagRASCONNSTATUSA {
    DWORD dwSize;
    RASCONNSTATE rasconnstate;
    DWORD dwError;
    CHAR szDeviceType[RAS_MaxDeviceType + 1];
    CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASCONNSTATUSA, *LPRASCONNSTATUSA;

typedef RASCONNA RASCONN;
typedef LPRASCONNA LPRASCONN;
typedef RASCONNSTATUSA RASCONNSTATUS;
typedef LPRASCONNSTATUSA LPRASCONNSTATUS;

// The connections that are up: 0 with the entries written and counted; ERROR_BUFFER_TOO_SMALL with
// *lpcb set to the size all of them need and *lpcConnections to their number, nothing written (a
// null buffer with *lpcb 0 asks just that); ERROR_INVALID_SIZE when the first entry's dwSize is
// not sizeof(RASCONNA).
DWORD APIENTRY RasEnumConnectionsA(LPRASCONNA lprasconn, LPDWORD lpcb, LPDWORD lpcConnections);
// 0 with the state (RASCS_Connected while the link carries traffic), ERROR_INVALID_HANDLE for a
// connection that is gone, ERROR_INVALID_SIZE for a wrong dwSize.
DWORD APIENTRY RasGetConnectStatusA(HRASCONN hrasconn, LPRASCONNSTATUSA lprasconnstatus);

#define RasEnumConnections RasEnumConnectionsA
#define RasGetConnectStatus RasGetConnectStatusA

VEK_END_DECLS
