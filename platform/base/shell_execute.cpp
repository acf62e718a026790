// ShellExecute: opening documents and starting programs by name.
#include "last_error.h"
#include "path.h"
#include "process_spawn.h"

#include <shellapi.h>
#include <winbase.h>

#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>

namespace platform {
namespace {

// ShellExecute reports its outcome as an HINSTANCE-typed number rather than a real handle.
HINSTANCE result(INT_PTR code) {
    return reinterpret_cast<HINSTANCE>(code);
}

// "scheme:..." with a scheme of two or more letters; one letter would be a drive.
bool isAddress(const std::string& target) {
    size_t colon = target.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(target[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = target[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Starts a program and lets it run on its own; the reaper collects it when it ends.
bool start(const std::string& program, std::vector<std::string> args, const std::string& folder) {
    SpawnRequest request;
    request.program = program;
    request.args = std::move(args);
    request.folder = folder;
    // A negative pid means the spawn failed. The process handle is closed at once because the
    // caller never waits on the program.
    long pid = spawnProcess(request);
    if (pid < 0) return false;
    CloseHandle(processHandle(pid));
    return true;
}

HINSTANCE openWithDesktop(const std::string& target, const std::string& folder) {
    // A non-empty opener named in the environment is used instead of xdg-open.
    const char* opener = std::getenv("VEK2_OPEN");
    std::string program = findProgram(opener && *opener ? opener : "xdg-open");
    if (program.empty() || !start(program, {program, target}, folder)) {
        setLastError(ERROR_NO_ASSOCIATION);
        return result(SE_ERR_NOASSOC);
    }
    // Any value above 32 means success to ShellExecute callers.
    return result(42);
}

} // namespace
} // namespace platform

HINSTANCE WINAPI ShellExecute(HWND /*window*/, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                              LPCSTR folderName, INT /*showCommand*/) {
    using namespace platform;
    // A missing or empty verb means "open"; any verb other than open or explore has no
    // association.
    if (!file || !*file) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return result(SE_ERR_FNF);
    }
    if (verb && *verb && strcasecmp(verb, "open") != 0 && strcasecmp(verb, "explore") != 0) {
        setLastError(ERROR_NO_ASSOCIATION);
        return result(SE_ERR_NOASSOC);
    }
    std::string folder = folderName && *folderName ? resolvePath(folderName) : std::string();
    std::string target = file;
    if (isAddress(target)) return openWithDesktop(target, folder);

    // A relative name is looked for in the given folder first.
    std::string inFolder =
        folder.empty() || target[0] == '/' || target[0] == '\\' ? target : folder + "/" + target;
    // A program found beside the given folder wins. Otherwise the name is looked up as given.
    std::string program = findProgram(inFolder);
    if (program.empty() && inFolder != target) program = findProgram(target);
    if (!program.empty()) {
        std::vector<std::string> args = splitCommandLine(parameters);
        // The target is the program's first argument, followed by the split parameters.
        args.insert(args.begin(), target);
        if (!start(program, args, folder)) return result(SE_ERR_FNF);
        return result(42);
    }
    // A name that is not a program must exist as a file, which is then handed to the desktop
    // opener by absolute path.
    std::string document = resolvePath(inFolder.c_str());
    struct stat st;
    if (stat(document.c_str(), &st) != 0) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return result(SE_ERR_FNF);
    }
    return openWithDesktop(absolutePath(document), folder);
}
