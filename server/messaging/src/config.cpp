// Reading the server's settings: defaults, config file, command line.
#include "config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Accepts digits only, with no sign or spaces, and at most 19 of them, so strtoull cannot
// overflow: 19 nines is below 2^64.
bool parseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    if (text.empty() || text.size() > 19) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > max) return false;
    *out = v;
    return true;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Options that take no value.
bool isFlag(const std::string& key) { return key == "manual-clock"; }

} // namespace

// Splits at the last colon. Both an empty host (a colon in first place) and an empty or
// out-of-range port are rejected.
bool parseHostPort(const std::string& text, std::string* host, uint16_t* port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    uint64_t p;
    if (!parseNumber(text.substr(colon + 1), 65535, &p)) return false;
    *host = text.substr(0, colon);
    *port = (uint16_t)p;
    return true;
}

bool configApply(ServerConfig& c, const std::string& key, const std::string& value,
                 std::string* error) {
    uint64_t n = 0;
    auto number = [&](uint64_t max, uint32_t* out) {
        if (!parseNumber(value, max, &n)) return false;
        *out = (uint32_t)n;
        return true;
    };
    bool ok = true;
    if (key == "listen") {
        ok = parseHostPort(value, &c.listenHost, &c.listenPort);
    } else if (key == "db") {
        c.dbPath = value;
        ok = !value.empty();
    } else if (key == "smtp") {
        ok = parseHostPort(value, &c.smtpHost, &c.smtpPort);
    } else if (key == "mail-from") {
        c.mailFrom = value;
        // The value must contain an '@' and no CR, LF, '<' or '>'.
        ok = value.find('@') != std::string::npos && value.find_first_of("\r\n<>") == std::string::npos;
    } else if (key == "admin") {
        // Each use replaces the whole list. Every comma-separated item must be a non-zero 32-bit
        // number.
        c.admins.clear();
        std::stringstream in(value);
        std::string item;
        while (ok && std::getline(in, item, ',')) {
            ok = parseNumber(trim(item), 0xffffffffu, &n) && n != 0;
            c.admins.push_back((uint32_t)n);
        }
    } else if (key == "control") {
        c.controlPath = value;
    } else if (key == "manual-clock") {
        // The bare flag form, with an empty value, turns the clock on. Any value other than "1",
        // "true" or "yes" turns it off.
        c.manualClock = value.empty() || value == "1" || value == "true" || value == "yes";
    } else if (key == "log-level") {
        ok = logParseLevel(value.c_str(), &c.logLevel);
    } else if (key == "hash-cost") {
        c.hashCost = value;
        ok = value == "interactive" || value == "moderate" || value == "min";
    } else if (key == "session-timeout") {
        // Given in seconds, up to one day, and stored in milliseconds. For example, 90 becomes
        // 90000.
        ok = number(86400, &c.sessionTimeoutMs) && c.sessionTimeoutMs > 0;
        c.sessionTimeoutMs *= 1000;
    } else if (key == "search-burst") {
        ok = number(1000000, &c.searchBurst);
    } else if (key == "invite-burst") {
        ok = number(1000000, &c.inviteBurst);
    } else if (key == "create-burst") {
        ok = number(1000000, &c.createBurst);
    } else {
        *error = "unknown setting '" + key + "'";
        return false;
    }
    if (!ok) *error = "bad value for '" + key + "': '" + value + "'";
    return ok;
}

bool configLoadFile(ServerConfig& config, const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read config file '" + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        // A '#' anywhere cuts the rest of the line, including any part of a value after it.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        size_t eq = line.find('=');
        std::string key = trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        // A line without '=' is allowed only for a flag option.
        if (eq == std::string::npos && !isFlag(key)) {
            *error = path + ":" + std::to_string(number) + ": expected 'key = value'";
            return false;
        }
        if (!configApply(config, key, value, error)) {
            *error = path + ":" + std::to_string(number) + ": " + *error;
            return false;
        }
    }
    return true;
}

// Works in two passes. Config files are loaded first, wherever --config appears, and then every
// option is applied in order over them, so the command line always wins.
bool configFromArgs(ServerConfig& config, int argc, char** argv, std::string* error) {
    for (int i = 1; i + 1 < argc; i++)
        if (std::string(argv[i]) == "--config" && !configLoadFile(config, argv[i + 1], error))
            return false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            *error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string key = arg.substr(2), value;
        size_t eq = key.find('=');
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (!isFlag(key)) {
            // Options other than flags take the next argument as their value unless written as
            // --key=value.
            if (i + 1 >= argc) {
                *error = "option '" + arg + "' needs a value";
                return false;
            }
            value = argv[++i];
        }
        // Its file was already loaded in the first pass, and its value has already been consumed
        // here.
        if (key == "config") continue;
        if (!configApply(config, key, value, error)) return false;
    }
    return true;
}
