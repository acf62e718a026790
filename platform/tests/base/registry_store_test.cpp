// The registry's database: where it lives, that it keeps what was written across re-opens and
// processes, that writers in several processes and threads lose nothing, that a writer killed
// mid-way leaves every committed value, and that a damaged file is reported and left alone.
#include <winerror.h>
#include <winreg.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Restores an environment variable when the test ends.
class SavedEnv {
public:
    // Copies the current value into value_ rather than keeping the pointer, because later setenv
    // calls may change or free the storage getenv returned; std::optional keeps "unset" apart from
    // "set to an empty string".
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) value_ = value;
    }
    // Puts back exactly what was seen at construction: the old value if there was one, otherwise
    // the variable is removed again, even if the test set it meanwhile.
    ~SavedEnv() {
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive this object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> value_;
};

// Each test gets its own temporary folder and points VEK2_HOME at it, so every registry call in
// the test opens registry.db in that folder and tests cannot see each other's data.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = temp_.path().string();
        setenv("VEK2_HOME", home_.c_str(), 1);
    }

    // Runs body in a child process; its result is the child's exit status.
    static int inChild(const std::function<int()>& body) {
        // The child leaves with _exit so it skips atexit handlers and static destructors, and
        // never returns into the test framework.
        pid_t pid = fork();
        if (pid == 0) _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // A killed child maps to 128 plus the signal, so SIGKILL gives 137; the callers only check
        // for zero.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Creates the key if it is missing, otherwise opens it, then writes four bytes as REG_DWORD;
    // the first failing code is returned, and the handle is closed even when the write fails.
    static LONG setDword(const char* path, const char* name, DWORD value) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value);
        RegCloseKey(key);
        return rc;
    }

    // The value, or the error code with the top bit set.
    static DWORD getDword(const char* path, const char* name) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
        // Setting the top bit keeps an error apart from the small values the tests store, e.g.
        // ERROR_FILE_NOT_FOUND comes back as 0x80000002.
        if (rc != ERROR_SUCCESS) return 0x80000000u | static_cast<DWORD>(rc);
        DWORD value = 0;
        DWORD size = sizeof value;
        rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? value : 0x80000000u | static_cast<DWORD>(rc);
    }

    // A key that cannot be opened counts as having no values, so a missing key shows up as a wrong
    // total rather than an error.
    static DWORD countValues(const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        DWORD values = 0;
        DWORD subkeys = 0;
        RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                        nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        return values;
    }

    vektest::TempFolder temp_{"vek2-reg"};
    // Kept as a string so tests that point VEK2_HOME elsewhere can point it back here.
    std::string home_;
};

TEST_F(RegistryStore, DatabaseLivesWhereTheEnvironmentSays) {
    // Saved after SetUp, so the destructors restore this fixture's VEK2_HOME and the real
    // XDG_CONFIG_HOME and HOME, which the cases overwrite.
    SavedEnv vekHome("VEK2_HOME"), xdg("XDG_CONFIG_HOME"), home("HOME");
    vektest::TempFolder baseFolder("vek2-reg");
    std::string base = baseFolder.path().string();
    const struct {
        const char* vekHome;
        const char* xdg;
        const char* home;
        const char* expected; // below base
    } cases[] = {
        {"/v", "/x", "/h", "/v/registry.db"},
        {nullptr, "/x", "/h", "/x/vek2/registry.db"},
        {"", "/x", "/h", "/x/vek2/registry.db"},
        {nullptr, nullptr, "/h", "/h/.config/vek2/registry.db"},
        {nullptr, "", "/h2", "/h2/.config/vek2/registry.db"},
    };
    // nullptr unsets the variable, an empty string stays empty, and anything else is placed under
    // base, e.g. "/x" becomes base + "/x", so nothing outside the temporary folder is touched.
    auto put = [&](const char* name, const char* value) {
        if (value)
            setenv(name, value[0] ? (base + value).c_str() : "", 1);
        else
            unsetenv(name);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        put("VEK2_HOME", c.vekHome);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        // The write is what opens the database, and the location must be worked out again on each
        // call, since the environment changes between cases; case two expects an empty VEK2_HOME
        // to fall through to XDG_CONFIG_HOME.
        ASSERT_EQ(setDword("Software\\VEK2", "Build", 646), ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(base + c.expected)) << "folders are created as needed";
    }
}

