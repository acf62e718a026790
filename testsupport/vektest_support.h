// What tests of every module may need from the operating system, in standard C++ terms: a
// temporary folder of their own, whole files, the environment, child processes, and a second run
// of the test program inside a network namespace of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vektest {

// A test case's name made from `text`: letters and digits kept, every other character an
// underscore, never empty ("empty" stands for an empty text).
std::string testName(const std::string& text);

// A new folder under the system's temporary folder, removed with everything in it at the end,
// folders a test made read-only included.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vek2-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The full name of a file in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Removes a folder with everything in it as the destructor does; for a folder that outlived
    // the object that made it (one kept across the program running itself again).
    static void removeAll(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
};

// A file's whole contents, byte for byte; empty when it cannot be read.
std::string readFile(const std::string& path);

// The path of this test program, for running it again as a child; empty when unknown.
std::string programPath();

// The value of an environment variable; empty when it is not set.
std::string environment(const char* name);
bool hasEnvironment(const char* name);
void setEnvironment(const char* name, const std::string& value);
void clearEnvironment(const char* name);

// This process's id, for names that must not clash with another test program's.
int processId();

// How a child process starts: where its output goes and what it finds in its environment. Its
// standard input is always /dev/null.
struct ChildOptions {
    std::string output;                   // standard output (and error); /dev/null when empty
    bool errorsApart = false;             // standard error to /dev/null, keeping `output` clean
    std::vector<std::string> environment; // "NAME=value" entries that win over this process's own
};

// A child process in a process group of its own; the group is ended and collected with the object.
class ChildProcess {
public:
    // Starts `argv[0]` (looked up in PATH when it names no folder) with its output (standard
    // output and error) into `logPath` (or /dev/null when empty). Check running() afterwards.
    ChildProcess(const std::vector<std::string>& argv, const std::string& logPath = "");
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // Ends the group (SIGTERM, then SIGKILL after five seconds) and collects every member.
    void stop();

private:
    int pid_ = -1;
};

// Polls in real time for something another process does; false when it does not happen within
// `seconds`.
bool waitInRealTime(const std::function<bool()>& done, int seconds);

// True when `path` names a program this process may run.
bool isExecutable(const std::string& path);

// Runs `command` with /bin/sh and waits for it: its exit code, or -1 when it could not run or
// ended by a signal.
int runCommand(const std::string& command);

// Whether this process may create network namespaces (and mount namespaces, for `withMounts`).
bool networkNamespacesAllowed(bool withMounts = false);

struct NamespaceRun {
    int status = -1; // the shell's exit status; 0 when every test inside passed
    std::string log; // what the inner run printed
};

// Runs this test program again inside a new network namespace with only loopback up, with
// `variable`=`value` in its environment and only the tests matching `filter`. Each of `files`
// (system path, contents) is mounted over that path inside a mount namespace of its own.
NamespaceRun rerunInNetworkNamespace(const std::string& variable, const std::string& value,
                                     const std::string& filter,
                                     const std::vector<std::pair<std::string, std::string>>& files = {});

} // namespace vektest
