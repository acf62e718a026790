// vekserverd: the messaging server, and its small administration commands.
//
//   vekserverd [--listen ADDR:PORT] [--db FILE] [--smtp HOST:PORT] [--admin UID[,UID...]]
//              [--config FILE] [--control PATH] [--log-level LEVEL] ...
//   vekserverd admin create NICK PASSWORD [EMAIL] [--db FILE]   prints the new user number
//   vekserverd admin online [--db FILE]                         who is online, from the store
//   vekserverd admin populate COUNT PASSWORD [--db FILE]        accounts "load1".. for load runs
#include "config.h"
#include "control.h"
#include "log.h"
#include "password.h"
#include "record_text.h"
#include "server.h"
#include "sqlite_store.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <memory>

namespace {

int usage(const std::string& error) {
    fprintf(stderr,
            "vekserverd: %s\n"
            "usage: vekserverd [--listen ADDR:PORT] [--db FILE] [--smtp HOST:PORT]\n"
            "                  [--admin UID[,UID...]] [--config FILE] [--control PATH]\n"
            "                  [--log-level debug|info|warn|error] [--mail-from ADDR]\n"
            "       vekserverd admin create NICK PASSWORD [EMAIL] [--db FILE]\n"
            "       vekserverd admin online [--db FILE]\n"
            "       vekserverd admin populate COUNT PASSWORD [--db FILE]\n",
            error.c_str());
    // Exit status 2 marks bad arguments. Store failures exit with 1.
    return 2;
}

// Splits the words after "admin" into commands and options. The options, with argv[0] as the
// program name, go through the same configFromArgs parser the server uses.
int admin(int argc, char** argv) {
    std::vector<std::string> words;
    std::vector<char*> options = {argv[0]};
    for (int i = 2; i < argc; i++) {
        if (strncmp(argv[i], "--", 2) == 0) {
            options.push_back(argv[i]);
            // An option without '=' takes the next word as its value. For "admin create bob pw
            // --db x.db", the words are create, bob, pw and the options are argv[0], --db, x.db.
            if (!strchr(argv[i], '=') && i + 1 < argc) options.push_back(argv[++i]);
        } else {
            words.push_back(argv[i]);
        }
    }
    ServerConfig config;
    std::string error;
    // The configuration is parsed before the command is checked, so a bad option is reported
    // first.
    if (!configFromArgs(config, (int)options.size(), options.data(), &error)) return usage(error);
    if (words.empty()) return usage("admin needs a command");
    try {
        std::unique_ptr<Store> store = openSqliteStore(config.dbPath);
        // Each row prints as uid, status and address, separated by tabs.
        if (words[0] == "online" && words.size() == 1) {
            for (const OnlineRow& row : store->onlineList())
                printf("%u\t%u\t%s\n", row.uid, row.status, row.address.c_str());
            return 0;
        }
        if (words[0] == "create" && (words.size() == 3 || words.size() == 4)) {
            // Hashing needs libsodium started and the configured cost set first.
            if (!passwordInit() || !passwordSetCost(config.hashCost)) return usage("no libsodium");
            // The length is counted in bytes of the argument.
            if (words[2].size() < 4 || words[2].size() > 10)
                return usage("a password has 4 to 10 characters");
            USER_INFO_STRUCT uis = {};
            vekproto::fieldSet(uis.nick, words[1]);
            if (words.size() == 4) vekproto::fieldSet(uis.szEmail, words[3]);
            std::string hash = passwordHash(words[2]);
            if (hash.empty()) return usage("password hashing failed");
            // Prints the user number returned by createUser. The current Unix time is given as the
            // creation time.
            printf("%u\n", store->createUser(uis, hash, (uint32_t)time(nullptr)));
            return 0;
        }
        if (words[0] == "populate" && words.size() == 3) {
            // One hash serves every account: these exist only to be logged in to by vekload.
            if (!passwordInit() || !passwordSetCost(config.hashCost)) return usage("no libsodium");
            // atol gives 0 for text that is not a number, and the check below then rejects it.
            long count = std::atol(words[1].c_str());
            std::string hash = passwordHash(words[2]);
            if (count <= 0 || hash.empty()) return usage("populate needs a count and a password");
            uint32_t first = 0, last = 0;
            // Creates the nicks "load1" up to "load" followed by COUNT, then prints the first and
            // last user numbers created.
            for (long i = 1; i <= count; i++) {
                USER_INFO_STRUCT uis = {};
                vekproto::fieldSet(uis.nick, "load" + std::to_string(i));
                last = store->createUser(uis, hash, (uint32_t)time(nullptr));
                if (i == 1) first = last;
            }
            printf("%u %u\n", first, last);
            return 0;
        }
    } catch (const StoreError& e) {
        fprintf(stderr, "vekserverd: error: %s\n", e.what());
        return 1;
    }
    // This is also reached when a known command has the wrong number of words.
    return usage("unknown admin command");
}

} // namespace

int main(int argc, char** argv) {
    // Admin commands take their own path before any server option is parsed.
    if (argc > 1 && strcmp(argv[1], "admin") == 0) return admin(argc, argv);
    ServerConfig config;
    std::string error;
    if (!configFromArgs(config, argc, argv, &error)) return usage(error);
    logSetLevel(config.logLevel);
    // Libsodium is started and the hash cost set before the server runs, so log-ins and account
    // creation can hash.
    if (!passwordInit() || !passwordSetCost(config.hashCost)) {
        LOG_ERROR("libsodium cannot start");
        return 1;
    }
    try {
        std::unique_ptr<Store> store = openSqliteStore(config.dbPath);
        ServerClock clock(config.manualClock);
        asio::io_context io;
        MessagingServer server(io, config, *store, clock);
        // The control socket is declared after the server, so it is destroyed before the server
        // its handler refers to.
        std::unique_ptr<ControlSocket> control;
        if (!config.controlPath.empty())
            control = std::make_unique<ControlSocket>(
                io, config.controlPath, [&server](const std::string& line) { return server.control(line); });
        // SIGTERM or SIGINT starts shutdown, which later stops io and lets io.run() return.
        asio::signal_set signals(io, SIGTERM, SIGINT);
        signals.async_wait([&server](const asio::error_code& e, int sig) {
            if (e) return;
            LOG_INFO("signal %d", sig);
            server.shutdown();
        });
        server.start();
        // Always written: scripts wait for this line to learn the port.
        fprintf(stderr, "vekserverd: listening on %s:%u, store %s\n", config.listenHost.c_str(),
                server.port(), config.dbPath.c_str());
        // This runs until shutdown calls io_.stop().
        io.run();
        LOG_INFO("stopped");
    } catch (const StoreError& e) {
        LOG_ERROR("store: %s", e.what());
        return 1;
    } catch (const std::exception& e) {
        LOG_ERROR("%s", e.what());
        return 1;
    }
    return 0;
}