// Both the database and its -wal file must have every group and other permission bit clear.
TEST_F(RegistryStore, OnlyItsUserCanReadTheDatabase) {
    ASSERT_EQ(setDword("Software\\VEK2", "Build", 646), ERROR_SUCCESS);
    for (const char* name : {"registry.db", "registry.db-wal"}) {
        fs::perms perms = fs::status(home_ + "/" + name).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << name;
    }
}

// A handle opened against one database is kept while VEK2_HOME moves to an empty folder. Lookups
// then find nothing, the old handle is refused rather than read against the new file, and moving
// back shows the value was kept.
TEST_F(RegistryStore, KeepsValuesAcrossReopening) {
    ASSERT_EQ(setDword("Software\\VEK2", "CurrID", 1000), ERROR_SUCCESS);
    HKEY product = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\VEK2", 0, KEY_READ, &product),
              ERROR_SUCCESS);

    vektest::TempFolder elsewhereFolder("vek2-reg");
    std::string elsewhere = elsewhereFolder.path().string();
    setenv("VEK2_HOME", elsewhere.c_str(), 1);
    EXPECT_EQ(getDword("Software\\VEK2", "CurrID"), 0x80000000u | ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(product, "CurrID", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE)
        << "a handle into another database must not be followed";
    // Closing the stale handle still succeeds even though it can no longer be used for queries.
    EXPECT_EQ(RegCloseKey(product), ERROR_SUCCESS);

    setenv("VEK2_HOME", home_.c_str(), 1);
    EXPECT_EQ(getDword("Software\\VEK2", "CurrID"), 1000u);
}

TEST_F(RegistryStore, ProcessesSeeEachOthersWrites) {
    // setDword returns a LONG; it is folded to 0 or 1 because an exit status keeps only its low
    // eight bits.
    ASSERT_EQ(inChild([] { return setDword("Software\\VEK2\\1000", "SetAFK", 10) ? 1 : 0; }), 0);
    EXPECT_EQ(getDword("Software\\VEK2\\1000", "SetAFK"), 10u);

    ASSERT_EQ(setDword("Software\\VEK2\\1000", "SetNA", 20), ERROR_SUCCESS);
    EXPECT_EQ(inChild([] { return getDword("Software\\VEK2\\1000", "SetNA") == 20 ? 0 : 1; }), 0);
}

// Four processes write 150 uniquely named values each, 600 in all, spread over eight subkeys by i
// % 8. Spot check: writer 2 at i = 11 lands in Sub3 (11 % 8) as p2_11 with 2 * 1000 + 11 = 2011.
TEST_F(RegistryStore, ConcurrentWritersInSeveralProcessesLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 150;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t pid = fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                // Every writer also creates the same keys, so creations race as well.
                std::string path = "Software\\VEK2\\Shared\\Sub" + std::to_string(i % 8);
                std::string name = "p" + std::to_string(writer) + "_" + std::to_string(i);
                failures += setDword(path.c_str(), name.c_str(), writer * 1000 + i) != 0;
            }
            // _exit keeps the child from running the rest of the test binary after its work is
            // done.
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    DWORD total = 0;
    for (int sub = 0; sub < 8; ++sub) {
        total += countValues(("Software\\VEK2\\Shared\\Sub" + std::to_string(sub)).c_str());
    }
    EXPECT_EQ(total, static_cast<DWORD>(kWriters * kValuesEach));
    EXPECT_EQ(getDword("Software\\VEK2\\Shared\\Sub3", "p2_11"), 2011u);
}

