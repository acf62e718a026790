// Test helper for the rich edit tests: riched32.dll loaded, a multi-line rich edit on the control
// fixture's parent, the parent's notifications written down as they arrive (their records are
// only valid during the send), and stream helpers that feed or take EM_STREAMIN / EM_STREAMOUT
// data in blocks of a chosen size.
#pragma once

#include "support/control_fixture.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace retest {

// "selchange 2-5", "update", "change", "protected 0-3 msg 258", "msgfilter msg 256 wparam 13".
inline std::vector<std::string>& notes() {
    // One list for the whole process; noteNotification fills it, and takeNotes or the fixture
    // empties it.
    static std::vector<std::string> seen;
    return seen;
}

// What the parent answers to EN_PROTECTED and EN_MSGFILTER; may change the filtered message.
inline std::function<LRESULT(MSGFILTER&)>& filterAnswer() {
    // Empty by default, in which case EN_MSGFILTER is answered with 0.
    static std::function<LRESULT(MSGFILTER&)> answer;
    return answer;
}
// Answer to EN_PROTECTED; the fixture resets it to 0 for each test.
inline LRESULT& protectedAnswer() {
    static LRESULT answer = 0;
    return answer;
}

// Written as "min-max": cpMin 2 and cpMax 5 give "2-5".
inline std::string range(const CHARRANGE& r) {
    return std::to_string(r.cpMin) + "-" + std::to_string(r.cpMax);
}

// Installed as the parent's reply hook in SetUp. It answers WM_COMMAND and WM_NOTIFY itself and
// returns nullopt, meaning no answer, for any other message.
inline std::optional<LRESULT> noteNotification(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        switch (HIWORD(wParam)) {
        case EN_CHANGE: notes().push_back("change"); break;
        case EN_UPDATE: notes().push_back("update"); break;
        case EN_MAXTEXT: notes().push_back("maxtext"); break;
        default: break;
        }
        // Every WM_COMMAND is answered 0, whether it was noted or not.
        return 0;
    }
    if (message != WM_NOTIFY) return std::nullopt;
    // Every WM_NOTIFY record begins with an NMHDR, whose code decides which larger structure to
    // read.
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    switch (header->code) {
    case EN_SELCHANGE: {
        auto* change = reinterpret_cast<SELCHANGE*>(lParam);
        notes().push_back("selchange " + range(change->chrg));
        return 0;
    }
    case EN_PROTECTED: {
        auto* info = reinterpret_cast<ENPROTECTED*>(lParam);
        notes().push_back("protected " + range(info->chrg) + " msg " + std::to_string(info->msg));
        return protectedAnswer();
    }
    case EN_MSGFILTER: {
        auto* filter = reinterpret_cast<MSGFILTER*>(lParam);
        notes().push_back("msgfilter msg " + std::to_string(filter->msg) + " wparam " +
                          std::to_string(filter->wParam));
        // The answer function gets the control's own record, so any change it makes to the message
        // reaches the control.
        return filterAnswer() ? filterAnswer()(*filter) : 0;
    }
    default: return 0;
    }
}

// The swap hands back everything noted so far and leaves the list empty in one step.
inline std::vector<std::string> takeNotes() {
    std::vector<std::string> taken;
    taken.swap(notes());
    return taken;
}

// A stream's data and how it is handed over: `block` bytes at most per call (0: what the control
// offers); `failAt` makes the callback fail with 77 on that call (counted from 1).
struct StreamData {
    std::string data;
    size_t done = 0;
    LONG block = 0;
    int calls = 0;
    int failAt = 0;
    std::vector<LONG> offered; // the sizes the control asked for or gave
};

// The call is counted and its size recorded before the failure check, so `offered` includes the
// failing call. The count is capped by what is left and by `block`. For example, with 10 bytes,
// block 4 and size 4096, the calls give 4, 4, 2, then 0.
inline DWORD CALLBACK readCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    auto* stream = reinterpret_cast<StreamData*>(cookie);
    ++stream->calls;
    stream->offered.push_back(size);
    // 77 is passed back unchanged, so a test can find it in the stream's error.
    if (stream->failAt == stream->calls) return 77;
    LONG count = static_cast<LONG>(std::min<size_t>(static_cast<size_t>(size), stream->data.size() - stream->done));
    if (stream->block > 0) count = std::min(count, stream->block);
    memcpy(buffer, stream->data.data() + stream->done, static_cast<size_t>(count));
    stream->done += static_cast<size_t>(count);
    *done = count;
    return 0;
}

