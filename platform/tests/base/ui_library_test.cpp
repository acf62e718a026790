// When the Qt half of the layer loads: a program that links the core alone (vekuiprobe, beside
// the test programs) runs one scenario and reports whether Qt was in its memory before and after.
#include <gtest/gtest.h>

#include <vektest_support.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

struct LoadCase {
    const char* what;
    const char* scenario;
    const char* after; // the Qt half after the scenario: "absent" or "loaded"
};

std::string probePath() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    return self.substr(0, self.rfind('/') + 1) + "vekuiprobe";
}

// What the probe printed, with its exit status at the end.
std::string runProbe(const std::string& scenario) {
    // Message boxes answer themselves: a box really shown would load the Qt half, rightly.
    std::string command = "VEK2_MSGBOX=auto " + probePath() + " " + scenario + " 2>/dev/null";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot start " + command;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    output += "status: " + std::to_string(pclose(pipe)) + "\n";
    return output;
}

class UiLibraryLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(UiLibraryLoadTest, QtLoadsOnlyWhenNeeded) {
    ASSERT_TRUE(vektest::isExecutable(probePath())) << probePath();
    std::string expected = std::string("before: absent\nresult: ok\nafter: ") + GetParam().after +
                           "\nstatus: 0\n";
    EXPECT_EQ(runProbe(GetParam().scenario), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Loading, UiLibraryLoadTest,
    ::testing::Values(
        // Message-only windows, messages, timers and an automatic message box need no screen.
        LoadCase{"headless_program", "message-only", "absent"},
        LoadCase{"first_visible_window", "visible-window", "loaded"},
        LoadCase{"first_window_on_a_second_thread", "thread-window", "loaded"},
        // The first GDI call loads it through its forwarder, every argument intact.
        LoadCase{"first_drawing_call", "drawing", "loaded"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.what); });

} // namespace
