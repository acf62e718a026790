// Packet framing: frames cut back out of a stream, reliable datagrams with sequence numbers,
// acknowledgements, duplicate suppression and retransmission.
#include "sock_internal.h"

#include "../../protocol/frame.h"
#include "vekutil.h"

#include <string.h>

#include <vector>

using namespace vek::sock;
using vekproto::frameGet16;
using vekproto::framePut16;

namespace {

constexpr int kHeader = sizeof(vekproto::FrameHeader);
constexpr int kSeqHeader = sizeof(vekproto::FrameSeqHeader);
constexpr DWORD kResendAfterMs = 5000;
constexpr DWORD kMaxResends = 3;
constexpr DWORD kRecentMax = 21;

static_assert(kReassemblySize == (int)vekproto::kFrameBufferSize, "one frame fits the buffer");

// A reliable datagram waiting for its acknowledgement.
struct PendingEntry {
    PVEK_SOCKET pSock;
    LPBYTE pFrame; // the whole frame as sent, header included
    DWORD dwLen;
    DWORD dwLastSent;
    DWORD dwResends;
};

WORD gSequence = vekproto::kFrameFirstSequence;

class PendingLock {
public:
    PendingLock() : locked_(pending() && vekListLock(pending())) {}
    ~PendingLock() {
        if (locked_) vekListUnlock(pending());
    }
    explicit operator bool() const { return locked_; }

private:
    bool locked_;
};

PendingEntry* pendingAt(DWORD i) {
    return (PendingEntry*)pending()->items[i];
}

void ackPending(PVEK_SOCKET pSock, WORD wSeq) {
    PendingLock lock;
    if (!lock) return;
    for (DWORD i = 0; i < pending()->count; i++) {
        PendingEntry* pEntry = pendingAt(i);
        if (pEntry->pSock == pSock && frameGet16(pEntry->pFrame + kHeader) == wSeq) {
            vekListFreeIndex(pending(), (int)i);
            return;
        }
    }
}

// TRUE if the sequence number was accepted lately; otherwise remembers it.
BOOL seenBefore(PVEK_SOCKET pSock, WORD wSeq) {
    PVEK_LIST pRecent = pSock->pRecent;
    if (!pRecent || !vekListLock(pRecent)) return FALSE;
    BOOL bSeen = FALSE;
    for (DWORD i = 0; i < pRecent->count && !bSeen; i++)
        bSeen = *(WORD*)pRecent->items[i] == wSeq;
    if (!bSeen) {
        if (pRecent->count >= kRecentMax) vekListFreeIndex(pRecent, 0);
        vekListAdd(pRecent, &wSeq, sizeof wSeq);
    }
    vekListUnlock(pRecent);
    return bSeen;
}

BOOL dispatchDatagram(PVEK_SOCKET pSock, WORD wID, DWORD dwLen, LPBYTE pData) {
    // Every datagram here carries a sequence number; one too short to hold it is dropped.
    if (dwLen < 2) return TRUE;
    WORD wSeq = frameGet16(pData);
    vekSockSendPacket(pSock, VEK_PACKET_ACK, pData, 2, FALSE);
    if (seenBefore(pSock, wSeq)) {
        vekDebug("VEKSOCKAPI: Skipping Dupe Sequence: %d\n", (int)wSeq);
        return TRUE;
    }
    return routePacket(pSock, wID, dwLen - 2, pData + 2);
}

BOOL dispatchFrame(PVEK_SOCKET pSock, WORD wID, DWORD dwLen, LPBYTE pData) {
    if (wID == VEK_PACKET_CLOSE) {
        pSock->bClosed = TRUE;
        routeEvent(pSock, VEK_SOCK_CLOSE);
        return TRUE;
    }
    if (wID == VEK_PACKET_ACK) {
        if (dwLen >= 2) ackPending(pSock, frameGet16(pData));
        return TRUE;
    }
    if (pSock->nType == VEK_SOCK_UDP) return dispatchDatagram(pSock, wID, dwLen, pData);
    return routePacket(pSock, wID, dwLen, pData);
}

// Takes the first complete frame out of the buffer and dispatches it; the dispatch result, or 0
// when no complete frame is there.
BOOL extractFrame(PVEK_SOCKET pSock) {
    if (!isValid(pSock) || !pSock->pBuffer || pSock->nFill < kHeader) return FALSE;
    LPBYTE pBuffer = pSock->pBuffer;
    int nLen = frameGet16(pBuffer + 2);
    if (nLen > VEK_PACKET_MAX) {
        pSock->nFill = 0;
        return FALSE;
    }
    if (pSock->nFill < nLen + kHeader) return FALSE;
    BOOL bResult = dispatchFrame(pSock, frameGet16(pBuffer), (DWORD)nLen, pBuffer + kHeader);
    // The owner may have closed the socket or renewed its buffer while it handled the frame.
    if (isValid(pSock) && pSock->pBuffer == pBuffer && pSock->nFill >= nLen + kHeader) {
        pSock->nFill -= nLen + kHeader;
        memmove(pBuffer, pBuffer + nLen + kHeader, pSock->nFill);
    }
    return bResult;
}

void sendCopies(const std::vector<std::pair<PVEK_SOCKET, std::vector<BYTE>>>& frames) {
    for (const auto& frame : frames)
        vekSockSend(frame.first, frame.second.data(), (int)frame.second.size());
}

} // namespace

