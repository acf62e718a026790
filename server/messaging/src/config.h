// The server's settings: defaults, then the config file, then the command line.
#pragma once

#include "log.h"

#include <cstdint>
#include <string>
#include <vector>

struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 2601;
    std::string dbPath = "vekserver.db";
    std::string smtpHost; // empty: invitations are refused
    uint16_t smtpPort = 25;
    std::string mailFrom = "vek@localhost";
    std::vector<uint32_t> admins;
    std::string controlPath; // local control socket, off when empty
    bool manualClock = false;
    LogLevel logLevel = LogLevel::Info;
    // Password hashing cost: "interactive" (the default) or "min" (tests and load runs only).
    std::string hashCost = "interactive";
    uint32_t sessionTimeoutMs = 90000; // a client sends a keep-alive every 60 seconds
    // Per-address allowances: burst size and one more token per period.
    uint32_t searchBurst = 10, searchPeriodMs = 3000;
    uint32_t inviteBurst = 3, invitePeriodMs = 600000;
    uint32_t createBurst = 3, createPeriodMs = 600000;
};

// Parses "HOST:PORT"; false when it is not one.
bool parseHostPort(const std::string& text, std::string* host, uint16_t* port);

// Applies one setting by its name (the long option without dashes, or a config-file key). False
// with a message in *error when the name or value is wrong.
bool configApply(ServerConfig& config, const std::string& key, const std::string& value,
                 std::string* error);

// Reads "key = value" lines ('#' starts a comment).
bool configLoadFile(ServerConfig& config, const std::string& path, std::string* error);

// The command line: --config first, then every other option over it.
bool configFromArgs(ServerConfig& config, int argc, char** argv, std::string* error);
