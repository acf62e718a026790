// The store in one SQLite file, created on first use, written through a write-ahead log so that a
// killed process loses nothing it had acknowledged.
#pragma once

#include "store.h"

#include <memory>

// Opens (and creates when missing) the database; throws StoreError.
std::unique_ptr<Store> openSqliteStore(const std::string& path);
