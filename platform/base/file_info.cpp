// File objects behind handles, with Windows attributes and times from stat.
#include "file_info.h"

#include "last_error.h"

#include <winbase.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

// For "/a/b" this returns "/a", for "/a" it returns "/", and for a bare name it returns "." (the
// current folder).
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// The name is removed before the descriptor is closed; the data stays reachable through any other
// open descriptor until those close too.
FileObject::~FileObject() {
    if (deleteOnClose) unlink(path.c_str());
    close(fd);
}

std::shared_ptr<FileObject> fileOf(HANDLE handle) {
    auto file = lookupHandleAs<FileObject>(handle);
    if (!file) setLastError(ERROR_INVALID_HANDLE);
    return file;
}

FILETIME fileTimeFromTimespec(const struct timespec& ts) {
    // Adds the 1601-to-1970 offset to the time in 100 ns units: one second after 1970 gives
    // 116444736000000000 + 10000000. Anything before 1601 clamps to 0.
    int64_t ticks =
        kUnixEpochAsFileTime + static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
    if (ticks < 0) ticks = 0;
    return FILETIME{static_cast<DWORD>(ticks),
                    static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32)};
}

struct timespec timespecFromFileTime(const FILETIME& ft) {
    int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        kUnixEpochAsFileTime;
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ticks / 10'000'000);
    ts.tv_nsec = static_cast<long>(ticks % 10'000'000) * 100;
    // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For
    // -1500000 ticks the result is 0 s and -150000000 ns, corrected to -1 s and 850000000 ns,
    // keeping tv_nsec in 0..999999999.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1'000'000'000;
        --ts.tv_sec;
    }
    return ts;
}

DWORD attributesFromStat(const struct stat& st, const std::string& name) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    // The size check excludes "." and the comparison excludes "..", so only real dot-names count
    // as hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    // A writable, visible, non-folder entry reports FILE_ATTRIBUTE_NORMAL rather than 0.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool isReadOnlyFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

DWORD missingError(const std::string& resolvedPath) {
    struct stat st;
    std::string folder = folderOf(resolvedPath);
    // Only the immediate folder is checked: "/tmp/x/y" gives ERROR_FILE_NOT_FOUND when /tmp/x
    // exists and ERROR_PATH_NOT_FOUND when it does not.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                 : ERROR_PATH_NOT_FOUND;
}

BOOL failOnPath(const std::string& resolvedPath, int err) {
    // ENOTDIR, a non-folder in the middle of the path, is treated like a missing entry.
    if (err == ENOENT || err == ENOTDIR) return fail(missingError(resolvedPath));
    return failWithErrno(err);
}

FILETIME creationTime(int dirFd, const char* path, const struct stat& st) {
    struct statx sx;
    // An empty path makes statx look at dirFd itself, which is how GetFileTime asks about an open
    // file; a named path is not followed if it is a symlink.
    int flags = *path ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    // Falls back to the last write time when statx fails or the file system reports no birth time.
    if (statx(dirFd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts {
            sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec)
        };
        return fileTimeFromTimespec(ts);
    }
    return fileTimeFromTimespec(st.st_mtim);
}

} // namespace platform
