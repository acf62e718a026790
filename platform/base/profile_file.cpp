// Reading and rewriting the INI file a profile call names.
#include "profile_file.h"

#include "last_error.h"
#include "path.h"

#include <winerror.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::profile {
namespace {

// Far beyond any settings file; a larger one is refused rather than read into memory.
constexpr off_t kLargestFile = 16 * 1024 * 1024;

// Closes a descriptor (and so drops its lock) on every path out.
class FileDescriptor {
public:
    // A negative descriptor is accepted and never closed, so a failed open needs no separate path.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole file into text; errno tells why not.
bool readFile(const std::string& path, std::string& text, DWORD& error) {
    // O_CLOEXEC keeps the descriptor, and with it any lock on it, out of programs this process
    // starts.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // errno here comes from whichever of open or fstat failed.
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        error = errorFromErrno(errno);
        return false;
    }
    // A folder can be opened read-only, so it is refused here before any read.
    if (S_ISDIR(st.st_mode)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    // The size is checked both before reading and after each chunk, because the file can grow
    // while it is being read.
    if (st.st_size > kLargestFile) {
        error = ERROR_INVALID_DATA;
        return false;
    }
    text.clear();
    char chunk[16384];
    for (;;) {
        ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errorFromErrno(errno);
            return false;
        }
        if (got == 0) return true;
        text.append(chunk, static_cast<size_t>(got));
        if (static_cast<off_t>(text.size()) > kLargestFile) {
            error = ERROR_INVALID_DATA;
            return false;
        }
    }
}

// write may take only part of the text, so the loop keeps going from where it stopped and retries
// when interrupted.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// The file itself when the name is a symbolic link, so that the link survives a rewrite.
std::string targetOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    // When realpath fails, for example on a dangling link, the name itself is used.
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes text to a new file beside path and renames it over path.
bool replaceFile(const std::string& path, const std::string& text) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file sits in the same folder, so the rename stays on one file system and
    // replaces the file in a single step.
    std::string temp = folderOf(path) + "/." + name + ".XXXXXX";
    FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    // mkostemp creates the file with mode 0600, so the old file's mode is copied, or 0644 is used
    // for a new file. fsync runs before the rename so the renamed file already holds its data.
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool written = writeAll(fd.get(), text) && fchmod(fd.get(), mode) == 0 && fsync(fd.get()) == 0;
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved around unlink so that failWithErrno reports the first failure rather than
        // any error from unlink.
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    return true;
}

} // namespace

bool load(const char* fileName, Document& document) {
    // Cleared first so that every failure leaves an empty document, as profile_file.h promises.
    document = Document();
    std::string text;
    DWORD error = ERROR_SUCCESS;
    if (!fileName || !*fileName) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!readFile(resolvePath(fileName), text, error)) {
        setLastError(error);
        return false;
    }
    document = Document::parse(text);
    return true;
}

BOOL update(const char* fileName, const std::function<bool(Document&)>& edit) {
    if (!fileName || !*fileName) return fail(ERROR_INVALID_PARAMETER);
    std::string path = targetOf(resolvePath(fileName));
    // The lock is on the folder and not on the file because the file is replaced by rename. A lock
    // on the old file would not stop a writer that opened the new one. The lock holds until folder
    // is closed on return.
    FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
    while (flock(folder.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failWithErrno();
    }
    std::string text;
    DWORD error = ERROR_SUCCESS;
    // A missing file is the only read failure that goes on, and it reads as an empty document.
    if (!readFile(path, text, error) && error != ERROR_FILE_NOT_FOUND) return fail(error);
    Document document = Document::parse(error == ERROR_FILE_NOT_FOUND ? "" : text);
    // When edit reports no change, nothing is written and the call still succeeds.
    if (!edit(document)) return TRUE;
    if (!replaceFile(path, document.text())) return failWithErrno();
    return TRUE;
}

} // namespace platform::profile
