// Test helper for the message tests: window procedures write down every message they get, the
// test pumps posted messages through `pumpMessages`, and `expectSequence` compares what was seen
// with a table of expected messages.
#pragma once

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace msgtest {

enum Flags : unsigned {
    kSent = 1,   // reached the procedure through a send
    kPosted = 2, // reached it through DispatchMessage of a queued message
    kWParam = 4, // compare wParam
    kLParam = 8, // compare lParam
};

struct Seen {
    HWND hwnd;
    UINT message;
    unsigned how; // kSent or kPosted
    WPARAM wParam;
    LPARAM lParam;
};

struct Expected {
    HWND hwnd; // nullptr: any window
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Every message any recording procedure saw, on any thread, in order.
class MessageLog {
public:
    void add(const Seen& seen) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(seen);
    }
    std::vector<Seen> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Seen> out;
        out.swap(seen_);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

inline MessageLog& log() {
    static MessageLog instance;
    return instance;
}

// The queued message being dispatched on this thread, so the procedure can tell posted from sent.
inline thread_local const MSG* tDispatching = nullptr;

inline void record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const MSG* d = tDispatching;
    bool posted =
        d && d->hwnd == hwnd && d->message == message && d->wParam == wParam && d->lParam == lParam;
    if (posted) tDispatching = nullptr; // a send of the same message inside is a send
    log().add(Seen{hwnd, message, posted ? kPosted : kSent, wParam, lParam});
}

// Records, then leaves the message to DefWindowProc.
inline LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    record(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline LRESULT dispatch(const MSG& msg) {
    tDispatching = &msg;
    LRESULT result = DispatchMessage(&msg);
    tDispatching = nullptr;
    return result;
}

// Dispatches every message waiting for the calling thread; returns how many.
inline int pumpMessages() {
    MSG msg;
    int count = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        dispatch(msg);
        ++count;
    }
    return count;
}

inline const char* messageName(UINT message) {
    struct Name {
        UINT message;
        const char* name;
    };
    static const Name names[] = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_SETTEXT, "WM_SETTEXT"},
        {WM_GETTEXT, "WM_GETTEXT"},
        {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"},
        {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_TIMER, "WM_TIMER"},
        {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
    };
    for (const Name& n : names) {
        if (n.message == message) return n.name;
    }
    static thread_local char buffer[32];
    snprintf(buffer, sizeof buffer, "0x%04x", message);
    return buffer;
}

inline std::string describe(const Seen& s) {
    char line[160];
    snprintf(line, sizeof line, "%p %-18s %s w=%#lx l=%#lx", static_cast<void*>(s.hwnd),
             messageName(s.message), s.how == kSent ? "sent  " : "posted",
             static_cast<unsigned long>(s.wParam), static_cast<unsigned long>(s.lParam));
    return line;
}

inline bool matches(const Seen& s, const Expected& e) {
    return (!e.hwnd || e.hwnd == s.hwnd) && e.message == s.message && (e.flags & s.how) &&
           (!(e.flags & kWParam) || e.wParam == s.wParam) &&
           (!(e.flags & kLParam) || e.lParam == s.lParam);
}

// Takes what the log holds and compares it with `expected`, message by message.
inline void expectSequence(const std::vector<Expected>& expected, const char* context) {
    std::vector<Seen> seen = log().take();
    bool same = seen.size() == expected.size();
    for (size_t i = 0; same && i < seen.size(); ++i)
        same = matches(seen[i], expected[i]);
    if (same) return;
    std::string report;
    for (const Seen& s : seen)
        report += "  " + describe(s) + "\n";
    std::string wanted;
    for (const Expected& e : expected) {
        char line[160];
        snprintf(line, sizeof line, "  %p %-18s %s w=%#lx l=%#lx\n", static_cast<void*>(e.hwnd),
                 messageName(e.message), (e.flags & kSent) ? "sent  " : "posted",
                 static_cast<unsigned long>(e.wParam), static_cast<unsigned long>(e.lParam));
        wanted += line;
    }
    ADD_FAILURE() << context << ": message sequence differs\nseen:\n"
                  << report << "expected:\n"
                  << wanted;
}

// Compares the log, cut down to the messages `keep` accepts, with `expected`: the layer may send
// more than these (painting, hit tests), but the ones kept must come in this order.
inline void expectFiltered(const std::function<bool(UINT)>& keep,
                           const std::vector<Expected>& expected, const char* context) {
    std::vector<Seen> seen;
    for (const Seen& s : log().take()) {
        if (keep(s.message)) seen.push_back(s);
    }
    bool same = seen.size() == expected.size();
    for (size_t i = 0; same && i < seen.size(); ++i)
        same = matches(seen[i], expected[i]);
    if (same) return;
    std::string report;
    for (const Seen& s : seen)
        report += "  " + describe(s) + "\n";
    ADD_FAILURE() << context << ": filtered sequence differs from the " << expected.size()
                  << " expected messages; seen:\n"
                  << report;
}

// The same for the messages named in `keep`.
inline void expectOnly(std::initializer_list<UINT> keep, const std::vector<Expected>& expected,
                       const char* context) {
    std::vector<UINT> kept(keep);
    expectFiltered([&](UINT m) { return std::find(kept.begin(), kept.end(), m) != kept.end(); },
                   expected, context);
}

// A test may answer some messages itself; everything else goes to DefWindowProc.
using Reply = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT answer(const Reply& reply, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (reply) {
        if (std::optional<LRESULT> answered = reply(hwnd, message, wParam, lParam))
            return *answered;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers `name` with the recording procedure (once per process) and returns its name.
inline const char* recordingClass(const char* name = "MsgTestRecorder", int wndExtra = 0) {
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = name;
    wc.cbWndExtra = wndExtra;
    RegisterClass(&wc); // a second registration fails harmlessly
    return name;
}

// Moves the manual clock by `ms`, once, from a thread of its own, as soon as every one of
// `threads` sleeps in the layer with nothing left to do at the current time. The calls under test
// are then inside the waits that the new time ends, however late a busy machine let them get
// there. The object's end waits for the move.
class AdvanceWhenIdle {
public:
    AdvanceWhenIdle(std::vector<DWORD> threads, DWORD ms)
        : mover_([threads, ms] {
              for (DWORD id : threads)
                  EXPECT_TRUE(VekTestWaitThreadIdle(id, 60'000)) << "thread " << id << " never waited";
              VekTestClockAdvance(ms);
          }) {}
    ~AdvanceWhenIdle() { mover_.join(); }
    AdvanceWhenIdle(const AdvanceWhenIdle&) = delete;
    AdvanceWhenIdle& operator=(const AdvanceWhenIdle&) = delete;

private:
    std::thread mover_;
};

} // namespace msgtest
