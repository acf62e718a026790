// The clipboard across programs on a real X server: a second copy of this program reads what the
// first put, xclip stands for the desktop's other programs in both directions. Skipped when Xvfb
// or xclip cannot run here.
#include "support/xvfb_session.h"
#include "vektest_support.h"

#include <shellapi.h>
#include <windows.h>
#include <win/clipboard.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Name of the environment variable that turns a run of this program into the clipboard reader. The
// script sets it only for the copy of the program that it starts.
const char* const kChildVariable = "VEK_CLIPBOARD_XVFB_CHILD";

// Writes each byte as two lowercase hex digits, so zeros and high bytes survive in the child's
// line output. For example, "\x01\0" becomes "0100", and an empty string gives an empty string.
std::string hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    for (unsigned char c : bytes) {
        snprintf(pair, sizeof pair, "%02x", c);
        out += pair;
    }
    return out;
}

// Predefined formats have no registered name, so GetClipboardFormatName returns 0 for them and the
// decimal number is used instead. That is why the test looks for "1=" and "13=".
std::string formatName(UINT format) {
    char name[128];
    if (GetClipboardFormatName(format, name, sizeof name) > 0) return name;
    return std::to_string(format);
}

// The second process: lists the formats it sees and the bytes of each, one "name=hex" line each,
// then "owner=" and whether a window of its own owns the clipboard.
[[maybe_unused]] const int gChild = [] {
    // The lambda runs while static objects are being built, before any test starts. Without the
    // variable it returns at once and the program runs its tests as usual.
    if (!std::getenv(kChildVariable)) return 0;
    // A nonzero exit stops the script's && chain, so run() reports the failure.
    if (!OpenClipboard(nullptr)) _exit(3);
    // EnumClipboardFormats(0) gives the first format and returns 0 after the last, so each offered
    // format is visited once.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
        HANDLE data = GetClipboardData(f);
        std::string bytes;
        // A CF_BITMAP handle is not a global memory block, so it is not locked. Its line, like
        // that of a null handle, gets an empty hex value.
        if (data && f != CF_BITMAP) {
            // GlobalSize covers the whole block, so a trailing zero is part of the bytes that the
            // test compares.
            bytes.assign(static_cast<const char*>(GlobalLock(data)), GlobalSize(data));
            GlobalUnlock(data);
        }
        printf("%s=%s\n", formatName(f).c_str(), hex(bytes).c_str());
    }
    printf("owner=%s\n", GetClipboardOwner() ? "set" : "none");
    CloseClipboard();
    // _exit skips normal shutdown, including stdio flushing, so the output is flushed by hand.
    // _exit also keeps the child from going on to run the tests.
    fflush(stdout);
    _exit(0);
}();

// Holds only WM_DESTROYCLIPBOARD messages. It is global and never cleared between tests.
std::vector<UINT> gOwnerMessages;
LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DESTROYCLIPBOARD) gOwnerMessages.push_back(msg);
    return DefWindowProc(hwnd, msg, w, l);
}

// Copies the bytes into a movable block. On success SetClipboardData takes over the handle, so the
// tests never free it.
HGLOBAL block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

class ClipboardXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfbtest::haveTool("Xvfb") || !xvfbtest::haveTool("xclip"))
            GTEST_SKIP() << "Xvfb or xclip missing";
        xvfbtest::XServer* server = xvfbtest::sharedServer();
        if (!server) GTEST_SKIP() << "Xvfb did not start";
        // The script's child, xclip and xdotool inherit this environment, so all of them talk to
        // the same Xvfb.
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_FALSE(folder_.path().empty());
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "VekClipboardXvfbOwner";
        // A second SetUp finds the class already registered; the result is not checked, and
        // CreateWindowEx uses the existing class.
        RegisterClass(&wc);
        // A message-only window is enough to own the clipboard and to receive WM_DESTROYCLIPBOARD.
        owner_ = CreateWindowEx(0, "VekClipboardXvfbOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        // owner_ stays null when SetUp skipped or failed before creating it.
        if (owner_) DestroyWindow(owner_);
    }
    // Runs a shell script while this thread serves the clipboard; its exit code.
    int run(const std::string& script) {
        return xvfbtest::runScript(script, [] { return true; });
    }
    std::string file(const char* name) const { return folder_.file(name); }

    vektest::TempFolder folder_{"vekclip"};
    HWND owner_ = nullptr;
};

