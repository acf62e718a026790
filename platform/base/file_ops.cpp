// Whole-file and folder operations by name: delete, move, copy, folders, attributes.
#include "file_info.h"
#include "last_error.h"
#include "path.h"

#include <winbase.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

bool statPath(const std::string& path, struct stat* st) {
    return lstat(path.c_str(), st) == 0;
}

// Copies a regular file's bytes, mode and times; the target is created or, when allowed,
// replaced. Writes to a temporary name beside the target and renames it into place, so a failed
// copy never leaves a half-written target behind.
bool copyRegularFile(const std::string& from, const std::string& to, bool replace) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failOnPath(from, errno);
    struct stat st;
    fstat(in, &st);
    if (S_ISDIR(st.st_mode)) {
        close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    std::string temp = to + ".vekcopy-" + std::to_string(getpid());
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errno;
        close(in);
        return failOnPath(to, err);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    int err = errno;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    fchmod(out, st.st_mode & 07777);
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        // Only now is it decided whether an existing target may be replaced.
        ok = replace
                 ? rename(temp.c_str(), to.c_str()) == 0
                 : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return err == EEXIST ? fail(ERROR_FILE_EXISTS) : failWithErrno(err);
    }
    return true;
}

// Checks that `to` may be replaced by another file, as Windows sees it.
bool mayReplace(const std::string& to, bool replace, DWORD existsError) {
    struct stat st;
    if (!statPath(to, &st)) return true;
    if (!replace) return fail(existsError);
    if (S_ISDIR(st.st_mode) || isReadOnlyFile(st)) return fail(ERROR_ACCESS_DENIED);
    return true;
}

} // namespace
} // namespace platform

using platform::fail;
using platform::failOnPath;
using platform::resolvePath;

BOOL WINAPI DeleteFile(LPCSTR name) {
    if (!name || !*name) return fail(ERROR_PATH_NOT_FOUND);
    std::string path = resolvePath(name);
    struct stat st;
    if (!platform::statPath(path, &st)) return failOnPath(path, errno);
    if (S_ISDIR(st.st_mode) || platform::isReadOnlyFile(st)) return fail(ERROR_ACCESS_DENIED);
    if (unlink(path.c_str()) != 0) return failOnPath(path, errno);
    return TRUE;
}

BOOL WINAPI MoveFileEx(LPCSTR fromName, LPCSTR toName, DWORD flags) {
    if (!fromName || !toName) return fail(ERROR_INVALID_PARAMETER);
    std::string from = resolvePath(fromName), to = resolvePath(toName);
    struct stat st;
    if (!platform::statPath(from, &st)) return failOnPath(from, errno);
    bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    // Renaming a file to a different case of its own name is a move onto itself.
    bool sameEntry = from == to;
    if (!sameEntry &&
        !platform::mayReplace(to, replace && !S_ISDIR(st.st_mode), ERROR_ALREADY_EXISTS))
        return FALSE;
    int done = replace ? rename(from.c_str(), to.c_str())
                       : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (done == 0) return TRUE;
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (errno != EXDEV) return failOnPath(to, errno);
    // Another file system: files are copied and the original removed; folders cannot move.
    if (S_ISDIR(st.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return fail(ERROR_NOT_SAME_DEVICE);
    if (!platform::copyRegularFile(from, to, replace)) return FALSE;
    unlink(from.c_str());
    return TRUE;
}

BOOL WINAPI MoveFile(LPCSTR from, LPCSTR to) {
    // MoveFile moves files across volumes, folders only within one.
    return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CopyFile(LPCSTR fromName, LPCSTR toName, BOOL failIfExists) {
    if (!fromName || !toName) return fail(ERROR_INVALID_PARAMETER);
    std::string from = resolvePath(fromName), to = resolvePath(toName);
    struct stat st;
    if (!platform::statPath(from, &st)) return failOnPath(from, errno);
    if (!platform::mayReplace(to, !failIfExists, ERROR_FILE_EXISTS)) return FALSE;
    return platform::copyRegularFile(from, to, !failIfExists);
}

BOOL WINAPI CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES /*attributes*/) {
    if (!name || !*name) return fail(ERROR_PATH_NOT_FOUND);
    std::string path = resolvePath(name);
    if (mkdir(path.c_str(), 0777) == 0) return TRUE;
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT || errno == ENOTDIR) return fail(ERROR_PATH_NOT_FOUND);
    return platform::failWithErrno();
}

BOOL WINAPI RemoveDirectory(LPCSTR name) {
    if (!name || !*name) return fail(ERROR_PATH_NOT_FOUND);
    std::string path = resolvePath(name);
    if (rmdir(path.c_str()) == 0) return TRUE;
    if (errno == ENOTDIR) return fail(ERROR_DIRECTORY);
    if (errno == ENOTEMPTY || errno == EEXIST) return fail(ERROR_DIR_NOT_EMPTY);
    return failOnPath(path, errno);
}

DWORD WINAPI GetFileAttributes(LPCSTR name) {
    if (!name || !*name) {
        fail(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = resolvePath(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        failOnPath(path, errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    size_t slash = path.find_last_of('/');
    return platform::attributesFromStat(st,
                                        slash == std::string::npos ? path : path.substr(slash + 1));
}

BOOL WINAPI SetFileAttributes(LPCSTR name, DWORD attributes) {
    if (!name || !*name) return fail(ERROR_PATH_NOT_FOUND);
    std::string path = resolvePath(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return failOnPath(path, errno);
    // Only the read-only attribute has a POSIX meaning: the write permission bits.
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~0222 : mode | S_IWUSR;
    if (chmod(path.c_str(), mode) != 0) return platform::failWithErrno();
    return TRUE;
}
