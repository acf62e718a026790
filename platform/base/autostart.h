// The per-user Run key (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run) as the
// desktop session sees it: every string value there is a program started at log-in, which on an
// XDG desktop is an autostart entry ($XDG_CONFIG_HOME/autostart/vek2-run-<name>.desktop). The
// registry calls bring the entries in line whenever the key or one of its values changes.
#pragma once

#include <cstdint>

struct sqlite3;

namespace platform::registry {

// Whether `key` is the Run key. Call inside a registry transaction.
bool isRunKey(sqlite3* db, int64_t key);

// Makes the autostart entries match the Run key's values: writes an entry for each string value
// and removes the entries of values that are gone. Call without the registry lock.
void syncAutostart();

} // namespace platform::registry
