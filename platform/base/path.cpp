// Resolving Windows file names to paths on this system, without regard to case.
#include "path.h"

#include "last_error.h"

#include <winbase.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` without regard to case; when several differ only in
// case, the first in byte order wins so the answer never depends on the file system's order.
bool findCaseVariant(const std::string& folder, const std::string& name, std::string* found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        if (!any || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

std::vector<std::string> splitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

} // namespace

std::string resolvePath(const char* path) {
    if (!path) return std::string();
    std::string input(path);
    std::replace(input.begin(), input.end(), '\\', '/');
    if (input.empty()) return input;

    bool absolute = input[0] == '/';
    bool trailingSlash = input.size() > 1 && input.back() == '/';
    std::string out = absolute ? "/" : "";
    // Once a component matches nothing, nothing below it can exist either.
    bool searching = true;
    for (const std::string& part : splitComponents(input)) {
        std::string folder = out;
        std::string candidate = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
        if (searching && part != "." && part != ".." && !exists(candidate)) {
            std::string variant;
            if (findCaseVariant(folder, part, &variant))
                candidate = (out.empty() || out.back() == '/' ? out : out + "/") + variant;
            else
                searching = false;
        }
        out = candidate;
    }
    if (trailingSlash && out.back() != '/') out += '/';
    return out;
}

std::string absolutePath(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return path;
        full = std::string(cwd) + "/" + full;
    }
    std::vector<std::string> kept;
    for (const std::string& part : splitComponents(full)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    // Built with single-character appends: GCC 12 at -O3 misreads the inlined copies of
    // '"/" + part' and of assigning "/" as overlapping (a false -Wrestrict).
    std::string out;
    for (const std::string& part : kept) {
        out += '/';
        out += part;
    }
    if (out.empty()) out.push_back('/');
    if (full.size() > 1 && full.back() == '/' && out.back() != '/') out += '/';
    return out;
}

} // namespace platform

DWORD WINAPI VekResolvePath(LPCSTR path, LPSTR out, DWORD outSize) {
    if (!path || !out) return platform::fail(ERROR_INVALID_PARAMETER);
    std::string resolved = platform::resolvePath(path);
    if (resolved.empty()) return platform::fail(ERROR_INVALID_NAME);
    if (resolved.size() >= outSize) return platform::fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    platform::setLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(resolved.size());
}
