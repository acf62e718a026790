// Starting programs: Windows command-line splitting, the program search ("x.exe" names "x"; a bare
// name is looked for in the program's folder, the current folder and then PATH) and the spawn
// that CreateProcess and ShellExecute share.
#pragma once

#include <windef.h>

#include <string>
#include <vector>

namespace platform {

// Splits a command line by the rules Windows programs use for their argv: white space separates,
// double quotes group, and backslashes escape a quote only when they come right before it.
std::vector<std::string> splitCommandLine(const char* commandLine);
// The reverse: quotes each argument where needed so that splitCommandLine gives it back.
std::string joinCommandLine(const std::vector<std::string>& args);

// The folder of the running program, without a trailing '/'.
std::string programFolder();

// The executable file a program name means, or "" when there is none.
std::string findProgram(const std::string& name);

struct SpawnRequest {
    std::string program; // a path, as findProgram returns
    std::vector<std::string> args;
    std::string folder;                // working folder; empty keeps ours
    const char* environment = nullptr; // Windows block "k=v\0k=v\0\0"; null inherits ours
    int stdFds[3] = {-1, -1, -1};      // descriptors to give the child; -1 inherits ours
};

// Starts the program; returns its process id, or -1 with the last error set.
long spawnProcess(const SpawnRequest& request);

// A handle for a started process, waitable, with its exit code kept once it ends.
HANDLE processHandle(long pid);

} // namespace platform
