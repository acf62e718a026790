// Presence lists and status, relayed messages, authorization, searches, invitations and statistics.
#include "server.h"

#include "log.h"
#include "mailer.h"
#include "message_records.h"
#include "packets.h"
#include "record_text.h"

#include <algorithm>
#include <strings.h>

using vekproto::fieldTerminate;

namespace {
// The store is asked for one row more than this, so that onSearch can tell whether more users
// matched than it shows.
constexpr size_t kSearchLimit = 40;
constexpr size_t kRandomResults = 5;

// Drops the low 16 bits of the peer key, so peers whose keys differ only there share one search or
// invitation budget.
uint64_t addressKey(const Peer& peer) { return peer.key >> 16; }

// Copies four bytes in memory order, which avoids a misaligned read from the packet buffer.
uint32_t read32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
} // namespace

// Nothing is done here: hearing from the client is all a keep-alive is for, and the transport
// notes the time.
void MessagingServer::onKeepAlive(Peer&, uint16_t, const uint8_t*, size_t) {
    // Hearing from the client is all a keep-alive is for; the transport noted the time.
}

// A zero contact is ignored. Otherwise the contact is watched, and the adder gets its presence at
// once only when the contact is online and not offline.
void MessagingServer::onUserAdd(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    Session& s = *sessionOf(peer);
    uint32_t contact = read32(data);
    if (!contact) return;
    watch(s, contact);
    auto it = sessions_.find(contact);
    if (it == sessions_.end()) return;
    VEK_PRESENCE p = presenceOf(it->second);
    if (p.wStatus != VEK_STATUS_OFFLINE) reply(peer, P_USER_STATUS, &p, sizeof p);
}

void MessagingServer::onUserDel(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    unwatch(*sessionOf(peer), read32(data));
}

// The first byte is the count, so at most 255 uids follow the header. If header plus count * 4
// bytes exceeds the packet, the whole list is rejected before anything is watched.
void MessagingServer::onNotifyList(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    Session& s = *sessionOf(peer);
    size_t count = data[0];
    if (sizeof(VEK_LIST_HEADER) + count * 4 > size) {
        counters_.malformed++;
        return;
    }
    std::vector<VEK_PRESENCE> online;
    for (size_t i = 0; i < count; i++) {
        uint32_t contact = read32(data + sizeof(VEK_LIST_HEADER) + i * 4);
        if (!contact) continue;
        watch(s, contact);
        auto it = sessions_.find(contact);
        if (it == sessions_.end()) continue;
        VEK_PRESENCE p = presenceOf(it->second);
        if (p.wStatus != VEK_STATUS_OFFLINE) online.push_back(p);
    }
    // Online contacts go out in packets of at most VEK_STATUS_LIST_MAX entries. If that were 20,
    // then 45 online contacts would go as 20, 20 and 5, each packet's first byte holding its
    // count.
    for (size_t at = 0; at < online.size(); at += VEK_STATUS_LIST_MAX) {
        size_t n = std::min(VEK_STATUS_LIST_MAX, online.size() - at);
        std::vector<uint8_t> packet(vekStatusListSize(n), 0);
        packet[0] = (uint8_t)n;
        memcpy(packet.data() + sizeof(VEK_LIST_HEADER), &online[at], n * sizeof(VEK_PRESENCE));
        reply(peer, P_STATUS_LIST, packet.data(), packet.size());
    }
}

// Statuses below VEK_STATUS_ONLINE are rejected. A status equal to the current one returns early,
// so watchers are not sent a repeat. The online table is updated before the fan-out.
void MessagingServer::onStatus(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    Session& s = *sessionOf(peer);
    uint16_t status;
    memcpy(&status, data, 2);
    // Offline is said with P_CLOSE, and connecting is the client's own business.
    if (status < VEK_STATUS_ONLINE) {
        counters_.malformed++;
        return;
    }
    if (status == s.status) return;
    s.status = status;
    publishOnline(s);
    fanOut(s);
}

