// Starting programs and waiting for them: exit codes, names, folders, environment.
#include "base/process_spawn.h"

#include <shellapi.h>
#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder holding small shell-script programs; the current folder stays where it is.
class Processes : public ::testing::Test {
protected:
    void SetUp() override { root_ = temp_.path().string(); }
    // Cleared after every test, because the opener tests set it and the failure test points it at
    // a missing program.
    void TearDown() override { unsetenv("VEK2_OPEN"); }

    // Writes a shell script with a shebang line into the scratch folder and makes it executable.
    // The full path is returned.
    std::string script(const char* name, const std::string& body) {
        std::string path = root_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    // Makes a named pipe that is readable only by its owner and returns its path.
    std::string fifo(const char* name) {
        std::string path = root_ + "/" + name;
        mkfifo(path.c_str(), 0600);
        return path;
    }
    // Reads everything a child writes into the FIFO; blocks until the child opens and closes it.
    static std::string drain(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs a command line to its end and returns its exit code.
    static DWORD run(const char* commandLine, const char* folder = nullptr,
                     const char* environment = nullptr) {
        // The copy exists because CreateProcess takes a writable command-line buffer.
        std::string line = commandLine;
        STARTUPINFO si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // A failed start returns 0xBADBAD, which no case expects, so the check fails on that
        // value.
        if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0,
                           const_cast<char*>(environment), folder, &si, &pi))
            return 0xBADBAD;
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        // Both handles that CreateProcess returns are closed, thread first.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    }

    vektest::TempFolder temp_{"vek-proc"};
    std::string root_;
};

TEST_F(Processes, ExitCodesComeBackThroughTheWaitableHandle) {
    EXPECT_EQ(run("sh -c \"exit 7\""), 7u);
    EXPECT_EQ(run("sh -c \"exit 0\""), 0u);
    // Death by signal 9 comes back as 128 + 9 = 137, never as 0.
    EXPECT_EQ(run("sh -c \"kill -9 $$\""), 128u + 9) << "a crash is not a success";
}

TEST_F(Processes, ExeSuffixAndCaseNameTheProgram) {
    script("tool", "exit 3");
    // The lowercase script "tool" is found through a backslash path, an upper-case name and an
    // .EXE suffix.
    std::string line = root_ + "\\TOOL.EXE";
    EXPECT_EQ(run(line.c_str()), 3u);
}

TEST_F(Processes, WorkingFolderEnvironmentAndArguments) {
    mkdir((root_ + "/Work").c_str(), 0755);
    // The script records its working folder and its arguments, each followed by '|', and exits
    // with 9.
    std::string tool = script("check", "pwd > where.txt; printf '%s|' \"$@\" > args.txt; exit 9");
    // The third argument is a \"quote\" inside quotes, so the script should receive a "quote".
    std::string line = "\"" + tool + "\" plain \"two words\" \"a \\\"quote\\\"\"";
    // The folder is given in upper case. pwd shows the real case, Work.
    std::string folder = root_ + "/WORK";
    EXPECT_EQ(run(line.c_str(), folder.c_str()), 9u);
    std::ifstream where(root_ + "/Work/where.txt");
    std::string pwd;
    std::getline(where, pwd);
    EXPECT_EQ(pwd, root_ + "/Work");
    std::ifstream args(root_ + "/Work/args.txt");
    std::string got;
    std::getline(args, got);
    EXPECT_EQ(got, "plain|two words|a \"quote\"|");

    // The environment block is NUL-separated. The literal's own terminating NUL supplies the
    // second NUL that ends the block.
    const char block[] = "VEK_A=one\0VEK_B=two\0";
    // The child exits 0 only when both variables from the block are visible to it.
    EXPECT_EQ(run("sh -c \"test \\\"$VEK_A$VEK_B\\\" = onetwo\"", nullptr, block), 0u);
}

TEST_F(Processes, StandardHandlesCanBeFiles) {
    std::string out = root_ + "/out.txt";
    HANDLE file = CreateFile(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFO si{};
    si.cb = sizeof si;
    // Only standard output is set, and inheritance is turned on in the call so the child can use
    // the file.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = file;
    PROCESS_INFORMATION pi{};
    char line[] = "sh -c \"echo hello\"";
    ASSERT_TRUE(
        CreateProcess(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(file);
    // The file is read only after the child has ended.
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "hello");
}

TEST_F(Processes, FailuresReportWindowsErrors) {
    STARTUPINFO si{};
    PROCESS_INFORMATION pi{};
    char missing[] = "no-such-program-here.exe";
    EXPECT_FALSE(
        CreateProcess(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // A missing program reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    char ok[] = "sh -c true";
    // The program exists, but a missing working folder fails the start with ERROR_DIRECTORY.
    EXPECT_FALSE(CreateProcess(nullptr, ok, nullptr, nullptr, FALSE, 0, nullptr, "/no/such/folder",
                               &si, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // An empty command line fails. No particular error code is checked for it.
    char empty[] = "";
    EXPECT_FALSE(
        CreateProcess(nullptr, empty, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
}

TEST_F(Processes, TerminateEndsARunningChildWithTheGivenCode) {
    STARTUPINFO si{};
    PROCESS_INFORMATION pi{};
    char line[] = "sleep 600";
    ASSERT_TRUE(
        CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    DWORD code = 0;
    // The exit code reads STILL_ACTIVE while the child runs.
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 55));
    // The thread handle also becomes signaled once the process has ended.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, INFINITE), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 55u);
    // Terminating again fails once the process has ended, and the recorded code stays 55.
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1)) << "already ended";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // The current-process pseudo handle still reads STILL_ACTIVE.
    GetExitCodeProcess(GetCurrentProcess(), &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
}

TEST_F(Processes, ShellExecuteRunsProgramsDirectly) {
    std::string pipe = fifo("pipe");
    // The script writes to "pipe" by a relative path, so it depends on ShellExecute running it in
    // root_.
    script("reporter", "printf '%s|' \"$@\" > pipe");
    HINSTANCE r =
        ShellExecute(nullptr, "open", "Reporter.exe", "-autorun \"x y\"", root_.c_str(), 1);
    // Values above 32 mean success for ShellExecute.
    ASSERT_GT(reinterpret_cast<INT_PTR>(r), 32);
    // drain blocks opening the FIFO until the script opens it for writing.
    EXPECT_EQ(drain(pipe), "-autorun|x y|");
}

TEST_F(Processes, ShellExecuteHandsDocumentsAndAddressesToTheOpener) {
    std::string pipe = fifo("pipe");
    // The opener named by VEK2_OPEN receives the document or address as its first argument.
    std::string opener = script("opener", "printf '%s' \"$1\" > '" + pipe + "'");
    setenv("VEK2_OPEN", opener.c_str(), 1);
    std::ofstream(root_ + "/Readme.txt") << "doc";

    HINSTANCE r = ShellExecute(nullptr, nullptr, "README.TXT", nullptr, root_.c_str(), 1);
    ASSERT_GT(reinterpret_cast<INT_PTR>(r), 32);
    // The document reaches the opener as an absolute path in its real case.
    EXPECT_EQ(drain(pipe), root_ + "/Readme.txt");

    r = ShellExecute(nullptr, "open", "http://example.invalid/page?a=1", nullptr, nullptr, 1);
    ASSERT_GT(reinterpret_cast<INT_PTR>(r), 32);
    // An address is handed to the opener unchanged.
    EXPECT_EQ(drain(pipe), "http://example.invalid/page?a=1");
}

TEST_F(Processes, ShellExecuteFailures) {
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecute(nullptr, "open", "missing.doc", nullptr, root_.c_str(), 1)),
              SE_ERR_FNF);
    std::ofstream(root_ + "/x.txt") << "x";
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecute(nullptr, "print", "x.txt", nullptr, root_.c_str(), 1)),
              SE_ERR_NOASSOC);
    // An opener that cannot be run also gives SE_ERR_NOASSOC.
    setenv("VEK2_OPEN", "/no/such/opener", 1);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecute(nullptr, "open", "x.txt", nullptr, root_.c_str(), 1)),
              SE_ERR_NOASSOC);
}

TEST(CommandLine, SplitsByWindowsRules) {
    using Args = std::vector<std::string>;
    struct Case {
        const char* line;
        Args args;
    };
    // The C++ escapes double every backslash, so "a\\\\b" in the source is a\\b on the command
    // line.
    const Case cases[] = {
        {"vek2 12345 -autorun", {"vek2", "12345", "-autorun"}},
        {"  spaced\t out  ", {"spaced", "out"}},
        {"\"C:\\Program Files\\VEK2\\vek2.exe\" -x", {"C:\\Program Files\\VEK2\\vek2.exe", "-x"}},
        {"a\\\\b \\\\\\\"c", {"a\\\\b", "\\\"c"}}, // backslashes are literal unless before "
        {"\"a\\\\\" b", {"a\\", "b"}},             // 2n backslashes + quote: n and a quote
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},    // doubled quotes inside quotes
        {"ab\"c d\"e", {"abc de"}},                // quotes in the middle of a word
        {"\"\"", {""}},                            // an empty argument
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::splitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, JoinRoundTripsThroughSplit) {
    const std::vector<std::string> args = {
        "prog", "", "two words", "quote\"d", "trail\\", "back\\slash", "\\\"", "tab\there"};
    EXPECT_EQ(platform::splitCommandLine(platform::joinCommandLine(args).c_str()), args);
    // This program's own command line starts with the program it runs.
    char exe[4096];
    DWORD n = GetModuleFileName(nullptr, exe, sizeof exe);
    // The program's base name is taken after the last '/'.
    std::string name = std::string(exe, n).substr(std::string(exe, n).find_last_of('/') + 1);
    auto self = platform::splitCommandLine(GetCommandLine());
    ASSERT_FALSE(self.empty());
    // Only the end of the first argument is compared, since it may carry a path in front of the
    // name.
    EXPECT_EQ(self[0].substr(self[0].size() - name.size()), name) << GetCommandLine();
}

TEST(Environment, VariablesFollowTheWindowsBufferRules) {
    ASSERT_TRUE(SetEnvironmentVariable("VEK_TEST_VAR", "value"));
    char buf[16];
    // The length returned does not count the terminating NUL.
    EXPECT_EQ(GetEnvironmentVariable("VEK_TEST_VAR", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "value");
    // When the buffer is too small, the size returned includes room for the NUL: 5 + 1 = 6.
    EXPECT_EQ(GetEnvironmentVariable("VEK_TEST_VAR", buf, 5), 6u) << "too small: size needed";
    // A null value deletes the variable.
    ASSERT_TRUE(SetEnvironmentVariable("VEK_TEST_VAR", nullptr));
    EXPECT_EQ(GetEnvironmentVariable("VEK_TEST_VAR", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    // A name containing '=' is rejected.
    EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
}

} // namespace