// Four threads each write 100 values whose names carry the thread number, so exactly 400 distinct
// values must exist afterwards.
TEST_F(RegistryStore, ConcurrentThreadsShareOneConnectionSafely) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 100; ++i) {
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                failures += setDword("Software\\VEK2\\Threads", name.c_str(), i) != 0;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(countValues("Software\\VEK2\\Threads"), 400u);
}

// A child writes 628-byte values filled with the byte of their index and reports each index over a
// pipe. The parent kills it after 300 reports, drains the rest, and checks that every reported
// value reads back intact.
TEST_F(RegistryStore, AWriterKilledMidWayLosesNothingItCommitted) {
    int confirmations[2];
    ASSERT_EQ(pipe(confirmations), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(confirmations[0]);
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            _exit(1);
        }
        std::string entry(628, '\0');
        // The loop has no exit of its own; only a failed call or the SIGKILL ends it. The fill
        // byte wraps every 256, e.g. index 300 is filled with 44.
        for (uint32_t i = 0;; ++i) {
            std::fill(entry.begin(), entry.end(), static_cast<char>(i));
            std::string name = std::to_string(i);
            if (RegSetValueEx(key, name.c_str(), 0, REG_BINARY,
                              reinterpret_cast<const BYTE*>(entry.data()),
                              static_cast<DWORD>(entry.size())) != ERROR_SUCCESS) {
                _exit(1);
            }
            // Reported only once the call has returned, that is once the value is committed.
            if (write(confirmations[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    close(confirmations[1]);
    uint32_t committed = 0;
    int received = 0;
    while (received < 300 && read(confirmations[0], &committed, sizeof committed) == 4) {
        ++received;
    }
    // SIGKILL gives the writer no chance to finish or clean up, so it is normally stopped
    // mid-write.
    kill(pid, SIGKILL);
    while (read(confirmations[0], &committed, sizeof committed) == 4)
        ++received;
    close(confirmations[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was still writing when it was killed";
    // Indices arrive in order from 0, so after, say, 305 reports the last one received must be
    // 304.
    ASSERT_EQ(committed + 1, static_cast<uint32_t>(received));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (uint32_t i = 0; i <= committed; ++i) {
        std::string entry(628, '\x55');
        DWORD size = static_cast<DWORD>(entry.size());
        std::string name = std::to_string(i);
        ASSERT_EQ(RegQueryValueEx(key, name.c_str(), nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(entry.data()), &size),
                  ERROR_SUCCESS)
            << "value " << i << " of " << committed;
        ASSERT_EQ(entry, std::string(628, static_cast<char>(i)));
    }
    RegCloseKey(key);
    // The killed process cannot release anything itself, so a successful write here shows its
    // leftover locks do not block later writers.
    EXPECT_EQ(setDword("Software\\VEK2\\1000", "After", 1), ERROR_SUCCESS)
        << "the dead writer's locks are gone";
}

// Text is written where registry.db should be. Opening must fail with ERROR_BADDB and a null
// handle, reads must report the same error, and the file must keep every byte.
TEST_F(RegistryStore, ADamagedDatabaseIsReportedAndLeftAlone) {
    std::string file = home_ + "/registry.db";
    std::string garbage;
    for (int i = 0; i < 200; ++i)
        garbage += "this is not a settings database\n";
    std::ofstream(file, std::ios::binary) << garbage;

    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\VEK2", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(getDword("Software\\VEK2", "Build"), 0x80000000u | ERROR_BADDB);
    std::stringstream kept;
    kept << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), garbage);
}

// /dev/null is not a folder, so nothing can be created under it and the store reports
// ERROR_CANTOPEN; the next call with a usable folder must succeed, so the failure is not
// remembered.
TEST_F(RegistryStore, AnUnusableFolderIsReportedAndAGoodOneWorksAfterwards) {
    setenv("VEK2_HOME", "/dev/null/vek2", 1);
    EXPECT_EQ(setDword("Software\\VEK2", "Build", 646), ERROR_CANTOPEN);
    setenv("VEK2_HOME", home_.c_str(), 1);
    EXPECT_EQ(setDword("Software\\VEK2", "Build", 646), ERROR_SUCCESS);
}

} // namespace
