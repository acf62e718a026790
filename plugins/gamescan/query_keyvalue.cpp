// Key/value status replies: a line of backslash-separated names and values, then one line per
// player (space-separated fields, quoted texts), or players as indexed keys ("player_0"...) that
// may come over several datagrams.
#include "query_internal.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>
#include <vector>

namespace gq {

namespace {

struct Pair {
    std::string_view name;
    std::string_view value;
};

struct Status {
    std::string_view text;   // the reply up to its first zero byte
    std::vector<Pair> pairs; // the key/value line
    // The first value of each name: looking up is then as cheap for a datagram full of pairs as
    // for a small one.
    std::unordered_map<std::string_view, std::string_view> first;
    size_t playersAt;        // where the player lines begin
};

// The key/value line is the line that holds the first backslash: servers put a header line
// before it, or the header on the same line.
Status parseStatus(const BYTE* pData, int nLen) {
    Status status;
    // Only the bytes before the first zero byte count, so anything a server sends after a
    // terminator is never parsed.
    const void* zero = memchr(pData, 0, (size_t)nLen);
    size_t len = zero ? (size_t)((const BYTE*)zero - pData) : (size_t)nLen;
    status.text = std::string_view((const char*)pData, len);
    size_t start = status.text.find('\\');
    // Without a backslash there are no pairs, and playersAt is at the end, so no player lines are
    // read either.
    if (start == std::string_view::npos) {
        status.playersAt = len;
        return status;
    }
    size_t end = status.text.find('\n', start);
    if (end == std::string_view::npos) end = len;
    // Player lines begin after the newline that ends the key/value line; a key/value line with no
    // newline leaves no player lines.
    status.playersAt = end < len ? end + 1 : len;
    std::vector<std::string_view> tokens;
    // The line starts one past the backslash, so "\hostname\My\map\e1m1" gives the tokens
    // hostname, My, map, e1m1 and the pairs (hostname, My) and (map, e1m1).
    std::string_view line = status.text.substr(start + 1, end - start - 1);
    for (;;) {
        size_t cut = line.find('\\');
        // A trailing backslash yields one last empty token, and an odd token count leaves the last
        // name with an empty value.
        tokens.push_back(line.substr(0, cut));
        if (cut == std::string_view::npos) break;
        line.remove_prefix(cut + 1);
    }
    for (size_t i = 0; i < tokens.size(); i += 2) {
        Pair pair = {tokens[i], i + 1 < tokens.size() ? tokens[i + 1] : std::string_view()};
        status.pairs.push_back(pair);
        // emplace does not replace an entry, so a repeated name keeps its first value here, while
        // pairs keeps every occurrence for addRule to sort out.
        status.first.emplace(pair.name, pair.value);
    }
    return status;
}

// Names match exactly, case included; a found value is cut to kLookupTextMax (501) characters
// before it is stored.
bool lookup(const Status& status, std::string_view key, std::string_view& value) {
    auto found = status.first.find(key);
    if (found == status.first.end()) return false;
    value = found->second.substr(0, kLookupTextMax);
    return true;
}

bool isIndexed(int nType) {
    return nType == GQ_UNREAL || nType == GQ_SHOGO || nType == GQ_BLOOD2;
}

bool isWorld(int nType) {
    return nType == GQ_QUAKEWORLD || nType == GQ_HEXENWORLD;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Indexed types carry their players and the query's own bookkeeping as pairs: not rules.
bool isPlayerKey(std::string_view name) {
    static const std::string_view kPrefixes[] = {"player_", "frags_", "ping_",
                                                 "team_",   "skin_",  "mesh_"};
    if (name == "final" || name == "queryid") return true;
    for (std::string_view prefix : kPrefixes)
        if (startsWith(name, prefix)) return true;
    return false;
}

// Compares without regard to ASCII case: "DMFlags" matches, while "dmflags2" fails on its length
// before any character is compared.
bool isDMFlags(std::string_view name) {
    static const char kName[] = "dmflags";
    if (name.size() != sizeof kName - 1) return false;
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

// Every pair goes through addRule, which drops empty, repeated and overflowing ones; a dmflags
// pair also adds its decoded flag rules.
void addRules(GQ_STATE* pState, const Status& status) {
    bool indexed = isIndexed(pState->nType);
    for (const Pair& pair : status.pairs) {
        if (indexed && isPlayerKey(pair.name)) continue;
        addRule(pState, pair.name, pair.value);
        if (isDMFlags(pair.name)) addDMFlags(pState, pair.value);
    }
}

// Only indices below the announced count (capped at kMaxPlayers) are looked for, and a missing
// player_%d skips that index. Over several datagrams each one adds the players it carries, and
// addPlayer refuses numbers already stored: with numplayers 3, a datagram with player_0 and
// player_2 adds entries 0 and 2. Absent frags, ping, team, skin or mesh keys leave the zeroed
// defaults.
void addIndexedPlayers(GQ_STATE* pState, const Status& status) {
    int count = pState->nPlayers < kMaxPlayers ? pState->nPlayers : kMaxPlayers;
    for (int i = 0; i < count; i++) {
        char key[32];
        std::string_view value;
        snprintf(key, sizeof key, "player_%d", i);
        if (!lookup(status, key, value)) continue;
        GQ_PLAYER entry = {};
        entry.nNumber = i;
        entry.szName = dupText(value);
        snprintf(key, sizeof key, "frags_%d", i);
        if (lookup(status, key, value)) entry.nFrags = toInt(value);
        snprintf(key, sizeof key, "ping_%d", i);
        if (lookup(status, key, value)) entry.nPing = toInt(value);
        snprintf(key, sizeof key, "team_%d", i);
        if (lookup(status, key, value)) entry.nTeam = toInt(value);
        snprintf(key, sizeof key, "skin_%d", i);
        if (lookup(status, key, value)) entry.szSkin = dupText(value);
        snprintf(key, sizeof key, "mesh_%d", i);
        if (lookup(status, key, value)) entry.szModel = dupText(value);
        addPlayer(pState, &entry);
    }
}

// Splits one player line into fields: single spaces between them, double quotes around texts.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            i++;
            continue;
        }
        size_t end;
        if (line[i] == '"') {
            end = line.find('"', i + 1);
            if (end == std::string_view::npos) end = line.size();
            fields.push_back(line.substr(i + 1, end - i - 1));
            // Steps past the closing quote; with no closing quote this passes the end of the line,
            // which ends the loop.
            i = end + 1;
        } else {
            end = line.find(' ', i);
            if (end == std::string_view::npos) end = line.size();
            fields.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return fields;
}

// Eight fields on QuakeWorld and HexenWorld are number, frags, minutes, ping, name, skin and two
// colours, so 5 12 3 80 "Bob" base 4 2 gives number 5 and nTime 180. Three fields are frags, ping
// and name, numbered by line position; any other count is dropped.
void addLinePlayer(GQ_STATE* pState, std::string_view line, int position) {
    std::vector<std::string_view> f = splitFields(line);
    GQ_PLAYER entry = {};
    if (f.size() == 8 && isWorld(pState->nType)) {
        entry.nNumber = toInt(f[0]);
        entry.nFrags = toInt(f[1]);
        // Widened so that a clamped int times 60 cannot overflow: 40000000 minutes gives
        // 2400000000 seconds, which is then held at 0x7FFFFFFF.
        long long seconds = (long long)toInt(f[2]) * 60;
        entry.nTime = seconds > 0x7FFFFFFF ? 0x7FFFFFFF : seconds < -0x7FFFFFFF ? -0x7FFFFFFF : (int)seconds;
        entry.nPing = toInt(f[3]);
        entry.szName = dupName(f[4]);
        entry.szSkin = dupText(f[5]);
        entry.nColor1 = toInt(f[6]);
        entry.nColor2 = toInt(f[7]);
    } else if (f.size() == 3) {
        entry.nNumber = position;
        entry.nFrags = toInt(f[0]);
        entry.nPing = toInt(f[1]);
        entry.szName = dupText(f[2]);
    } else {
        return;
    }
    addPlayer(pState, &entry);
}

// position counts every complete line, dropped ones included, so three-field players keep the
// number of their line.
void addLinePlayers(GQ_STATE* pState, const Status& status) {
    std::string_view rest = status.text.substr(status.playersAt);
    int position = 0;
    for (;;) {
        size_t end = rest.find('\n');
        if (end == std::string_view::npos) break; // an unfinished line is no player
        std::string_view line = rest.substr(0, end);
        // The cut comes before the carriage return is stripped, so a longer line keeps its first
        // 150 characters as they are.
        if (line.size() > (size_t)kPlayerLineMax) line = line.substr(0, kPlayerLineMax);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        addLinePlayer(pState, line, position++);
        rest.remove_prefix(end + 1);
    }
}

} // namespace

// A reply without hostname is ignored, except on Unreal. The ping is taken from the first accepted
// reply only, and later replies overwrite the names and counts they carry.
void handleKeyValue(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Status status = parseStatus(pData, nLen);
    int type = pState->nType;
    std::string_view value;
    bool named = lookup(status, "hostname", value);
    if (!named && type != GQ_UNREAL) return;
    if (pState->nPing == GQ_NO_PING) takePing(pState);
    if (named) setText(&pState->szServer, value);
    // mapname is preferred and map is the fallback; the game name likewise falls back to gamename.
    if (lookup(status, "mapname", value) || lookup(status, "map", value))
        setText(&pState->szMap, value);
    if (lookup(status, isWorld(type) ? "*gamedir" : "game", value) ||
        lookup(status, "gamename", value))
        setText(&pState->szGame, value);
    if (lookup(status, isIndexed(type) ? "maxplayers" : "maxclients", value))
        pState->nMaxPlayers = toInt(value);
    if (lookup(status, "numplayers", value)) pState->nPlayers = toInt(value);
    addRules(pState, status);
    if (isIndexed(type))
        addIndexedPlayers(pState, status);
    else
        addLinePlayers(pState, status);
    if (type == GQ_UNREAL) {
        if (status.text.find("final\\") != std::string_view::npos) complete(pState);
        return;
    }
    // Other types finish after one datagram, and the count becomes the entries actually stored,
    // not the number announced.
    pState->nPlayers = playerEntries(pState);
    complete(pState);
}

} // namespace gq
