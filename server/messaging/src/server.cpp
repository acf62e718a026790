// The messaging server: sessions, presence and message delivery.
#include "server.h"

#include "log.h"
#include "message_records.h"
#include "packets.h"

#include <sstream>

namespace {
// The tick interval drives transport upkeep and session time-outs.
constexpr uint32_t kTickMs = 250;
constexpr uint32_t kSweepEveryMs = 60000;
} // namespace

const std::unordered_map<uint16_t, MessagingServer::Route>& MessagingServer::routes() {
    using S = MessagingServer;
    // The table is built on the first call. Each entry gives a packet's handler, its smallest
    // payload, and whether a logged-in session is needed; onPacket checks all three before calling
    // the handler.
    static const std::unordered_map<uint16_t, Route> table = {
        {P_VERSION, {&S::onVersion, sizeof(VEK_VERSION), false}},
        {P_LOGIN, {&S::onLogin, sizeof(VEK_LOGIN), false}},
        {P_ACCOUNT_CHECK, {&S::onAccountCheck, sizeof(VEK_ACCOUNT_CHECK), false}},
        {P_ACCOUNT_CREATE, {&S::onAccountCreate, sizeof(USER_INFO_STRUCT), false}},
        {P_KEEPALIVE, {&S::onKeepAlive, 0, true}},
        {P_KEEPALIVE2, {&S::onKeepAlive, 0, true}},
        {P_USER_ADD, {&S::onUserAdd, 4, true}},
        {P_USER_DEL, {&S::onUserDel, 4, true}},
        {P_NOTIFY_LIST, {&S::onNotifyList, sizeof(VEK_LIST_HEADER), true}},
        {P_STATUS, {&S::onStatus, 2, true}},
        {P_MESSAGE, {&S::onMessage, sizeof(VEK_RELAY_HEADER), true}},
        {P_AUTH_REQUEST, {&S::onAuth, sizeof(VEK_AUTH_RECORD), true}},
        {P_AUTH_ACCEPT, {&S::onAuth, sizeof(VEK_AUTH_RECORD), true}},
        {P_AUTH_DECLINE, {&S::onAuth, sizeof(VEK_AUTH_RECORD), true}},
        {P_AUTH_IGNORED, {&S::onAuth, sizeof(VEK_AUTH_RECORD), true}},
        {P_USER_INFO, {&S::onUserInfo, 4, true}},
        {P_USER_UPDATE, {&S::onUserUpdate, sizeof(USER_INFO_STRUCT), true}},
        {P_SEARCH, {&S::onSearch, sizeof(VEK_SEARCH_BLOCK), true}},
        {P_INVITE, {&S::onInvite, sizeof(VEK_INVITE), true}},
        {P_SERVER_STATS, {&S::onServerStats, 0, true}},
    };
    return table;
}

// The transport binds to the listen address, and make_address_v4 throws if the configured host is
// not dotted IPv4 text. The three rate limiters take their burst and period from the
// configuration.
MessagingServer::MessagingServer(asio::io_context& io, const ServerConfig& config, Store& store,
                                 ServerClock& clock)
    : io_(io), config_(config), store_(store), clock_(clock),
      transport_(io, asio::ip::udp::endpoint(asio::ip::make_address_v4(config.listenHost),
                                             config.listenPort),
                 clock, *this, counters_),
      tickTimer_(io), searchLimit_(config.searchBurst, config.searchPeriodMs),
      inviteLimit_(config.inviteBurst, config.invitePeriodMs),
      createLimit_(config.createBurst, config.createPeriodMs) {}

MessagingServer::~MessagingServer() { workers_.join(); }

void MessagingServer::start() {
    // Sessions of an earlier run of this node ended with it.
    store_.onlineClear();
    transport_.start();
    scheduleTick();
}