// wLength must equal the bytes after the header, and the sender must be the logged-in uid. The
// recipient must also be a stored user. The whole packet, header included, is then stored and
// delivered.
void MessagingServer::onMessage(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_RELAY_HEADER h;
    memcpy(&h, data, sizeof h);
    if (h.wLength != size - sizeof h) {
        counters_.malformed++;
        return;
    }
    if (h.dwFrom != peer.uid) {
        counters_.foreign++;
        return;
    }
    if (!h.dwTo || !store_.user(h.dwTo)) {
        counters_.malformed++;
        return;
    }
    deliverStored(h.dwTo, P_MESSAGE, data, size);
}

// The record's bytes are copied into the event's data field, which starts zeroed, and the event
// goes through the mailbox like a message.
void MessagingServer::sendAuthEvent(uint32_t to, uint16_t kind, const void* record, size_t size) {
    VEK_EVENT_RECORD event = {};
    event.dwKind = kind;
    memcpy(event.data, record, size);
    deliverStored(to, P_SYSTEM_EVENT, &event, sizeof event);
}

// reserved is zeroed and both text fields are terminated before the record is forwarded, so the
// recipient gets only what those checks leave. Authorizing oneself is rejected. Only P_AUTH_ACCEPT
// records a grant, where the sender lets the recipient list them, and the packet id becomes the
// event kind.
void MessagingServer::onAuth(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_AUTH_RECORD rec;
    memcpy(&rec, data, sizeof rec);
    rec.reserved = 0;
    if (rec.dwFrom != peer.uid) {
        counters_.foreign++;
        return;
    }
    fieldTerminate(rec.szNick);
    fieldTerminate(rec.szText);
    if (!rec.dwTo || rec.dwTo == rec.dwFrom || !store_.user(rec.dwTo)) {
        counters_.malformed++;
        return;
    }
    if (id == P_AUTH_ACCEPT) store_.grantAuth(rec.dwFrom, rec.dwTo, clock_.unixNow());
    sendAuthEvent(rec.dwTo, id, &rec, sizeof rec);
}


// A rate-limited search is answered with P_SEARCH_LIMIT and a count of 0.
void MessagingServer::onSearch(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    if (!searchLimit_.allow(addressKey(peer), clock_.nowMs())) {
        counters_.rateLimited++;
        uint32_t none = 0;
        reply(peer, P_SEARCH_LIMIT, &none, sizeof none);
        return;
    }
    VEK_SEARCH_BLOCK block;
    memcpy(&block, data, sizeof block);
    SearchQuery q;
    q.uid = block.uid;
    q.email = fieldTerminate(block.szEmail);
    q.nick = fieldTerminate(block.nick);
    q.first = fieldTerminate(block.szFirst);
    q.last = fieldTerminate(block.szLast);
    std::vector<uint32_t> found;
    // An e-mail field equal to VEK_RANDOM_SEARCH, in any case, asks for up to 5 random users. A
    // query with every field empty searches nothing and ends with P_SEARCH_DONE and a count of 0.
    if (strcasecmp(q.email.c_str(), VEK_RANDOM_SEARCH) == 0)
        found = store_.randomUsers(kRandomResults);
    else if (q.uid || !q.email.empty() || !q.nick.empty() || !q.first.empty() || !q.last.empty())
        found = store_.search(q, kSearchLimit + 1);
    // When the store returns 41 uids, 40 are shown and the reply is P_SEARCH_LIMIT with count 40.
    // With 40 or fewer, all are shown and the reply is P_SEARCH_DONE.
    size_t shown = std::min(found.size(), kSearchLimit);
    for (size_t i = 0; i < shown; i++) {
        std::optional<StoredUser> user = store_.user(found[i]);
        if (!user) continue;
        VEK_SEARCH_RESULT r = {};
        // Copies the leading sizeof r.block bytes of the stored record, whose pw the store keeps
        // empty.
        memcpy(&r.block, &user->uis, sizeof r.block);
        auto online = sessions_.find(found[i]);
        r.wStatus = online == sessions_.end() ? VEK_STATUS_OFFLINE
                                              : presenceOf(online->second).wStatus;
        reply(peer, P_SEARCH_RESULT, &r, sizeof r);
    }
    uint32_t count = (uint32_t)shown;
    reply(peer, found.size() > kSearchLimit ? P_SEARCH_LIMIT : P_SEARCH_DONE, &count, sizeof count);
}

