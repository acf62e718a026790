// OLE drag and drop and file drops inside one process: starting OLE, registering targets, the
// storage media and the file-list block. Drags themselves need the toolkit's drag, which runs on a
// real X server (drag_drop_xvfb_test.cpp).
#include "support/ole_test_objects.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

// ---- starting OLE and registering targets ------------------------------------------------------

TEST(OleStart, CountsPerThreadAndTargetsNeedIt) {
    HRESULT first = E_FAIL, second = E_FAIL, early = E_FAIL;
    // Runs on a new thread so that OLE's per-thread count starts from zero, whatever the main
    // thread has done.
    std::thread([&] {
        oletest::DropTarget target;
        // The call comes before OleInitialize on this thread. The fake handle 1 is never a real
        // window, so only the missing start is being probed.
        early = RegisterDragDrop(reinterpret_cast<HWND>(1), &target);
        first = OleInitialize(nullptr);
        // The second start on the same thread returns S_FALSE. Each start, S_FALSE included, is
        // balanced by one of the two OleUninitialize calls.
        second = OleInitialize(nullptr);
        OleUninitialize();
        OleUninitialize();
    }).join();
    EXPECT_EQ(early, E_OUTOFMEMORY) << "what OLE answers a thread that never started it";
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(second, S_FALSE);
}

LRESULT CALLBACK plainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    return DefWindowProc(hwnd, msg, w, l);
}

HWND shownWindow(const char* title, int x, int y, int w = 150, int h = 150) {
    // The class is registered once, by a function-local static. Later calls reuse it, and each
    // call reports a failed registration.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "DragDropTestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowEx(0, "DragDropTestWindow", title, WS_POPUP | WS_VISIBLE, x, y, w, h,
                          nullptr, nullptr, nullptr, nullptr);
}

class DragDrop : public ::testing::Test {
protected:
    // S_OK rather than S_FALSE holds only if the earlier test balanced its start in TearDown.
    void SetUp() override { ASSERT_EQ(OleInitialize(nullptr), S_OK); }
    void TearDown() override {
        // Only windows made through window() are tracked. Windows from shownWindow called directly
        // are destroyed by their own test.
        for (HWND hwnd : windows_)
            DestroyWindow(hwnd);
        OleUninitialize();
    }
    HWND window(const char* title, int x, int y) {
        HWND hwnd = shownWindow(title, x, y);
        windows_.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> windows_;
};

TEST_F(DragDrop, ATargetIsHeldWhileRegisteredAndRegisteredOnce) {
    HWND hwnd = window("target", 0, 0);
    oletest::DropTarget target, other;
    EXPECT_EQ(RegisterDragDrop(hwnd, nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x4321), &target), DRAGDROP_E_INVALIDHWND);
    ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
    // references starts at 1 for the test's own hold on the object.
    EXPECT_EQ(target.references, 2u) << "the window holds a reference";
    EXPECT_EQ(RegisterDragDrop(hwnd, &other), DRAGDROP_E_ALREADYREGISTERED);
    // A refused registration must keep no reference.
    EXPECT_EQ(other.references, 1u);
    EXPECT_EQ(RevokeDragDrop(hwnd), S_OK);
    EXPECT_EQ(target.references, 1u);
    EXPECT_EQ(RevokeDragDrop(hwnd), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(RevokeDragDrop(reinterpret_cast<HWND>(0x4321)), DRAGDROP_E_INVALIDHWND);
}

TEST_F(DragDrop, AWindowDestroyedWithoutRevokingGivesItsTargetBack) {
    // Not tracked in windows_, because the test destroys this window itself.
    HWND hwnd = shownWindow("gone", 0, 0);
    oletest::DropTarget target;
    ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
    DestroyWindow(hwnd);
    HWND next = window("next", 0, 0);
    oletest::DropTarget other;
    // The handle may or may not be the old one reused. Either way the target's count of 1 shows
    // that destroying the window released it.
    EXPECT_EQ(RegisterDragDrop(next, &other), S_OK) << "whatever handle it got";
    EXPECT_EQ(target.references, 1u);
    EXPECT_EQ(RevokeDragDrop(next), S_OK);
}

TEST_F(DragDrop, AcceptingFilesSetsTheWindowsStyle) {
    HWND hwnd = window("files", 0, 0);
    DragAcceptFiles(hwnd, TRUE);
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    DragAcceptFiles(hwnd, FALSE);
    EXPECT_FALSE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(DragDrop, DoDragDropRefusesMissingPartsAndThreadsWithoutOle) {
    oletest::DataObject data;
    oletest::DropSource source;
    // 77 is not a drop effect, so the final check shows that the failing call on the other thread
    // wrote DROPEFFECT_NONE.
    DWORD effect = 77;
    EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&data, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
    // An empty set of allowed effects is refused as an argument.
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_NONE, &effect), E_INVALIDARG);
    HRESULT elsewhere = S_OK;
    std::thread([&] { elsewhere = DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect); }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
}

