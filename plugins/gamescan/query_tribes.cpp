// The two-step binary exchange of Tribes servers: a ping answer, then one reply with the server,
// its sides and its players as short strings and bytes.
#include "query_internal.h"
#include "query_reader.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace gq {

namespace {

// A reply whose side format is longer than this is ignored as a whole.
constexpr size_t kSideFormatMax = 64;
// Side byte that marks a player as watching rather than on a side.
constexpr BYTE kObserver = 255;

LPCSTR yesNo(BYTE value) {
    return value ? "Yes" : "No";
}

// A side's score: what follows "%t" in its score line, leading blanks and tabs removed.
std::string_view sideScore(std::string_view line) {
    // "Blue%t  12" gives "12"; a line without "%t" gives an empty view.
    size_t at = line.find("%t");
    if (at == std::string_view::npos) return std::string_view();
    line.remove_prefix(at + 2);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

// A player's score: the first number of the line outside the "%l" and "%p" tokens.
int playerScore(std::string_view line) {
    // For "%l 3", the loop skips the token, then the blank, and returns 3. A '-' counts only when
    // a digit follows it, and a line with no number gives 0.
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '%' && i + 1 < line.size() && (line[i + 1] == 'l' || line[i + 1] == 'p')) {
            i++;
            continue;
        }
        bool digit = line[i] >= '0' && line[i] <= '9';
        bool sign = line[i] == '-' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9';
        if (digit || sign) return toInt(line.substr(i));
    }
    return 0;
}

// The reader starts after the four-byte head. Every fixed field must be present or the reply
// changes nothing; the side and player parts that follow are read only as far as they go.
void onInfo(GQ_STATE* pState, const BYTE* pData, int nLen) {
    Reader r(pData, nLen, 4);
    std::string_view game, version, name, map, mod1, mod2, info, sideFormat, playerFormat;
    BYTE dedicated, password, count, limit, sides;
    WORD cpu;
    if (!r.shortText(game) || !r.shortText(version) || !r.shortText(name) || !r.byte(dedicated) ||
        !r.byte(password) || !r.byte(count) || !r.byte(limit) || !r.u16le(cpu) ||
        !r.shortText(map) || !r.shortText(mod1) || !r.shortText(mod2) || !r.shortText(info) ||
        !r.byte(sides) || !r.shortText(sideFormat) || sideFormat.size() > kSideFormatMax ||
        !r.shortText(playerFormat))
        return;
    // Takes the ping here when the 'a' answer was not seen.
    if (pState->nPing == GQ_NO_PING) takePing(pState);
    addRule(pState, "GameName", game);
    addRule(pState, "Version", version);
    setText(&pState->szServer, name);
    addRule(pState, "Dedicated", yesNo(dedicated));
    addRule(pState, "Password", yesNo(password));
    pState->nPlayers = count;
    pState->nMaxPlayers = limit;
    addRule(pState, "CPU Speed", std::to_string(cpu));
    setText(&pState->szMap, map);
    // Two mod names "x" and "y" become the game text "x (y)".
    setText(&pState->szGame, std::string(mod1) + " (" + std::string(mod2) + ")");
    addRule(pState, "Info", info);
    addRule(pState, "Teams", std::to_string(sides));
    std::vector<std::string_view> sideNames;
    // A side that cannot be read ends this loop. sideNames is then shorter than sides, which keeps
    // the player loop below from running at all.
    for (int i = 0; i < sides; i++) {
        std::string_view side, score;
        if (!r.shortText(side) || !r.shortText(score)) break;
        sideNames.push_back(side);
        char rule[32];
        snprintf(rule, sizeof rule, "Team #%d", i + 1);
        addRule(pState, rule, std::string(side) + " (Score: " + std::string(sideScore(score)) + ")");
    }
    for (int i = 0; i < count && (int)sideNames.size() == sides; i++) {
        BYTE ping, loss, side;
        std::string_view player, score;
        if (!r.byte(ping) || !r.byte(loss) || !r.byte(side) || !r.shortText(player) ||
            !r.shortText(score))
            break;
        GQ_PLAYER entry = {};
        // Players are numbered by their place in the reply, so no two players in one reply collide
        // in hasPlayer.
        entry.nNumber = i;
        entry.szName = dupName(player);
        entry.nFrags = playerScore(score);
        entry.nPing = ping;
        entry.nTime = loss;
        // The side byte indexes the side names read above. 255 reads as "Observer", and any other
        // index past the end of the list reads as "Unknown".
        entry.szSkin = dupText(side < sideNames.size() ? sideNames[side]
                               : side == kObserver      ? std::string_view("Observer")
                                                        : std::string_view("Unknown"));
        addPlayer(pState, &entry);
    }
    // Called whatever was read, so this single reply always ends the query.
    complete(pState);
}

} // namespace

// handleReply only passes non-empty datagrams, so pData[0] is readable. An 'a' answer records the
// ping and asks for the full reply, a 'c' reply is parsed, and any other first byte is ignored.
void handleTribes(GQ_STATE* pState, const BYTE* pData, int nLen) {
    if (pData[0] == 'a') {
        takePing(pState);
        static const BYTE kInfo[] = {0x62, 0x00, 0x00};
        send(pState, kInfo, sizeof kInfo);
    } else if (pData[0] == 'c') {
        onInfo(pState, pData, nLen);
    }
}

} // namespace gq
