// When the layer loads what it loads on first need (the Qt half, SQLite for the registry, ALSA
// for sound): a program that links the core and the test hooks (vekloadprobe, beside the test programs) runs
// one scenario and reports which of them were in its memory before and after.
#include <gtest/gtest.h>

#include <vektest_support.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string buildFolder() {
    std::string self = vektest::programPath();
    return self.substr(0, self.rfind('/') + 1);
}

std::string probePath() { return buildFolder() + "vekloadprobe"; }

// The tiny module of the module tests: a shared object without a single SQLite or ALSA call.
std::string stranger() { return buildFolder() + "../lib/vektestmodule.so"; }

// Runs the probe with its settings, sound device and libraries kept in `folder`. Returns what it
// printed, with its exit status at the end; its standard error goes to `folder`/stderr.
std::string runProbe(const std::string& scenario, const vektest::TempFolder& folder) {
    // Message boxes answer themselves: a box really shown would load the Qt half, rightly. The
    // library path lets a test put a stand-in before a system library.
    std::string command = "VEK2_MSGBOX=auto VEK2_HOME=" + folder.path().string() +
                          " VEK2_AUDIO_OUT=null LD_LIBRARY_PATH=" + folder.path().string() + " " +
                          probePath() + " " + scenario + " 2>" + folder.file("stderr");
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot start " + command;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    output += "status: " + std::to_string(pclose(pipe)) + "\n";
    return output;
}

std::string expectedOutput(const std::string& result, const std::string& after) {
    return "before: none\nresult: " + result + "\nafter: " + after + "\nstatus: 0\n";
}

struct LoadCase {
    const char* what;
    const char* scenario;
    const char* after; // what the process holds after the scenario: "none", "qt", "sqlite"...
};

class LibraryLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LibraryLoadTest, LoadsOnlyWhatTheScenarioNeeds) {
    ASSERT_TRUE(vektest::isExecutable(probePath())) << probePath();
    vektest::TempFolder folder;
    EXPECT_EQ(runProbe(GetParam().scenario, folder), expectedOutput("ok", GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Loading, LibraryLoadTest,
    ::testing::Values(
        // Message-only windows, messages, timers and an automatic message box need none of them.
        LoadCase{"headless_program", "message-only", "none"},
        // The hooks a headless test uses (clock, message-box recorder) need none of them either.
        LoadCase{"headless_test_hooks", "test-hooks", "none"},
        LoadCase{"first_visible_window", "visible-window", "qt"},
        LoadCase{"first_window_on_a_second_thread", "thread-window", "qt"},
        // The first GDI call loads it through its forwarder, every argument intact.
        LoadCase{"first_drawing_call", "drawing", "qt"},
        LoadCase{"first_registry_call", "registry", "sqlite"},
        LoadCase{"first_sound_device_call", "sound", "alsa"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.what); });

// A system library that is there but unusable: the calls that need it fail as their API reports
// a missing store or driver, the reason goes to standard error, and nothing stays loaded.
struct BrokenCase {
    const char* what;
    const char* soname; // the library a stand-in is put in front of
    bool empty;         // the stand-in is an empty file rather than a library without the calls
    const char* scenario;
    const char* result; // the probe's result: the API's error code
    const char* reason; // part of what standard error says
};

class BrokenLibraryTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLibraryTest, CallsFailCleanly) {
    ASSERT_TRUE(vektest::isExecutable(probePath())) << probePath();
    const BrokenCase& broken = GetParam();
    vektest::TempFolder folder;
    std::filesystem::path standIn = folder.path() / broken.soname;
    if (broken.empty) {
        std::ofstream(standIn).close();
    } else {
        ASSERT_TRUE(std::filesystem::exists(stranger())) << stranger();
        std::filesystem::copy_file(stranger(), standIn);
    }
    EXPECT_EQ(runProbe(broken.scenario, folder), expectedOutput(broken.result, "none"));
    EXPECT_NE(vektest::readFile(folder.file("stderr")).find(broken.reason), std::string::npos)
        << vektest::readFile(folder.file("stderr"));
}

INSTANTIATE_TEST_SUITE_P(
    Loading, BrokenLibraryTest,
    ::testing::Values(
        // ERROR_CANTOPEN: the settings store cannot be opened.
        BrokenCase{"sqlite_without_its_calls", "libsqlite3.so.0", false, "registry", "error 1011",
                   "libsqlite3.so.0 has no sqlite3_open_v2"},
        BrokenCase{"sqlite_not_a_library", "libsqlite3.so.0", true, "registry", "error 1011",
                   "cannot load the settings (SQLite) library"},
        // MMSYSERR_NODRIVER: no sound driver.
        BrokenCase{"alsa_without_its_calls", "libasound.so.2", false, "sound", "error 6",
                   "libasound.so.2 has no snd_config"},
        BrokenCase{"alsa_not_a_library", "libasound.so.2", true, "sound", "error 6",
                   "cannot load the sound (ALSA) library"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.what); });

} // namespace