void MessagingServer::scheduleTick() {
    tickTimer_.expires_after(std::chrono::milliseconds(kTickMs));
    // Each tick re-arms the timer. A cancel from shutdown, or the stopping_ flag, ends the chain.
    tickTimer_.async_wait([this](const asio::error_code& error) {
        if (error || stopping_) return;
        // A manual clock moves only through the control socket, which runs the tick itself.
        if (!clock_.manual()) tick();
        scheduleTick();
    });
}

void MessagingServer::tick() {
    transport_.tick();
    uint32_t now = clock_.nowMs();
    // Expired sessions are collected first because endSession erases from sessions_, which the
    // loop is walking.
    std::vector<uint32_t> silent;
    for (auto& [uid, session] : sessions_) {
        Peer* peer = transport_.find(session.peerKey);
        // A session ends when its peer is gone or has been silent longer than sessionTimeoutMs.
        // The subtraction is unsigned, so it survives clock wrap.
        if (!peer || now - peer->lastHeard > config_.sessionTimeoutMs) silent.push_back(uid);
    }
    for (uint32_t uid : silent) {
        LOG_INFO("user %u timed out", uid);
        endSession(uid, true);
    }
    // The throttles and limiters are swept at most once every 60 seconds of server time.
    if (now - lastSweep_ >= kSweepEveryMs) {
        lastSweep_ = now;
        accountThrottle_.sweep(now);
        addressThrottle_.sweep(now);
        searchLimit_.sweep(now);
        inviteLimit_.sweep(now);
        createLimit_.sweep(now);
    }
}

void MessagingServer::shutdown() {
    // A second signal does nothing.
    if (stopping_) return;
    stopping_ = true;
    LOG_INFO("shutting down: telling %zu clients to reconnect", sessions_.size());
    // Every client is told to reconnect while the sessions still exist to address them.
    for (auto& [uid, session] : sessions_) sendTo(uid, P_RECONNECT, nullptr, 0);
    // A store error here is only logged, so the rest of the shutdown still runs.
    try {
        store_.onlineClear();
    } catch (const StoreError& e) {
        LOG_ERROR("%s", e.what());
    }
    tickTimer_.cancel();
    // The timer gives the reconnect packets 300 ms on the loop before the transport stops and
    // io_.stop() makes io.run() return. The shared pointer in the handler keeps the timer alive
    // until it fires.
    auto linger = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(300));
    linger->async_wait([this, linger](const asio::error_code&) {
        transport_.stop();
        io_.stop();
    });
}

void MessagingServer::runWorker(std::function<void()> job) { asio::post(workers_, std::move(job)); }

void MessagingServer::onPacket(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    if (stopping_) return;
    auto it = routes().find(id);
    if (it == routes().end()) {
        counters_.malformed++;
        LOG_DEBUG("unknown packet %u from %s", id, peer.endpoint.address().to_string().c_str());
        return;
    }
    const Route& route = it->second;
    // The checks run in order: a known id, then a large enough payload, then a session if the
    // route needs one. Each failure is only counted and gets no answer.
    if (size < route.minSize) {
        counters_.malformed++;
        return;
    }
    if (route.needsSession && !sessionOf(peer)) {
        counters_.unauthenticated++;
        return;
    }
    // A store failure in a handler is answered with P_DB_ERROR and never leaves the event loop.
    try {
        (this->*route.fn)(peer, id, data, size);
    } catch (const StoreError& e) {
        counters_.dbErrors++;
        LOG_ERROR("store: %s", e.what());
        reply(peer, P_DB_ERROR);
    }
}

void MessagingServer::onClose(Peer& peer) {
    if (peer.uid) endSession(peer.uid, true);
}

void MessagingServer::onGiveUp(Peer& peer) {
    if (!peer.uid) return;
    LOG_INFO("user %u stopped acknowledging", peer.uid);
    endSession(peer.uid, true);
}

void MessagingServer::onDelivered(Peer& peer, int64_t mailboxId) {
    try {
        // The row is removed once the peer has acknowledged the packet sent with this mailbox id.
        store_.mailboxDrop(mailboxId);
    } catch (const StoreError& e) {
        // It stays stored and is delivered once more at the next log-in.
        LOG_ERROR("store: %s", e.what());
    }
}

