// Opening, reading and writing files through handles.
#include "file_info.h"
#include "last_error.h"
#include "path.h"

#include <winbase.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// GENERIC_ALL counts as both read and write, and a mask with neither bit, such as 0, still opens
// read-only. O_CLOEXEC keeps the descriptor out of spawned programs.
int openFlags(DWORD access) {
    bool read = access & (GENERIC_READ | GENERIC_ALL);
    bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    return (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
}

bool wantsWrite(DWORD access) {
    return access & (GENERIC_WRITE | GENERIC_ALL);
}

// Checks the disposition against what exists; on success sets the O_ flags that carry it out.
bool applyDisposition(DWORD disposition, bool exists, const struct stat& st, DWORD access,
                      int* flags) {
    // Returns false with the last error set. CREATE_NEW refuses an existing path itself and also
    // adds O_EXCL, so a file created after the stat still makes open fail.
    switch (disposition) {
    case CREATE_NEW:
        if (exists) return fail(ERROR_FILE_EXISTS);
        *flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        *flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        *flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // TRUNCATE_EXISTING without write access is refused before anything is opened.
        // OPEN_EXISTING and TRUNCATE_EXISTING add no O_CREAT, so open fails on a missing file.
        if (!wantsWrite(access)) return fail(ERROR_INVALID_PARAMETER);
        *flags |= O_TRUNC;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Checked here because open itself would succeed for the file's owner or root.
    if (exists && isReadOnlyFile(st) && (wantsWrite(access) || (*flags & O_TRUNC)))
        return fail(ERROR_ACCESS_DENIED);
    // Replacing a file needs write access to it even when the caller only asked to read.
    if ((*flags & O_TRUNC) && (*flags & O_ACCMODE) == O_RDONLY)
        *flags = (*flags & ~O_ACCMODE) | O_RDWR;
    return true;
}

} // namespace
} // namespace platform

