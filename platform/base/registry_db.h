// The registry's database: where it lives, the one connection a process keeps to it, and a thin
// statement wrapper. Every registry call runs inside withRegistry(), which holds the process-wide
// registry lock, (re)opens the database when needed and turns database failures into system error
// codes. Several processes share the file safely: write-ahead log, a busy timeout and one
// transaction per call, so a process killed mid-call leaves every committed change in place.
#pragma once

#include <windef.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry {

// $VEK2_HOME/registry.db, else $XDG_CONFIG_HOME/vek2/registry.db, else ~/.config/vek2/registry.db.
std::string databasePath();

// Raised inside a registry call when the database fails; withRegistry() maps it to a result code.
struct DbError {
    int sqliteCode;
};

// One prepared statement. As in SQLite, bound parameters count from 1 and result columns from 0.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value);
    Statement& bindText(int index, std::string_view text);
    Statement& bindBlob(int index, const void* data, size_t size);
    // Steps once: true while a row is available, false when done.
    bool step();
    void run() { step(); }

    int64_t integer(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction that rolls back unless committed. Writers take the write lock at once, so two
// processes never both read and then fail to upgrade.
class Transaction {
public:
    enum Kind { Read, Write };
    Transaction(sqlite3* db, Kind kind);
    ~Transaction();
    void commit();

private:
    sqlite3* db_;
    bool open_ = true;
};

// What a registry call sees while it holds the registry lock.
struct Session {
    sqlite3* db;
    // Changes whenever the database is opened at a different path, so that handles made for the
    // old one are recognised as stale.
    uint64_t generation;
};

// Runs body with the database open; a database failure becomes ERROR_BADDB (not a registry file),
// ERROR_CANTOPEN (cannot open or create it), ERROR_CANTREAD or ERROR_CANTWRITE.
LONG withRegistry(const std::function<LONG(Session&)>& body);

} // namespace platform::registry
