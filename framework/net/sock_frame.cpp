// Packet framing: frames cut back out of a stream, reliable datagrams with sequence numbers,
// acknowledgements, duplicate suppression and retransmission.
#include "sock_internal.h"

#include "reliable.h"
#include "vekutil.h"

#include <string.h>

#include <vector>

using namespace vek::sock;
using vekproto::frameGet16;

// The public header repeats the wire constants for callers that speak only C; they must agree.
static_assert(VEK_PACKET_CLOSE == vekproto::kFrameRemoteClose, "close frame identifier");
static_assert(VEK_PACKET_ACK == vekproto::kFrameAck, "acknowledgement frame identifier");
static_assert(VEK_PACKET_MAX == vekproto::kFrameMaxPayload, "largest payload");

namespace {

constexpr int kHeader = sizeof(vekproto::FrameHeader);

static_assert(kReassemblySize == (int)vekproto::kFrameBufferSize, "one frame fits the buffer");

// A reliable datagram waiting for its acknowledgement.
struct PendingEntry {
    PVEK_SOCKET pSock;
    LPBYTE pFrame; // the whole frame as sent, header included
    DWORD dwLen;
    DWORD dwLastSent;
    DWORD dwResends;
};

vekproto::SequenceCounter gSequence;

// The socket's recent-sequence list, as the shared duplicate check walks it (lock held by caller).
class RecentList {
public:
    explicit RecentList(PVEK_LIST pList) : list_(pList) {}
    size_t size() const { return list_->count; }
    WORD at(size_t i) const { return *(WORD*)list_->items[i]; }
    void dropOldest() { vekListFreeIndex(list_, 0); }
    void append(WORD wSeq) { vekListAdd(list_, &wSeq, sizeof wSeq); }

private:
    PVEK_LIST list_;
};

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
        if (pEntry->pSock == pSock && vekproto::frameSequence(pEntry->pFrame) == wSeq) {
            vekListFreeIndex(pending(), (int)i);
            return;
        }
    }
}

// TRUE if the sequence number was accepted lately; otherwise remembers it.
BOOL seenBefore(PVEK_SOCKET pSock, WORD wSeq) {
    PVEK_LIST pRecent = pSock->pRecent;
    if (!pRecent || !vekListLock(pRecent)) return FALSE;
    RecentList recent(pRecent);
    BOOL bSeen = vekproto::recentSeenOrRemember(recent, wSeq);
    vekListUnlock(pRecent);
    return bSeen;
}

BOOL dispatchDatagram(PVEK_SOCKET pSock, WORD wID, DWORD dwLen, LPBYTE pData) {
    // Every datagram here carries a sequence number; one too short to hold it is dropped.
    vekproto::SequencedBody body = vekproto::datagramSplit(pData, dwLen);
    if (!body.valid) return TRUE;
    vekSockSendPacket(pSock, VEK_PACKET_ACK, pData, 2, FALSE);
    if (seenBefore(pSock, body.sequence)) {
        vekDebug("VEKSOCKAPI: Skipping Dupe Sequence: %d\n", (int)body.sequence);
        return TRUE;
    }
    return routePacket(pSock, wID, (DWORD)body.size, (LPBYTE)body.payload);
}

BOOL dispatchFrame(PVEK_SOCKET pSock, WORD wID, DWORD dwLen, LPBYTE pData) {
    if (wID == VEK_PACKET_CLOSE) {
        setClosed(pSock, TRUE);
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
    if (!isValid(pSock) || !pSock->pBuffer || pSock->nFill < 0) return FALSE;
    LPBYTE pBuffer = pSock->pBuffer;
    vekproto::CutFrame cut = vekproto::frameCut(pBuffer, (size_t)pSock->nFill);
    if (cut.result == vekproto::CutResult::Oversize) {
        pSock->nFill = 0;
        return FALSE;
    }
    if (cut.result != vekproto::CutResult::Frame) return FALSE;
    int nLen = cut.length;
    BOOL bResult = dispatchFrame(pSock, cut.id, (DWORD)nLen, pBuffer + kHeader);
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
            vekproto::ResendAction action =
                vekproto::resendStep(now, pEntry->dwLastSent, pEntry->dwResends);
            if (action == vekproto::ResendAction::Wait) continue;
            if (action == vekproto::ResendAction::GiveUp) {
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

BOOL setPacketMode(PVEK_SOCKET pSock, BOOL bOn) {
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

} // namespace vek::sock

BOOL vekSockPacketMode(PVEK_SOCKET pSock, BOOL bOn) {
    // The socket window's thread reads frames into the buffer: a change asked for on another
    // thread is made there, once it is done with the frames it holds, never under its feet.
    BOOL bResult = FALSE;
    onSocketThread([&] { bResult = setPacketMode(pSock, bOn); });
    return bResult;
}

BOOL vekSockSendPacket(PVEK_SOCKET pSock, WORD wID, LPCVOID pData, DWORD dwSize, BOOL bReliable) {
    if (!isValid(pSock) || dwSize > VEK_PACKET_MAX || (dwSize && !pData)) return FALSE;
    bool bSequenced = pSock->nType == VEK_SOCK_UDP && bReliable;
    DWORD dwLen = (DWORD)vekproto::frameSize(dwSize, bSequenced);
    LPBYTE pFrame = (LPBYTE)vekAlloc(dwLen);
    if (!pFrame) return FALSE;
    if (!bSequenced) {
        vekproto::frameWrite(pFrame, wID, pData, dwSize, false);
    } else {
        PendingLock lock;
        LPBYTE pCopy = lock ? (LPBYTE)vekAlloc(dwLen) : NULL;
        if (!pCopy) {
            vekFree(pFrame);
            return FALSE;
        }
        vekproto::frameWrite(pFrame, wID, pData, dwSize, true, gSequence.next());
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
