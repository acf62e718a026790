// Windows of another process: the test starts platform_window_peer as a second process of its own
// session (support/private_session.h), finds its window and talks to it.
#include "support/private_session.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

sessiontest::PrivateSession gSession;

// RegisterWindowMessage hands back the same id for the same name in every process of the session,
// so the test and the peer agree on each named message without sharing constants.
UINT msg(const char* name) { return RegisterWindowMessage(name); }

// One message this process's parent window received. For WM_COPYDATA the fields are reused: wParam
// holds the record's dwData and lParam the sending window's handle.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string data; // WM_COPYDATA's bytes
};
// Global because parentProc has no per-window state; SetUp clears it so each test starts with an
// empty record.
std::vector<Heard> gHeard;

LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* copy = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        // The sender's window arrives in wParam and is stored as lParam, while dwData goes into
        // wParam, matching what the copy-data test checks.
        gHeard.push_back({message, copy->dwData, static_cast<LPARAM>(wParam),
                          std::string(static_cast<const char*>(copy->lpData), copy->cbData)});
        return TRUE;
    }
    // Pings are answered with wParam * 10 + lParam (4 and 1 give 41) and return before the
    // recording line below, so they never appear in gHeard.
    if (message == msg("VekPeerPing")) return static_cast<LRESULT>(wParam * 10 + lParam);
    // Registered messages fall in the range from 0xC000 up, so only the peer's named messages are
    // recorded; system messages go straight to DefWindowProc.
    if (message >= 0xC000) gHeard.push_back({message, wParam, lParam, {}});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class CrossProcessTest : public ::testing::Test {
protected:
    // A missing private session fails every test here rather than letting them talk to some other
    // session's windows.
    void SetUp() override {
        ASSERT_TRUE(gSession.ready());
        gHeard.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = parentProc;
        wc.lpszClassName = "VekXpParent";
        RegisterClass(&wc);
        parent_ = CreateWindowEx(0, "VekXpParent", "Test Parent", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        for (auto& child : children_) {
            // A child still running is asked to close, then waited for while messages keep being
            // dispatched, so a peer sending to this thread while it shuts down is not left
            // blocked.
            if (WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
                PostMessage(peer_, WM_CLOSE, 0, 0);
                pumpUntil([] { return false; }, child.hProcess);
            }
            CloseHandle(child.hProcess);
            CloseHandle(child.hThread);
        }
        DestroyWindow(parent_);
    }

    // Every process started here is kept in children_ so TearDown can end it and close both
    // handles, even if the test stopped early.
    PROCESS_INFORMATION spawn(const std::string& arguments) {
        std::string line = sessiontest::peerProgram() + " " + arguments;
        STARTUPINFO si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &pi));
        children_.push_back(pi);
        return pi;
    }

    // A peer serving a window of class VekXpPeer; returns its window once it listens.
    HWND startPeer(const char* title = "Peer One") {
        char parent[32];
        // The parent window's handle goes to the peer as hexadecimal text on its command line; the
        // peer posts its ready message to that window.
        std::snprintf(parent, sizeof parent, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent_)));
        peerProcess_ = spawn(std::string("serve ") + parent + " VekXpPeer \"" + title + "\"");
        // The peer's VekPeerReady carries its window in wParam; without it (the peer ended first)
        // peer_ stays null and callers' ASSERT_NE stops the test.
        const Heard* ready = waitFor(msg("VekPeerReady"));
        peer_ = ready ? reinterpret_cast<HWND>(ready->wParam) : nullptr;
        return peer_;
    }

    // Runs this thread's messages until `done` holds; false when `process` ends first.
    bool pumpUntil(const std::function<bool()>& done, HANDLE process) {
        while (!done()) {
            // Wakes on any input for this thread or on the process ending; the queue is emptied
            // either way, so sends from the peer are served while waiting.
            DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
            // An ended process stays signalled, so without this return a predicate that never
            // holds would spin for ever.
            if (woke == WAIT_OBJECT_0 && !done()) return false;
        }
        return true;
    }

    // `from` skips entries heard earlier, so a second reply of the same message is not mistaken
    // for the first one.
    const Heard* waitFor(UINT message, size_t from = 0) {
        auto find = [&]() -> const Heard* {
            for (size_t i = from; i < gHeard.size(); ++i)
                if (gHeard[i].message == message) return &gHeard[i];
            return nullptr;
        };
        pumpUntil([&] { return find() != nullptr; }, peerProcess_.hProcess);
        // Searched again because pumpUntil may have stopped on the peer's exit; then this is null.
        return find();
    }

    DWORD exitCodeOf(const PROCESS_INFORMATION& pi) {
        // A predicate that never holds means: dispatch messages until the process ends. 999 is
        // left when GetExitCodeProcess fails.
        pumpUntil([] { return false; }, pi.hProcess);
        DWORD code = 999;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }

    HWND parent_ = nullptr;
    HWND peer_ = nullptr;
    PROCESS_INFORMATION peerProcess_{};
    std::vector<PROCESS_INFORMATION> children_;
};

