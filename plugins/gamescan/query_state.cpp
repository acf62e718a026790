// The state of one query and the helpers every reply handler uses to fill it: bounded, de-duplicated
// rules and players, owned strings, the ping.
#include "query_internal.h"

#include "vekutil.h"

#include <limits.h>
#include <string.h>

namespace gq {

namespace {

// Cleanup hook for the rule list. It releases both strings a GQ_RULE owns, and addRule also calls
// it to undo a rule that could not be stored.
void freeRule(LPVOID pRecord) {
    PGQ_RULE pRule = (PGQ_RULE)pRecord;
    vekFree(pRule->szName);
    vekFree(pRule->szValue);
}

// Releases the four strings of a player record. addPlayer calls this directly for refused entries;
// freePlayer calls it for records held in the list.
void freePlayerStrings(GQ_PLAYER* pPlayer) {
    vekFree(pPlayer->szName);
    vekFree(pPlayer->szAddress);
    vekFree(pPlayer->szSkin);
    vekFree(pPlayer->szModel);
}

void freePlayer(LPVOID pRecord) {
    freePlayerStrings((GQ_PLAYER*)pRecord);
}

// Each list gets its cleanup hook when it is created, so emptying or closing the list releases the
// records' strings as well. The result is null when the list cannot be made.
PVEK_LIST makeList(VEK_LIST_CLEANUP pfnCleanup) {
    PVEK_LIST pList = vekListCreate();
    if (pList) vekListSetCleanup(pList, pfnCleanup);
    return pList;
}

// Shortens the view to at most max bytes without copying; shorter text comes back unchanged.
std::string_view cut(std::string_view text, size_t max) {
    return text.size() > max ? text.substr(0, max) : text;
}

// Compares case-insensitively for ASCII letters only, and the lengths must match exactly: "Map"
// equals "map" but not "map ". b must end in a NUL.
bool sameName(std::string_view a, LPCSTR b) {
    size_t len = strlen(b);
    if (len != a.size()) return false;
    for (size_t i = 0; i < len; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace

// A null result means one of the two lists could not be made, and the half-built state has already
// been freed.
GQ_STATE* stateCreate(int nType) {
    GQ_STATE* pState = new GQ_STATE();
    pState->nType = nType;
    pState->nPing = GQ_NO_PING;
    pState->nAttempts = -1;
    pState->nStep = 10;
    pState->pRules = makeList(freeRule);
    pState->pPlayers = makeList(freePlayer);
    if (!pState->pRules || !pState->pPlayers) {
        stateFree(pState);
        return nullptr;
    }
    return pState;
}

// Accepts null. Closing each list runs its cleanup, so all rule and player strings are released
// with it.
void stateFree(GQ_STATE* pState) {
    if (!pState) return;
    vekListClose(pState->pRules);
    vekListClose(pState->pPlayers);
    vekFree(pState->szServer);
    vekFree(pState->szMap);
    vekFree(pState->szGame);
    vekFree(pState->szOutput);
    delete pState;
}

// Drops what earlier answers gathered so that a new exchange starts empty. nType, nPing,
// nAttempts, bDone, szOutput and the send callback are left as they are.
void stateClear(GQ_STATE* pState) {
    vekListFreeAll(pState->pRules);
    vekListFreeAll(pState->pPlayers);
    // Each string is released and its field set to null in one step, so a later setText or
    // stateFree never sees a pointer that was already released.
    pState->szServer = (LPSTR)(vekFree(pState->szServer), nullptr);
    pState->szMap = (LPSTR)(vekFree(pState->szMap), nullptr);
    pState->szGame = (LPSTR)(vekFree(pState->szGame), nullptr);
    pState->nPlayers = pState->nMaxPlayers = 0;
    pState->bRulesDone = pState->bPlayersDone = FALSE;
    pState->lastRule.clear();
    pState->bInfo = FALSE;
    pState->nWalked = 0;
    pState->nStep = 10;
    pState->nBatches = 0;
    memset(pState->packets, 0, sizeof pState->packets);
}

// Without a send callback, the data is dropped silently.
void send(GQ_STATE* pState, const void* pData, int nLen) {
    if (pState->pfnSend) pState->pfnSend(pState, (const BYTE*)pData, nLen);
}

// An unknown type sends nothing.
void sendStart(GQ_STATE* pState) {
    const TypeInfo* info = typeInfo(pState->nType);
    if (info) send(pState, info->pRequest, info->nRequest);
}

// The DWORD subtraction still gives the right elapsed time when the tick counter wraps between
// sending and receiving.
void takePing(GQ_STATE* pState) {
    DWORD elapsed = GetTickCount() - pState->dwSendTime;
    // A late answer must not read as "no answer".
    pState->nPing = elapsed >= GQ_NO_PING ? GQ_NO_PING - 1 : (int)elapsed;
}

// Marks every part finished; handleReply ignores every datagram that arrives after this.
void complete(GQ_STATE* pState) {
    pState->bRulesDone = pState->bPlayersDone = TRUE;
    pState->bDone = TRUE;
}

// The buffer is one byte longer than the text. An empty view copies nothing into it.
LPSTR dupText(std::string_view text) {
    LPSTR copy = (LPSTR)vekAlloc((DWORD)text.size() + 1);
    if (copy && !text.empty()) memcpy(copy, text.data(), text.size());
    return copy;
}

// Names pass through gGameQueryTranslateName into a 256-byte buffer, so at most 255 translated
// characters survive. The explicit length means raw need not end in a NUL.
LPSTR dupName(std::string_view raw) {
    char out[256];
    gGameQueryTranslateName(raw.data(), (int)raw.size(), out, sizeof out);
    return vekStrDup(out);
}

// Replaces an owned string: the old string is released before the copy is stored.
void setText(LPSTR* pField, std::string_view text) {
    vekFree(*pField);
    *pField = dupText(text);
}

// Reads optional blanks, an optional sign and the leading digits; anything after them is ignored,
// and text with no digits gives 0. The magnitude is capped at INT_MAX + 1, so "-99999999999" gives
// INT_MIN and "99999999999" gives INT_MAX.
int toInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + (text[i] - '0');
        if (value > (long long)INT_MAX + 1) value = (long long)INT_MAX + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return (int)value;
}

// Cuts the name the same way addRule does before storing it, so a long name is still found by its
// first kRuleTextMax bytes.
BOOL hasRule(GQ_STATE* pState, std::string_view name) {
    name = cut(name, kRuleTextMax);
    PVEK_LIST pList = pState->pRules;
    for (DWORD i = 0; i < pList->count; i++)
        if (sameName(name, ((PGQ_RULE)pList->items[i])->szName)) return TRUE;
    return FALSE;
}

// The first value for a name wins: a later rule with the same name in any letter case is refused.
// Empty names, empty values and anything past kMaxRules are refused too. On success the list's
// cleanup owns both strings; on any failure freeRule releases what was made here.
BOOL addRule(GQ_STATE* pState, std::string_view name, std::string_view value) {
    name = cut(name, kRuleTextMax);
    value = cut(value, kRuleTextMax);
    if (name.empty() || value.empty()) return FALSE;
    PVEK_LIST pList = pState->pRules;
    if ((int)pList->count >= kMaxRules || hasRule(pState, name)) return FALSE;
    GQ_RULE rule = {dupText(name), dupText(value)};
    if (!rule.szName || !rule.szValue || !vekListAdd(pList, &rule, sizeof rule)) {
        freeRule(&rule);
        return FALSE;
    }
    return TRUE;
}

// Expands one numeric flags value into one On/Off rule per table entry. Each rule still goes
// through addRule's limit and duplicate check.
void addDMFlags(GQ_STATE* pState, std::string_view value) {
    static const struct {
        LPCSTR szName;
        int nMask;
    } kFlags[] = {
        {"DMFlags:No Health", 0x1},          {"DMFlags:Allow Powerups", 0x2},
        {"DMFlags:Weapons Stay", 0x4},       {"DMFlags:No Falling", 0x8},
        {"DMFlags:Instant Powerups", 0x10},  {"DMFlags:Same Map", 0x20},
        {"DMFlags:Teams by Skin", 0x40},     {"DMFlags:Teams by Model", 0x80},
        {"DMFlags:No Friendly Fire", 0x100}, {"DMFlags:Spawn Farthest", 0x200},
        {"DMFlags:Force Respawn", 0x400},    {"DMFlags:No Armor", 0x800},
        {"DMFlags:Allow Exit", 0x1000},      {"DMFlags:Infinite Ammo", 0x2000},
        {"DMFlags:Quad Drop", 0x4000},       {"DMFlags:Fixed FOV", 0x8000},
        {"DMFlags:CTF ForceJoin", 0x20000},  {"DMFlags:Armor Protect", 0x40000},
        {"DMFlags:CTF No Tech", 0x80000},
    };
    // For example, "5" has bits 0x1 and 0x4 set, so "DMFlags:No Health" and "DMFlags:Weapons Stay"
    // become On and every other entry Off.
    int flags = toInt(value);
    for (const auto& flag : kFlags) addRule(pState, flag.szName, (flags & flag.nMask) ? "On" : "Off");
}

// Players are told apart by nNumber alone.
BOOL hasPlayer(GQ_STATE* pState, int nNumber) {
    PVEK_LIST pList = pState->pPlayers;
    for (DWORD i = 0; i < pList->count; i++)
        if (((PGQ_PLAYER)pList->items[i])->nNumber == nNumber) return TRUE;
    return FALSE;
}

int playerEntries(GQ_STATE* pState) {
    return (int)pState->pPlayers->count;
}

// Takes ownership of the entry's strings in every case. If the entry is refused because the list
// is full, the number is already present or the add failed, its strings are released here, so the
// caller must not free them again.
BOOL addPlayer(GQ_STATE* pState, GQ_PLAYER* pEntry) {
    if (playerEntries(pState) >= kMaxPlayers || hasPlayer(pState, pEntry->nNumber) ||
        !vekListAdd(pState->pPlayers, pEntry, sizeof *pEntry)) {
        freePlayerStrings(pEntry);
        return FALSE;
    }
    return TRUE;
}

// Ignoring empty datagrams lets every handler read pData[0] without a length check. The KeyValue,
// Indexed and Stream families share one parser.
void handleReply(GQ_STATE* pState, const BYTE* pData, int nLen) {
    if (pState->bDone || nLen <= 0) return;
    const TypeInfo* info = typeInfo(pState->nType);
    if (!info) return;
    switch (info->handler) {
    case Handler::KeyValue:
    case Handler::Indexed:
    case Handler::Stream:
        handleKeyValue(pState, pData, nLen);
        break;
    case Handler::Control:
        handleControl(pState, pData, nLen);
        break;
    case Handler::Sequence:
        handleSequence(pState, pData, nLen);
        break;
    case Handler::Tribes:
        handleTribes(pState, pData, nLen);
        break;
    case Handler::Master:
        handleMaster(pState, pData, nLen);
        break;
    case Handler::TribesMaster:
        handleTribesMaster(pState, pData, nLen);
        break;
    }
}

} // namespace gq

// A null or zero-sized output buffer is returned untouched, and a null name gives "?" (or an empty
// string when only one byte fits). The output always ends in a NUL and holds at most nOut - 1
// characters.
LPSTR gGameQueryTranslateName(LPCSTR szName, int nLen, LPSTR szOut, int nOut) {
    if (!szOut || nOut <= 0) return szOut;
    if (!szName) {
        szOut[0] = nOut > 1 ? '?' : 0;
        if (nOut > 1) szOut[1] = 0;
        return szOut;
    }
    int n = 0;
    for (int i = 0; i < nLen && n < nOut - 1; i++) {
        int c = (BYTE)szName[i];
        // The ranges are tested in this order. Bytes from 160 up drop by 128 (210 becomes 82,
        // 'R'). Both 146..155 and 18..27 become '0'..'9' (146 - 98 = 48). The listed bracket codes
        // become ']' or '['. Anything still outside 32..126 is dropped.
        if (c >= 160) c -= 128;
        else if (c >= 146 && c <= 155) c -= 98;
        else if (c >= 18 && c <= 27) c += 30;
        else if (c == 10 || c == 12 || c == 13 || c == 17 || c == 145) c = ']';
        else if (c == 16 || c == 144) c = '[';
        if (c >= 32 && c < 127) szOut[n++] = (char)c;
    }
    szOut[n] = 0;
    return szOut;
}
