// Controls under real input: on an Xvfb of its own the test clicks a list view row and types a
// key into an edit field with xdotool. Skipped when Xvfb or xdotool cannot run here.
#include "support/xvfb_session.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Holds the notification code of every WM_NOTIFY the form receives. The window procedure can only
// hand them to the test through a global, and the test then looks here for the list view's
// NM_CLICK.
std::vector<UINT> gListCodes;

// Only records. WM_NOTIFY and everything else still go to DefWindowProc, so the form behaves like
// a plain window.
LRESULT CALLBACK formProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NOTIFY) gListCodes.push_back(reinterpret_cast<NMHDR*>(l)->code);
    return DefWindowProc(hwnd, msg, w, l);
}

TEST(ControlsXvfbTest, ARealClickSelectsAListRowAndARealKeyTypesIntoAnEdit) {
    // Both tools are needed: Xvfb gives a private display and xdotool moves the real pointer and
    // keyboard on it. Without either, the test is skipped rather than failed.
    if (!xvfbtest::haveTool("Xvfb") || !xvfbtest::haveTool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    xvfbtest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    // DISPLAY must name the new server before the first window is made, or the windows would open
    // elsewhere; QT_QPA_PLATFORM pins Qt to its X11 backend.
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    WNDCLASS wc{};
    wc.lpfnWndProc = formProc;
    wc.lpszClassName = "VekXvfbForm";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_TRUE(RegisterClass(&wc));
    HWND form = CreateWindowEx(0, "VekXvfbForm", "VekXvfbForm", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 300, 150, form,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 200, 200, 24, form,
                               reinterpret_cast<HMENU>(2), nullptr, nullptr);
    ASSERT_TRUE(form && list && edit);
    LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH, 0, 200, const_cast<LPSTR>("Server"), 0, 0, 0, 0};
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    for (const char* text : {"first", "second", "third"}) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        // An index past the end appends, so the three rows land at 0, 1 and 2 in the order given.
        item.iItem = 99;
        item.pszText = const_cast<LPSTR>(text);
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // For LVM_GETITEMRECT, left carries the part wanted (LVIR_BOUNDS), and the call asks for row
    // 1, "second".
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // x = 40 falls inside the 200-pixel column; y is the row's middle. Both are converted to
    // screen coordinates because xdotool moves the pointer on the whole screen.
    POINT rowAt{40, (row.top + row.bottom) / 2};
    ClientToScreen(list, &rowAt);
    POINT editAt{20, 12};
    ClientToScreen(edit, &editAt);

    // The first command waits up to 15 seconds until the form is mapped, so the clicks cannot land
    // before it exists. The sleeps let each click be handled before the next action.
    const std::string script = "timeout 15 xdotool search --sync --onlyvisible --name VekXvfbForm >/dev/null && "
                               "xdotool mousemove --sync " + std::to_string(rowAt.x) + " " +
                               std::to_string(rowAt.y) + " click 1 sleep 0.2 mousemove --sync " +
                               std::to_string(editAt.x) + " " + std::to_string(editAt.y) +
                               " click 1 sleep 0.2 type q";
    // The lambda is true once the edit holds text, that is, once the typed key has arrived.
    int rc = xvfbtest::runScript(script, [&] { return GetWindowTextLength(edit) > 0; });
    ASSERT_EQ(rc, 0) << "xdotool failed";
    // Starting from -1 with LVNI_SELECTED gives the first selected index; 1 is the clicked row
    // "second".
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1) << "the clicked row";
    EXPECT_NE(std::find(gListCodes.begin(), gListCodes.end(), static_cast<UINT>(NM_CLICK)), gListCodes.end());
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "q") << "the typed key";
    // The click on the edit, not any call in the test, gave it the focus.
    EXPECT_EQ(GetFocus(), edit);
    DestroyWindow(form);
}

} // namespace