TEST_F(CrossProcessTest, FindWindowSeesTheOtherProcessesWindowByClassAndTitle) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(FindWindow("VekXpPeer", nullptr), peer);
    EXPECT_EQ(FindWindow(nullptr, "peer one"), peer) << "titles compare without case";
    EXPECT_EQ(FindWindow("vekxppeer", "Peer One"), peer);
    EXPECT_EQ(FindWindow("VekXpPeer", "Peer Two"), nullptr);
    EXPECT_EQ(FindWindowEx(nullptr, peer, "VekXpPeer", nullptr), nullptr) << "nothing after it";
    EXPECT_EQ(FindWindow("VekXpParent", nullptr), parent_) << "this process's windows come first";
    EXPECT_EQ(FindWindowEx(nullptr, parent_, nullptr, "Peer One"), peer);

    EXPECT_TRUE(IsWindow(peer));
    char text[64] = {};
    // Lengths count characters without the terminating zero: 9 for VekXpPeer, 8 for Peer One.
    EXPECT_EQ(GetClassName(peer, text, sizeof text), 9);
    EXPECT_STREQ(text, "VekXpPeer");
    EXPECT_EQ(GetWindowText(peer, text, sizeof text), 8);
    EXPECT_STREQ(text, "Peer One");
    EXPECT_EQ(GetWindowTextLength(peer), 8);
    DWORD process = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer, &process), 0u);
    EXPECT_EQ(process, peerProcess_.dwProcessId);
}

TEST_F(CrossProcessTest, CopyDataCrossesAndTheReceiverMaySendBackWhileTheSenderWaits) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    gHeard.clear(); // the peer's ready message
    std::string bytes("hello\0world", 11);
    COPYDATASTRUCT copy{7, static_cast<DWORD>(bytes.size()), bytes.data()};
    // The expected result is the 11 bytes sent, including the embedded zero.
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(parent_),
                          reinterpret_cast<LPARAM>(&copy)),
              11);
    // The peer's answer came as a WM_COPYDATA of its own, run here during the send.
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(gHeard[0].wParam, 8u) << "dwData";
    EXPECT_EQ(gHeard[0].lParam, reinterpret_cast<LPARAM>(peer)) << "the sender's window";
    // The peer's answer has dwData one higher (7 becomes 8) and the 11 bytes reversed, the zero
    // included.
    EXPECT_EQ(gHeard[0].data, std::string("dlrow\0olleh", 11));

    // A record with no bytes and a null pointer still crosses: the result is 0 and the answer's
    // data is empty.
    COPYDATASTRUCT empty{3, 0, nullptr};
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(parent_),
                          reinterpret_cast<LPARAM>(&empty)),
              0);
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[1].data, "");
}

TEST_F(CrossProcessTest, SentMessagesReturnTheirResultAndNestedSendsDoNotDeadlock) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    // The peer adds its two arguments: 40 and 2 give 42.
    EXPECT_EQ(SendMessage(peer, msg("VekPeerPing"), 40, 2), 42);
    // The peer sends to this window while this thread waits for its answer.
    EXPECT_EQ(SendMessage(peer, msg("VekPeerSendBack"), 4, 0), 141);
    DWORD_PTR result = 0;
    // SMTO_NORMAL still lets this thread serve the peer's nested send while it waits; the
    // 10000-millisecond limit keeps a hang from stalling the run.
    EXPECT_TRUE(SendMessageTimeout(peer, msg("VekPeerSendBack"), 5, 0, SMTO_NORMAL, 10000, &result));
    EXPECT_EQ(result, 151u);

    char title[32] = {};
    EXPECT_TRUE(SendMessage(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed")));
    // WM_GETTEXT returns the characters copied without the terminator: 7 for Renamed; a buffer of
    // 4 holds 3 and the zero.
    EXPECT_EQ(SendMessage(peer, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title)), 7);
    EXPECT_STREQ(title, "Renamed");
    EXPECT_EQ(SendMessage(peer, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(title)), 3);
    EXPECT_STREQ(title, "Ren") << "cut to the buffer";
    EXPECT_EQ(FindWindow(nullptr, "Renamed"), peer);
}