Session* MessagingServer::sessionOf(const Peer& peer) {
    if (!peer.uid) return nullptr;
    auto it = sessions_.find(peer.uid);
    // A peer still carrying a uid whose session has moved to a newer peer key gets nullptr. That
    // peer is treated as not logged in.
    return it != sessions_.end() && it->second.peerKey == peer.key ? &it->second : nullptr;
}

void MessagingServer::reply(Peer& peer, uint16_t id, const void* data, size_t size) {
    transport_.send(peer, id, data, size);
}

void MessagingServer::sendTo(uint32_t uid, uint16_t id, const void* data, size_t size,
                             int64_t mailboxId) {
    auto it = sessions_.find(uid);
    // This sends nothing when the user is not online or the peer is gone.
    if (it == sessions_.end()) return;
    if (Peer* peer = transport_.find(it->second.peerKey))
        transport_.send(*peer, id, data, size, mailboxId);
}

VEK_PRESENCE MessagingServer::presenceOf(const Session& s) const {
    VEK_PRESENCE p = {};
    p.uid = s.uid;
    // An invisible user looks offline to the server's listeners, address included; those the user
    // chose to tell hear it directly from the user's client.
    if (s.status == VEK_STATUS_INVISIBLE) {
        p.wStatus = VEK_STATUS_OFFLINE;
        return p;
    }
    // The address is copied as its four raw bytes, in the order they are stored in the session.
    memcpy(p.ip, &s.ip, 4);
    p.dwPort = s.directPort;
    p.wStatus = s.status;
    return p;
}

void MessagingServer::fanOut(const Session& session) {
    auto it = watchers_.find(session.uid);
    if (it == watchers_.end()) return;
    VEK_PRESENCE p = presenceOf(session);
    // Only users with this uid on their notify list are told.
    for (uint32_t watcher : it->second) sendTo(watcher, P_USER_STATUS, &p, sizeof p);
}

// watchers_ is the reverse of each session's notify set: for each contact, the uids watching it.
// watch and unwatch keep both sides in step.
void MessagingServer::watch(Session& session, uint32_t contact) {
    // A bound on list size keeps one client from growing the index without end.
    constexpr size_t kMaxNotify = 5000;
    // A duplicate contact, or a full list, changes nothing.
    if (session.notify.size() >= kMaxNotify || !session.notify.insert(contact).second) return;
    watchers_[contact].insert(session.uid);
}

void MessagingServer::unwatch(Session& session, uint32_t contact) {
    if (!session.notify.erase(contact)) return;
    auto it = watchers_.find(contact);
    if (it == watchers_.end()) return;
    it->second.erase(session.uid);
    // Empty sets are removed, so watchers_ holds only contacts that someone is watching.
    if (it->second.empty()) watchers_.erase(it);
}

void MessagingServer::publishOnline(const Session& s) {
    asio::ip::address_v4::bytes_type b;
    memcpy(b.data(), &s.ip, 4);
    std::string address =
        asio::ip::address_v4(b).to_string() + ":" + std::to_string(s.directPort);
    store_.onlineSet({s.uid, address, s.status, s.since});
}

void MessagingServer::beginSession(Peer& peer, uint32_t uid, uint32_t directPort, uint16_t status) {
    auto old = sessions_.find(uid);
    if (old != sessions_.end()) {
        // The user logged in again, from here or elsewhere: the newer log-in wins, and the
        // listeners hear the new address instead of an offline in between.
        LOG_INFO("user %u logged in again", uid);
        // The old session ends without an offline notice. Its watchers stay registered under this
        // uid and receive the new presence from fanOut below.
        endSession(uid, false);
    }
    Session& s = sessions_[uid];
    s.uid = uid;
    s.peerKey = peer.key;
    s.ip = peerIPv4(peer.endpoint);
    s.directPort = directPort;
    s.status = status;
    s.since = clock_.unixNow();
    // Setting uid on the peer is what lets sessionOf accept the peer's later packets.
    peer.uid = uid;
    counters_.loginsOk++;
    reply(peer, P_LOGIN_OK);
    publishOnline(s);
    store_.setLastOn(uid, s.since);
    fanOut(s);
    // Stored items go out last, after the client has its log-in answer.
    deliverMailbox(s);
}