TEST_F(ClipboardXvfb, WhatOneProcessPutsAnotherReadsAndOtherProgramsGetAsText) {
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    // The s suffix keeps the embedded terminating zero. A hex escape swallows every hex digit that
    // follows it, so the letter after \xdf is written as \x65.
    const std::string text = "Gr\xfc\xdf\x65 \x80\0"s;
    const std::string record = "\x01\0\x02 record\xff"s;
    const std::string rich = "{\\rtf1\\ansi hi}\0"s;
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, block(text));
    SetClipboardData(user, block(record));
    SetClipboardData(rtf, block(rich));
    ASSERT_TRUE(CloseClipboard());

    const std::string clip = "xclip -o -selection clipboard -t ";
    // The program path is single-quoted so it may contain spaces. Because of the && chain, the
    // xclip reads run only if the child exited 0.
    std::string script = std::string(kChildVariable) + "=1 '" + vektest::programPath() + "' > " +
                         file("child") + " && " + clip + "text/plain > " + file("text") + " && " +
                         clip + "text/rtf > " + file("rtf") + " && " + clip + "TARGETS > " +
                         file("targets");
    ASSERT_EQ(run(script), 0) << vektest::readFile(file("child"));

    std::string child = vektest::readFile(file("child"));
    EXPECT_NE(child.find("VEK_User_D00D=" + hex(record) + "\n"), std::string::npos) << child;
    EXPECT_NE(child.find("Rich Text Format=" + hex(rich) + "\n"), std::string::npos) << child;
    // The CF_TEXT block reaches the other process byte for byte, including its zero.
    EXPECT_NE(child.find("1=" + hex(text) + "\n"), std::string::npos) << "CF_TEXT\n" << child;
    // The first process never put CF_UNICODETEXT, so only its presence is checked, not its bytes.
    EXPECT_NE(child.find("13="), std::string::npos) << "CF_UNICODETEXT\n" << child;
    EXPECT_NE(child.find("owner=none"), std::string::npos) << "another program owns it" << child;

    // For text/plain, each byte above 0x7f becomes a multibyte UTF-8 sequence, and the terminating
    // zero is dropped.
    EXPECT_EQ(vektest::readFile(file("text")), "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac") << "UTF-8";
    EXPECT_EQ(vektest::readFile(file("rtf")), "{\\rtf1\\ansi hi}");
    std::string targets = vektest::readFile(file("targets"));
    // A registered private format is offered to X under a Qt MIME target that wraps its name.
    EXPECT_NE(targets.find("application/x-qt-windows-mime;value=\"VEK_User_D00D\""),
              std::string::npos)
        << targets;
}

// Pumps what has arrived (the toolkit hears of the new owner through the X server).
void settle() {
    // Drains the queue three times, each time until PeekMessage finds nothing, so messages posted
    // while earlier ones were handled are dispatched too.
    MSG msg;
    for (int i = 0; i < 3; ++i)
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
}

TEST_F(ClipboardXvfb, WhatAnotherProgramPutsIsReadAndOurOwnerHearsItLostTheClipboard) {
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, block("ours\0"s));
    ASSERT_TRUE(CloseClipboard());

    // xclip keeps serving in the background until the next owner (or the server's end), its
    // output closed so that nobody waits for it; the script waits until it owns the clipboard.
    const std::string owned = "until xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q ";
    // In the printf format, %% prints a literal %. The list therefore carries a%20b.txt, which
    // must come back decoded as "/tmp/a b.txt". Each line ends in \r\n.
    ASSERT_EQ(run("printf 'file:///tmp/a%%20b.txt\\r\\nfile:///tmp/c.txt\\r\\n' | xclip -i "
                  "-selection clipboard -t text/uri-list >/dev/null 2>&1 && " +
                  owned + "uri-list; do sleep 0.05; done"),
              0);
    // Settles before opening the clipboard, so the loss has already reached ownerProc.
    settle();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(gOwnerMessages, std::vector<UINT>{WM_DESTROYCLIPBOARD});
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    // The text/uri-list target is read as CF_HDROP.
    HDROP files = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(files, nullptr);
    // An index of 0xFFFFFFFF asks DragQueryFile for the number of files.
    ASSERT_EQ(DragQueryFile(files, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[MAX_PATH];
    DragQueryFile(files, 0, name, sizeof name);
    EXPECT_STREQ(name, "/tmp/a b.txt");
    DragQueryFile(files, 1, name, sizeof name);
    EXPECT_STREQ(name, "/tmp/c.txt");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(CloseClipboard());

    // The octal escapes give UTF-8 bytes. Without -t, xclip offers UTF8_STRING, which the loop
    // waits for.
    ASSERT_EQ(run("printf 'h\\303\\251 \\342\\202\\254' | xclip -i -selection clipboard "
                  ">/dev/null 2>&1 && " +
                  owned + "UTF8_STRING; do sleep 0.05; done"),
              0);
    settle();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    // Each multibyte UTF-8 sequence collapses to a single byte of the code page named in the
    // message.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "h\xe9 \x80") << "Windows-1252";
    GlobalUnlock(text);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP)) << "the file list went with its program";
    ASSERT_TRUE(CloseClipboard());
}

} // namespace
