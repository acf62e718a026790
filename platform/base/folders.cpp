// The current folder, temporary files and full path names.
#include "file_info.h"
#include "last_error.h"
#include "path.h"
#include "clock.h"

#include <winbase.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Copies `text` out the way the Windows string getters do: its length on success, else the size
// the buffer needs including the terminating zero.
DWORD copyOut(const std::string& text, DWORD size, LPSTR buffer) {
    // The buffer must hold the text and its terminating zero. For "/tmp/" (5 chars), size 5 writes
    // nothing and returns 6, while size 6 copies 6 bytes and returns 5. A null buffer just returns
    // the needed size.
    if (!buffer || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace
} // namespace platform

DWORD WINAPI GetCurrentDirectory(DWORD size, LPSTR buffer) {
    // A working directory longer than this buffer makes getcwd fail, and the call then reports the
    // errno.
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return platform::failWithErrno();
    return platform::copyOut(cwd, size, buffer);
}

BOOL WINAPI SetCurrentDirectory(LPCSTR name) {
    if (!name || !*name) return platform::fail(ERROR_INVALID_PARAMETER);
    std::string path = platform::resolvePath(name);
    if (chdir(path.c_str()) == 0) return TRUE;
    struct stat st;
    // ENOTDIR on an existing path means the name is a file, not a folder; any other failure is
    // mapped from errno by failOnPath.
    if (errno == ENOTDIR && stat(path.c_str(), &st) == 0) return platform::fail(ERROR_DIRECTORY);
    return platform::failOnPath(path, errno);
}

DWORD WINAPI GetTempPath(DWORD size, LPSTR buffer) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The result always ends in '/'.
    std::string path = tmp && *tmp ? tmp : "/tmp";
    if (path.back() != '/') path += '/';
    return platform::copyOut(path, size, buffer);
}

UINT WINAPI GetTempFileName(LPCSTR folderName, LPCSTR prefix, UINT unique, LPSTR out) {
    if (!folderName || !out) return platform::fail(ERROR_INVALID_PARAMETER);
    std::string folder = platform::resolvePath(folderName);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Only the first three characters of the prefix are used; a null prefix adds none.
    std::string stem = folder + std::string(prefix ? prefix : "").substr(0, 3);
    auto nameFor = [&](UINT n) {
        char hex[8];
        // Only the low 16 bits are used, in uppercase hex with no padding: 0x1A2B3 gives "A2B3".
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
        return stem + hex + ".TMP";
    };
    // With a caller-chosen number, the name is built but no file is created or checked, and the
    // low 16 bits are returned.
    if (unique != 0) {
        std::string name = nameFor(unique);
        // The name plus its zero must fit in MAX_PATH, the size out is written to.
        if (name.size() >= MAX_PATH) return platform::fail(ERROR_BUFFER_OVERFLOW);
        std::strcpy(out, name.c_str());
        return unique & 0xFFFF;
    }
    // A number is free when a file of that name can be created; start somewhere that changes.
    UINT start = static_cast<UINT>(platform::clockNowMs() ^ static_cast<UINT>(getpid())) & 0xFFFF;
    for (UINT i = 0; i < 0xFFFF; ++i) {
        // Maps start + i onto 1..0xFFFF and never 0, which asks for a free number. With start
        // 0xFFFE, i = 0 gives 0xFFFF and i = 1 wraps to 1.
        UINT n = (start + i) % 0xFFFF + 1;
        std::string name = nameFor(n);
        if (name.size() >= MAX_PATH) return platform::fail(ERROR_BUFFER_OVERFLOW);
        // O_EXCL makes the check and the claim one step; the empty file stays on disk for the
        // caller.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::strcpy(out, name.c_str());
            return n;
        }
        // Only a name already taken moves on to the next number; any other error ends the search.
        if (errno != EEXIST) return platform::failOnPath(name, errno);
    }
    // Every one of the 0xFFFF names already exists.
    return platform::fail(ERROR_FILE_EXISTS);
}

DWORD WINAPI GetFullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (!name || !*name) return platform::fail(ERROR_INVALID_NAME);
    std::string full = platform::absolutePath(platform::resolvePath(name));
    DWORD n = platform::copyOut(full, size, buffer);
    // filePart is set only when the copy succeeded (n < size). It points into buffer just past the
    // last '/', or is null when the path ends with '/'.
    if (filePart && n < size) {
        char* slash = std::strrchr(buffer, '/');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return n;
}
