// Where the session lives: a folder per session name under the user's runtime folder.
#include "window_session.h"

#include "registry_db.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder that only this user can use: made with mode 0700, and refused when it is a link or
// belongs to someone else (the fallback lives in /tmp, which everyone can write).
bool privateFolder(const std::string& path) {
    mkdir(path.c_str(), 0700);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::string runtimeRoot() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg && access(xdg, W_OK) == 0) return std::string(xdg) + "/vek2";
    return "/tmp/vek2-" + std::to_string(getuid());
}

std::string sessionName() {
    const char* named = std::getenv("VEK2_SESSION");
    if (named && *named) return named;
    std::string database = registry::databasePath();
    return database.substr(0, database.find_last_of('/'));
}

// Socket paths are short (108 bytes), so the session's folder is named by a hash of its name.
std::string hashed(const std::string& name) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string makeFolder() {
    std::string name = sessionName();
    if (name == "none") return {};
    std::string root = runtimeRoot();
    if (!privateFolder(root)) return {};
    std::string folder = root + "/session-" + hashed(name);
    return privateFolder(folder) ? folder : std::string();
}

} // namespace

const std::string& sessionFolder() {
    static const std::string folder = makeFolder();
    return folder;
}

} // namespace platform
