// What the file calls share: file objects behind handles, Windows attributes and times from stat
// data, and Windows' errors for failed path operations.
#pragma once

#include "kernel_object.h"

#include <windef.h>

#include <string>
#include <sys/stat.h>

namespace platform {

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, bool deleteOnClose)
        : fd(fd), path(std::move(path)), deleteOnClose(deleteOnClose) {}
    ~FileObject() override;

    const int fd;
    const std::string path;
    const bool deleteOnClose;
};

// The file behind a handle; null with ERROR_INVALID_HANDLE set when it is none.
std::shared_ptr<FileObject> fileOf(HANDLE handle);

FILETIME fileTimeFromTimespec(const struct timespec& ts);
struct timespec timespecFromFileTime(const FILETIME& ft);

// Windows attributes of an entry: read-only when its owner may not write it, hidden when its name
// starts with a dot.
DWORD attributesFromStat(const struct stat& st, const std::string& name);

// A regular file its owner may not write: Windows refuses to write, replace or delete it, which
// POSIX would allow its owner (and root) to do.
bool isReadOnlyFile(const struct stat& st);

// The error for a path that could not be used because something is missing: ERROR_FILE_NOT_FOUND
// when its folder exists, ERROR_PATH_NOT_FOUND when the folder does not.
DWORD missingError(const std::string& resolvedPath);
// Sets the last error for a failed path operation from errno and returns FALSE.
BOOL failOnPath(const std::string& resolvedPath, int err);

// The creation time (birth time where the file system keeps one, else the last write time).
FILETIME creationTime(int dirFd, const char* path, const struct stat& st);

} // namespace platform
