// CGameQuery: one query's socket, its time-out step and the results its owner reads. Socket events
// arrive on the socket thread; one module-wide lock serialises them with the owner's calls, and a
// table from socket to query lets an event for a query already destroyed find nothing.
#include "query_internal.h"

#include "vekutil.h"

#include <unordered_map>

namespace {

// Taken by every owner call and every socket event. Recursive: a datagram socket reports its
// connection inside vekSockConnect, on the caller's thread and under the caller's lock.
class ModuleLock {
public:
    ModuleLock() { EnterCriticalSection(section()); }
    ~ModuleLock() { LeaveCriticalSection(section()); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    static LPCRITICAL_SECTION section() {
        struct Section {
            CRITICAL_SECTION cs;
            Section() { InitializeCriticalSection(&cs); }
        };
        static Section* made = new Section; // lives on past static destruction
        return &made->cs;
    }
};

std::unordered_map<PVEK_SOCKET, GQ_STATE*>& liveSockets() {
    static auto* table = new std::unordered_map<PVEK_SOCKET, GQ_STATE*>;
    return *table;
}

BOOL gStopped = FALSE;
BYTE gReceived[gq::kRecvMax];

bool isProxied(GQ_STATE* pState) {
    return pState->pSock && (pState->pSock->dwFlags & VEK_SOCK_PROXIED);
}

// The first three masters are asked and answered with addressed datagrams, unless a proxy
// carries them.
bool usesAddressedCalls(GQ_STATE* pState) {
    int type = pState->nType;
    return (type == GQ_MASTER_QUAKE2 || type == GQ_MASTER_HERETIC2 || type == GQ_MASTER_SIN) &&
           !isProxied(pState);
}

void sendOnSocket(GQ_STATE* pState, const BYTE* pData, int nLen) {
    if (!pState->pSock) return;
    if (usesAddressedCalls(pState))
        vekSockSendUDP(pState->pSock, &pState->addr, pData, nLen);
    else
        vekSockSend(pState->pSock, pData, nLen);
}

void readReply(GQ_STATE* pState) {
    int n;
    if (usesAddressedCalls(pState)) {
        SOCKADDR_IN from;
        n = vekSockRecvUDP(pState->pSock, &from, gReceived, sizeof gReceived);
    } else {
        n = vekSockRecv(pState->pSock, gReceived, sizeof gReceived);
    }
    if (n > 0) gq::handleReply(pState, gReceived, n);
}

void onEvent(PVEK_SOCKET pSock, DWORD dwEvent) {
    ModuleLock lock;
    if (gStopped) return;
    auto found = liveSockets().find(pSock);
    if (found == liveSockets().end()) return;
    GQ_STATE* pState = found->second;
    // A finished query reads no more: a server that keeps sending costs nothing from then on.
    if (pState->bDone) return;
    if (dwEvent == VEK_SOCK_CONNECT)
        gq::sendStart(pState);
    else if (dwEvent == VEK_SOCK_READ)
        readReply(pState);
}

// Failures of a query's socket (a port nobody listens on, a refused stream) end in its time-out.
void onError(PVEK_SOCKET, DWORD, LPCSTR, LPCSTR) {}

// Takes the query's socket away from it (an event for it now finds nothing); the caller closes it
// once it has let go of the module lock: closing waits for the socket thread, which may be
// waiting for that lock in onEvent.
PVEK_SOCKET takeSocket(GQ_STATE* pState) {
    PVEK_SOCKET pSock = pState->pSock;
    if (pSock) liveSockets().erase(pSock);
    pState->pSock = NULL;
    return pSock;
}

void openSocket(GQ_STATE* pState, CGameQuery* pQuery) {
    bool stream = pState->nType == GQ_MASTER_UNREAL;
    PVEK_SOCKET pSock = vekSockCreate(stream ? VEK_SOCK_TCP : VEK_SOCK_UDP, VEK_SOCK_NORMAL, 0);
    if (!pSock) return;
    pSock->dwUser = (DWORD_PTR)pQuery;
    vekSockSetEventHandler(pSock, onEvent);
    vekSockSetErrorHandler(pSock, onError);
    if (!vekSockNotify(pSock, VEK_SOCK_READ | VEK_SOCK_CONNECT)) {
        vekSockClose(pSock);
        return;
    }
    // A datagram socket is bound before it connects: a proxy's relay needs its port.
    if (!stream && !vekSockListen(pSock, 0)) return; // the layer has closed it
    pState->pSock = pSock;
    liveSockets()[pSock] = pState;
}

BOOL start(GQ_STATE* pState) {
    const gq::TypeInfo* info = gq::typeInfo(pState->nType);
    if (!pState->pSock) return FALSE;
    if (!info) {
        vekInfo("CGameQuery::Start() Unknown Game Type");
        return FALSE;
    }
    // An address that did not resolve would be taken as this machine's own.
    if (!pState->bResolved) return FALSE;
    pState->dwSendTime = GetTickCount();
    pState->nStep = 10;
    if ((pState->nType == GQ_MASTER_HALFLIFE || pState->nType == GQ_MASTER_TRIBES) &&
        pState->szOutput)
        DeleteFile(pState->szOutput);
    if (pState->nType == GQ_MASTER_HERETIC2 && !isProxied(pState)) {
        gq::sendStart(pState);
        return TRUE;
    }
    return vekSockConnect(pState->pSock, &pState->addr);
}

// What a dotted text that is no address turns into (all ones), and "any": never a server.
bool isNoHost(const SOCKADDR_IN& addr) {
    return addr.sin_addr.s_addr == INADDR_NONE || addr.sin_addr.s_addr == 0;
}

PVEK_LIST takeList(PVEK_LIST* pField, VEK_LIST_CLEANUP pfnCleanup) {
    PVEK_LIST pTaken = *pField;
    PVEK_LIST pFresh = vekListCreate();
    if (!pFresh) return NULL; // the query keeps its own; the owner gets none
    vekListSetCleanup(pFresh, pfnCleanup);
    *pField = pFresh;
    return pTaken;
}

BOOL copyText(LPCSTR szText, LPSTR szOut, int nOut) {
    if (szOut && nOut > 0) {
        int n = 0;
        for (; szText && szText[n] && n < nOut - 1; n++) szOut[n] = szText[n];
        szOut[n] = 0;
    }
    return szText != NULL;
}

} // namespace

void gGameQueryStop(void) {
    ModuleLock lock;
    gStopped = TRUE;
}

CGameQuery::CGameQuery(LPCSTR szAddress, WORD wPort, int nType) {
    ModuleLock lock;
    gStopped = FALSE;
    m_pState = gq::stateCreate(nType);
    if (!m_pState) return;
    m_pState->pfnSend = sendOnSocket;
    const gq::TypeInfo* info = gq::typeInfo(nType);
    if (wPort == 0 && info) wPort = info->wPort;
    m_pState->bResolved = szAddress && vekSockResolve(szAddress, wPort, &m_pState->addr) &&
                          !isNoHost(m_pState->addr);
    TimeOut();
}

CGameQuery::~CGameQuery() {
    PVEK_SOCKET pSock = NULL;
    {
        ModuleLock lock;
        if (!m_pState) return;
        pSock = takeSocket(m_pState);
        gq::stateFree(m_pState);
    }
    vekSockClose(pSock);
}

BOOL CGameQuery::Start(LPCSTR szOutput) {
    ModuleLock lock;
    if (!m_pState) return FALSE;
    if (szOutput) {
        vekFree(m_pState->szOutput);
        m_pState->szOutput = vekStrDup(szOutput);
    }
    return start(m_pState);
}

void CGameQuery::TimeOut(void) {
    PVEK_SOCKET pOld = NULL;
    {
        ModuleLock lock;
        GQ_STATE* pState = m_pState;
        if (!pState || pState->bDone) return;
        pState->dwSendTime = GetTickCount();
        pState->nAttempts++;
        if (pState->nAttempts > 1) {
            pState->nPing = GQ_NO_PING;
            pState->bDone = TRUE;
        } else if (pState->nPing == GQ_NO_PING) {
            gq::stateClear(pState);
            pOld = takeSocket(pState);
            openSocket(pState, this);
            if (pState->nAttempts > 0) start(pState);
        } else if (pState->nType == GQ_QUAKE || pState->nType == GQ_HEXEN2) {
            gq::repeatControl(pState);
        }
    }
    vekSockClose(pOld);
}

BOOL CGameQuery::IsDone(void) {
    ModuleLock lock;
    return !m_pState || m_pState->bDone;
}

DWORD CGameQuery::SendTime(void) {
    ModuleLock lock;
    return m_pState ? m_pState->dwSendTime : 0;
}

int CGameQuery::Ping(void) {
    ModuleLock lock;
    return m_pState ? m_pState->nPing : GQ_NO_PING;
}

int CGameQuery::Type(void) {
    ModuleLock lock;
    return m_pState ? m_pState->nType : 0;
}

int CGameQuery::Attempts(void) {
    ModuleLock lock;
    return m_pState ? m_pState->nAttempts : 0;
}

int CGameQuery::PlayerCount(void) {
    ModuleLock lock;
    return m_pState ? m_pState->nPlayers : 0;
}

int CGameQuery::PlayerLimit(void) {
    ModuleLock lock;
    return m_pState ? m_pState->nMaxPlayers : 0;
}

int CGameQuery::PlayersReceived(void) {
    ModuleLock lock;
    return m_pState ? gq::playerEntries(m_pState) : 0;
}

BOOL CGameQuery::Address(SOCKADDR_IN* pAddr) {
    ModuleLock lock;
    if (!m_pState || !m_pState->bResolved) return FALSE;
    if (pAddr) *pAddr = m_pState->addr;
    return TRUE;
}

BOOL CGameQuery::ServerName(LPSTR szOut, int nOut) {
    ModuleLock lock;
    return copyText(m_pState ? m_pState->szServer : NULL, szOut, nOut);
}

BOOL CGameQuery::MapName(LPSTR szOut, int nOut) {
    ModuleLock lock;
    return copyText(m_pState ? m_pState->szMap : NULL, szOut, nOut);
}

BOOL CGameQuery::GameName(LPSTR szOut, int nOut) {
    ModuleLock lock;
    return copyText(m_pState ? m_pState->szGame : NULL, szOut, nOut);
}

PVEK_LIST CGameQuery::TakeRules(void) {
    ModuleLock lock;
    return m_pState ? takeList(&m_pState->pRules, m_pState->pRules->cleanup) : NULL;
}

PVEK_LIST CGameQuery::TakePlayers(void) {
    ModuleLock lock;
    return m_pState ? takeList(&m_pState->pPlayers, m_pState->pPlayers->cleanup) : NULL;
}

int gGameQueryFuzzReply(int nType, const BYTE* pData, size_t nSize) {
    GQ_STATE* pState = gq::stateCreate(nType);
    if (!pState) return 0;
    int nLen = nSize > (size_t)gq::kRecvMax ? gq::kRecvMax : (int)nSize;
    // A control or sequence walk goes on from its first reply, so feed the rest as more datagrams
    // of a fixed size as well.
    gq::handleReply(pState, pData, nLen);
    for (int at = 0; at + 64 <= nLen && !pState->bDone; at += 64)
        gq::handleReply(pState, pData + at, nLen - at);
    gq::stateFree(pState);
    return 0;
}
