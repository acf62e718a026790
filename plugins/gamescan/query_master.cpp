// Master server replies: runs of server addresses, appended to the query's output file as
// "a.b.c.d:port" lines. Half-Life masters hand out batches that are asked for one after another;
// Tribes masters answer with numbered packets.
#include "query_internal.h"
#include "query_reader.h"

#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace gq {

namespace {

// Packet numbers run from 1 to this bound and index packets[1..20] directly.
constexpr int kTribesPacketsMax = 20;

void addLine(std::string& lines, const uint8_t* ip, WORD port) {
    char line[32];
    snprintf(line, sizeof line, "%d.%d.%d.%d:%hu\n", ip[0], ip[1], ip[2], ip[3], port);
    lines += line;
}

// The length is checked before memcmp, so a short datagram never matches and never reads past its
// end.
bool matches(const BYTE* pData, int nLen, size_t at, const char* text, size_t len) {
    return at + len <= (size_t)nLen && memcmp(pData + at, text, len) == 0;
}

// Skips the header of a master reply; where the address records (or the batch word) begin.
size_t skipHeader(const BYTE* pData, int nLen) {
    size_t at = 0;
    if (matches(pData, nLen, at, "\xFF\xFF\xFF\xFF", 4)) at += 4;
    if (matches(pData, nLen, at, "\xFF", 1)) at += 3;
    if (matches(pData, nLen, at, "d\n", 2)) at += 2;
    if (matches(pData, nLen, at, "servers", 7)) at += 8;
    return at;
}

} // namespace

// OPEN_ALWAYS creates the file when it is absent; the pointer is then moved to the end so lines
// are appended. An empty batch still opens (and may create) the file and counts as success.
BOOL appendAddresses(GQ_STATE* pState, const std::string& lines) {
    if (!pState->szOutput) return FALSE;
    HANDLE hFile = CreateFile(pState->szOutput, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE) return FALSE;
    SetFilePointer(hFile, 0, NULL, FILE_END);
    DWORD written = 0;
    BOOL ok = lines.empty() || WriteFile(hFile, lines.data(), (DWORD)lines.size(), &written, NULL);
    CloseHandle(hFile);
    return ok;
}

// A failed write ends the query at once. Otherwise the query completes unless another Half-Life
// batch was asked for, which happens at most kMaxBatches (64) times.
void handleMaster(GQ_STATE* pState, const BYTE* pData, int nLen) {
    size_t at = skipHeader(pData, nLen);
    bool more = false;
    if (pState->nType == GQ_MASTER_HALFLIFE) {
        // A non-zero word two bytes on asks for the batch after this one.
        Reader r(pData, nLen, (int)at);
        // skip(2) and left() >= 4 keep at + 2 through at + 5 inside the datagram; the request is
        // 'e' plus those four bytes.
        if (r.skip(2) && r.left() >= 4 && r.at(at + 2) && pState->nBatches < kMaxBatches) {
            BYTE request[5] = {'e', r.at(at + 2), r.at(at + 3), r.at(at + 4), r.at(at + 5)};
            send(pState, request, sizeof request);
            pState->nBatches++;
            more = true;
        }
        at += 6;
    }
    std::string lines;
    Reader records(pData, nLen, (int)at);
    GQ_MASTER_RECORD record;
    while (records.record(record)) addLine(lines, record.ip, (WORD)(record.port[0] << 8 | record.port[1]));
    if (!appendAddresses(pState, lines)) {
        complete(pState);
        return;
    }
    if (pState->nPing == GQ_NO_PING) takePing(pState);
    if (!more) complete(pState);
}

// Out-of-range, inconsistent or repeated packet numbers are ignored before anything is written.
// The query completes once every number from 1 to total is marked: with total 3, packets 1, 3 and
// then 2 complete it on 2.
void handleTribesMaster(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader r(pData, nLen);
    GQ_TRIBES_MASTER_HEAD head;
    if (!r.record(head)) return;
    int number = head.bPacket, total = head.bTotal;
    if (number < 1 || number > kTribesPacketsMax || total < 1 || total > kTribesPacketsMax ||
        number > total || pState->packets[number])
        return;
    int master = head.master[0] << 8 | head.master[1];
    if (number == 1) {
        std::string_view name, message;
        // Only packet 1 carries the master's name and message; if either is malformed, the packet
        // is dropped unmarked.
        if (!r.shortText(name) || !r.shortText(message)) return;
        vekDebug("Tribes Masterserver #%ld, %s says %s\n", (long)master, std::string(name).c_str(),
                 std::string(message).c_str());
    }
    WORD count;
    if (!r.u16be(count)) return;
    std::string lines;
    GQ_TRIBES_MASTER_RECORD record;
    // Stops at the announced count or at the first record that does not fit, whichever comes
    // first; ports are little-endian.
    for (int i = 0; i < count && r.record(record); i++)
        addLine(lines, record.ip, (WORD)(record.port[0] | record.port[1] << 8));
    pState->packets[number] = 1;
    if (!appendAddresses(pState, lines)) {
        complete(pState);
        return;
    }
    if (pState->nPing == GQ_NO_PING) takePing(pState);
    for (int i = 1; i <= total; i++)
        if (!pState->packets[i]) return;
    complete(pState);
}

} // namespace gq
