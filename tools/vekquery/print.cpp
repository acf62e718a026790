// vekquery's two output forms: a table for people (rules and players indented below their
// server) and one JSON object per server and line for scripts.
#include "vekquery.h"

#include <stdio.h>

#include <string>

namespace {

std::string jsonText(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c >= 0x7F) {
            // Servers send any bytes; as Latin-1 code points the line stays valid JSON.
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string jsonText(const std::string& text) {
    return jsonText(text.c_str());
}

// Control bytes would garble the terminal.
std::string plain(const char* text) {
    // Each byte below 0x20, and 0x7F, becomes '?'. Bytes from 0x80 up pass unchanged, and null
    // gives an empty string.
    std::string out;
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++)
        out += (*p < 0x20 || *p == 0x7F) ? '?' : (char)*p;
    return out;
}

const char* orEmpty(LPCSTR text) {
    return text ? text : "";
}

int count(PVEK_LIST list) {
    // A null list counts as zero, so the print loops simply skip a server that has no rules or
    // players.
    return list ? (int)list->count : 0;
}

PGQ_RULE ruleAt(PVEK_LIST list, int i) {
    // There is no bounds check here, so callers keep i below count(list).
    return (PGQ_RULE)list->items[i];
}

PGQ_PLAYER playerAt(PVEK_LIST list, int i) {
    return (PGQ_PLAYER)list->items[i];
}

} // namespace

void printTable(const Options& options, const std::vector<Result>& results) {
    // Prints one padded row per result, under a header. When nPing is GQ_NO_PING, the ping number
    // is still printed but the players column is left blank. Rules and players appear indented
    // below their row only when -R or -P was given.
    printf("%-21s %5s %7s %-15s %-12s %s\n", "ADDRESS", "PING", "PLAYERS", "MAP", "GAME", "NAME");
    for (const Result& r : results) {
        std::string players = std::to_string(r.nPlayers) + "/" + std::to_string(r.nMaxPlayers);
        if (r.nPing == GQ_NO_PING) players.clear();
        printf("%-21s %5d %7s %-15s %-12s %s\n", r.address.c_str(), r.nPing, players.c_str(),
               plain(r.map.c_str()).c_str(), plain(r.game.c_str()).c_str(),
               plain(r.name.c_str()).c_str());
        for (int i = 0; options.bRules && i < count(r.pRules); i++)
            printf("    rule   %s = %s\n", plain(ruleAt(r.pRules, i)->szName).c_str(),
                   plain(ruleAt(r.pRules, i)->szValue).c_str());
        for (int i = 0; options.bPlayers && i < count(r.pPlayers); i++) {
            PGQ_PLAYER p = playerAt(r.pPlayers, i);
            printf("    player %3d %-20s frags %5d ping %4d time %6d skin %s team %d colors %d/%d\n",
                   p->nNumber, plain(p->szName).c_str(), p->nFrags, p->nPing, p->nTime,
                   plain(p->szSkin).c_str(), p->nTeam, p->nColor1, p->nColor2);
        }
    }
}

void printJson(const Options& options, const std::vector<Result>& results) {
    for (const Result& r : results) {
        // Every line holds the same keys. "rules" and "playerlist" are always present, and are
        // empty when the flag is off or the list is null.
        std::string line = "{\"address\":" + jsonText(r.address) +
                           ",\"type\":" + std::to_string(r.nType) +
                           ",\"ping\":" + std::to_string(r.nPing) + ",\"name\":" + jsonText(r.name) +
                           ",\"map\":" + jsonText(r.map) + ",\"game\":" + jsonText(r.game) +
                           ",\"players\":" + std::to_string(r.nPlayers) +
                           ",\"maxplayers\":" + std::to_string(r.nMaxPlayers) + ",\"rules\":{";
        for (int i = 0; options.bRules && i < count(r.pRules); i++)
            line += (i ? "," : "") + jsonText(ruleAt(r.pRules, i)->szName) + ":" +
                    jsonText(ruleAt(r.pRules, i)->szValue);
        line += "},\"playerlist\":[";
        for (int i = 0; options.bPlayers && i < count(r.pPlayers); i++) {
            PGQ_PLAYER p = playerAt(r.pPlayers, i);
            line += std::string(i ? "," : "") + "{\"number\":" + std::to_string(p->nNumber) +
                    ",\"name\":" + jsonText(orEmpty(p->szName)) +
                    ",\"frags\":" + std::to_string(p->nFrags) +
                    ",\"ping\":" + std::to_string(p->nPing) + ",\"time\":" + std::to_string(p->nTime) +
                    ",\"skin\":" + jsonText(orEmpty(p->szSkin)) +
                    ",\"team\":" + std::to_string(p->nTeam) +
                    ",\"color1\":" + std::to_string(p->nColor1) +
                    ",\"color2\":" + std::to_string(p->nColor2) + "}";
        }
        line += "]}";
        // puts adds the newline, so each server becomes one complete JSON object on its own line.
        puts(line.c_str());
    }
}