// The address is checked before the rate limit, so a malformed request does not use up the
// sender's budget. Without a mail relay, the request is dropped after it has been counted against
// the limit.
void MessagingServer::onInvite(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    VEK_INVITE invite;
    memcpy(&invite, data, sizeof invite);
    std::string email(fieldTerminate(invite.szEmail));
    std::string note(fieldTerminate(invite.szNote));
    if (!mailAddressValid(email)) {
        counters_.malformed++;
        return;
    }
    if (!inviteLimit_.allow(addressKey(peer), clock_.nowMs())) {
        counters_.rateLimited++;
        return;
    }
    if (config_.smtpHost.empty()) {
        LOG_WARN("invitation from %u to %s dropped: no mail relay configured", peer.uid,
                 email.c_str());
        return;
    }
    std::optional<StoredUser> inviter = store_.user(peer.uid);
    std::string nick = inviter ? std::string(vekproto::fieldText(inviter->uis.nick)) : "";
    // The invitation is recorded before the mail is tried, so it stays in the store whether or not
    // sending succeeds.
    store_.inviteAdd(peer.uid, email, clock_.unixNow());
    MailMessage mail;
    mail.from = config_.mailFrom;
    mail.to = email;
    mail.subject = nick + " (VEK# " + std::to_string(peer.uid) + ") invites you to VEK";
    mail.body = nick + " (VEK# " + std::to_string(peer.uid) +
                ") would like to add you to their VEK contact list.\n\n"
                "VEK is an instant messenger for players of networked games. Install it and "
                "register an account with this e-mail address, and " +
                nick + " will be told that you signed up.\n";
    if (!note.empty()) mail.body += "\nTheir note:\n\n" + note + "\n";
    // Host, port, sender and mail are copied into the job, so the worker reads neither config_ nor
    // the peer.
    uint32_t from = peer.uid;
    std::string host = config_.smtpHost;
    uint16_t port = config_.smtpPort;
    runWorker([this, mail, from, host, port]() {
        std::string error = mailSend(host, port, mail);
        // The result is posted back to the event loop, where stopping_ is read and the mailbox is
        // written. A StoreError is only logged here, because no request is left to answer with
        // P_DB_ERROR.
        asio::post(io_, [this, mail, from, error]() {
            if (stopping_) return;
            if (!error.empty()) {
                LOG_WARN("invitation from %u to %s not sent: %s", from, mail.to.c_str(),
                         error.c_str());
                return;
            }
            LOG_INFO("invitation from %u mailed to %s", from, mail.to.c_str());
            VEK_EVENT_RECORD event = {};
            event.dwKind = VEK_EVENT_NOTICE;
            // The notice sub-kind fills the first four bytes of data. The text follows, and
            // snprintf cuts it to the space left and terminates it.
            uint32_t sub = VEK_NOTICE_MAIL_SENT;
            memcpy(event.data, &sub, 4);
            snprintf((char*)event.data + 4, sizeof event.data - 4,
                     "An invitation was mailed to %s.", mail.to.c_str());
            try {
                deliverStored(from, P_SYSTEM_EVENT, &event, sizeof event);
            } catch (const StoreError& e) {
                LOG_ERROR("store: %s", e.what());
            }
        });
    });
}

// A uid not in config_.admins gets no reply and is counted as unauthenticated.
void MessagingServer::onServerStats(Peer& peer, uint16_t id, const uint8_t* data, size_t size) {
    if (std::find(config_.admins.begin(), config_.admins.end(), peer.uid) == config_.admins.end()) {
        counters_.unauthenticated++;
        return;
    }
    VEK_SERVER_STATS stats = {store_.userCount(), (uint32_t)sessions_.size()};
    reply(peer, P_SERVER_STATS, &stats, sizeof stats);
}
