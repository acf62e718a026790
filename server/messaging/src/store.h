// Everything the server keeps beyond one process: users, their password hashes, messages and events
// waiting for their recipients, invitations, authorizations and who is online on which node. One
// interface, so that a store shared by several nodes can take SQLite's place.
#pragma once

#include "user_record.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Any failure of the store; the request that met it is answered with P_DB_ERROR.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StoredUser {
    USER_INFO_STRUCT uis; // pw is always empty: only the hash is kept
    std::string passwordHash;
    uint32_t created = 0; // seconds since 1970
    uint32_t lastOn = 0;
};

// A packet waiting for its recipient, in the order it was stored.
struct MailboxItem {
    int64_t id = 0;
    uint16_t packet = 0;
    std::vector<uint8_t> payload;
};

struct OnlineRow {
    uint32_t uid = 0;
    std::string address; // "a.b.c.d:port" the session came from
    uint16_t status = 0;
    uint32_t since = 0;
};

// What a search looks for: an exact number, an exact e-mail address (without regard to case), and
// name prefixes (without regard to case); empty fields match anything.
struct SearchQuery {
    uint32_t uid = 0;
    std::string email, nick, first, last;
};

class Store {
public:
    virtual ~Store() = default;

    // Users. The record's pw is ignored; uid is handed out by the store.
    virtual uint32_t createUser(const USER_INFO_STRUCT& uis, const std::string& hash,
                                uint32_t now) = 0;
    virtual std::optional<StoredUser> user(uint32_t uid) = 0;
    // Replaces the profile fields; the hash only when one is given.
    virtual void updateUser(const USER_INFO_STRUCT& uis, const std::string* newHash) = 0;
    virtual void setLastOn(uint32_t uid, uint32_t when) = 0;
    virtual uint32_t userCount() = 0;
    virtual std::vector<uint32_t> search(const SearchQuery& query, size_t limit) = 0;
    virtual std::vector<uint32_t> randomUsers(size_t count) = 0;

    // Packets waiting for a recipient: kept until delivered and acknowledged.
    virtual int64_t mailboxPut(uint32_t to, uint16_t packet, const std::vector<uint8_t>& payload,
                               uint32_t now) = 0;
    virtual std::vector<MailboxItem> mailboxFor(uint32_t to) = 0;
    virtual void mailboxDrop(int64_t id) = 0;

    // Invitations mailed, so that the inviters hear when the person signs up.
    virtual void inviteAdd(uint32_t from, const std::string& email, uint32_t now) = 0;
    virtual std::vector<uint32_t> invitersOf(const std::string& email) = 0;

    // Authorizations granted: `owner` allowed `to` to list them.
    virtual void grantAuth(uint32_t owner, uint32_t to, uint32_t now) = 0;
    virtual bool authorized(uint32_t owner, uint32_t to) = 0;

    // Sessions of this node, for administrators and for other nodes.
    virtual void onlineSet(const OnlineRow& row) = 0;
    virtual void onlineDrop(uint32_t uid) = 0;
    virtual void onlineClear() = 0;
    virtual std::vector<OnlineRow> onlineList() = 0;
};
