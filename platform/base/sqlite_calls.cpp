// Loading SQLite for the registry.
#include "sqlite_calls.h"

namespace platform::registry {

const SqliteCalls* sqliteCalls() {
    // The function-local static is initialized once under C++ rules, so every caller gets the same
    // pointer, including null when loading fails.
    static const SqliteCalls* loaded = loadLazyCalls<SqliteCalls>(
        "libsqlite3.so.0", "settings (SQLite)", [](void* handle, SqliteCalls& calls) {
            return true PLATFORM_SQLITE_CALLS(PLATFORM_BIND_LAZY_CALL);
        });
    return loaded;
}

} // namespace platform::registry
