// The operating-system side of the shared test help: folders, environment, processes, namespaces.
#include "vektest_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, which ChildProcess copies into each child's environment.
extern char** environ;

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace vektest {

namespace {

// Quoted for sh -c '...' inside double quotes of our own making.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote closes the quoted run, adds an escaped quote and reopens the run: it's becomes
        // 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

} // namespace

// Turns every character that is not a letter or digit into an underscore, so "a read-only file"
// becomes "a_read_only_file"; empty text gets the name "empty".
std::string testName(const std::string& text) {
    if (text.empty()) return "empty";
    std::string name;
    for (unsigned char c : text)
        name += (std::isalnum(c) ? static_cast<char>(c) : '_');
    return name;
}

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX and makes the folder; on failure path_ stays empty, which
    // callers check and the destructor skips.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
    if (!path_.empty()) removeAll(path_);
}

void TempFolder::removeAll(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (!error) return;
    // A test may leave folders it made read-only (or closed): each gets its owner's rights back
    // before the iterator opens it, and the removal runs again.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        // Symlinked folders are skipped so that the rights of folders outside the tree are not
        // changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    // The second attempt's error is not reported further.
    fs::remove_all(path, error);
}

std::string environment(const char* name) {
    const char* value = getenv(name);
    // An unset variable reads as empty; hasEnvironment tells that apart from a variable set to
    // nothing.
    return value ? value : "";
}

bool hasEnvironment(const char* name) {
    return getenv(name) != nullptr;
}

void setEnvironment(const char* name, const std::string& value) {
    // The 1 makes setenv replace a value that is already set.
    setenv(name, value.c_str(), 1);
}

void clearEnvironment(const char* name) {
    unsetenv(name);
}

int processId() {
    return static_cast<int>(getpid());
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logPath)
    : ChildProcess(argv, ChildOptions{logPath}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    // With no arguments no child is started.
    if (argv.empty()) return;
    // Some servers leave helpers that outlive their main process by a moment; as their
    // subreaper this process can collect them too, instead of leaving them to init.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Everything the child needs is made before the fork: between fork and exec only calls that
    // are safe in a copy of a threaded process may run.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Given variables come first, then each inherited one whose name none of them sets; with
    // PATH=/x given, the inherited PATH is dropped.
    std::vector<std::string> variables = options.environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // An entry without '=' makes find return npos, so the whole entry counts as its name.
        std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& given : options.environment)
            overridden = overridden || given.compare(0, name.size() + 1, name + "=") == 0;
        if (!overridden) variables.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string output = options.output.empty() ? "/dev/null" : options.output;
    pid_t pid = fork();
    if (pid == 0) {
        // The group is set both here and in the parent, so it exists whichever side runs first,
        // before stop() signals -pid_.
        setpgid(0, 0); // the child and its helpers form a group of their own
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) {
            dup2(in, 0);
            close(in);
        }
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            // With errorsApart, stderr is sent to /dev/null below instead of the output file.
            if (!options.errorsApart) dup2(out, 2);
            close(out);
        }
        if (options.errorsApart) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 2);
                close(null);
            }
        }
        execvpe(pointers[0], pointers.data(), envp.data());
        // 127 is the exit status a shell gives for a command it could not run.
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    pid_ = pid;
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child lives; once it has ended, this call reaps it.
    return waitpid(pid_, &status, WNOHANG) == 0;
}

// Ends the whole group: SIGTERM first, then SIGKILL every 5 seconds until waitpid finds no member
// left to reap.
void ChildProcess::stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(-pid_, &status, WNOHANG);
        if (ended < 0) break; // none of the group is left
        // Loops again at once to reap any further members that have already ended.
        if (ended > 0) continue;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid_, SIGKILL);
            deadline += std::chrono::seconds(5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

bool waitInRealTime(const std::function<bool()>& done, int seconds) {
    // Checks 20 times a second, so 20 seconds means 400 checks, plus one last check after the
    // final sleep.
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool isExecutable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

int runCommand(const std::string& command) {
    int status = system(command.c_str());
    // Gives -1 when system fails or the command ends by a signal, and otherwise the command's exit
    // code.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool networkNamespacesAllowed(bool withMounts) {
    // True when unshare exits with 0, that is when this user may make the namespaces.
    return system(withMounts ? "unshare -n -m true >/dev/null 2>&1"
                             : "unshare -n true >/dev/null 2>&1") == 0;
}

NamespaceRun rerunInNetworkNamespace(const std::string& variable, const std::string& value,
                                     const std::string& filter,
                                     const std::vector<std::pair<std::string, std::string>>& files) {
    NamespaceRun run;
    TempFolder folder("vek2-ns");
    // The script runs in the new namespace: it brings up loopback, bind-mounts each file over its
    // target, then execs this program with the variable set, running only the tests that match the
    // filter.
    std::string inner = "ip link set lo up";
    int n = 0;
    for (const auto& [target, contents] : files) {
        fs::path copy = folder.path() / ("file" + std::to_string(n++));
        std::ofstream(copy) << contents;
        inner += " && mount --bind " + copy.string() + " " + target;
    }
    std::string self = programPath();
    inner += " && " + variable + "=" + shellQuoted(value) + " exec " + self +
             " --gtest_filter=" + shellQuoted(filter);
    fs::path log = folder.path() / "log";
    // -m is added only when there are files to mount; all output goes to the log, which is read
    // before the folder is removed on return.
    std::string command = std::string("unshare -n") + (files.empty() ? "" : " -m") + " sh -c " +
                          shellQuoted(inner) + " >" + log.string() + " 2>&1";
    // The status is system()'s raw wait status, not decoded.
    run.status = system(command.c_str());
    run.log = readFile(log.string());
    return run;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened yields an empty string.
    return bytes.str();
}

std::string programPath() {
    std::error_code error;
    // The path of the running program, or empty if /proc cannot be read.
    return fs::read_symlink("/proc/self/exe", error).string();
}

} // namespace vektest