// Resolves the name and stats it once. That one result feeds the disposition check, the folder
// check and the final ERROR_ALREADY_EXISTS report.
HANDLE WINAPI CreateFile(LPCSTR name, DWORD access, DWORD /*shareMode*/,
                         LPSECURITY_ATTRIBUTES /*attributes*/, DWORD disposition, DWORD flags,
                         HANDLE /*templateFile*/) {
    // A null or empty name fails with ERROR_PATH_NOT_FOUND before the path is resolved.
    if (!name || !*name) {
        platform::setLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = platform::resolvePath(name);
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    int openMode = platform::openFlags(access);
    if (!platform::applyDisposition(disposition, exists, st, access, &openMode))
        return INVALID_HANDLE_VALUE;
    // Folders open only with FILE_FLAG_BACKUP_SEMANTICS. Because this check comes after the
    // disposition check, CREATE_NEW on an existing folder reports ERROR_FILE_EXISTS instead.
    if (exists && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
        platform::setLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // FILE_ATTRIBUTE_READONLY in the flags creates a new file with mode 0444. The umask still
    // applies, and an existing file keeps its mode.
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = open(path.c_str(), openMode, mode);
    if (fd < 0) {
        int err = errno;
        // Another process created it between our look and the open.
        if (err == EEXIST)
            platform::setLastError(ERROR_FILE_EXISTS);
        else
            platform::failOnPath(path, err);
        return INVALID_HANDLE_VALUE;
    }
    // The FileObject now owns fd; its destructor closes it, unlinking the path first when
    // delete-on-close was asked for.
    bool deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
    HANDLE handle =
        platform::insertHandle(std::make_shared<platform::FileObject>(fd, path, deleteOnClose));
    // On success, CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS when the file was
    // there before; every other success clears the last error.
    bool reportExisting = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    platform::setLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read,
                     LPOVERLAPPED /*overlapped*/) {
    // Zeroed first so that every failure leaves 0 in the count.
    if (read) *read = 0;
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    if (!buffer && toRead) return platform::fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    // Loops until toRead bytes have arrived or read returns 0, so a short read from a pipe or
    // terminal is continued; an interrupted read is retried.
    while (total < toRead) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + total, toRead - total);
        if (n < 0 && errno == EINTR) continue;
        // A descriptor opened without read access gives EBADF, which is reported as
        // ERROR_ACCESS_DENIED.
        if (n < 0)
            return platform::fail(errno == EBADF ? ERROR_ACCESS_DENIED
                                                 : platform::errorFromErrno(errno));
        if (n == 0) break; // end of file: success with what was read
        total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                      LPOVERLAPPED /*overlapped*/) {
    if (written) *written = 0;
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    if (!buffer && toWrite) return platform::fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < toWrite) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + total, toWrite - total);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is treated as a failure as well; the bytes already written are stored
        // in the count before returning.
        if (n <= 0) {
            if (written) *written = total;
            return platform::fail(errno == EBADF ? ERROR_ACCESS_DENIED
                                                 : platform::errorFromErrno(errno));
        }
        total += static_cast<DWORD>(n);
    }
    if (written) *written = total;
    return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition,
                             DWORD method) {
    // FILE_BEGIN, FILE_CURRENT and FILE_END index this table in that order, which is why method
    // must not exceed FILE_END.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    if (method > FILE_END) return platform::fail(ERROR_INVALID_PARAMETER);
    // The target is worked out from a base first, so a move before the start fails with
    // ERROR_NEGATIVE_SEEK rather than lseek's error. At position 10, a distance of -20 from
    // FILE_CURRENT is refused.
    off_t base = method == FILE_BEGIN ? 0 : lseek(file->fd, 0, kWhence[method]);
    if (base < 0) return platform::failWithErrno();
    if (distance.QuadPart < 0 && base + distance.QuadPart < 0)
        return platform::fail(ERROR_NEGATIVE_SEEK);
    off_t position = lseek(file->fd, base + distance.QuadPart, SEEK_SET);
    if (position < 0) return platform::failWithErrno();
    if (newPosition) newPosition->QuadPart = position;
    platform::setLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    // With a high part, the two halves form one 64-bit distance: high 0 and low 0xFFFFFFFF moves
    // 4294967295 forward. Without a high part, the same low value moves 1 back.
    LARGE_INTEGER move, position;
    // Without a high part the low part is a signed 32-bit distance.
    move.QuadPart = distanceHigh
                        ? static_cast<LONGLONG>(
                              (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                              static_cast<uint32_t>(distance))
                        : distance;
    // On failure this returns INVALID_SET_FILE_POINTER and leaves *distanceHigh untouched; on
    // success the high half of the new position goes back through it.
    if (!SetFilePointerEx(handle, move, &position, method)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(position.QuadPart >> 32);
    return static_cast<DWORD>(position.QuadPart);
}

BOOL WINAPI SetEndOfFile(HANDLE handle) {
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    // Cuts or extends the file to the current position. EBADF or EINVAL, as from a descriptor not
    // open for writing, report ERROR_ACCESS_DENIED.
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0)
        return platform::fail(errno == EBADF || errno == EINVAL ? ERROR_ACCESS_DENIED
                                                                : platform::errorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    // EINVAL, from descriptors that cannot be synced, counts as success.
    if (fsync(file->fd) != 0 && errno != EINVAL) return platform::failWithErrno();
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) return platform::failWithErrno();
    if (size) size->QuadPart = st.st_size;
    // Setting ERROR_SUCCESS lets a GetFileSize caller tell a real low part of 0xFFFFFFFF from
    // INVALID_FILE_SIZE by the last error.
    platform::setLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    // Returns the low 32 bits: a file of 4294967296 bytes returns 0, with 1 in *sizeHigh.
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess,
                        LPFILETIME lastWrite) {
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) return platform::failWithErrno();
    // Passing fd and "" asks about the open file itself rather than whatever the path names now.
    if (creation) *creation = platform::creationTime(file->fd, "", st);
    if (lastAccess) *lastAccess = platform::fileTimeFromTimespec(st.st_atim);
    if (lastWrite) *lastWrite = platform::fileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE handle, const FILETIME* /*creation*/, const FILETIME* lastAccess,
                        const FILETIME* lastWrite) {
    auto file = platform::fileOf(handle);
    if (!file) return FALSE;
    // Linux keeps no settable creation time; the other two are set as given.
    struct timespec times[2];
    // UTIME_OMIT leaves a time unchanged when its pointer is null.
    times[0] = lastAccess ? platform::timespecFromFileTime(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite ? platform::timespecFromFileTime(*lastWrite) : timespec{0, UTIME_OMIT};
    if (futimens(file->fd, times) != 0) return platform::failWithErrno();
    return TRUE;
}
