// The server's store in one SQLite file.
#include "sqlite_store.h"

#include "record_text.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The schema sticks to SQL that other databases also speak, so the queries can move.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  uid INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL DEFAULT '', nick TEXT NOT NULL DEFAULT '',
  first_name TEXT NOT NULL DEFAULT '', last_name TEXT NOT NULL DEFAULT '',
  zip INTEGER NOT NULL DEFAULT 0, area_code INTEGER NOT NULL DEFAULT 0,
  city TEXT NOT NULL DEFAULT '', state TEXT NOT NULL DEFAULT '', country TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '', web TEXT NOT NULL DEFAULT '',
  gender INTEGER NOT NULL DEFAULT 0, age INTEGER NOT NULL DEFAULT 0,
  info TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  created INTEGER NOT NULL, last_on INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS users_email ON users(email COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS users_nick ON users(nick COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS mailbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  recipient INTEGER NOT NULL, packet INTEGER NOT NULL, payload BLOB NOT NULL,
  created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS mailbox_recipient ON mailbox(recipient, id);
CREATE TABLE IF NOT EXISTS invitations (
  inviter INTEGER NOT NULL, email TEXT NOT NULL, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS invitations_email ON invitations(email COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS authorizations (
  owner INTEGER NOT NULL, grantee INTEGER NOT NULL, created INTEGER NOT NULL,
  PRIMARY KEY (owner, grantee));
CREATE TABLE IF NOT EXISTS online (
  uid INTEGER PRIMARY KEY, address TEXT NOT NULL, status INTEGER NOT NULL,
  since INTEGER NOT NULL);
)SQL";

// User numbers start here, so that they look like numbers people are handed.
constexpr int64_t kFirstUid = 10000;

// Wraps one prepared statement. A failed prepare, bind or step throws StoreError carrying SQLite's
// message for the connection. The destructor finalizes the statement, so a query that throws
// partway still releases it.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // The uint32_t and uint16_t values callers pass widen to int64_t, so a uid near 0xffffffff is
    // stored as a positive number.
    Statement& bind(int i, int64_t v) {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text at bind time. A temporary, such as the string
    // prefixPattern returns, can therefore die before step() runs.
    Statement& bind(int i, std::string_view v) {
        check(sqlite3_bind_text(stmt_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int i, const std::vector<uint8_t>& v) {
        check(sqlite3_bind_blob(stmt_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail("step");
        return false;
    }
    // A NULL column reads as 0. randomUsers relies on this, because MIN and MAX over an empty
    // table give NULL.
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so embedded
    // zero bytes are kept.
    std::string text(int col) {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string((const char*)t, (size_t)sqlite3_column_bytes(stmt_, col)) : "";
    }
    // SQLite returns a null pointer for a zero-length blob, which becomes an empty vector here.
    std::vector<uint8_t> blob(int col) {
        const uint8_t* b = (const uint8_t*)sqlite3_column_blob(stmt_, col);
        return b ? std::vector<uint8_t>(b, b + sqlite3_column_bytes(stmt_, col))
                 : std::vector<uint8_t>();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail("bind");
    }
    [[noreturn]] void fail(const char* what) {
        throw StoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// LIKE pattern for a prefix, with the pattern characters of the text escaped.
std::string prefixPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

class SqliteStore : public Store {
public:
    // Opens the file, creating it when missing. On failure SQLite may still hand back a handle
    // that carries the error text, so the message is read from it before the handle is closed.
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open '" + path + "': " + why);
        }
        // A busy connection waits up to 5000 ms for a lock, for example one held by the
        // checkpointer's connection, before step() fails.
        sqlite3_busy_timeout(db_, 5000);
        // A write-ahead log with normal syncs survives a killed process without losing a commit.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        exec(kSchema);
        // AUTOINCREMENT hands out one more than the seq stored for the table. Seeding seq with
        // kFirstUid - 1 (9999) when there is no row yet makes the first user 10000. A database
        // that already has a row keeps its counter.
        Statement seq(db_, "SELECT COUNT(*) FROM sqlite_sequence WHERE name='users'");
        seq.step();
        if (seq.integer(0) == 0) {
            Statement first(db_, "INSERT INTO sqlite_sequence(name, seq) VALUES('users', ?)");
            first.bind(1, kFirstUid - 1).step();
        }
        // Commits only append to the log; copying it into the database, with its syncs, is done
        // by a thread of its own so that a slow disk never stalls the server's event loop.
        exec("PRAGMA wal_autocheckpoint=0");
        checkpointer_ = std::thread([this, path]() { checkpointLoop(path); });
    }
    // Sets stop_ under the mutex and notifies, so the loop wakes at once instead of after its full
    // one-second wait. The join comes before db_ closes, so this connection is the last to close.
    ~SqliteStore() override {
        {
            std::lock_guard<std::mutex> lock(stopMutex_);
            stop_ = true;
        }
        stopChanged_.notify_all();
        if (checkpointer_.joinable()) checkpointer_.join();
        // The last connection to close checkpoints what is left.
        sqlite3_close(db_);
    }

    // bindProfile fills parameters 1 to 14, then the hash and creation time take 15 and 16. A
    // rowid outside the uint32_t range throws, because uids travel as 32-bit numbers.
    uint32_t createUser(const USER_INFO_STRUCT& u, const std::string& hash, uint32_t now) override {
        Statement s(db_, "INSERT INTO users(email, nick, first_name, last_name, zip, area_code, city,"
                         " state, country, phone, web, gender, age, info, password_hash, created)"
                         " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        bindProfile(s, u);
        s.bind(15, hash).bind(16, now).step();
        int64_t uid = sqlite3_last_insert_rowid(db_);
        if (uid <= 0 || uid > 0xffffffffLL) throw StoreError("user numbers exhausted");
        return (uint32_t)uid;
    }

    // The record is zeroed before it is filled, so fields this query does not read, pw among them,
    // stay zero. The integer columns are cast down to the width of their fields.
    std::optional<StoredUser> user(uint32_t uid) override {
        Statement s(db_, "SELECT email, nick, first_name, last_name, zip, area_code, city, state,"
                         " country, phone, web, gender, age, info, password_hash, created, last_on"
                         " FROM users WHERE uid = ?");
        s.bind(1, uid);
        if (!s.step()) return std::nullopt;
        StoredUser out;
        USER_INFO_STRUCT& u = out.uis;
        memset(&u, 0, sizeof u);
        u.uid = uid;
        using vekproto::fieldSet;
        fieldSet(u.szEmail, s.text(0));
        fieldSet(u.nick, s.text(1));
        fieldSet(u.szFirst, s.text(2));
        fieldSet(u.szLast, s.text(3));
        u.dwZip = (uint32_t)s.integer(4);
        u.wAreaCode = (uint16_t)s.integer(5);
        fieldSet(u.szCity, s.text(6));
        fieldSet(u.szState, s.text(7));
        fieldSet(u.szCountry, s.text(8));
        fieldSet(u.szPhone, s.text(9));
        fieldSet(u.szWeb, s.text(10));
        u.wGender = (uint16_t)s.integer(11);
        u.wAge = (uint16_t)s.integer(12);
        fieldSet(u.szInfo, s.text(13));
        out.passwordHash = s.text(14);
        out.created = (uint32_t)s.integer(15);
        out.lastOn = (uint32_t)s.integer(16);
        return out;
    }

    // When newHash is null, parameter 15 stays unbound, which SQLite treats as NULL. COALESCE then
    // keeps the stored hash, and only the profile fields change.
    void updateUser(const USER_INFO_STRUCT& u, const std::string* newHash) override {
        Statement s(db_, "UPDATE users SET email=?, nick=?, first_name=?, last_name=?, zip=?,"
                         " area_code=?, city=?, state=?, country=?, phone=?, web=?, gender=?, age=?,"
                         " info=?, password_hash=COALESCE(?, password_hash) WHERE uid=?");
        bindProfile(s, u);
        if (newHash) s.bind(15, *newHash);
        s.bind(16, u.uid).step();
    }

    // An unknown uid matches no row, which is not an error.
    void setLastOn(uint32_t uid, uint32_t when) override {
        Statement(db_, "UPDATE users SET last_on=? WHERE uid=?").bind(1, when).bind(2, uid).step();
    }

    uint32_t userCount() override {
        Statement s(db_, "SELECT COUNT(*) FROM users");
        s.step();
        return (uint32_t)s.integer(0);
    }

    // Builds the WHERE clause only from the fields that are set. Numbered parameters ?1 to ?6 let
    // absent ones drop out without renumbering the rest. For example, nick "bo" alone gives "nick
    // LIKE 'bo%'" and the limit. Results come in uid order, lowest first.
    std::vector<uint32_t> search(const SearchQuery& q, size_t limit) override {
        std::string sql = "SELECT uid FROM users WHERE 1=1";
        if (q.uid) sql += " AND uid = ?1";
        if (!q.email.empty()) sql += " AND email = ?2 COLLATE NOCASE";
        if (!q.nick.empty()) sql += " AND nick LIKE ?3 ESCAPE '\\'";
        if (!q.first.empty()) sql += " AND first_name LIKE ?4 ESCAPE '\\'";
        if (!q.last.empty()) sql += " AND last_name LIKE ?5 ESCAPE '\\'";
        sql += " ORDER BY uid LIMIT ?6";
        Statement s(db_, sql.c_str());
        if (q.uid) s.bind(1, q.uid);
        if (!q.email.empty()) s.bind(2, q.email);
        if (!q.nick.empty()) s.bind(3, prefixPattern(q.nick));
        if (!q.first.empty()) s.bind(4, prefixPattern(q.first));
        if (!q.last.empty()) s.bind(5, prefixPattern(q.last));
        s.bind(6, (int64_t)limit);
        std::vector<uint32_t> out;
        while (s.step()) out.push_back((uint32_t)s.integer(0));
        return out;
    }

    // Makes at most count * 4 tries; for example, a count of 5 means at most 20 lookups. The map
    // drops repeated picks and returns the uids in ascending order, so fewer than count may come
    // back.
    std::vector<uint32_t> randomUsers(size_t count) override {
        // A random point in the number range and the first user at or after it: no full scan.
        std::map<uint32_t, bool> picked;
        Statement range(db_, "SELECT MIN(uid), MAX(uid) FROM users");
        range.step();
        int64_t lo = range.integer(0), hi = range.integer(1);
        // An empty table gives MIN and MAX as NULL, read as 0, which ends here with no results.
        if (hi < lo || hi == 0) return {};
        for (size_t tries = 0; tries < count * 4 && picked.size() < count; tries++) {
            sqlite3_int64 r;
            sqlite3_randomness(sizeof r, &r);
            // r % (hi - lo + 1) spreads the start over the number range. For example, lo 10000 and
            // hi 10009 give a start from 10000 to 10009. The query then takes the first existing
            // uid at or above it.
            int64_t start = lo + (int64_t)((uint64_t)r % (uint64_t)(hi - lo + 1));
            Statement s(db_, "SELECT uid FROM users WHERE uid >= ? ORDER BY uid LIMIT 1");
            if (s.bind(1, start).step()) picked[(uint32_t)s.integer(0)] = true;
        }
        std::vector<uint32_t> out;
        for (auto& p : picked) out.push_back(p.first);
        return out;
    }

    // The returned rowid is the id that mailboxDrop later takes to delete the item.
    int64_t mailboxPut(uint32_t to, uint16_t packet, const std::vector<uint8_t>& payload,
                       uint32_t now) override {
        Statement s(db_, "INSERT INTO mailbox(recipient, packet, payload, created) VALUES(?,?,?,?)");
        s.bind(1, to).bind(2, packet).bindBlob(3, payload).bind(4, now).step();
        return sqlite3_last_insert_rowid(db_);
    }

    // AUTOINCREMENT ids only grow, so ordering by id gives the items in the order they were
    // stored.
    std::vector<MailboxItem> mailboxFor(uint32_t to) override {
        Statement s(db_, "SELECT id, packet, payload FROM mailbox WHERE recipient=? ORDER BY id");
        s.bind(1, to);
        std::vector<MailboxItem> out;
        while (s.step()) out.push_back({s.integer(0), (uint16_t)s.integer(1), s.blob(2)});
        return out;
    }

    void mailboxDrop(int64_t id) override {
        Statement(db_, "DELETE FROM mailbox WHERE id=?").bind(1, id).step();
    }

    void inviteAdd(uint32_t from, const std::string& email, uint32_t now) override {
        Statement(db_, "INSERT INTO invitations(inviter, email, created) VALUES(?,?,?)")
            .bind(1, from)
            .bind(2, email)
            .bind(3, now)
            .step();
    }

    // DISTINCT lists an inviter once, even when they invited the same address several times or
    // with different letter case.
    std::vector<uint32_t> invitersOf(const std::string& email) override {
        Statement s(db_, "SELECT DISTINCT inviter FROM invitations WHERE email = ? COLLATE NOCASE");
        s.bind(1, email);
        std::vector<uint32_t> out;
        while (s.step()) out.push_back((uint32_t)s.integer(0));
        return out;
    }

    // The (owner, grantee) primary key with OR IGNORE makes a repeated grant a no-op that keeps
    // the first creation time.
    void grantAuth(uint32_t owner, uint32_t to, uint32_t now) override {
        Statement(db_, "INSERT OR IGNORE INTO authorizations(owner, grantee, created) VALUES(?,?,?)")
            .bind(1, owner)
            .bind(2, to)
            .bind(3, now)
            .step();
    }

    bool authorized(uint32_t owner, uint32_t to) override {
        Statement s(db_, "SELECT 1 FROM authorizations WHERE owner=? AND grantee=?");
        return s.bind(1, owner).bind(2, to).step();
    }

    // REPLACE on the uid key keeps one row per user, and the newest session's row wins.
    void onlineSet(const OnlineRow& row) override {
        Statement(db_, "INSERT OR REPLACE INTO online(uid, address, status, since) VALUES(?,?,?,?)")
            .bind(1, row.uid)
            .bind(2, row.address)
            .bind(3, row.status)
            .bind(4, row.since)
            .step();
    }
    void onlineDrop(uint32_t uid) override {
        Statement(db_, "DELETE FROM online WHERE uid=?").bind(1, uid).step();
    }
    void onlineClear() override { exec("DELETE FROM online"); }
    std::vector<OnlineRow> onlineList() override {
        Statement s(db_, "SELECT uid, address, status, since FROM online ORDER BY uid");
        std::vector<OnlineRow> out;
        while (s.step())
            out.push_back({(uint32_t)s.integer(0), s.text(1), (uint16_t)s.integer(2),
                           (uint32_t)s.integer(3)});
        return out;
    }

private:
    // Runs on its own connection. If that connection cannot open, the thread returns without
    // checkpointing.
    void checkpointLoop(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, 1000);
        std::unique_lock<std::mutex> lock(stopMutex_);
        // Waits up to a second or until woken, then drops the mutex while it checkpoints so the
        // destructor can set stop_. After a stop is signalled, one more checkpoint still runs
        // before the loop checks stop_ and exits.
        while (!stop_) {
            stopChanged_.wait_for(lock, std::chrono::seconds(1));
            lock.unlock();
            // A passive checkpoint copies whatever log frames it can without waiting on readers or
            // writers, so a busy moment only delays the copy.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
        sqlite3_close(db);
    }
    // sqlite3_exec runs every statement in the text, which is how the whole schema string is
    // applied in one call. The error text SQLite allocates is freed before the throw.
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : "unknown error";
            sqlite3_free(err);
            throw StoreError("sqlite: " + why);
        }
    }
    // Binds parameters 1 to 14 in the column order that both the INSERT in createUser and the
    // UPDATE in updateUser list.
    static void bindProfile(Statement& s, const USER_INFO_STRUCT& u) {
        using vekproto::fieldText;
        s.bind(1, fieldText(u.szEmail))
            .bind(2, fieldText(u.nick))
            .bind(3, fieldText(u.szFirst))
            .bind(4, fieldText(u.szLast))
            .bind(5, u.dwZip)
            .bind(6, u.wAreaCode)
            .bind(7, fieldText(u.szCity))
            .bind(8, fieldText(u.szState))
            .bind(9, fieldText(u.szCountry))
            .bind(10, fieldText(u.szPhone))
            .bind(11, fieldText(u.szWeb))
            .bind(12, u.wGender)
            .bind(13, u.wAge)
            .bind(14, fieldText(u.szInfo));
    }
    sqlite3* db_ = nullptr;
    std::thread checkpointer_;
    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    bool stop_ = false;
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}
