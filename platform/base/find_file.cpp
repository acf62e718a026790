// Folder searches with Windows wildcards. A search reads its folder once, sorted by name without
// regard to case, and hands the entries out one by one.
#include "file_info.h"
#include "last_error.h"
#include "path.h"

#include <winbase.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// Holds one search: FindFirstFile fills it and hands it to the handle table, FindNextFile reads
// from it, and FindClose removes it from the table.
class SearchObject : public KernelObject {
public:
    // A snapshot of the matching entries, sorted by byName; files added to or removed from the
    // folder after FindFirstFile are not seen.
    std::vector<WIN32_FIND_DATA> entries;
    // Index of the next entry to hand out; FindFirstFile consumes entry 0, so it is 1 when the
    // handle is returned.
    size_t next = 0;
};

// Folds only ASCII 'A' to 'Z'; any other byte, including non-ASCII letters, must match exactly.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' matches any run of characters, '?' exactly one; letters match without regard to case.
bool matches(const char* pattern, const char* name) {
    // star is the last '*' seen in the pattern and resume is the point in name where that star's
    // match currently ends; both stay null until a '*' appears.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Mismatch after a '*': the star takes one more character and matching restarts just
            // past it. For example, "a*c" against "abcbc" first matches the c at index 2, then
            // fails at the following b, and retries until the final c matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (*pattern == '*')
        ++pattern;
    // The name matches only if the pattern is used up as well.
    return !*pattern;
}

// Windows reads "*.*" as every name, and a pattern ending in '.' as names without an extension.
bool matchesWindowsPattern(const std::string& pattern, const char* name) {
    // "*.*" also takes names with no dot, such as "Makefile", which matches() would reject because
    // it needs a literal '.'.
    if (pattern == "*.*") return true;
    // A pattern of "*." takes "Makefile" but not "a.txt". A lone "." is excluded by the size test
    // and ".." explicitly, so those two are matched literally.
    if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
        // "." and ".." are exempt from the no-dot rule and are still tested against the pattern
        // without its trailing dot.
        if (std::strchr(name, '.') && std::strcmp(name, ".") && std::strcmp(name, ".."))
            return false;
        return matches(pattern.substr(0, pattern.size() - 1).c_str(), name);
    }
    return matches(pattern.c_str(), name);
}

// stat follows links; if that fails, lstat describes the link itself, so a dangling link is still
// listed. Returns false only when both fail, and the entry is then skipped.
bool describe(const std::string& folder, const char* name, WIN32_FIND_DATA* data) {
    std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
    // Zeroing first leaves every field not set below at zero.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = attributesFromStat(st, name);
    data->ftCreationTime = creationTime(AT_FDCWD, path.c_str(), st);
    data->ftLastAccessTime = fileTimeFromTimespec(st.st_atim);
    data->ftLastWriteTime = fileTimeFromTimespec(st.st_mtim);
    // Folders report size 0. The 64-bit size is split in two: 0x140000000 gives high 1 and low
    // 0x40000000.
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    // Because of the memset, copying at most MAX_PATH - 1 bytes keeps cFileName zero-terminated;
    // longer names are cut.
    std::strncpy(data->cFileName, name, MAX_PATH - 1);
    return true;
}

// Sorts without regard to case, then breaks ties with a byte comparison so the order is strict:
// "A" comes before "a".
bool byName(const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
    int c = strcasecmp(a.cFileName, b.cFileName);
    return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
}

} // namespace
} // namespace platform

HANDLE WINAPI FindFirstFile(LPCSTR patternPath, LPWIN32_FIND_DATA data) {
    if (!patternPath || !*patternPath || !data) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string resolved = platform::resolvePath(patternPath);
    size_t slash = resolved.find_last_of('/');
    std::string folder(".");
    std::string pattern = resolved;
    if (slash != std::string::npos) {
        // A slash at index 0 keeps the root as the folder, so "/x*" searches "/" for "x*".
        folder = resolved.substr(0, slash ? slash : 1);
        pattern = resolved.substr(slash + 1);
    }

    // A path ending in '/' leaves an empty pattern, which fails with ERROR_FILE_NOT_FOUND without
    // opening anything; a folder that cannot be opened gives ERROR_PATH_NOT_FOUND.
    DIR* dir = pattern.empty() ? nullptr : opendir(folder.c_str());
    if (!dir) {
        platform::setLastError(pattern.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<platform::SearchObject>();
    while (dirent* entry = readdir(dir)) {
        WIN32_FIND_DATA found;
        if (platform::matchesWindowsPattern(pattern, entry->d_name) &&
            platform::describe(folder, entry->d_name, &found))
            search->entries.push_back(found);
    }
    closedir(dir);
    // With no matches no handle is created.
    if (search->entries.empty()) {
        platform::setLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The sort makes the order independent of readdir.
    std::sort(search->entries.begin(), search->entries.end(), platform::byName);
    *data = search->entries[search->next++];
    platform::setLastError(ERROR_SUCCESS);
    return platform::insertHandle(search);
}

BOOL WINAPI FindNextFile(HANDLE handle, LPWIN32_FIND_DATA data) {
    auto search = platform::lookupHandleAs<platform::SearchObject>(handle);
    if (!search) return platform::fail(ERROR_INVALID_HANDLE);
    if (!data) return platform::fail(ERROR_INVALID_PARAMETER);
    // Once the entries run out, next stays where it is, so every later call fails the same way.
    if (search->next >= search->entries.size()) return platform::fail(ERROR_NO_MORE_FILES);
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
    if (!platform::lookupHandleAs<platform::SearchObject>(handle))
        return platform::fail(ERROR_INVALID_HANDLE);
    // The handle is removed only after the lookup succeeds.
    platform::removeHandle(handle);
    return TRUE;
}
