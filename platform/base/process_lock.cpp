// Lock files that carry a named mutex across processes.
#include "process_lock.h"

#include "last_error.h"
#include "window_session.h"

#include <winbase.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kHeld = 'H';
constexpr char kFree = 'F';

// Object names may hold any character; file names get the safe ones as they are and the rest as
// %XX. The session prefixes of Windows mean nothing on one desktop. Empty when there is no private
// runtime folder: lock files in a folder that others can change could be replaced or pointed
// elsewhere.
std::string fileStem(std::string name) {
    for (const char* prefix : {"Global\\", "Local\\"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::char_traits<char>::length(prefix));
    std::string folder = runtimeFolder();
    if (folder.empty()) return {};
    std::string stem = folder + "/mutex-";
    for (unsigned char c : name) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
        if (safe) {
            stem += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            stem += hex;
        }
    }
    return stem;
}

int openLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) failWithErrno();
    return fd;
}

void writeMarker(int fd, char marker) {
    if (pwrite(fd, &marker, 1, 0) != 1) return;
}

void closeFd(int fd) {
    if (fd >= 0) ::close(fd);
}

// Locks "<stem>.guard". The last closer of a name deletes the guard file, so a lock taken on a
// file that has since been deleted or replaced is dropped and taken again on the current one.
int lockGuard(const std::string& stem) {
    std::string path = stem + ".guard";
    for (;;) {
        int fd = openLockFile(path);
        if (fd < 0) return -1;
        flock(fd, LOCK_EX);
        struct stat locked, current;
        if (fstat(fd, &locked) == 0 && stat(path.c_str(), &current) == 0 &&
            locked.st_ino == current.st_ino && locked.st_dev == current.st_dev)
            return fd;
        ::close(fd);
    }
}

} // namespace

std::unique_ptr<ProcessLock> ProcessLock::open(const std::string& name, bool* existed) {
    std::string stem = fileStem(name);
    if (stem.empty()) {
        fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The guard makes "is it open anywhere, then open it" one step for all processes.
    int guard = lockGuard(stem);
    if (guard < 0) return nullptr;
    int openFd = openLockFile(stem + ".open");
    int ownFd = openFd >= 0 ? openLockFile(stem + ".own") : -1;
    std::unique_ptr<ProcessLock> lock;
    if (ownFd >= 0) {
        *existed = flock(openFd, LOCK_EX | LOCK_NB) != 0;
        flock(openFd, LOCK_SH);
        lock.reset(new ProcessLock(stem, openFd, ownFd));
    } else {
        closeFd(openFd);
    }
    ::close(guard);
    return lock;
}

bool ProcessLock::exists(const std::string& name) {
    std::string stem = fileStem(name);
    if (stem.empty()) return false;
    int fd = ::open((stem + ".open").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool open = flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return open;
}

ProcessLock::~ProcessLock() {
    if (locked_) unlock(false);
    int guard = lockGuard(stem_);
    closeFd(ownFd_);
    closeFd(openFd_);
    if (guard < 0) return;
    // The last process to close the name removes its files, so names do not pile up.
    int probe = ::open((stem_ + ".open").c_str(), O_RDWR | O_CLOEXEC);
    if (probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0) {
        for (const char* suffix : {".open", ".own", ".guard"})
            unlink((stem_ + suffix).c_str());
    }
    closeFd(probe);
    ::close(guard);
}

bool ProcessLock::tryLock() {
    if (locked_) return true;
    if (flock(ownFd_, LOCK_EX | LOCK_NB) != 0) return false;
    char marker = kFree;
    abandoned_ = pread(ownFd_, &marker, 1, 0) == 1 && marker == kHeld;
    // Should the marker not be written, a later owner merely misses an abandonment.
    writeMarker(ownFd_, kHeld);
    locked_ = true;
    return true;
}

bool ProcessLock::takeAbandoned() {
    bool was = abandoned_;
    abandoned_ = false;
    return was;
}

void ProcessLock::unlock(bool clean) {
    if (!locked_) return;
    if (clean) writeMarker(ownFd_, kFree);
    flock(ownFd_, LOCK_UN);
    locked_ = false;
    abandoned_ = false;
}

} // namespace platform
