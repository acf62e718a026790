// Drag and drop with the real pointer on an X server of the test's own, moved by xdotool: from one
// window to another in this process, and a file list from a second process onto a window that
// accepts files. Skipped when Xvfb or xdotool cannot run here.
#include "support/ole_test_objects.h"
#include "support/xvfb_session.h"
#include "vektest_support.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const char* const kChildVariable = "VEK_DRAG_XVFB_CHILD";

// A window that starts a drag when the mouse moves with the left button held after a press on it.
struct DragStart {
    IDataObject* data = nullptr;
    IDropSource* source = nullptr;
    bool pressed = false;
    bool started = false;
    bool done = false;
    HRESULT result = E_FAIL;
    DWORD effect = 0;
};
DragStart gStart;

LRESULT CALLBACK sourceProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN) gStart.pressed = true;
    if (msg == WM_MOUSEMOVE && (w & MK_LBUTTON) && gStart.pressed && !gStart.started) {
        gStart.started = true;
        gStart.result = DoDragDrop(gStart.data, gStart.source, DROPEFFECT_COPY, &gStart.effect);
        gStart.done = true;
    }
    return DefWindowProc(hwnd, msg, w, l);
}

// The documented source: drop when the button is up, cancel on Escape.
class ButtonSource : public oletest::DropSource {
public:
    STDMETHOD(QueryContinueDrag)(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
};

struct DroppedFiles {
    std::vector<std::string> names;
    POINT point{};
    BOOL client = FALSE;
};
std::vector<DroppedFiles> gDropped;
std::string gDoneFile;

LRESULT CALLBACK filesProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(w);
        DroppedFiles d;
        UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[MAX_PATH];
            DragQueryFile(drop, i, name, sizeof name);
            d.names.push_back(name);
        }
        d.client = DragQueryPoint(drop, &d.point);
        DragFinish(drop);
        gDropped.push_back(d);
        // Tells the dragging process it may end.
        if (!gDoneFile.empty()) fclose(fopen(gDoneFile.c_str(), "w"));
        return 0;
    }
    return DefWindowProc(hwnd, msg, w, l);
}

HWND shown(WNDPROC proc, const char* title, int x, int y) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = title;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    return CreateWindowEx(0, title, title, WS_POPUP | WS_VISIBLE, x, y, 200, 200, nullptr, nullptr,
                          nullptr, nullptr);
}

HGLOBAL fileList(const std::vector<std::string>& names) {
    DROPFILES head{sizeof(DROPFILES), POINT{0, 0}, FALSE, FALSE};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    for (const std::string& n : names)
        bytes += n + '\0';
    bytes += '\0';
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// The second process: a window whose drag offers a file list; prints the drag's result and ends.
[[maybe_unused]] const int gChild = [] {
    if (!std::getenv(kChildVariable)) return 0;
    OleInitialize(nullptr);
    oletest::DataObject data;
    HGLOBAL list = fileList({"/tmp/vek drag/a.txt", "/tmp/b.txt"});
    data.put(CF_HDROP, std::string(static_cast<const char*>(GlobalLock(list)), GlobalSize(list)));
    GlobalUnlock(list);
    GlobalFree(list);
    ButtonSource source;
    gStart.data = &data;
    gStart.source = &source;
    shown(sourceProc, "VekDragChild", 0, 0);
    MSG msg;
    while (!gStart.done && GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    // The target reads the files from us after the drop: serve until it says it has them.
    const char* doneFile = std::getenv(kChildVariable);
    SetTimer(nullptr, 1, 20, nullptr);
    DWORD start = GetTickCount();
    while (access(doneFile, F_OK) != 0 && GetTickCount() - start < 10000 &&
           GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    printf("result=%lx effect=%lu\n", static_cast<unsigned long>(gStart.result),
           static_cast<unsigned long>(gStart.effect));
    fflush(stdout);
    _exit(0);
}();

class DragDropXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfbtest::haveTool("Xvfb") || !xvfbtest::haveTool("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool missing";
        xvfbtest::XServer* server = xvfbtest::sharedServer();
        if (!server) GTEST_SKIP() << "Xvfb did not start";
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
    }
    void TearDown() override { OleUninitialize(); }
};

// A press, a few moves out of the window and over the other, and the release there.
std::string dragScript(const char* fromTitle, const char* toTitle) {
    const std::string wait = "timeout 15 xdotool search --sync --onlyvisible --name ";
    return wait + fromTitle + " >/dev/null && " + wait + toTitle +
           " >/dev/null && xdotool mousemove --sync 50 50 mousedown 1 mousemove --sync 60 60 "
           "sleep 0.2 mousemove --sync 120 80 sleep 0.2 mousemove --sync 340 50 sleep 0.2 "
           "mousemove --sync 350 60 sleep 0.2 mousemove --sync 360 70 sleep 0.2 mouseup 1";
}

TEST_F(DragDropXvfb, ARealDragCarriesDataFromOneWindowToAnother) {
    oletest::DataObject data;
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    data.put(user, "\x02user record\0"s);
    data.put(CF_TEXT, "text\0"s);
    ButtonSource source;
    gStart = DragStart{&data, &source};
    HWND from = shown(sourceProc, "VekDragFrom", 0, 0);
    HWND to = shown(DefWindowProc, "VekDragTo", 300, 0);
    oletest::DropTarget target;
    target.readFormat = user;
    ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);

    int rc = xvfbtest::runScript(dragScript("VekDragFrom", "VekDragTo"), [] { return gStart.done; });
    ASSERT_EQ(rc, 0) << "xdotool failed";
    ASSERT_TRUE(gStart.done) << "the drag never started";
    EXPECT_EQ(gStart.result, DRAGDROP_S_DROP);
    EXPECT_EQ(gStart.effect, static_cast<DWORD>(DROPEFFECT_COPY));
    std::vector<std::string> calls = target.names();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "enter");
    EXPECT_EQ(calls.back(), "drop");
    EXPECT_EQ(target.dropped, "\x02user record\0"s);
    EXPECT_EQ(target.calls.back().point.x, 360) << "screen coordinates of the release";
    EXPECT_EQ(target.calls.back().point.y, 70);
    RevokeDragDrop(to);
    DestroyWindow(from);
    DestroyWindow(to);
}

