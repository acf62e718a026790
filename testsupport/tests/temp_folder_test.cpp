// The shared temporary folder: it goes away with whatever a test left in it, read-only and closed
// folders included. The removal runs as an ordinary user, since root may delete anything anyway.
#include "vektest_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Leftover {
    const char* what;
    void (*make)(const fs::path& folder);
};

void PrintTo(const Leftover& leftover, std::ostream* out) {
    *out << leftover.what;
}

void put(const fs::path& file) {
    std::ofstream(file) << "left behind";
}

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec;

const Leftover kLeftovers[] = {
    {"nothing", [](const fs::path&) {}},
    {"files in nested folders",
     [](const fs::path& f) {
         fs::create_directories(f / "a" / "b");
         put(f / "a" / "b" / "file");
         put(f / "file");
     }},
    {"a read-only file",
     [](const fs::path& f) {
         put(f / "file");
         fs::permissions(f / "file", fs::perms::owner_read);
     }},
    {"a read-only folder with a file",
     [](const fs::path& f) {
         fs::create_directory(f / "ro");
         put(f / "ro" / "file");
         fs::permissions(f / "ro", kReadOnly);
     }},
    {"a closed folder inside a read-only one",
     [](const fs::path& f) {
         fs::create_directories(f / "ro" / "closed");
         put(f / "ro" / "closed" / "file");
         fs::permissions(f / "ro" / "closed", fs::perms::none);
         fs::permissions(f / "ro", kReadOnly);
     }},
    {"the folder itself read-only",
     [](const fs::path& f) {
         put(f / "file");
         fs::permissions(f, kReadOnly);
     }},
};

class TempFolderRemoval : public ::testing::TestWithParam<Leftover> {};

// The child makes its folder inside `parent`, leaves the case's files in it and lets it go; it
// exits with 0 when the folder is gone.
[[noreturn]] void removeAsOrdinaryUser(const Leftover& leftover, const fs::path& parent) {
    const uid_t nobody = 65534;
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
    vektest::setEnvironment("TMPDIR", parent.string());
    fs::path path;
    {
        vektest::TempFolder folder("vek2-removal");
        if (folder.path().empty()) _exit(3);
        path = folder.path();
        leftover.make(path);
    }
    std::error_code error;
    bool left = fs::exists(path, error) || error;
    _exit(left ? 1 : 0);
}

TEST_P(TempFolderRemoval, LeavesNothingBehind) {
    // Open to every user, so that the child may make its folder here whoever it runs as; what it
    // cannot remove goes with this folder, with this process's rights.
    vektest::TempFolder parent("vek2-removal-parent");
    ASSERT_FALSE(parent.path().empty());
    fs::permissions(parent.path(), fs::perms::all);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) removeAsOrdinaryUser(GetParam(), parent.path());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this process cannot become an ordinary user";
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "an ordinary user cannot reach " << parent.path();
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the folder was left behind";
}

INSTANTIATE_TEST_SUITE_P(Leftovers, TempFolderRemoval, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return vektest::testName(info.param.what); });

} // namespace
