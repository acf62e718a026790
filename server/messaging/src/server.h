// The messaging server: sessions bound to the address they logged in from, presence fanned out to
// everyone who lists a user, relayed messages and system events stored until acknowledged, accounts,
// searches, invitations and statistics. One event loop; password hashing and mail run on workers.
#pragma once

#include "clock.h"
#include "config.h"
#include "rate_limits.h"
#include "session_records.h"
#include "store.h"
#include "transport.h"

#include <asio.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct Session {
    uint32_t uid = 0;
    uint64_t peerKey = 0;
    uint32_t ip = 0;         // network order as it sits in memory
    uint32_t directPort = 0; // the client's direct-connection port
    uint16_t status = 0;
    uint32_t since = 0;
    std::unordered_set<uint32_t> notify; // the users this session wants to hear about
};

class MessagingServer : public Transport::Handler {
public:
    MessagingServer(asio::io_context& io, const ServerConfig& config, Store& store,
                    ServerClock& clock);
    ~MessagingServer() override;
    void start();
    // Tells every client to reconnect later, empties the online table and stops the loop shortly
    // after, so that the last datagrams leave.
    void shutdown();
    uint16_t port() const { return transport_.localPort(); }

    // One text answer of the control socket.
    std::string control(const std::string& command);

    // Transport::Handler
    void onPacket(Peer& peer, uint16_t id, const uint8_t* data, size_t size) override;
    void onClose(Peer& peer) override;
    void onGiveUp(Peer& peer) override;
    void onDelivered(Peer& peer, int64_t mailboxId) override;

private:
    using PacketFn = void (MessagingServer::*)(Peer&, uint16_t, const uint8_t*, size_t);
    struct Route {
        PacketFn fn;
        size_t minSize;
        bool needsSession;
    };
    static const std::unordered_map<uint16_t, Route>& routes();

    // Session and presence (server.cpp).
    void tick();
    void scheduleTick();
    Session* sessionOf(const Peer& peer);
    void beginSession(Peer& peer, uint32_t uid, uint32_t directPort, uint16_t status);
    void endSession(uint32_t uid, bool tellWatchers);
    VEK_PRESENCE presenceOf(const Session& session) const;
    void fanOut(const Session& session);
    void watch(Session& session, uint32_t contact);
    void unwatch(Session& session, uint32_t contact);
    void sendTo(uint32_t uid, uint16_t id, const void* data, size_t size, int64_t mailboxId = 0);
    void reply(Peer& peer, uint16_t id, const void* data = nullptr, size_t size = 0);
    // Stores a packet for a user and delivers it at once when the user is online.
    void deliverStored(uint32_t to, uint16_t packet, const void* data, size_t size);
    void deliverMailbox(Session& session);
    void publishOnline(const Session& session);
    void runWorker(std::function<void()> job);

    // Packets.
    void onVersion(Peer&, uint16_t, const uint8_t*, size_t);
    void onLogin(Peer&, uint16_t, const uint8_t*, size_t);
    void onAccountCheck(Peer&, uint16_t, const uint8_t*, size_t);
    void onAccountCreate(Peer&, uint16_t, const uint8_t*, size_t);
    void onKeepAlive(Peer&, uint16_t, const uint8_t*, size_t);
    void onUserAdd(Peer&, uint16_t, const uint8_t*, size_t);
    void onUserDel(Peer&, uint16_t, const uint8_t*, size_t);
    void onNotifyList(Peer&, uint16_t, const uint8_t*, size_t);
    void onStatus(Peer&, uint16_t, const uint8_t*, size_t);
    void onMessage(Peer&, uint16_t, const uint8_t*, size_t);
    void onAuth(Peer&, uint16_t, const uint8_t*, size_t);
    void onUserInfo(Peer&, uint16_t, const uint8_t*, size_t);
    void onUserUpdate(Peer&, uint16_t, const uint8_t*, size_t);
    void onSearch(Peer&, uint16_t, const uint8_t*, size_t);
    void onInvite(Peer&, uint16_t, const uint8_t*, size_t);
    void onServerStats(Peer&, uint16_t, const uint8_t*, size_t);

    // Accounts (accounts.cpp).
    // Checks a password off the loop and calls done(ok) back on it, unless the peer went away.
    void checkPassword(Peer& peer, uint32_t uid, const std::string& password,
                       std::function<void(Peer&, bool)> done);
    // Password hashing runs off the loop, one job at a time per peer (loginBusy): `work` runs on a
    // worker and hands back what to do with the peer on the loop, which runs unless the peer went
    // away or the server is stopping; a store failure there answers P_DB_ERROR.
    void hashForPeer(Peer& peer, std::function<std::function<void(Peer&)>()> work);
    bool loginBlocked(const Peer& peer, uint32_t uid);
    void loginFailed(const Peer& peer, uint32_t uid);
    void tellInviters(const USER_INFO_STRUCT& uis);
    void sendAuthEvent(uint32_t to, uint16_t kind, const void* record, size_t size);

    asio::io_context& io_;
    const ServerConfig& config_;
    Store& store_;
    ServerClock& clock_;
    Counters counters_;
    Transport transport_;
    asio::steady_timer tickTimer_;
    asio::thread_pool workers_{2};
    std::unordered_map<uint32_t, Session> sessions_;
    // Online users who list a user, by that user.
    std::unordered_map<uint32_t, std::unordered_set<uint32_t>> watchers_;
    LoginThrottle accountThrottle_{3}, addressThrottle_{10};
    RateLimiter searchLimit_, inviteLimit_, createLimit_;
    uint32_t lastSweep_ = 0;
    // Password hashes queued or running; beyond a bound new log-ins are dropped, so a flood from
    // many ports cannot queue hours of hashing (a dropped client times out and tries again).
    size_t hashing_ = 0;
    bool stopping_ = false;
};
