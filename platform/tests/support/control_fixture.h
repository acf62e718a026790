// Test helper for the control tests: a shown parent window whose procedure records every message
// (so notifications, colour requests and owner-draw calls can be checked as sequences), controls
// made on it, and a pump that translates keys the way an application loop does.
#pragma once

#include "support/message_recorder.h"

#include <commctrl.h>
#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctltest {

inline msgtest::Reply& parentReply() {
    static msgtest::Reply reply;
    return reply;
}

inline LRESULT CALLBACK parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    return msgtest::answer(parentReply(), hwnd, message, wParam, lParam);
}

// Dispatches everything waiting, with TranslateMessage so typed keys become WM_CHAR.
inline void pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        msgtest::dispatch(msg);
    }
}

// The WM_COMMAND a control sends its parent for notification `code`.
inline msgtest::Expected command(HWND parent, HWND control, WORD code) {
    WORD id = static_cast<WORD>(GetWindowLongPtr(control, GWLP_ID));
    return msgtest::Expected{parent, WM_COMMAND, msgtest::kSent | msgtest::kWParam | msgtest::kLParam,
                             MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control)};
}

// The notification codes of the WM_COMMAND messages the parent got since the log was last taken.
inline std::vector<WORD> commandCodes() {
    std::vector<WORD> codes;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.message == WM_COMMAND) codes.push_back(HIWORD(s.wParam));
    }
    return codes;
}

// A key pressed and released on the focus window, typing `text`, then the queue pumped.
inline void typeKey(HWND shown, int vk, const char* text = nullptr) {
    VekTestInjectKey(shown, vk, TRUE, text);
    VekTestInjectKey(shown, vk, FALSE, nullptr);
    pump();
}

inline void typeText(HWND shown, const char* text) {
    for (const char* c = text; *c; ++c) {
        char one[2] = {*c, 0};
        int vk = (*c >= 'a' && *c <= 'z') ? *c - 'a' + 'A' : static_cast<unsigned char>(*c);
        typeKey(shown, vk, one);
    }
}

inline void click(HWND hwnd, int x, int y, UINT down = WM_LBUTTONDOWN) {
    VekTestInjectMouse(hwnd, down, x, y);
    VekTestInjectMouse(hwnd, down == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP, x, y);
    pump();
}

inline std::string textOf(HWND hwnd) {
    char buffer[4096] = {};
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = parentProc;
        wc.lpszClassName = "CtlTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClass(&wc);
        InitCommonControls();
        parentReply() = nullptr;
        parent_ = CreateWindowEx(0, "CtlTestParent", "controls", WS_POPUP | WS_VISIBLE, 10, 10, 480,
                                 360, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent_);
        pump();
        msgtest::log().take();
    }
    void TearDown() override {
        parentReply() = nullptr;
        if (GetCapture()) ReleaseCapture();
        DestroyWindow(parent_);
        pump();
        msgtest::log().take();
    }
    // A control on the parent; the log starts empty after it.
    HWND make(const char* className, DWORD style, const char* text = "", int id = 100, int x = 10,
              int y = 10, int w = 150, int h = 24, DWORD exStyle = 0) {
        HWND hwnd = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w,
                                   h, parent_, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                   nullptr, nullptr);
        EXPECT_TRUE(hwnd) << className;
        pump();
        msgtest::log().take();
        return hwnd;
    }
    // The messages the parent got since the last look, only those named.
    void expectParent(std::initializer_list<UINT> kept, const std::vector<msgtest::Expected>& expected,
                      const char* what) {
        msgtest::expectOnly(kept, expected, what);
    }
    HWND parent_ = nullptr;
};

} // namespace ctltest