void MessagingServer::endSession(uint32_t uid, bool tellWatchers) {
    auto it = sessions_.find(uid);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    if (tellWatchers) {
        auto w = watchers_.find(uid);
        if (w != watchers_.end())
            for (uint32_t watcher : w->second)
                if (watcher != uid) sendTo(watcher, P_USER_OFFLINE, &uid, 4);
    }
    // The contacts are iterated from a copy because unwatch erases from session.notify.
    for (uint32_t contact : std::vector<uint32_t>(s.notify.begin(), s.notify.end()))
        unwatch(s, contact);
    if (Peer* peer = transport_.find(s.peerKey)) {
        peer->uid = 0;
        // Unsent packets for the ended session are dropped, and the peer no longer counts as
        // logged in.
        peer->pending.clear();
    }
    // The session is erased before the store calls, so a store error cannot leave it behind.
    sessions_.erase(it);
    try {
        store_.onlineDrop(uid);
        // The last-on time is written only when the user really leaves. A re-login sets it in
        // beginSession instead.
        if (tellWatchers) store_.setLastOn(uid, clock_.unixNow());
    } catch (const StoreError& e) {
        LOG_ERROR("store: %s", e.what());
    }
}

void MessagingServer::deliverStored(uint32_t to, uint16_t packet, const void* data, size_t size) {
    std::vector<uint8_t> payload((const uint8_t*)data, (const uint8_t*)data + size);
    // The item is stored before it is sent. If the recipient is offline, sendTo does nothing and
    // the row waits for deliverMailbox at the next log-in. If mailboxPut throws, nothing is sent.
    int64_t id = store_.mailboxPut(to, packet, payload, clock_.unixNow());
    sendTo(to, packet, data, size, id);
}

void MessagingServer::deliverMailbox(Session& session) {
    Peer* peer = transport_.find(session.peerKey);
    if (!peer) return;
    for (const MailboxItem& item : store_.mailboxFor(session.uid))
        transport_.send(*peer, item.packet, item.payload.data(), item.payload.size(), item.id);
}

std::string MessagingServer::control(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::ostringstream out;
    // With a manual clock, "advance 500" moves time forward 500 ms, runs one tick, and answers
    // "ok" with the new time.
    if (command == "advance") {
        uint64_t ms = 0;
        if (!clock_.manual() || !(in >> ms)) return "error: advance needs a manual clock and a number\n";
        clock_.advance(ms);
        tick();
        out << "ok " << clock_.nowMs() << "\n";
    } else if (command == "online") {
        // Each online user is listed as uid and status, and "end" closes the list.
        for (auto& [uid, s] : sessions_) out << uid << " " << s.status << "\n";
        out << "end\n";
    } else if (command == "stats") {
        const Counters& c = counters_;
        out << "online " << sessions_.size() << "\npeers " << transport_.peerCount()
            << "\npending " << transport_.pendingCount() << "\nreceived " << c.received
            << "\nsent " << c.sent << "\nmalformed " << c.malformed << "\nduplicates "
            << c.duplicates << "\nforeign " << c.foreign << "\nunauthenticated "
            << c.unauthenticated << "\nrate_limited " << c.rateLimited << "\nretransmits "
            << c.retransmits << "\ngiven_up " << c.givenUp << "\ndb_errors " << c.dbErrors
            << "\nlogins_ok " << c.loginsOk << "\nlogins_failed " << c.loginsFailed << "\nend\n";
    } else {
        return "error: commands are: stats, online, advance MS\n";
    }
    return out.str();
}