TEST_F(CrossProcessTest, PostedMessagesArriveAndPointerMessagesCannotBePosted) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    // The posted ping comes back as a posted VekPeerPong whose wParam is the sum, 20 + 3 = 23.
    ASSERT_TRUE(PostMessage(peer, msg("VekPeerPing"), 20, 3));
    const Heard* pong = waitFor(msg("VekPeerPong"));
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->wParam, 23u);

    COPYDATASTRUCT copy{1, 0, nullptr};
    SetLastError(0);
    // WM_COPYDATA carries a pointer that must be copied while the sender waits, so posting it
    // fails with ERROR_MESSAGE_SYNC_ONLY.
    EXPECT_FALSE(PostMessage(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    SetLastError(0);
    // lParam 1 stands where WM_GETMINMAXINFO needs a record to copy to the other process; the send
    // returns 0 with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SendMessage(peer, WM_GETMINMAXINFO, 0, 1), 0) << "a pointer that cannot be copied";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(CrossProcessTest, RegisteredBroadcastsReachTheOtherProcess) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    const UINT broadcast = msg("VekPeerBroadcast");
    // The peer reports the broadcast as VekPeerHeard, the broadcast's wParam in wParam and its own
    // window in lParam.
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, broadcast, 42, 0));
    const Heard* heard = waitFor(msg("VekPeerHeard"));
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->wParam, 42u);
    EXPECT_EQ(heard->lParam, reinterpret_cast<LPARAM>(peer));

    // Entries so far are skipped so the wait finds the reply to the second, sent broadcast.
    size_t seen = gHeard.size();
    SendMessage(HWND_BROADCAST, broadcast, 43, 0);
    heard = waitFor(msg("VekPeerHeard"), seen);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->wParam, 43u);
}

TEST_F(CrossProcessTest, ShowWindowAndSetForegroundWindowReachTheOtherProcess) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_FALSE(IsWindowVisible(peer));
    // ShowWindow returns whether the window was visible before, hence false here and true when
    // hiding it below.
    EXPECT_FALSE(ShowWindow(peer, SW_SHOWNORMAL)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(peer));
    size_t seen = gHeard.size();
    EXPECT_TRUE(SetForegroundWindow(peer));
    EXPECT_NE(waitFor(msg("VekPeerActivated"), seen), nullptr);
    EXPECT_TRUE(ShowWindow(peer, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(peer));
}

TEST_F(CrossProcessTest, AWindowWhoseProcessEndedIsGone) {
    HWND peer = startPeer();
    ASSERT_NE(peer, nullptr);
    // WM_CLOSE ends the peer with exit code 0; afterwards its handle must be refused everywhere
    // with ERROR_INVALID_WINDOW_HANDLE.
    ASSERT_TRUE(PostMessage(peer, WM_CLOSE, 0, 0));
    EXPECT_EQ(exitCodeOf(peerProcess_), 0u);
    EXPECT_FALSE(IsWindow(peer));
    EXPECT_EQ(FindWindow("VekXpPeer", nullptr), nullptr);
    SetLastError(0);
    EXPECT_FALSE(PostMessage(peer, msg("VekPeerPing"), 1, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessage(peer, msg("VekPeerPing"), 1, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(ShowWindow(peer, SW_SHOW));
    char text[8];
    EXPECT_EQ(GetWindowText(peer, text, sizeof text), 0);
}

TEST_F(CrossProcessTest, ASecondCopyShowsTheFirstCopysWindowAndBringsItForward) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "VekXpFirstCopy";
    RegisterClass(&wc);
    HWND first = CreateWindowEx(0, "VekXpFirstCopy", "First", WS_OVERLAPPEDWINDOW, 0, 0, 150, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(IsWindowVisible(first));

    // The second copy looks the window up by class, shows it and brings it forward; exitCodeOf
    // dispatches this thread's messages so those requests are served while it waits.
    PROCESS_INFORMATION second = spawn("wake VekXpFirstCopy");
    EXPECT_EQ(exitCodeOf(second), 0u);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(GetForegroundWindow(), first);

    PROCESS_INFORMATION lonely = spawn("wake VekXpNoSuchClass");
    // With no window of that class the second copy exits with 1.
    EXPECT_EQ(exitCodeOf(lonely), 1u) << "no first copy to find";
    DestroyWindow(first);
}

// Socket names are short: a runtime folder so deep that a process's socket name does not fit is
// said on standard error, not left for other programs to find out by never reaching its windows.
TEST(CrossProcessSession, ARuntimeFolderTooDeepForSocketNamesIsReported) {
    vektest::TempFolder folder("vek2-deep");
    std::filesystem::path deep = folder.path();
    while (deep.string().size() < 100) deep /= "deeper";
    std::filesystem::create_directories(deep);
    const std::string said = folder.file("said.txt");
    // The peer's output goes to said.txt, which is polled for the report; the environment points
    // its runtime folder at the deep path.
    vektest::ChildProcess peer({sessiontest::peerProgram(), "serve", "0", "VekXpDeep", "Deep"},
                               vektest::ChildOptions{said, false, {"XDG_RUNTIME_DIR=" + deep.string(), "VEK2_SESSION=deep"}});
    EXPECT_TRUE(vektest::waitInRealTime(
        [&] { return vektest::readFile(said).find("is too deep for its socket names") != std::string::npos; }, 60))
        << vektest::readFile(said);
}

} // namespace
