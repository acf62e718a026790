// The SQLite calls the registry makes, loaded from the system's library on the first registry
// call (lazy_library.h).
#pragma once

#include <sqlite3.h>

#include "lazy_library.h"

namespace platform::registry {

#define PLATFORM_SQLITE_CALLS(X)                                                                   \
    X(sqlite3_open_v2) X(sqlite3_close_v2) X(sqlite3_busy_timeout) X(sqlite3_exec)                 \
    X(sqlite3_prepare_v2) X(sqlite3_finalize) X(sqlite3_step) X(sqlite3_bind_int64)                \
    X(sqlite3_bind_text) X(sqlite3_bind_blob) X(sqlite3_column_int64) X(sqlite3_column_text)      \
    X(sqlite3_column_blob) X(sqlite3_column_bytes)

struct SqliteCalls {
    PLATFORM_SQLITE_CALLS(PLATFORM_LAZY_CALL)
};

// Loads SQLite once, on whichever thread asks first; null when it cannot be loaded.
const SqliteCalls* sqliteCalls();

} // namespace platform::registry
