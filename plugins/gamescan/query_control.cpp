// The control protocol of Quake and Hexen II servers: server information, then one request per
// player and a walk through the rules, each rule asked for by the name of the one before.
#include "query_internal.h"
#include "query_reader.h"

#include <vector>

namespace gq {

namespace {

constexpr BYTE kReplyServer = 0x83;
constexpr BYTE kReplyPlayer = 0x84;
constexpr BYTE kReplyRule = 0x85;
constexpr BYTE kRequestPlayer = 0x03;
constexpr BYTE kRequestRule = 0x04;

void sendPlayerRequest(GQ_STATE* pState, int index) {
    const BYTE request[] = {0x80, 0x00, 0x00, 0x07, kRequestPlayer, (BYTE)index, 0x00};
    send(pState, request, sizeof request);
}

void sendRuleRequest(GQ_STATE* pState) {
    const std::string& name = pState->lastRule;
    if (name.empty()) {
        const BYTE first[] = {0x80, 0x00, 0x00, 0x08, kRequestRule, 0x00, 0x00, 0x00};
        send(pState, first, sizeof first);
        return;
    }
    size_t length = name.size() + 7;
    if (length > 0xFFFF) return;
    std::vector<BYTE> request = {0x80, 0x00, (BYTE)(length >> 8), (BYTE)length, kRequestRule};
    request.insert(request.end(), name.begin(), name.end());
    request.push_back(0x00);
    request.push_back(0x00);
    send(pState, request.data(), (int)request.size());
}

void checkDone(GQ_STATE* pState) {
    if (pState->bRulesDone && pState->bPlayersDone) pState->bDone = TRUE;
}

void onServer(GQ_STATE* pState, Reader& r) {
    // A second answer to a repeated start request would restart the walks.
    if (pState->bInfo) return;
    std::string_view address, name, map;
    BYTE count, limit;
    if (!r.text(address) || !r.text(name) || !r.text(map) || !r.byte(count) || !r.byte(limit))
        return;
    pState->bInfo = TRUE;
    pState->nAttempts = 0;
    takePing(pState);
    setText(&pState->szServer, name);
    setText(&pState->szMap, map);
    pState->nPlayers = count;
    pState->nMaxPlayers = limit;
    for (int i = 0; i < count; i++) sendPlayerRequest(pState, i);
    if (count == 0) pState->bPlayersDone = TRUE;
    sendRuleRequest(pState);
}

void onPlayer(GQ_STATE* pState, Reader& r) {
    BYTE number;
    std::string_view name, address;
    GQ_CONTROL_PLAYER_TAIL tail;
    if (!pState->bInfo || !r.byte(number) || !r.text(name) || !r.record(tail)) return;
    if (!r.text(address)) address = std::string_view();
    pState->dwSendTime = GetTickCount();
    if (number >= pState->nPlayers || hasPlayer(pState, number)) return;
    GQ_PLAYER entry = {};
    entry.nNumber = number;
    entry.szName = dupName(name);
    entry.nColor1 = tail.colors[0] >> 4;
    entry.nColor2 = tail.colors[0] & 0x0F;
    entry.nFrags = tail.nFrags;
    entry.nTime = tail.nSeconds;
    entry.szAddress = dupText(address);
    // Only an answer that brings something new keeps the query from giving up.
    if (addPlayer(pState, &entry)) pState->nAttempts = 0;
    if (playerEntries(pState) >= pState->nPlayers) pState->bPlayersDone = TRUE;
    checkDone(pState);
}

void onRule(GQ_STATE* pState, Reader& r) {
    if (!pState->bInfo || pState->bRulesDone) return;
    std::string_view name, value;
    if (!r.text(name) || name.empty()) {
        pState->bRulesDone = TRUE;
        checkDone(pState);
        return;
    }
    if (!r.text(value)) value = std::string_view();
    pState->dwSendTime = GetTickCount();
    // A rule already walked past (a late or repeated answer) would send the walk round in a
    // circle: it is not followed, and a walk longer than any rule list ends.
    if (std::string_view(pState->lastRule) == name || hasRule(pState, name)) return;
    if (pState->nWalked >= kMaxRules) {
        pState->bRulesDone = TRUE;
        checkDone(pState);
        return;
    }
    addRule(pState, name, value);
    pState->nWalked++;
    pState->nAttempts = 0;
    pState->lastRule.assign(name);
    sendRuleRequest(pState);
}

} // namespace

void handleControl(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader whole(pData, nLen);
    GQ_CONTROL_HEAD head;
    if (!whole.record(head) || head.bFlag != 0x80 || head.bZero != 0x00) return;
    // The message ends at its own length when that is shorter than the datagram.
    int length = head.length[0] << 8 | head.length[1];
    int size = length < nLen ? length : nLen;
    if (size < (int)sizeof head) return;
    Reader r(pData, size, sizeof head);
    switch (head.bCommand) {
    case kReplyServer:
        onServer(pState, r);
        break;
    case kReplyPlayer:
        onPlayer(pState, r);
        break;
    case kReplyRule:
        onRule(pState, r);
        break;
    }
}

void repeatControl(GQ_STATE* pState) {
    if (!pState->bInfo) return;
    if (!pState->bRulesDone) sendRuleRequest(pState);
    if (!pState->bPlayersDone)
        for (int i = 0; i < pState->nPlayers; i++)
            if (!hasPlayer(pState, i)) sendPlayerRequest(pState, i);
}

} // namespace gq