// Keeps at most `block` of the offered bytes and reports that count in `done`.
inline DWORD CALLBACK writeCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    auto* stream = reinterpret_cast<StreamData*>(cookie);
    ++stream->calls;
    stream->offered.push_back(size);
    if (stream->failAt == stream->calls) return 77;
    LONG count = stream->block > 0 ? std::min(size, stream->block) : size;
    stream->data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
    *done = count;
    return 0;
}

struct StreamResult {
    LRESULT result = 0;
    DWORD error = 0;
};

// Returns both the message's result and the callback error that EDITSTREAM's dwError carries back.
inline StreamResult streamIn(HWND hwnd, WPARAM format, StreamData& stream) {
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&stream), 0, readCallback};
    LRESULT result = SendMessage(hwnd, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    return StreamResult{result, es.dwError};
}

// Aggregate order fills data, done and block; failAt stays 0, so no call fails.
inline StreamResult streamIn(HWND hwnd, WPARAM format, const std::string& data, LONG block = 0) {
    StreamData stream{data, 0, block};
    return streamIn(hwnd, format, stream);
}

// The message's result is dropped; only the bytes the callback collected are returned.
inline std::string streamOut(HWND hwnd, WPARAM format, LONG block = 0) {
    StreamData stream;
    stream.block = block;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&stream), 0, writeCallback};
    SendMessage(hwnd, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    return stream.data;
}

inline CHARRANGE selection(HWND hwnd) {
    CHARRANGE r{};
    SendMessage(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

inline void select(HWND hwnd, LONG from, LONG to) {
    CHARRANGE r{from, to};
    SendMessage(hwnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

inline std::string text(HWND hwnd) {
    int length = static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    // One byte longer than the length, for the terminator WM_GETTEXT writes; it is trimmed after
    // the copy.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    SendMessage(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

inline CHARFORMAT charFormat(HWND hwnd, WPARAM which = SCF_SELECTION) {
    CHARFORMAT cf{};
    // cbSize tells the control which CHARFORMAT layout it was given.
    cf.cbSize = sizeof cf;
    SendMessage(hwnd, EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

// Only the members named in `mask` are meant to be read. The face name is cut to leave its last
// byte, which stays zero from the zeroed structure.
inline LRESULT setCharFormat(HWND hwnd, WPARAM which, DWORD mask, DWORD effects, const char* face = nullptr,
                             LONG height = 0, COLORREF color = 0) {
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    cf.yHeight = height;
    cf.crTextColor = color;
    if (face) strncpy(cf.szFaceName, face, sizeof cf.szFaceName - 1);
    return SendMessage(hwnd, EM_SETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf));
}

class RichEditTest : public ctltest::ControlTest {
protected:
    // The reply hook is installed before the edit is made, and the notes are cleared afterwards,
    // so each test starts with no notes and default answers.
    void SetUp() override {
        ControlTest::SetUp();
        library_ = LoadLibrary("riched32.dll");
        ASSERT_TRUE(library_);
        ctltest::parentReply() = noteNotification;
        edit_ = make(RICHEDIT_CLASS, ES_MULTILINE | WS_VSCROLL, "", 100, 10, 10, 300, 200);
        notes().clear();
        filterAnswer() = nullptr;
        protectedAnswer() = 0;
    }
    // The library is freed only after the base fixture's teardown has run.
    void TearDown() override {
        filterAnswer() = nullptr;
        ControlTest::TearDown();
        notes().clear();
        if (library_) FreeLibrary(library_);
    }
    // Clears whatever setting the text noted, so the notes hold only what the test itself causes.
    void setText(const char* text) {
        SetWindowText(edit_, text);
        notes().clear();
    }
    HMODULE library_ = nullptr;
    HWND edit_ = nullptr;
};

} // namespace retest