namespace vek::sock {

void freePendingEntry(LPVOID pRecord) {
    PendingEntry* pEntry = (PendingEntry*)pRecord;
    vekFree(pEntry->pFrame);
    pEntry->pFrame = NULL;
}

void dropPending(PVEK_SOCKET pSock) {
    PendingLock lock;
    if (!lock) return;
    DWORD start = GetTickCount();
    DWORD i = 0;
    while (i < pending()->count && vekInfi(&start, 0, "gSockUDPRemoveSocket")) {
        if (pendingAt(i)->pSock == pSock)
            vekListFreeIndex(pending(), (int)i);
        else
            i++;
    }
}

void readPackets(PVEK_SOCKET pSock) {
    if (!pSock->pBuffer) return;
    if (kReassemblySize - pSock->nFill < 1) pSock->nFill = 0;
    int nRead = vekSockRecv(pSock, pSock->pBuffer + pSock->nFill, kReassemblySize - pSock->nFill);
    if (nRead > 0 && isValid(pSock)) pSock->nFill += nRead;
    while (extractFrame(pSock)) {
    }
}

void retransmit(void) {
    std::vector<std::pair<PVEK_SOCKET, std::vector<BYTE>>> frames;
    PVEK_SOCKET pGivenUp = NULL;
    {
        PendingLock lock;
        if (!lock) return;
        DWORD now = GetTickCount();
        for (DWORD i = 0; i < pending()->count; i++) {
            PendingEntry* pEntry = pendingAt(i);
            if (now - pEntry->dwLastSent <= kResendAfterMs) continue;
            if (++pEntry->dwResends > kMaxResends) {
                pGivenUp = pEntry->pSock;
                break;
            }
            pEntry->dwLastSent = now;
            frames.emplace_back(pEntry->pSock,
                                std::vector<BYTE>(pEntry->pFrame, pEntry->pFrame + pEntry->dwLen));
        }
    }
    // Sending takes the registry lock, which is never taken under the pending-list lock.
    sendCopies(frames);
    if (pGivenUp) {
        // Dropped before the owner hears of it, so that a datagram it sends in reply stays.
        dropPending(pGivenUp);
        routeEvent(pGivenUp, VEK_SOCK_CLOSE);
    }
}

} // namespace vek::sock

BOOL vekSockPacketMode(PVEK_SOCKET pSock, BOOL bOn) {
    if (!isValid(pSock)) return FALSE;
    if (!bOn) {
        LPBYTE pBuffer = pSock->pBuffer;
        pSock->pBuffer = NULL;
        pSock->nFill = 0;
        vekFree(pBuffer);
        return TRUE;
    }
    if (!pSock->pBuffer) {
        pSock->pBuffer = (LPBYTE)vekAlloc(kReassemblySize);
        if (!pSock->pBuffer) return FALSE;
        pSock->nFill = 0;
    }
    return TRUE;
}

BOOL vekSockSendPacket(PVEK_SOCKET pSock, WORD wID, LPCVOID pData, DWORD dwSize, BOOL bReliable) {
    if (!isValid(pSock) || dwSize > VEK_PACKET_MAX || (dwSize && !pData)) return FALSE;
    bool bSequenced = pSock->nType == VEK_SOCK_UDP && bReliable;
    DWORD dwHeader = bSequenced ? kSeqHeader : kHeader;
    DWORD dwLen = dwHeader + dwSize;
    LPBYTE pFrame = (LPBYTE)vekAlloc(dwLen);
    if (!pFrame) return FALSE;
    if (dwSize) memcpy(pFrame + dwHeader, pData, dwSize);
    framePut16(pFrame, wID);
    framePut16(pFrame + 2, (WORD)(dwLen - kHeader));
    if (bSequenced) {
        PendingLock lock;
        LPBYTE pCopy = lock ? (LPBYTE)vekAlloc(dwLen) : NULL;
        if (!pCopy) {
            vekFree(pFrame);
            return FALSE;
        }
        framePut16(pFrame + kHeader, gSequence++);
        memcpy(pCopy, pFrame, dwLen);
        PendingEntry entry = {pSock, pCopy, dwLen, GetTickCount(), 0};
        if (!vekListAdd(pending(), &entry, sizeof entry)) {
            vekFree(pCopy);
            vekFree(pFrame);
            return FALSE;
        }
    }
    int nSent = vekSockSend(pSock, pFrame, (int)dwLen);
    vekFree(pFrame);
    return nSent == (int)dwLen;
}
