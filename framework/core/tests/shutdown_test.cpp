// vekShutDown against a window registry and a socket layer registered through the core's hooks.
#include <gtest/gtest.h>

#include "support/msgbox_capture.h"
#include "support/test_window.h"
#include "vekapi.h"
#include "vekhooks.h"
#include "vektest.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A registry record begins with its window, as the GUI layer's records do.
struct WindowRecord {
    HWND hWnd;
    int serial;
};

PVEK_LIST gWindows;
std::vector<std::pair<HWND, BOOL>> gDestroyCalls;
std::vector<int> gRecordsFreed;
int gSocketCleanups;
bool gRefuse;

int destroyWindow(HWND hWnd, BOOL notify) {
    gDestroyCalls.push_back({hWnd, notify});
    if (gRefuse)
        return 0;
    DestroyWindow(hWnd);
    // Like the GUI layer, a destroyed window's record leaves the registry.
    vekListLock(gWindows);
    for (DWORD i = 0; i < gWindows->count; i++) {
        if (((WindowRecord*)gWindows->items[i])->hWnd == hWnd) {
            vekListFree(gWindows, gWindows->items[i]);
            break;
        }
    }
    vekListUnlock(gWindows);
    return 10;
}

void freeRecord(LPVOID record) { gRecordsFreed.push_back(((WindowRecord*)record)->serial); }

int socketCleanup(void) {
    gSocketCleanups++;
    return 7;
}

class ShutDown : public ::testing::Test {
protected:
    void SetUp() override {
        gDestroyCalls.clear();
        gRecordsFreed.clear();
        gSocketCleanups = 0;
        gRefuse = false;
        gWindows = vekListCreate();
        vekListSetCleanup(gWindows, freeRecord);
        VEK_GUI_HOOKS hooks = {};
        hooks.ppWindows = &gWindows;
        hooks.pfnDestroy = destroyWindow;
        vekHookGUI(&hooks);
        vekHookSockets(socketCleanup);
    }
    void TearDown() override {
        vekHookGUI(NULL);
        vekHookSockets(NULL);
        gWindows = vekListClose(gWindows);
        for (HWND hWnd : windows_)
            if (IsWindow(hWnd))
                DestroyWindow(hWnd);
    }
    HWND addWindow(int serial) {
        HWND hWnd = createTestWindow();
        WindowRecord record = {hWnd, serial};
        vekListAdd(gWindows, &record, sizeof record);
        windows_.push_back(hWnd);
        return hWnd;
    }

    std::vector<HWND> windows_;
};

TEST_F(ShutDown, DestroysEveryWindowOnceThenStopsTheSockets) {
    HWND a = addWindow(1), b = addWindow(2), c = addWindow(3);
    EXPECT_EQ(vekShutDown(), 7);
    EXPECT_EQ(gDestroyCalls, (std::vector<std::pair<HWND, BOOL>>{{a, TRUE}, {b, TRUE}, {c, TRUE}}));
    EXPECT_FALSE(IsWindow(a) || IsWindow(b) || IsWindow(c));
    EXPECT_EQ(gRecordsFreed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(gWindows, nullptr);
    EXPECT_EQ(gSocketCleanups, 1);
}

TEST_F(ShutDown, RecordsOfDeadWindowsAreFreedWithTheRegistry) {
    HWND gone = addWindow(1);
    DestroyWindow(gone);
    addWindow(2);
    DestroyWindow(windows_.back());
    EXPECT_EQ(vekShutDown(), 7);
    EXPECT_TRUE(gDestroyCalls.empty());
    EXPECT_EQ(gRecordsFreed, (std::vector<int>{1, 2}));
    EXPECT_EQ(gWindows, nullptr);
}

TEST_F(ShutDown, AnEmptyRegistryIsJustFreed) {
    EXPECT_EQ(vekShutDown(), 7);
    EXPECT_EQ(gWindows, nullptr);
    EXPECT_EQ(vekShutDown(), 7); // nothing left to free the second time
}

TEST(ShutDownUnhooked, WithoutGUIOrSocketsThereIsNothingToDo) {
    vekHookGUI(NULL);
    vekHookSockets(NULL);
    EXPECT_EQ(vekShutDown(), 0);
}

TEST_F(ShutDown, AWindowThatWillNotGoEndsUnderTheWatchdog) {
    HWND stubborn = addWindow(1);
    gRefuse = true;
    MessageBoxCapture capture;
    VekTestClockManual(TRUE);
    std::atomic<bool> done{false};
    // Time moves only while the shut-down sleeps between its passes, so every pass happens
    // however the threads are scheduled: one step outlasts a pass's settling time.
    DWORD shuttingDown = GetCurrentThreadId();
    std::thread clock([&] {
        while (!done)
            if (VekTestWaitThreadIdle(shuttingDown, 50)) VekTestClockAdvance(100);
    });
    EXPECT_EQ(vekShutDown(), 7);
    done = true;
    clock.join();
    VekTestClockManual(FALSE);

    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_NE(capture.boxes()[0].text.find("Timeout in 'vekShutDown'"), std::string::npos);
    EXPECT_GT(gDestroyCalls.size(), 1u); // asked again on every pass
    EXPECT_EQ(gDestroyCalls.front().first, stubborn);
    EXPECT_EQ(gWindows, nullptr); // the registry goes all the same
    EXPECT_EQ(gSocketCleanups, 1);
}

} // namespace
