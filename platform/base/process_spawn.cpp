// Starting programs: command-line splitting, the program search and the child.
#include "process_spawn.h"

#include "last_error.h"
#include "path.h"

#include <winbase.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Declared here for the case where the request carries no environment block and the child inherits
// this process's own environment.
extern char** environ;

namespace platform {
namespace {

// S_ISREG excludes folders, which can carry execute permission for search, and access(X_OK) then
// checks that this process may run the file.
bool isExecutableFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The length must exceed 4, so a name that is just ".exe" is never cut down to an empty name.
bool hasExeSuffix(const std::string& name) {
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// The file a name means inside one folder ("" for the current one): as written, or without its
// ".exe".
std::string findIn(const std::string& folder, const std::string& name) {
    // The name exactly as written is tried first, so a real file called "x.exe" wins over "x".
    std::string joined = folder.empty() ? name : folder + "/" + name;
    std::string path = resolvePath(joined.c_str());
    if (isExecutableFile(path)) return path;
    if (hasExeSuffix(joined)) {
        path = resolvePath(joined.substr(0, joined.size() - 4).c_str());
        if (isExecutableFile(path)) return path;
    }
    return std::string();
}

// Walks the block one zero-terminated string at a time and stops at the empty string that ends it.
// A block holding only the final zero gives no entries, so the child starts with an empty
// environment.
std::vector<std::string> environmentFromBlock(const char* block) {
    std::vector<std::string> entries;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        entries.emplace_back(p);
    return entries;
}

// The pointers point into the strings' own storage, so the vector must not change size or be
// destroyed before posix_spawn has used them. The list ends in the null entry that argv and envp
// need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

// For example, x\\\"y (three backslashes, then a quote) gives x\"y: 3/2 gives one backslash, and
// the odd count makes the quote literal. With two backslashes the quote opens or closes quoting
// instead.
std::vector<std::string> splitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    if (!commandLine) return args;
    const char* p = commandLine;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            size_t backslashes = 0;
            while (*p == '\\') {
                ++backslashes;
                ++p;
            }
            if (*p == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg += '"';
                } else if (quoted && p[1] == '"') {
                    arg += '"'; // a doubled quote inside quotes stands for one
                    ++p;
                } else {
                    quoted = !quoted;
                }
                ++p;
            } else {
                // Backslashes not followed by a quote are kept as they are, so c:\dir stays as
                // written.
                arg.append(backslashes, '\\');
                if (*p && (quoted || (*p != ' ' && *p != '\t'))) arg += *p++;
            }
        }
        // An argument is pushed even when empty, so "" on the command line gives an empty
        // argument.
        args.push_back(arg);
    }
    return args;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        // Only arguments holding no blank and no quote go out bare, and an empty argument is
        // written as "" so that it is not lost.
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::string programFolder() {
    char exe[4096];
    // readlink does not add a terminating zero, so the length it returns is used to build the
    // string. On failure the current folder "." stands in.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    std::string path(exe, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    // A program at the root, such as "/x", has its slash at 0 and gives "/" rather than an empty
    // folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string findProgram(const std::string& name) {
    if (name.empty()) return name;
    std::string unified = name;
    for (char& c : unified)
        if (c == '\\') c = '/';
    // A name holding a slash is resolved on its own and is never searched for in the folders.
    if (unified.find('/') != std::string::npos) return findIn("", unified);
    std::vector<std::string> folders = {programFolder(), ""};
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        // Empty PATH entries, as in "a::b" or at either end, are skipped because colon > start
        // fails for them. The loop runs up to start == size so that the last entry is taken.
        for (size_t start = 0; start <= all.size();) {
            size_t colon = all.find(':', start);
            if (colon == std::string::npos) colon = all.size();
            if (colon > start) folders.push_back(all.substr(start, colon - start));
            start = colon + 1;
        }
    }
    for (const std::string& folder : folders) {
        std::string found = findIn(folder, unified);
        if (!found.empty()) return found;
    }
    return std::string();
}

long spawnProcess(const SpawnRequest& request) {
    // With no arguments the program path itself becomes argv[0]. The argv and envp pointer lists
    // are built only after both vectors have stopped changing.
    std::vector<std::string> args = request.args;
    if (args.empty()) args.push_back(request.program);
    std::vector<std::string> env;
    if (request.environment) env = environmentFromBlock(request.environment);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each of the first three descriptors is duplicated onto 0, 1 or 2 in the child only when the
    // request sets it.
    for (int i = 0; i < 3; ++i)
        if (request.stdFds[i] >= 0)
            posix_spawn_file_actions_adddup2(&actions, request.stdFds[i], i);
    if (!request.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no signals blocked, whatever mask the calling thread had.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must already be a path.
    int err = posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(),
                          request.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        // Callers check the working folder first, so a missing file here is the program.
        setLastError(err == ENOEXEC ? ERROR_BAD_EXE_FORMAT : errorFromErrno(err));
        return -1;
    }
    return pid;
}

} // namespace platform
