// Packet identifiers of the messaging conversation: client and server on the server's datagram
// socket, and client and client on a direct connection. Some numbers serve both directions with
// different payloads; the records beside them say which.
#pragma once

#include <stdint.h>

// The messaging server's port.
constexpr uint16_t VEK_SERVER_PORT = 2601;
// The build the server accepts; older builds are told to update.
constexpr uint32_t VEK_CURRENT_BUILD = 646;

// Client to server.
constexpr uint16_t P_ACCOUNT_CHECK = 1013;
constexpr uint16_t P_USER_ADD = 1045;
constexpr uint16_t P_KEEPALIVE = 1055;
constexpr uint16_t P_VERSION = 1067;
constexpr uint16_t P_ACCOUNT_CREATE = 1205; // also the server's answer, with the new number
constexpr uint16_t P_SEARCH = 1230;
constexpr uint16_t P_MESSAGE = 1330; // both ways, and on direct connections
constexpr uint16_t P_KEEPALIVE2 = 1335;
constexpr uint16_t P_SERVER_STATS = 1395; // both ways
constexpr uint16_t P_USER_INFO = 1400;    // both ways
constexpr uint16_t P_USER_UPDATE = 1405;
constexpr uint16_t P_AUTH_REQUEST = 1425;
constexpr uint16_t P_AUTH_ACCEPT = 1445;
constexpr uint16_t P_AUTH_DECLINE = 1450;
constexpr uint16_t P_AUTH_IGNORED = 1453;
constexpr uint16_t P_LOGIN = 1560;
constexpr uint16_t P_USER_DEL = 1570;
constexpr uint16_t P_NOTIFY_LIST = 1575;
constexpr uint16_t P_STATUS = 1580;
constexpr uint16_t P_CLOSE = 1605; // the frame layer's remote close
constexpr uint16_t P_INVITE = 1805;

// Server to client.
constexpr uint16_t P_LOGIN_FAILED = 1015;
constexpr uint16_t P_LOGIN_OK = 1020;
constexpr uint16_t P_USER_STATUS = 1050;
constexpr uint16_t P_VERSION_OK = 1070;
constexpr uint16_t P_VERSION_OLD = 1075;
constexpr uint16_t P_SEARCH_RESULT = 1235;
constexpr uint16_t P_SEARCH_DONE = 1240;
constexpr uint16_t P_SEARCH_LIMIT = 1241;
constexpr uint16_t P_DB_ERROR = 1420;
constexpr uint16_t P_SYSTEM_EVENT = 1435;
constexpr uint16_t P_USER_OFFLINE = 1570;
constexpr uint16_t P_STATUS_LIST = 1575;
constexpr uint16_t P_RECONNECT = 1595;

// Client to client on a direct connection.
constexpr uint16_t P_PEER_GAME = 1345;
constexpr uint16_t P_PEER_RECEIVED = 1555;
constexpr uint16_t P_PEER_AWAY = 1585;
constexpr uint16_t P_PEER_IGNORED = 1590;

// Event kinds of a system event beyond the four authorization packets: a server notice, whose data
// starts with one of the sub-kinds below.
constexpr uint32_t VEK_EVENT_NOTICE = 1810;
constexpr uint32_t VEK_NOTICE_MAIL_SENT = 1805;
constexpr uint32_t VEK_NOTICE_SIGNED_UP = 1806;

// Status codes.
constexpr uint16_t VEK_STATUS_OFFLINE = 400;
constexpr uint16_t VEK_STATUS_OFFLINE_SENT = 401;
constexpr uint16_t VEK_STATUS_NOT_IN_LIST = 496;
constexpr uint16_t VEK_STATUS_WAIT_AUTH = 497;
constexpr uint16_t VEK_STATUS_CONNECTING = 498;
constexpr uint16_t VEK_STATUS_ONLINE = 499;
constexpr uint16_t VEK_STATUS_AWAY_FIRST = 500;
constexpr uint16_t VEK_STATUS_AFK = 504;
constexpr uint16_t VEK_STATUS_NA = 505;
constexpr uint16_t VEK_STATUS_INVISIBLE = 506;
constexpr uint16_t VEK_STATUS_GAME_FIRST = 5000;

// Kinds of the presence datagrams two clients exchange directly.
constexpr uint16_t VEK_PEER_STATUS = 1000;
constexpr uint16_t VEK_PEER_OFFLINE = 1010;
constexpr uint16_t VEK_PEER_QUERY = 1020;
constexpr uint16_t VEK_PEER_ANSWER = 1030;
