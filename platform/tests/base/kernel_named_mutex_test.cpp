// Named mutexes between real processes: a forked child creates and owns the mutex, the test
// process opens it by name and watches what happens when the child releases it or dies.
#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process id keeps runs of the suite going at the same time from sharing a mutex name.
std::string uniqueName(const char* what) {
    return std::string("VEK2 test ") + what + " - " + std::to_string(getpid());
}

// A child process that owns the named mutex until told otherwise: 'r' releases it, end of input
// ends the child.
class OwnerProcess {
public:
    // Two pipes carry one byte per message: commands go to the child and state bytes come back.
    // The fork happens after both pipes exist, so each side inherits all four ends.
    explicit OwnerProcess(const std::string& name) {
        int toChild[2], fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        pid_ = fork();
        // The child keeps only the read end of its command pipe and the write end of its reply
        // pipe, then never returns.
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            runChild(name, toChild[0], fromChild[1]);
        }
        // The parent closes the ends it does not use. Otherwise the child would never see end of
        // input once commands_ is closed.
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = toChild[1];
        replies_ = fromChild[0];
    }
    ~OwnerProcess() { finish(); }

    // Ends the child by closing its input and waits for it.
    void finish() {
        // Closing commands_ is what makes the child's read loop end. waitpid then reaps it. The -1
        // resets make a second call, and the destructor's call, do nothing.
        if (commands_ >= 0) close(commands_);
        if (replies_ >= 0) close(replies_);
        commands_ = replies_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Returns 0 when the child has gone or the read fails, so a test comparing against 'o' or 'r'
    // fails instead of hanging.
    char reply() {
        char c = 0;
        return read(replies_, &c, 1) == 1 ? c : 0;
    }
    void send(char c) { EXPECT_EQ(write(commands_, &c, 1), 1); }
    // SIGKILL ends the child without it releasing the mutex. Setting pid_ to -1 keeps finish from
    // waiting on it again, while finish still closes the pipes.
    void kill() {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // The child reports 'o' only when it created the name fresh and owns it. A mutex that already
    // existed leaves GetLastError at ERROR_ALREADY_EXISTS and reports 'x'.
    [[noreturn]] static void runChild(const std::string& name, int in, int out) {
        HANDLE mutex = CreateMutex(nullptr, TRUE, name.c_str());
        char state = mutex && GetLastError() == ERROR_SUCCESS ? 'o' : 'x';
        if (write(out, &state, 1) != 1) _exit(2);
        char c;
        // Each command byte gets exactly one reply: 'r' tries a release, and any other byte just
        // echoes the current state.
        while (read(in, &c, 1) == 1) {
            if (c == 'r') state = ReleaseMutex(mutex) ? 'r' : 'x';
            if (write(out, &state, 1) != 1) _exit(2);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int replies_ = -1;
};

TEST(NamedMutex, SecondCreatorInAnotherProcessSeesAlreadyExists) {
    std::string name = uniqueName("exists");
    {
        // The inner scope lets the child end and every handle close before the checks that the
        // name is free again.
        OwnerProcess owner(name);
        ASSERT_EQ(owner.reply(), 'o');
        HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
        ASSERT_NE(mutex, nullptr);
        // Creating an existing name still returns a handle to the same object, and only
        // GetLastError tells the two apart.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_NE(opened, nullptr);
        CloseHandle(opened);
        CloseHandle(mutex);
    }
    // Once every process has closed it, the name is free again.
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE fresh = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(fresh);
}

TEST(NamedMutex, OwnershipPassesWhenTheOtherProcessReleases) {
    std::string name = uniqueName("release");
    OwnerProcess owner(name);
    ASSERT_EQ(owner.reply(), 'o');
    // Asking for initial ownership of a mutex another process holds gets neither ownership nor a
    // block.
    HANDLE mutex = CreateMutex(nullptr, TRUE, name.c_str());
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "owned by the other process, and the request for initial ownership was ignored";
    // Waiting for the 'r' reply guarantees the release happened before this process waits.
    owner.send('r');
    EXPECT_EQ(owner.reply(), 'r');
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The child ends before this process closes its handle.
    owner.finish();
    CloseHandle(mutex);
}

TEST(NamedMutex, IsAbandonedWhenTheOwnerProcessIsKilled) {
    std::string name = uniqueName("killed");
    OwnerProcess owner(name);
    ASSERT_EQ(owner.reply(), 'o');
    // Opening by name with SYNCHRONIZE access is enough to wait on the mutex.
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    owner.kill();
    // The wait that sees WAIT_ABANDONED also gives this process ownership, which is why the
    // following ReleaseMutex succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "a clean release is not abandoned";
    // This undoes the ownership taken by the zero-timeout wait just above.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(NamedMutex, SameNameInOneProcessIsOneObject) {
    std::string name = uniqueName("local");
    // This thread creates the mutex and owns it.
    HANDLE a = CreateMutex(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The second create names the same object. The two releases below undo the initial ownership
    // and the recursive wait.
    HANDLE b = CreateMutex(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "the owner may take it again";
    DWORD other = 0;
    HANDLE handles[] = {b};
    // A different thread sees the mutex held, whichever handle names it.
    std::thread([&] { other = WaitForMultipleObjects(1, handles, FALSE, 0); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
    ReleaseMutex(a);
    ReleaseMutex(b);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(NamedMutex, NamesWithAnyCharactersAreDistinct) {
    // Slashes, backslashes, escapes, a dot-dot and a Global prefix each give a separate, newly
    // created object. None of them collides with another or is rejected.
    const char* names[] = {"a/b", "a\\b", "a%2Fb", "..", "Global\\x y"};
    HANDLE handles[5];
    for (int i = 0; i < 5; ++i) {
        std::string name = uniqueName(names[i]);
        handles[i] = CreateMutex(nullptr, FALSE, name.c_str());
        ASSERT_NE(handles[i], nullptr) << names[i];
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << names[i];
    }
    for (HANDLE h : handles)
        CloseHandle(h);
}

// Without a desktop session's runtime folder the lock files live in "vek2-<uid>" in the temporary
// folder, $TMPDIR before /tmp. Anyone may put a folder of that name there first: one that is not
// private is refused with the reason on standard error, and the name fails as access denied
// rather than keeping its locks where another user could replace them.
struct RuntimeFolderCase {
    // This is used both as the test name and as part of the mutex name.
    const char* what;
    // Puts something at `path` before the first named object needs the folder; `spare` is an
    // empty private folder it may use.
    std::function<void(const std::string& path, const std::string& spare)> prepare;
    const char* refusal; // part of what standard error says, or null when the folder is used
    bool needsRoot;      // only root can give a folder to another user
};

class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeFolderCase> {
protected:
    // Both variables are saved before they change, so TearDown can put them back. Clearing
    // XDG_RUNTIME_DIR forces the fallback, and TMPDIR points into this test's own folder.
    void SetUp() override {
        if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root";
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            if (vektest::hasEnvironment(name)) saved_.push_back({name, vektest::environment(name)});
        }
        vektest::clearEnvironment("XDG_RUNTIME_DIR");
        vektest::setEnvironment("TMPDIR", temp_.path().string());
    }
    // TMPDIR is cleared first, so it stays unset when it was not set before the test.
    void TearDown() override {
        vektest::clearEnvironment("TMPDIR");
        for (const auto& [name, value] : saved_)
            vektest::setEnvironment(name.c_str(), value);
    }
    // The expected fallback folder is "vek2-" followed by the real uid, inside the temporary
    // folder.
    std::string runtimePath() const { return temp_.file("vek2-" + std::to_string(getuid())); }

    // The temporary folder exists once the fixture is constructed, before SetUp runs.
    vektest::TempFolder temp_{"vek2-runtime-fallback"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(RuntimeFolderTest, NamedObjectsUseOnlyAPrivateFolder) {
    const RuntimeFolderCase& c = GetParam();
    const std::string path = runtimePath(), spare = temp_.file("spare");
    // The spare folder is made private for every case, whether or not prepare uses it.
    ASSERT_EQ(mkdir(spare.c_str(), 0700), 0);
    // prepare is null in the case where the folder does not exist yet and must be made.
    if (c.prepare) c.prepare(path, spare);
    std::string name = uniqueName(c.what);
    // Only what the create writes to standard error is captured.
    testing::internal::CaptureStderr();
    HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
    // The error is read straight after the create, before later calls can overwrite it.
    DWORD error = GetLastError();
    std::string said = testing::internal::GetCapturedStderr();
    if (!c.refusal) {
        ASSERT_NE(mutex, nullptr) << said;
        struct stat info {};
        // lstat, not stat, so a symlink shows up as a link rather than as the folder it points to.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(std::filesystem::is_empty(path)) << "the name's lock files are there";
        EXPECT_TRUE(said.empty()) << said;
        CloseHandle(mutex);
        EXPECT_TRUE(std::filesystem::is_empty(path)) << "and go with the last handle";
        return;
    }
    // In a refused case no handle comes back, the error is access denied, and standard error
    // carries the folder path and the reason.
    EXPECT_EQ(mutex, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(said.find("vek2: the runtime folder " + path + " is refused: " + c.refusal),
              std::string::npos)
        << said;
    // In the symlink case, lock files created in the spare folder would show here.
    EXPECT_TRUE(std::filesystem::is_empty(spare)) << "nothing is left in a folder it refused";
    // A refused name was never created, so it cannot be opened either.
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    NamedMutex, RuntimeFolderTest,
    ::testing::Values(RuntimeFolderCase{"made_in_TMPDIR", nullptr, nullptr, false},
                      RuntimeFolderCase{"already_there_and_private",
                                        [](const std::string& path, const std::string&) {
                                            mkdir(path.c_str(), 0700);
                                        },
                                        nullptr, false},
                      RuntimeFolderCase{"open_to_everyone",
                                        [](const std::string& path, const std::string&) {
                                            mkdir(path.c_str(), 0700);
                                            // chmod after mkdir sets the open mode regardless of
                                            // the umask.
                                            chmod(path.c_str(), 0777);
                                        },
                                        "other users may use it", false},
                      RuntimeFolderCase{"a_link_to_a_private_folder",
                                        [](const std::string& path, const std::string& spare) {
                                            // The link points at the private spare folder, so only
                                            // the link itself fails the check.
                                            EXPECT_EQ(symlink(spare.c_str(), path.c_str()), 0);
                                        },
                                        "it is not a folder of its own", false},
                      RuntimeFolderCase{"another_users_folder",
                                        [](const std::string& path, const std::string&) {
                                            mkdir(path.c_str(), 0700);
                                            // Handing the folder to another uid needs root, which
                                            // is why this case sets needsRoot.
                                            EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
                                        },
                                        "it belongs to another user", true}),
    [](const ::testing::TestParamInfo<RuntimeFolderCase>& info) {
        // The case's name becomes the name of the generated test.
        return std::string(info.param.what);
    });

} // namespace
