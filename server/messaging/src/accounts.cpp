// Versions, log-ins, account creation and checks, and user records.
#include "server.h"

#include "log.h"
#include "message_records.h"
#include "packets.h"
#include "password.h"
#include "record_text.h"

using vekproto::fieldTerminate;

namespace {

// Keys of the two log-in throttles: one per account, one per address.
uint64_t accountKey(uint32_t uid) { return uid; }
// Drops the low 16 bits of the peer key, so peers whose keys differ only there share one address
// throttle entry.
uint64_t addressKey(const Peer& peer) { return peer.key >> 16; }

constexpr size_t kPasswordMin = 4;
// A bound on memory and on work nobody waits for any more: at the default cost two workers check
// only a few passwords a second on a busy machine, and a client gives up after 30 seconds.
constexpr size_t kMaxHashing = 1024;
// One byte of the field is left for the terminator.
constexpr size_t kPasswordMax = sizeof(USER_INFO_STRUCT::pw) - 1;

// Every text field of a record a client sent, cut at its last byte; reserved bytes cleared.
void terminateRecord(USER_INFO_STRUCT& u) {
    fieldTerminate(u.szEmail);
    fieldTerminate(u.nick);
    fieldTerminate(u.szFirst);
    fieldTerminate(u.szLast);
    fieldTerminate(u.pw);
    fieldTerminate(u.szCity);
    fieldTerminate(u.szState);
    fieldTerminate(u.szCountry);
    fieldTerminate(u.szPhone);
    fieldTerminate(u.szWeb);
    fieldTerminate(u.szInfo);
    u.bPad = 0;
    memset(u.reserved1, 0, sizeof u.reserved1);
    memset(u.reserved2, 0, sizeof u.reserved2);
    // Gender values above 2 are reset to 0.
    if (u.wGender > 2) u.wGender = 0;
}

} // namespace

void MessagingServer::onVersion(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_VERSION v;
    memcpy(&v, data, sizeof v);
    // Any build older than VEK_CURRENT_BUILD is answered with P_VERSION_OLD.
    reply(peer, v.dwBuild < VEK_CURRENT_BUILD ? P_VERSION_OLD : P_VERSION_OK);
}

bool MessagingServer::loginBlocked(const Peer& peer, uint32_t uid) {
    uint32_t now = clock_.nowMs();
    return accountThrottle_.blocked(accountKey(uid), now) ||
           addressThrottle_.blocked(addressKey(peer), now);
}

void MessagingServer::loginFailed(const Peer& peer, uint32_t uid) {
    uint32_t now = clock_.nowMs();
    counters_.loginsFailed++;
    accountThrottle_.failed(accountKey(uid), now);
    addressThrottle_.failed(addressKey(peer), now);
}

// The checks run in a fixed order. A busy peer and a full hashing queue are dropped without a
// reply. A blocked peer gets done(false) at once, without hashing, so the caller's failure path
// runs again.
void MessagingServer::checkPassword(Peer& peer, uint32_t uid, const std::string& password,
                                    std::function<void(Peer&, bool)> done) {
    if (peer.loginBusy) return; // one check at a time per address and port
    if (loginBlocked(peer, uid)) {
        done(peer, false);
        return;
    }
    if (hashing_ >= kMaxHashing) {
        counters_.rateLimited++;
        return;
    }
    std::optional<StoredUser> user = store_.user(uid);
    // An unknown uid gives an empty hash. It still goes through the worker round trip, and
    // verification fails on the empty hash.
    std::string hash = user ? user->passwordHash : "";
    hashForPeer(peer, [hash, password, done]() -> std::function<void(Peer&)> {
        bool ok = !hash.empty() && passwordVerify(hash, password);
        return [ok, done](Peer& p) { done(p, ok); };
    });
}

// loginBusy and hashing_ are raised before the worker starts. work runs on the worker, and its
// continuation is posted back to io_. The peer is then looked up again by key, because it may have
// gone. hashing_ always drops, but loginBusy is cleared only on a peer still present. A StoreError
// in the continuation is answered with P_DB_ERROR.
void MessagingServer::hashForPeer(Peer& peer, std::function<std::function<void(Peer&)>()> work) {
    peer.loginBusy = true;
    hashing_++;
    uint64_t key = peer.key;
    runWorker([this, key, work]() {
        std::function<void(Peer&)> then = work();
        asio::post(io_, [this, key, then]() {
            hashing_--;
            Peer* p = transport_.find(key);
            if (!p || stopping_) return;
            p->loginBusy = false;
            try {
                then(*p);
            } catch (const StoreError& e) {
                counters_.dbErrors++;
                LOG_ERROR("store: %s", e.what());
                reply(*p, P_DB_ERROR);
            }
        });
    });
}

