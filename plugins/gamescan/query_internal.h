// What the query engine's files share: the state of one query and the reply handlers that work on
// it. Handlers read only within the datagram they are given and keep every list bounded.
#pragma once

#include "gamequery.h"
#include "game_query_records.h"

#include <string>
#include <string_view>

namespace gq {

// Bounds on what one server can make a query hold.
constexpr int kMaxRules = 512;
constexpr int kMaxPlayers = 256;
constexpr int kRuleTextMax = 99;     // rule names and values are cut here
constexpr int kLookupTextMax = 501;  // looked-up values (server name, map, game) are cut here
constexpr int kPlayerLineMax = 150;  // characters of one player line that are read
constexpr int kRecvMax = 16384;      // one datagram
constexpr int kMaxBatches = 64;      // master batches one query asks for

// How a type's replies are read.
enum class Handler {
    KeyValue,  // backslash key/value status with player lines
    Indexed,   // backslash key/value with player_%d keys, maybe over several datagrams
    Control,   // control protocol with rule and player walk
    Sequence,  // four-step challenge sequence
    Tribes,    // two-step binary exchange
    Master,    // 6-byte address records
    TribesMaster,
    Stream,    // master of Unreal over a stream connection
};

struct TypeInfo {
    int nType;
    LPCSTR szCode; // null for master types
    WORD wPort;
    Handler handler;
    const char* pRequest;
    int nRequest;
};

// The type's row, or null for a type the engine does not know.
const TypeInfo* typeInfo(int nType);

} // namespace gq

struct GQ_STATE {
    int nAttempts;
    PVEK_SOCKET pSock;
    PVEK_LIST pRules;
    PVEK_LIST pPlayers;
    SOCKADDR_IN addr;
    BOOL bResolved;
    int nType;
    int nPlayers;
    int nMaxPlayers;
    LPSTR szServer;
    LPSTR szMap;
    LPSTR szGame;
    int nPing;
    DWORD dwSendTime;
    BOOL bRulesDone;
    BOOL bPlayersDone;
    BOOL bDone;
    LPSTR szOutput;
    std::string lastRule; // control protocol: the rule the walk asks after
    BOOL bInfo;           // control protocol: server information received
    int nWalked;          // control protocol: rule answers followed
    int nStep;            // four-step sequence: 10, 15, 20, 25
    BYTE packets[21];     // Tribes master: packet numbers 1..20 received
    int nBatches;         // master of Half-Life: continuation requests sent
    // Where requests go; null drops them (a query without a network).
    void (*pfnSend)(GQ_STATE* pState, const BYTE* pData, int nLen);
};

namespace gq {

// Fresh state for a type (lists created, ping GQ_NO_PING); null when memory runs out.
GQ_STATE* stateCreate(int nType);
void stateFree(GQ_STATE* pState);
// Forgets every result (names, counts, rules, players, walk positions).
void stateClear(GQ_STATE* pState);

// One datagram (or one stream read) for the state's type.
void handleReply(GQ_STATE* pState, const BYTE* pData, int nLen);

// The type's start request.
void sendStart(GQ_STATE* pState);
void send(GQ_STATE* pState, const void* pData, int nLen);
// Control protocol: the rule request after the last rule and the missing player requests.
void repeatControl(GQ_STATE* pState);

// Helpers the handlers share.
void takePing(GQ_STATE* pState);
void complete(GQ_STATE* pState);
void setText(LPSTR* pField, std::string_view text);
// Stores a rule unless a name or value is empty, the name is already present or the list is
// full; both are cut at kRuleTextMax. TRUE when it was stored.
BOOL addRule(GQ_STATE* pState, std::string_view name, std::string_view value);
// The DMFlags rules of a "dmflags" value.
BOOL hasRule(GQ_STATE* pState, std::string_view name);
void addDMFlags(GQ_STATE* pState, std::string_view value);
// Adds a copy of the entry (which gives its strings to the list) unless its number is present or
// the list is full; frees the entry's strings otherwise. TRUE when it was added.
BOOL addPlayer(GQ_STATE* pState, GQ_PLAYER* pEntry);
BOOL hasPlayer(GQ_STATE* pState, int nNumber);
int playerEntries(GQ_STATE* pState);
LPSTR dupText(std::string_view text);
LPSTR dupName(std::string_view raw); // through the name translation
// A signed decimal number at the start of text (leading blanks skipped), clamped to int; 0 when
// there is none.
int toInt(std::string_view text);

// Handlers by family.
void handleKeyValue(GQ_STATE* pState, const BYTE* pData, int nLen);
void handleControl(GQ_STATE* pState, const BYTE* pData, int nLen);
void handleSequence(GQ_STATE* pState, const BYTE* pData, int nLen);
void handleTribes(GQ_STATE* pState, const BYTE* pData, int nLen);
void handleMaster(GQ_STATE* pState, const BYTE* pData, int nLen);
void handleTribesMaster(GQ_STATE* pState, const BYTE* pData, int nLen);

// Master output: appends "a.b.c.d:port\n" lines; FALSE when the file cannot be opened.
BOOL appendAddresses(GQ_STATE* pState, const std::string& lines);

} // namespace gq
