// Helpers for tests that run the messaging server: the server as a child process with its own
// store in a temporary folder, a mail sink, and clients built on the framework's socket layer, so
// the framing runs on both ends.
#pragma once

#include "packets.h"
#include "session_records.h"
#include "message_records.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A folder of the test's own, removed with everything in it.
class TempDir {
public:
    const std::string& path() const { return path_; }

private:
    vektest::TempFolder folder_{"vekmsgtest"};
    std::string path_ = folder_.path().string();
};

// vekserverd on 127.0.0.1, a port of its own, a manual clock and a control socket.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& dir, std::vector<std::string> extra = {});
    ~ServerProcess();
    // Starts (again, on the same store and port once it ran); false when it did not come up.
    bool start();
    void kill9();
    // SIGTERM; the exit status, or -1 when it did not end.
    int terminate();
    int port() const { return port_; }
    // One control command's answer.
    std::string control(const std::string& command);
    // Moves the server's clock and runs its timers.
    void advance(uint32_t ms);
    // A counter from "stats".
    long stat(const std::string& name);
    std::string log() const;
    // Runs "vekserverd admin ARGS... --db <this server's store>"; its standard output, and its
    // exit status in *status.
    std::string admin(const std::vector<std::string>& args, int* status = nullptr);

private:
    std::string dir_;
    std::vector<std::string> extra_;
    int pid_ = -1;
    int port_ = 0;
};

// aiosmtpd writing what it receives into a maildir.
class MailSink {
public:
    explicit MailSink(const std::string& dir);
    ~MailSink();
    bool ok() const { return pid_ > 0; }
    int port() const { return port_; }
    // The messages received so far, each as its text.
    std::vector<std::string> messages();
    // Waits (real time, as a safety net) for `n` messages.
    bool waitMessages(size_t n, int timeoutMs = 10000);

private:
    std::string dir_;
    int pid_ = -1;
    int port_ = 0;
};

struct Packet {
    uint16_t id;
    Bytes data;
};

// A client that writes and reads the server's datagrams by hand, so a test can repeat, reorder or
// leave unacknowledged what the socket layer would never get wrong.
class RawClient {
public:
    explicit RawClient(int serverPort);
    ~RawClient();
    bool sendSequenced(uint16_t id, uint16_t sequence, const Bytes& payload);
    bool sendAck(uint16_t sequence);
    // The next datagram (empty after timeoutMs of real time, a safety net) and its parts.
    struct Frame {
        uint16_t id = 0, sequence = 0;
        Bytes payload; // after the sequence number; for an acknowledgement, the two bytes
        bool ok = false;
    };
    Frame receive(int timeoutMs = 10000);
    // The next frame that is not an acknowledgement, acknowledged unless told otherwise.
    Frame receivePacket(bool acknowledge = true);
    // Version check and log-in with acknowledgements both ways.
    bool login(uint32_t uid, const std::string& password);

private:
    int fd_ = -1;
    uint16_t next_ = 1;
};

// One client: a datagram socket of the framework in packet mode, connected to the server; every
// packet it receives is queued for the test.
class TestClient {
public:
    explicit TestClient(int serverPort);
    ~TestClient();
    bool ok() const { return sock_ != nullptr; }
    bool send(uint16_t id, const void* data, size_t size);
    bool send(uint16_t id, const Bytes& data) { return send(id, data.data(), data.size()); }
    // The next packet with this identifier (packets before it with other identifiers stay
    // queued); false when none came within the safety time.
    bool wait(uint16_t id, Packet* out = nullptr, int timeoutMs = 10000);
    // The next packet with any of these identifiers.
    bool waitAny(std::initializer_list<uint16_t> ids, Packet* out, int timeoutMs = 10000);
    // True when a packet with this identifier is queued now.
    bool has(uint16_t id);
    std::vector<Packet> drain();
    // Whether the socket layer reported the connection closed (retransmissions given up).
    bool closed();

    // Returns once the server has handled every datagram sent to it before, from any client, and
    // this client has received everything the server sent it before: the server reads its one
    // socket in order, and the answer to a version check comes back behind the earlier answers.
    bool sync();
    // Version check and log-in; true on P_LOGIN_OK.
    bool login(uint32_t uid, const std::string& password, uint16_t status = VEK_STATUS_ONLINE,
               uint32_t directPort = 5555);
    // Creates an account through the protocol; its number, 0 on failure.
    uint32_t createAccount(const std::string& nick, const std::string& password,
                           const std::string& email = "", const std::string& first = "",
                           const std::string& last = "");
    void notify(const std::vector<uint32_t>& uids);
    uint32_t uid() const { return uid_; }
    int localPort() const;

    // Called by the socket layer's packet handler.
    void heard(uint16_t id, const uint8_t* data, size_t size);
    void heardClose();

private:
    void* sock_ = nullptr;
    uint32_t uid_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Packet> queue_;
    bool closed_ = false;
};

// Starts and stops the socket layer (threaded) with the layer's clock on manual, so no
// retransmission fires on its own.
class MessagingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Record builders.
VEK_AUTH_RECORD authRecord(uint32_t from, const char* nick, uint32_t to, const char* text);
Bytes relayedMessage(uint32_t from, uint32_t to, uint16_t kind, const std::string& body);
template <class T> T recordOf(const Packet& p) {
    T out = {};
    memcpy(&out, p.data.data(), std::min(sizeof out, p.data.size()));
    return out;
}

// A running server in a temporary folder, and accounts made through the protocol.
class ServerTest : public MessagingTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Extra server options, read by SetUp.
    virtual std::vector<std::string> serverOptions() { return {}; }
    uint32_t account(const std::string& nick, const std::string& password = "secret",
                     const std::string& email = "", const std::string& first = "",
                     const std::string& last = "");
    // A new client logged in to a new account.
    std::unique_ptr<TestClient> online(const std::string& nick,
                                       uint16_t status = VEK_STATUS_ONLINE);

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ServerProcess> server;
};
