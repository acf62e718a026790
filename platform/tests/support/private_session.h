// Test helper for tests that start other processes of the suite: a session of the test's own (its
// own runtime folder), so that no other test's windows or registered names come in. A process
// settles its session when the layer loads, so the program starts itself once more with the
// session's variables set before anything else runs. Define one PrivateSession at namespace scope.
#pragma once

#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace sessiontest {

class PrivateSession {
public:
    PrivateSession() {
        if (const char* folder = getenv("VEKTEST_SESSION_FOLDER")) {
            folder_ = folder;
            return;
        }
        // The folder outlives this process image: the program that runs next removes it.
        vektest::TempFolder made("vektest-session");
        if (made.path().empty()) return;
        const std::string folder = made.path().string();
        setenv("VEKTEST_SESSION_FOLDER", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("VEK2_SESSION", folder.c_str(), 1);
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            args.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        // exec failed: the folder goes with `made`, and ready() says so
    }
    ~PrivateSession() {
        if (!folder_.empty()) vektest::TempFolder::removeAll(folder_);
    }
    bool ready() const { return !folder_.empty(); }

private:
    std::string folder_;
};

// The helper program platform_window_peer, beside the test program.
inline std::string peerProgram() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_window_peer")
        .string();
}

} // namespace sessiontest
