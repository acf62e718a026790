// Registry key handles. A handle names one key row of one database; the predefined roots are
// fixed values that need no opening and ignore closing. Every handle a caller passes is looked up
// in the table of open handles before it is used, so a stale or foreign value is refused with
// ERROR_INVALID_HANDLE rather than followed.
#pragma once

#include "registry_db.h"

namespace platform::registry {

HKEY openHandle(const Session& session, int64_t key);
bool isPredefinedHandle(HKEY handle);

// The key a handle names: ERROR_INVALID_HANDLE for an unknown or stale handle, ERROR_KEY_DELETED
// when its key has been deleted since it was opened.
LONG keyOfHandle(const Session& session, HKEY handle, int64_t& key);

// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is not open.
LONG closeHandle(HKEY handle);

} // namespace platform::registry
