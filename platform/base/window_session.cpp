// Where the session lives: a folder per session name under the user's runtime folder.
#include "window_session.h"

#include "registry_db.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder that only this user can use: made with mode 0700, and refused when it is a link or
// belongs to someone else (the fallback lives in the temporary folder, which everyone can write).
// `why` says what is wrong with a refused one.
bool privateFolder(const std::string& path, std::string* why = nullptr) {
    mkdir(path.c_str(), 0700);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (why) *why = std::string("cannot make it: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0) return true;
    if (why) {
        *why = !S_ISDIR(info.st_mode)    ? "it is not a folder of its own (a link or a file)"
               : info.st_uid != getuid() ? "it belongs to another user"
                                         : "other users may use it (its mode is not 0700)";
    }
    return false;
}

// Says once per folder why it was refused: everything kept there is unavailable without it.
void reportRefused(const std::string& folder, const std::string& why) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert(folder).second) return;
    std::fprintf(stderr,
                 "vek2: the runtime folder %s is refused: %s; named objects and other programs' "
                 "windows are unavailable\n",
                 folder.c_str(), why.c_str());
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
    std::string root = runtimeFolder();
    if (root.empty()) return {};
    std::string folder = root + "/session-" + hashed(name);
    return privateFolder(folder) ? folder : std::string();
}

} // namespace

std::string runtimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (xdg && *xdg && access(xdg, W_OK) == 0) {
        folder = std::string(xdg) + "/vek2";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        folder = base + "/vek2-" + std::to_string(getuid());
    }
    std::string why;
    if (privateFolder(folder, &why)) return folder;
    reportRefused(folder, why);
    return {};
}

const std::string& sessionFolder() {
    static const std::string folder = makeFolder();
    return folder;
}

} // namespace platform
