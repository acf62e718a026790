// The four-step challenge sequence of Half-Life servers: ping, information, players, rules, each
// asked for once the answer to the one before has come.
#include "query_internal.h"
#include "query_reader.h"

#include <math.h>

namespace gq {

namespace {

// Gives the literal and its length without the terminator the compiler adds, so
// "\xFF\xFF\xFF\xFFinfo\x00" sends 9 bytes ending in its explicit zero.
#define REQUEST(text) text, (int)(sizeof text - 1)

bool hasHead(const BYTE* pData, int nLen, char kind) {
    return nLen >= 5 && pData[0] == 0xFF && pData[1] == 0xFF && pData[2] == 0xFF &&
           pData[3] == 0xFF && pData[4] == (BYTE)kind;
}

// Truncates: 61.9 gives 61. Zero, negative values and NaN give 0, and values past int range give
// 0x7FFFFFFF.
int wholeSeconds(float seconds) {
    if (!(seconds > 0)) return 0; // also NaN
    if (seconds >= 2147483647.0f) return 0x7FFFFFFF;
    return (int)seconds;
}

// Any datagram in step 10 moves the sequence on; the ping is taken only when 'j' is at byte 0 or
// byte 4.
void onPing(GQ_STATE* pState, const BYTE* pData, int nLen) {
    if (pData[0] == 'j' || (nLen > 4 && pData[4] == 'j')) takePing(pState);
    pState->dwSendTime = GetTickCount();
    send(pState, REQUEST("\xFF\xFF\xFF\xFFinfo\x00"));
    pState->nStep = 15;
}

// Reading starts after the four 0xFF bytes and the kind letter; the address and folder are read
// only to reach the fields after them.
void onInfo(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader r(pData, nLen, 5);
    std::string_view address, name, map, folder, description;
    BYTE count, limit;
    if (!r.text(address) || !r.text(name) || !r.text(map) || !r.text(folder) ||
        !r.text(description) || !r.byte(count) || !r.byte(limit))
        return;
    pState->dwSendTime = GetTickCount();
    setText(&pState->szServer, name);
    setText(&pState->szMap, map);
    setText(&pState->szGame, description);
    pState->nMaxPlayers = limit;
    send(pState, REQUEST("\xFF\xFF\xFF\xFFplayers\x00"));
    pState->nStep = 20;
}

// Entries are read until a number byte of 0 or one that does not fit, and the player count becomes
// the entries stored.
void onPlayers(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader r(pData, nLen, 6);
    BYTE number;
    while (r.byte(number) && number >= 1) {
        std::string_view name;
        GQ_SEQUENCE_PLAYER_TAIL tail;
        if (!r.text(name) || !r.record(tail)) break;
        GQ_PLAYER entry = {};
        entry.nNumber = number;
        entry.szName = dupName(name);
        entry.nFrags = tail.nFrags;
        entry.nTime = wholeSeconds(tail.fSeconds);
        addPlayer(pState, &entry);
    }
    pState->dwSendTime = GetTickCount();
    pState->nPlayers = playerEntries(pState);
    send(pState, REQUEST("\xFF\xFF\xFF\xFFrules\x00"));
    pState->nStep = 25;
}

// Rules are read until an empty name or a truncated pair, and the query completes even when none
// were read.
void onRules(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader r(pData, nLen, 7);
    std::string_view name, value;
    while (r.text(name) && !name.empty() && r.text(value)) addRule(pState, name, value);
    pState->dwSendTime = GetTickCount();
    complete(pState);
}

#undef REQUEST

} // namespace

// In steps 15 to 25, a datagram without the head that step awaits is ignored, so a late answer to
// an earlier step cannot move the sequence.
void handleSequence(GQ_STATE* pState, const BYTE* pData, int nLen) {
    switch (pState->nStep) {
    case 10:
        onPing(pState, pData, nLen);
        break;
    case 15:
        if (hasHead(pData, nLen, 'C')) onInfo(pState, pData, nLen);
        break;
    case 20:
        if (hasHead(pData, nLen, 'D')) onPlayers(pState, pData, nLen);
        break;
    case 25:
        if (hasHead(pData, nLen, 'E')) onRules(pState, pData, nLen);
        break;
    }
}

} // namespace gq
