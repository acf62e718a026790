// Test helper for tests that need a real X server: an Xvfb of the test's own, and xdotool scripts
// run on a helper thread while the test's thread pumps its messages.
#pragma once

#include <windows.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace xvfbtest {

// Xvfb on a display it picks itself; -displayfd tells us which once it accepts clients.
class XServer {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) return false;
        // The number and its line end may come in separate writes: read the whole line, so the
        // server never writes into a closed pipe (which ends it).
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

inline constexpr UINT kScriptDone = WM_APP + 1;
inline constexpr UINT_PTR kGiveUpTimer = 1;

// Runs an xdotool script on a helper thread while this thread pumps messages, until the script
// has ended and `done()` holds, or the time-out timer fires.
template <typename Done> int runScript(const std::string& script, Done done) {
    DWORD gui = GetCurrentThreadId();
    std::thread helper([script, gui] {
        int rc = std::system(script.c_str());
        PostThreadMessage(gui, kScriptDone, static_cast<WPARAM>(rc), 0);
    });
    SetTimer(nullptr, kGiveUpTimer, 20000, nullptr);
    int rc = -1;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kScriptDone) rc = static_cast<int>(msg.wParam);
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (rc != -1 && done()) break;
    }
    KillTimer(nullptr, kGiveUpTimer);
    helper.join();
    return rc;
}

inline bool haveTool(const char* name) {
    std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}


} // namespace xvfbtest