void MessagingServer::onLogin(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_LOGIN login;
    memcpy(&login, data, sizeof login);
    std::string password(fieldTerminate(login.pw));
    uint32_t uid = login.uid, port = login.dwPort;
    uint16_t status = login.wStatus;
    // A client logs in online, away or in a game; anything else counts as online.
    if (status < VEK_STATUS_ONLINE) status = VEK_STATUS_ONLINE;
    checkPassword(peer, uid, password, [this, uid, port, status](Peer& p, bool ok) {
        if (!ok) {
            loginFailed(p, uid);
            LOG_INFO("log-in of %u from %s refused", uid, p.endpoint.address().to_string().c_str());
            reply(p, P_LOGIN_FAILED);
            return;
        }
        // Success clears only the account throttle. Failures already recorded against the address
        // stay.
        accountThrottle_.succeeded(accountKey(uid));
        beginSession(p, uid, port, status);
    });
}

// The same password check as a log-in, but a success only replies P_LOGIN_OK and starts no
// session.
void MessagingServer::onAccountCheck(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_ACCOUNT_CHECK check;
    memcpy(&check, data, sizeof check);
    uint32_t uid = check.uid;
    checkPassword(peer, uid, std::string(fieldTerminate(check.pw)), [this, uid](Peer& p, bool ok) {
        if (!ok) loginFailed(p, uid);
        else accountThrottle_.succeeded(accountKey(uid));
        reply(p, ok ? P_LOGIN_OK : P_LOGIN_FAILED);
    });
}

void MessagingServer::onAccountCreate(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    if (peer.loginBusy) return;
    // The per-address allowance is used up before the record is read, so malformed requests count
    // against it too.
    if (!createLimit_.allow(addressKey(peer), clock_.nowMs())) {
        counters_.rateLimited++;
        reply(peer, P_DB_ERROR); // "try again later" is what the registration page shows
        return;
    }
    USER_INFO_STRUCT uis;
    memcpy(&uis, data, sizeof uis);
    terminateRecord(uis);
    std::string password(vekproto::fieldText(uis.pw));
    if (password.size() < kPasswordMin || vekproto::fieldText(uis.nick).size() < 2) {
        reply(peer, P_LOGIN_FAILED);
        return;
    }
    // The clear text is removed from the record, so only the hash, made on the worker, goes to the
    // store.
    memset(uis.pw, 0, sizeof uis.pw);
    if (hashing_ >= kMaxHashing) {
        counters_.rateLimited++;
        return;
    }
    hashForPeer(peer, [this, uis, password]() -> std::function<void(Peer&)> {
        std::string hash = passwordHash(password);
        return [this, uis, hash](Peer& p) {
            // The empty hash is thrown as a StoreError, which hashForPeer turns into P_DB_ERROR.
            if (hash.empty()) throw StoreError("password hashing failed");
            uint32_t uid = store_.createUser(uis, hash, clock_.unixNow());
            LOG_INFO("account %u created", uid);
            reply(p, P_ACCOUNT_CREATE, &uid, sizeof uid);
            USER_INFO_STRUCT created = uis;
            created.uid = uid;
            tellInviters(created);
        };
    });
}

void MessagingServer::tellInviters(const USER_INFO_STRUCT& uis) {
    std::string email(vekproto::fieldText(uis.szEmail));
    if (email.empty()) return;
    // Each inviter gets a stored notice whose data is the 4-byte sub-kind followed by the whole
    // new record.
    for (uint32_t inviter : store_.invitersOf(email)) {
        VEK_EVENT_RECORD event = {};
        event.dwKind = VEK_EVENT_NOTICE;
        uint32_t sub = VEK_NOTICE_SIGNED_UP;
        memcpy(event.data, &sub, 4);
        memcpy(event.data + 4, &uis, sizeof uis);
        deliverStored(inviter, P_SYSTEM_EVENT, &event, sizeof event);
    }
}

void MessagingServer::onUserInfo(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    uint32_t uid;
    memcpy(&uid, data, 4);
    std::optional<StoredUser> user = store_.user(uid);
    if (!user) return; // the client reads no answer for a number nobody has
    VEK_USER_INFO_REPLY out = {};
    out.uis = user->uis;
    out.dwLastOn = user->lastOn;
    out.dwCreated = user->created;
    reply(peer, P_USER_INFO, &out, sizeof out);
}

void MessagingServer::onUserUpdate(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    USER_INFO_STRUCT uis;
    memcpy(&uis, data, sizeof uis);
    // A uid of 0 means the sender's own record. Any other uid is counted as foreign and dropped.
    if (uis.uid == 0) uis.uid = peer.uid;
    if (uis.uid != peer.uid) {
        counters_.foreign++;
        return;
    }
    terminateRecord(uis);
    std::string password(vekproto::fieldText(uis.pw));
    memset(uis.pw, 0, sizeof uis.pw);
    // An empty password field keeps the password; a new one of a usable length replaces it.
    if (password.size() < kPasswordMin || password.size() > kPasswordMax) {
        store_.updateUser(uis, nullptr);
        return;
    }
    // The record, including its other fields, is written only after the hash is ready, on the io
    // thread. If hashing fails, the old password is kept.
    runWorker([this, uis, password]() {
        std::string hash = passwordHash(password);
        asio::post(io_, [this, uis, hash]() {
            try {
                store_.updateUser(uis, hash.empty() ? nullptr : &hash);
            } catch (const StoreError& e) {
                counters_.dbErrors++;
                LOG_ERROR("store: %s", e.what());
            }
        });
    });
}
