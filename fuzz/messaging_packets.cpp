// The messaging server's packet handling from the wire in. The input is a run of datagrams, each
// a 2-byte big-endian length and its bytes; every one goes over loopback to a server started in
// this process for the input, through its frame layer, duplicate window and packet routes, and
// the server's loop runs until it is idle again. Accounts 1000 and 1001 exist with the password
// "secret", so a log-in in the input opens a session and the packets that need one are reached.
#include "log.h"
#include "packets.h"
#include "password.h"
#include "server.h"
#include "sqlite_store.h"
#include "fuzz_fail.h"

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

namespace {

struct World {
    std::filesystem::path folder;
    std::unique_ptr<Store> store;
    ServerConfig config;
    ServerClock clock{true};

    World() {
        logSetLevel(LogLevel::Error);
        if (!passwordInit() || !passwordSetCost("min")) VEK_FUZZ_FAIL();
        folder = std::filesystem::temp_directory_path() / ("vekfuzz-msg-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        store = openSqliteStore((folder / "store.db").string());
        for (const char* nick : {"alpha", "beta"}) {
            USER_INFO_STRUCT user = {};
            strcpy(user.nick, nick);
            strcpy(user.szEmail, "player@example.org");
            store->createUser(user, passwordHash("secret"), 1000000000);
        }
        config.listenPort = 0;
        config.hashCost = "min";
        config.logLevel = LogLevel::Error;
    }
    ~World() {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Runs the loop until nothing is left to do now; after a packet that is checked on a worker (a
// log-in), waits a little for the worker's answer to come back.
void settle(asio::io_context& io, bool waitForWorker) {
    io.restart();
    while (io.poll() > 0) {
    }
    if (!waitForWorker) return;
    for (int i = 0; i < 20; i++) {
        io.restart();
        if (io.run_one_for(std::chrono::milliseconds(2)) == 0) continue;
        while (io.poll() > 0) {
        }
        return;
    }
}

uint16_t frameId(const uint8_t* frame, size_t size) {
    return size >= 2 ? (uint16_t)(frame[0] | frame[1] << 8) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    asio::io_context io;
    {
        MessagingServer server(io, world.config, *world.store, world.clock);
        server.start();
        asio::ip::udp::endpoint to(asio::ip::make_address_v4("127.0.0.1"), server.port());
        asio::ip::udp::socket client(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
        client.non_blocking(true);
        uint8_t replies[2048];
        for (size_t at = 0; at + 2 <= size;) {
            size_t n = (size_t)data[at] << 8 | data[at + 1];
            at += 2;
            if (n > size - at) n = size - at;
            asio::error_code error;
            client.send_to(asio::buffer(data + at, n), to, 0, error);
            uint16_t id = frameId(data + at, n);
            at += n;
            settle(io, id == P_LOGIN || id == P_ACCOUNT_CHECK || id == P_USER_UPDATE);
            // The answers are read and dropped, so that the socket never fills.
            asio::ip::udp::endpoint from;
            while (client.receive_from(asio::buffer(replies), from, 0, error) > 0 && !error) {
            }
        }
        server.shutdown();
        settle(io, false);
    }
    return 0;
}
