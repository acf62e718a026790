// The game-server query engine: one CGameQuery asks one game server (or one master server) for its
// state over the socket layer and turns the answer into a server record with rules, players and a
// ping, or appends a master's server addresses to a text file.
//
// A query owns no thread. The socket layer calls it back with its socket's events; the owner polls
// IsDone(), calls TimeOut() once 3000 ms have passed since SendTime() (game servers), and reads the
// results when done. Every call is safe from any thread: one module-wide lock serialises the
// owner's calls with the socket thread's events, and an event for a query already destroyed finds
// nothing and is dropped.
#pragma once

#include <windows.h>

#include "veklist.h"
#include "net/veksock.h"

// Game types (game servers below 10000, masters from 10001: a game type plus 5000).
#define GQ_QUAKE2 5001
#define GQ_HERETIC2 5002
#define GQ_QUAKE 5003
#define GQ_HEXEN2 5004
#define GQ_SIN 5005
#define GQ_QUAKEWORLD 5006
#define GQ_HEXENWORLD 5007
#define GQ_UNREAL 5008
#define GQ_SHOGO 5009
#define GQ_HALFLIFE 5010
#define GQ_BLOOD2 5011
#define GQ_TRIBES 5012
#define GQ_MASTER_QUAKE2 10001
#define GQ_MASTER_HERETIC2 10002
#define GQ_MASTER_SIN 10005
#define GQ_MASTER_QUAKEWORLD 10006
#define GQ_MASTER_HEXENWORLD 10007
#define GQ_MASTER_UNREAL 10008
#define GQ_MASTER_HALFLIFE 10010
#define GQ_MASTER_TRIBES 10012

// A server that has not answered (yet, or at all once the query is done).
#define GQ_NO_PING 9999
// The wait for an answer before the owner calls TimeOut().
#define GQ_STEP_MS 3000
// A master update that has not finished by then is replaced by a fresh query.
#define GQ_MASTER_WAIT_MS 5000

#ifdef __cplusplus
extern "C" {
#endif

// One player; every string is owned by the entry (freed by the players list's clean-up).
typedef struct GQ_PLAYER {
    LPSTR szName;
    LPSTR szAddress; // control protocol only
    LPSTR szSkin;    // Tribes: the name of the player's side
    LPSTR szModel;
    int nTeam;
    int nFrags; // frags or score
    int nPing;
    int nColor1; // shirt or top colour
    int nColor2; // pants or bottom colour
    int nTime;   // connection time in seconds; Tribes: packet loss
    int nNumber; // unique within the list
} GQ_PLAYER, *PGQ_PLAYER;

// One rule; both strings owned by the entry.
typedef struct GQ_RULE {
    LPSTR szName;
    LPSTR szValue;
} GQ_RULE, *PGQ_RULE;

// What a game type is: its code in master list files (null for master types), default port and
// whether it is a master query. FALSE for a type the engine does not know.
typedef struct GQ_TYPE_INFO {
    int nType;
    LPCSTR szCode;
    WORD wPort;
    BOOL bMaster;
} GQ_TYPE_INFO;
DECLSPEC_EXPORT BOOL gGameQueryTypeInfo(int nType, GQ_TYPE_INFO* pInfo);

// Makes every query ignore its socket events from now on (the user stopped the scan); the next
// query constructed clears it.
DECLSPEC_EXPORT void gGameQueryStop(void);

// The name translation of player names: printable bytes stay, high and control codes of the games'
// fonts become their plain counterparts, the rest is dropped. Writes at most nOut - 1 characters
// and a terminator; an absent name becomes "?". Returns szOut.
DECLSPEC_EXPORT LPSTR gGameQueryTranslateName(LPCSTR szName, int nLen, LPSTR szOut, int nOut);

// Feeds one datagram to the reply handler of a type on a query without a network: what a fuzzer
// calls. Always 0.
DECLSPEC_EXPORT int gGameQueryFuzzReply(int nType, const BYTE* pData, size_t nSize);

#ifdef __cplusplus
}
#endif

struct GQ_STATE;

class DECLSPEC_EXPORT CGameQuery {
public:
    // Resolves the address (a port of 0 takes the type's default) and creates the socket; nothing
    // is sent before Start.
    CGameQuery(LPCSTR szAddress, WORD wPort, int nType);
    virtual ~CGameQuery();
    CGameQuery(const CGameQuery&) = delete;
    CGameQuery& operator=(const CGameQuery&) = delete;

    // Sends the type's start request (a master query appends to, or for 10010 and 10012 first
    // deletes, szOutput). FALSE when there is no socket or the type is unknown.
    BOOL Start(LPCSTR szOutput = NULL);
    // The owner's time-out step: the first repeats the start request, the next gives up.
    void TimeOut(void);

    BOOL IsDone(void);
    DWORD SendTime(void);
    int Ping(void);
    int Type(void);
    int Attempts(void);
    int PlayerCount(void);
    int PlayerLimit(void);
    // Player entries received so far (the count above is what the server announced).
    int PlayersReceived(void);
    // The server's address; FALSE when it did not resolve.
    BOOL Address(SOCKADDR_IN* pAddr);
    // Copies of the names (empty when absent); return FALSE when absent.
    BOOL ServerName(LPSTR szOut, int nOut);
    BOOL MapName(LPSTR szOut, int nOut);
    BOOL GameName(LPSTR szOut, int nOut);
    // The owner takes the lists (GQ_RULE and GQ_PLAYER records, in the order received) and closes
    // them with vekListClose; the query keeps empty ones.
    PVEK_LIST TakeRules(void);
    PVEK_LIST TakePlayers(void);

private:
    GQ_STATE* m_pState;
};
