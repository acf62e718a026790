// Registry key handles and the predefined roots.
#include "registry_handles.h"

#include "registry_tree.h"

#include <winerror.h>
#include <winreg.h>

#include <mutex>
#include <unordered_map>

namespace platform::registry {
namespace {

// One entry per open handle; generation is the session's generation when it was opened, so a
// handle survives only while the database stays at the same path.
struct OpenKey {
    int64_t key;
    uint64_t generation;
};

struct RootKey {
    HKEY handle;
    int64_t key;
};

// Predefined handles map straight to their fixed key rows and are checked before the table, so
// they never need opening.
const RootKey kRoots[] = {
    {HKEY_LOCAL_MACHINE, kLocalMachineKey},
    {HKEY_CURRENT_USER, kCurrentUserKey},
    {HKEY_CLASSES_ROOT, kClassesRootKey},
};

std::mutex gTableLock;
// The handle value is the address of its entry, so handles stay unique while they are open.
std::unordered_map<HKEY, OpenKey*> gOpenKeys;

const RootKey* findRoot(HKEY handle) {
    for (const RootKey& root : kRoots) {
        if (root.handle == handle) return &root;
    }
    return nullptr;
}

} // namespace

// The entry is allocated before the table lock is taken and its address becomes the handle; the
// table owns it until closeHandle deletes it.
HKEY openHandle(const Session& session, int64_t key) {
    auto* entry = new OpenKey{key, session.generation};
    HKEY handle = reinterpret_cast<HKEY>(entry);
    std::lock_guard<std::mutex> lock(gTableLock);
    gOpenKeys.emplace(handle, entry);
    return handle;
}

bool isPredefinedHandle(HKEY handle) {
    return findRoot(handle) != nullptr;
}

// Roots resolve without a table lookup or existence check. Because key ids are never reused, a
// deleted key yields ERROR_KEY_DELETED instead of another row.
LONG keyOfHandle(const Session& session, HKEY handle, int64_t& key) {
    if (const RootKey* root = findRoot(handle)) {
        key = root->key;
        return ERROR_SUCCESS;
    }
    {
        std::lock_guard<std::mutex> lock(gTableLock);
        auto found = gOpenKeys.find(handle);
        if (found == gOpenKeys.end() || found->second->generation != session.generation) {
            return ERROR_INVALID_HANDLE;
        }
        key = found->second->key;
    }
    return keyExists(session.db, key) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Closing a root succeeds without effect; a second close of the same handle finds no entry and
// fails.
LONG closeHandle(HKEY handle) {
    if (isPredefinedHandle(handle)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(gTableLock);
    auto found = gOpenKeys.find(handle);
    if (found == gOpenKeys.end()) return ERROR_INVALID_HANDLE;
    delete found->second;
    gOpenKeys.erase(found);
    return ERROR_SUCCESS;
}

} // namespace platform::registry