// ---- storage media and file lists --------------------------------------------------------------

TEST(StgMedium, ReleasingFreesTheBlockOrHandsItToItsOwner) {
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 8);
    HGLOBAL block = medium.hGlobal;
    ReleaseStgMedium(&medium);
    // The freed handle reports size 0, and the medium is reset to TYMED_NULL.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));

    oletest::DataObject keeper;
    // The extra reference makes the count 2, so dropping to 1 shows that exactly one Release was
    // made.
    keeper.AddRef();
    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 8);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = kept;
    medium.pUnkForRelease = &keeper;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(keeper.references, 1u) << "the owner was released";
    EXPECT_EQ(GlobalSize(kept), 8u) << "and the block left to it";
    GlobalFree(kept);
    // A null medium must be accepted without effect.
    ReleaseStgMedium(nullptr);
}

// Builds a DROPFILES head, pads with zeros up to offset, then appends the names unchanged. When
// offset is below sizeof(DROPFILES), resize cuts the head itself. With offset 4, the block is just
// pFiles plus the names.
HDROP fileBlock(const std::string& names, POINT pt, BOOL nonClient, BOOL wide,
                DWORD offset = sizeof(DROPFILES)) {
    DROPFILES head{offset, pt, nonClient, wide};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.resize(offset, '\0');
    bytes += names;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return static_cast<HDROP>(h);
}

struct FileListCase {
    const char* what;
    std::string names;
    BOOL wide;
    DWORD offset;
    std::vector<std::string> expected;
};

class DropFiles : public ::testing::TestWithParam<FileListCase> {};

TEST_P(DropFiles, AreCountedAndCopied) {
    const FileListCase& c = GetParam();
    HDROP drop = fileBlock(c.names, POINT{3, 4}, FALSE, c.wide, c.offset);
    // An index of 0xFFFFFFFF returns the count.
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), c.expected.size());
    for (UINT i = 0; i < c.expected.size(); ++i) {
        // A null buffer returns the name's length, without its zero.
        EXPECT_EQ(DragQueryFile(drop, i, nullptr, 0), c.expected[i].size()) << "length, no zero";
        char name[MAX_PATH];
        EXPECT_EQ(DragQueryFile(drop, i, name, sizeof name), c.expected[i].size());
        EXPECT_EQ(std::string(name), c.expected[i]);
    }
    // The index one past the last name gives 0.
    EXPECT_EQ(DragQueryFile(drop, static_cast<UINT>(c.expected.size()), nullptr, 0), 0u);
    DragFinish(drop);
}

// WideNames holds UTF-16LE pairs with a two-byte terminator after each name and after the list,
// and comes back narrow. A name without its zero, an offset past the end, and an offset inside the
// head all give no files. The last lambda turns each case's what into the test name.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DropFiles,
    ::testing::Values(
        FileListCase{"TwoNarrowNames", "/tmp/a b.txt\0/tmp/c\0\0"s, FALSE, sizeof(DROPFILES),
                     {"/tmp/a b.txt", "/tmp/c"}},
        FileListCase{"WideNames", "/\0x\0\0\0/\0\xe9\0\0\0\0\0"s, TRUE, sizeof(DROPFILES),
                     {"/x", "/\xe9"}},
        FileListCase{"NamesAfterAGap", "/far\0\0"s, FALSE, 32, {"/far"}},
        FileListCase{"EmptyList", "\0\0"s, FALSE, sizeof(DROPFILES), {}},
        FileListCase{"NameWithoutItsZeroIsNotRead", "/tmp/cut"s, FALSE, sizeof(DROPFILES), {}},
        FileListCase{"OffsetPastTheBlock", ""s, FALSE, sizeof(DROPFILES) + 400, {}},
        FileListCase{"OffsetInsideTheHead", "/x\0\0"s, FALSE, 4, {}}),
    [](const ::testing::TestParamInfo<FileListCase>& info) { return std::string(info.param.what); });

TEST(DropFilesBlock, CopiesAreCutToTheBufferAndThePointIsGiven) {
    HDROP drop = fileBlock("/tmp/long-name\0\0"s, POINT{3, 4}, FALSE, FALSE);
    char name[5];
    // A buffer of 5 holds four characters plus the zero. The return value is the copied length, 4,
    // not the full length.
    EXPECT_EQ(DragQueryFile(drop, 0, name, sizeof name), 4u);
    EXPECT_STREQ(name, "/tmp");
    POINT pt{};
    // fNonClient FALSE makes DragQueryPoint return TRUE along with pt.
    EXPECT_TRUE(DragQueryPoint(drop, &pt)) << "a drop on the client area";
    EXPECT_EQ(pt.x, 3);
    EXPECT_EQ(pt.y, 4);
    DragFinish(drop);
    HDROP outside = fileBlock("/x\0\0"s, POINT{1, 2}, TRUE, FALSE);
    EXPECT_FALSE(DragQueryPoint(outside, &pt)) << "dropped on the frame";
    DragFinish(outside);
}

} // namespace