TEST_F(DragDropXvfb, AFileListDraggedFromAnotherProcessArrivesAsDropFiles) {
    vektest::TempFolder folder("vekdrag");
    ASSERT_FALSE(folder.path().empty());
    std::string out = folder.file("child");
    HWND files = shown(filesProc, "VekDropFiles", 300, 0);
    DragAcceptFiles(files, TRUE);
    gDropped.clear();

    gDoneFile = folder.file("dropped");
    std::string script = std::string(kChildVariable) + "='" + gDoneFile + "' '" + vektest::programPath() + "' > " + out +
                         " 2>/dev/null & " + dragScript("VekDragChild", "VekDropFiles") +
                         "; wait";
    int rc = xvfbtest::runScript(script, [] { return !gDropped.empty(); });
    std::string child = vektest::readFile(out);
    gDoneFile.clear();
    ASSERT_EQ(rc, 0) << "xdotool failed";
    ASSERT_EQ(gDropped.size(), 1u) << child;
    EXPECT_EQ(gDropped[0].names, (std::vector<std::string>{"/tmp/vek drag/a.txt", "/tmp/b.txt"}));
    EXPECT_TRUE(gDropped[0].client);
    EXPECT_EQ(gDropped[0].point.x, 60) << "client coordinates of the release";
    EXPECT_EQ(gDropped[0].point.y, 70);
    EXPECT_EQ(child, "result=40100 effect=1\n") << "the source heard the copy";
    DestroyWindow(files);
}

// ---- drags driven by injected input --------------------------------------------------------------

// The source is asked every few milliseconds while the drag runs; it moves the mouse (as the
// toolkit delivers it) over the target, then releases it there, or cancels.
struct DragCase {
    const char* what;
    DWORD targetEffect;   // what the target answers
    bool cancelAtTarget;  // the source cancels instead of dropping
    HRESULT result;
    DWORD effect;
    const char* lastCall; // the target's last call: "drop" or "leave"
};

class DragBetweenWindows : public DragDropXvfb, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragBetweenWindows, ReachesTheTargetAndReportsItsAnswer) {
    const DragCase& c = GetParam();
    HWND from = shown(DefWindowProc, "VekInjectFrom", 0, 0);
    HWND to = shown(DefWindowProc, "VekInjectTo", 250, 0);
    oletest::DropTarget target;
    target.effect = c.targetEffect;
    ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
    oletest::DataObject data;
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    data.put(user, "\x01record\0"s);
    data.put(CF_TEXT, "dragged\0"s);
    oletest::DropSource source;
    source.step = [&](int n) {
        if (n == 0) VekTestInjectMouse(from, WM_MOUSEMOVE, 40, 40);
        if (n == 1) VekTestInjectMouse(to, WM_MOUSEMOVE, 20, 30);
        if (n == 2) VekTestInjectMouse(to, WM_MOUSEMOVE, 25, 35);
        if (n == 3) {
            if (c.cancelAtTarget) return DRAGDROP_S_CANCEL;
            VekTestInjectMouse(to, WM_LBUTTONUP, 25, 35);
        }
        return S_OK;
    };
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), c.result);
    EXPECT_EQ(effect, c.effect);
    // The toolkit may take the pointer out and back in on the way; what counts is how it starts,
    // how it ends, and that a refused or cancelled drag never drops.
    std::vector<std::string> calls = target.names();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "enter");
    EXPECT_EQ(calls.back(), c.lastCall);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "drop"), c.result == DRAGDROP_S_DROP ? 1 : 0);
    EXPECT_EQ(target.enteredWith, &data) << "a target here gets the source's own object";
    EXPECT_EQ(target.allowedAtEnter, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_EQ(target.listedAtEnter, (std::vector<UINT>{user, CF_TEXT}));
    if (c.result == DRAGDROP_S_DROP && !target.calls.empty()) {
        EXPECT_EQ(target.dropped, "dragged\0"s);
        POINT client{25, 35};
        ClientToScreen(to, &client);
        EXPECT_EQ(target.calls.back().point.x, client.x) << "screen coordinates";
        EXPECT_EQ(target.calls.back().point.y, client.y);
    }
    EXPECT_EQ(RevokeDragDrop(to), S_OK);
    EXPECT_EQ(data.references, 1u);
    EXPECT_EQ(source.references, 1u);
    EXPECT_EQ(target.references, 1u);
    DestroyWindow(from);
    DestroyWindow(to);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DragBetweenWindows,
    ::testing::Values(
        DragCase{"CopyAccepted", DROPEFFECT_COPY, false, DRAGDROP_S_DROP, DROPEFFECT_COPY,
                 "drop"},
        DragCase{"MovePreferred", DROPEFFECT_MOVE | DROPEFFECT_COPY, false, DRAGDROP_S_DROP,
                 DROPEFFECT_MOVE, "drop"},
        DragCase{"TargetRefusesSoTheReleaseIsALeave", DROPEFFECT_NONE, false, DRAGDROP_S_CANCEL,
                 DROPEFFECT_NONE, "leave"},
        DragCase{"SourceCancels", DROPEFFECT_COPY, true, DRAGDROP_S_CANCEL, DROPEFFECT_NONE,
                 "leave"}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.what); });

} // namespace
