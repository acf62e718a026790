// The registry's database file and the one connection a process keeps to it.
#include "registry_db.h"

#include <winerror.h>

#include "sqlite_calls.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {
namespace {

// How long a call waits for another process's write to finish before it gives up.
constexpr int kBusyTimeoutMs = 10'000;
constexpr std::chrono::milliseconds kBusyTimeout(kBusyTimeoutMs);
constexpr int64_t kSchemaVersion = 1;

// Keys form a tree of rows; a root has parent 0, and HKEY_CLASSES_ROOT is row 4 (Software\Classes
// under HKEY_LOCAL_MACHINE). Values belong to a key; their row order is the order they were first
// written, which enumeration follows. AUTOINCREMENT keeps the id of a deleted key from being
// reused, so a handle to it can never address another key.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    class TEXT NOT NULL DEFAULT '',
    written INTEGER NOT NULL DEFAULT 0,
    UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, name));
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, 0, 'HKEY_LOCAL_MACHINE');
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(2, 0, 'HKEY_CURRENT_USER');
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(3, 1, 'Software');
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(4, 3, 'Classes');
PRAGMA user_version = 1;
)sql";

// Only reached while a connection is open, which the library's loading came before.
const SqliteCalls& sqlite() { return *sqliteCalls(); }

struct Connection {
    sqlite3* db = nullptr;
    std::string path;
    uint64_t generation = 0;
};

std::mutex gLock;
Connection gConnection;

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder() {
    std::string home = envOrEmpty("HOME");
    if (!home.empty()) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/tmp";
}

// Creates every missing folder of path (not its last component).
void createParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError{rc};
}

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite().sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

void closeConnection() {
    if (gConnection.db) sqlite().sqlite3_close_v2(gConnection.db);
    gConnection.db = nullptr;
}

void prepareSchema(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    version.step();
    int64_t found = version.integer(0);
    if (found == kSchemaVersion) return;
    if (found > kSchemaVersion) throw DbError{SQLITE_NOTADB};
    Transaction transaction(db, Transaction::Write);
    exec(db, kSchema);
    transaction.commit();
}

void configure(sqlite3* db) {
    // The write-ahead log lets readers run beside a writer and keeps every committed transaction
    // when a process dies; NORMAL syncing is enough for that (only a power cut may cost the last
    // few changes, as Windows' own lazy registry flush would).
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    prepareSchema(db);
}

void openConnection(const std::string& path) {
    if (!sqliteCalls()) throw DbError{SQLITE_CANTOPEN};
    createParentFolders(path);
    // The settings hold the account's password: the file (and the log files SQLite gives the same
    // mode) is readable by its user alone. An empty file is a valid empty database.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite().sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    gConnection.db = db;
    if (rc != SQLITE_OK) throw DbError{rc};
    sqlite().sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // While another process is switching a new database to its log, the switch here can fail as
    // busy without waiting; it is simply tried again.
    for (auto start = std::chrono::steady_clock::now();;) {
        try {
            configure(db);
            return;
        } catch (const DbError& error) {
            bool busy = (error.sqliteCode & 0xff) == SQLITE_BUSY;
            if (!busy || std::chrono::steady_clock::now() - start > kBusyTimeout) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ensureOpen() {
    std::string path = databasePath();
    if (gConnection.db && path == gConnection.path) return;
    closeConnection();
    if (path != gConnection.path) {
        gConnection.path = path;
        ++gConnection.generation;
    }
    try {
        openConnection(path);
    } catch (const DbError&) {
        // Tried afresh by the next call: the file may be fixed or its folder created meanwhile.
        closeConnection();
        throw;
    }
}

struct ErrorMapping {
    int sqliteCode;
    LONG result;
};

constexpr ErrorMapping kErrorMap[] = {
    {SQLITE_NOTADB, ERROR_BADDB},         {SQLITE_CORRUPT, ERROR_BADDB},
    {SQLITE_CANTOPEN, ERROR_CANTOPEN},    {SQLITE_PERM, ERROR_CANTOPEN},
    {SQLITE_NOMEM, ERROR_OUTOFMEMORY},    {SQLITE_BUSY, ERROR_CANTWRITE},
    {SQLITE_LOCKED, ERROR_CANTWRITE},     {SQLITE_READONLY, ERROR_CANTWRITE},
    {SQLITE_FULL, ERROR_CANTWRITE},       {SQLITE_IOERR, ERROR_CANTWRITE},
    {SQLITE_CONSTRAINT, ERROR_CANTWRITE}, {SQLITE_TOOBIG, ERROR_INVALID_PARAMETER},
};

LONG mapError(int sqliteCode) {
    int primary = sqliteCode & 0xff;
    for (const ErrorMapping& entry : kErrorMap) {
        if (entry.sqliteCode == primary) return entry.result;
    }
    return ERROR_CANTREAD;
}

// A connection must never be used or closed on both sides of a fork: SQLite's per-file lock
// bookkeeping would be shared by two processes. The connection is closed just before a fork and
// each side opens its own on its next call.
void lockForFork() {
    gLock.lock();
    closeConnection();
}
void unlockAfterFork() {
    gLock.unlock();
}

[[maybe_unused]] const int gForkHandlers =
    pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);

} // namespace

std::string databasePath() {
    std::string home = envOrEmpty("VEK2_HOME");
    if (!home.empty()) return home + "/registry.db";
    std::string config = envOrEmpty("XDG_CONFIG_HOME");
    if (config.empty()) config = homeFolder() + "/.config";
    return config + "/vek2/registry.db";
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    check(db_, sqlite().sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr));
}

Statement::~Statement() {
    sqlite().sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    check(db_, sqlite().sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bindText(int index, std::string_view text) {
    check(db_, sqlite().sqlite3_bind_text(stmt_, index, text.data(),
                                          static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, size_t size) {
    // A zero-length blob must still be a blob, not NULL, so the column constraint holds.
    static const char empty = 0;
    check(db_, sqlite().sqlite3_bind_blob(stmt_, index, size ? data : &empty,
                                          static_cast<int>(size), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step() {
    int rc = sqlite().sqlite3_step(stmt_);
    check(db_, rc);
    return rc == SQLITE_ROW;
}

int64_t Statement::integer(int column) const {
    return sqlite().sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite().sqlite3_column_text(stmt_, column));
    return bytes ? std::string(bytes, sqlite().sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::string Statement::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite().sqlite3_column_blob(stmt_, column));
    return bytes ? std::string(bytes, sqlite().sqlite3_column_bytes(stmt_, column)) : std::string();
}

Transaction::Transaction(sqlite3* db, Kind kind) : db_(db) {
    exec(db_, kind == Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (open_) sqlite().sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    exec(db_, "COMMIT");
    open_ = false;
}

LONG withRegistry(const std::function<LONG(Session&)>& body) {
    std::lock_guard<std::mutex> lock(gLock);
    try {
        ensureOpen();
        Session session{gConnection.db, gConnection.generation};
        return body(session);
    } catch (const DbError& error) {
        return mapError(error.sqliteCode);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

} // namespace platform::registry
