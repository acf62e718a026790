// Tracking popup menus: the messages the owner hears, keyboard and mouse through the toolkit's
// input, owner-drawn items, the flags of TrackPopupMenu, the keyboard's way into the system menu
// through DefWindowProc, and menu bars (SetMenu) with their mouse and keyboard access.
#include "support/message_recorder.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace {

using msgtest::Expected;
using msgtest::kLParam;
using msgtest::kPosted;
using msgtest::kSent;
using msgtest::kWParam;

// Ids of the tracked menu. kDeeper sits two levels down, in subsub under More > Further.
constexpr UINT kOpen = 101, kSave = 102, kQuit = 103, kDeep = 201, kDeeper = 202;
// A private message posted to the owner to start a script once TrackPopupMenuEx is inside its
// loop.
constexpr UINT kStep = WM_APP + 7;

// The test's script: a posted kStep runs the first action, and each time the menu loop goes idle
// (WM_ENTERIDLE, once the input of the action before has been handled) the next one runs. Menus
// tracked with TPM_NONOTIFY hear no idle notices, so their scripts are one action.
std::deque<std::function<void()>> gSteps;
// Set only while a script is meant to run. WM_ENTERIDLE arriving at other times then takes no
// step.
bool gScripted = false;
// An optional answer for messages the owner must handle, such as owner-draw measuring. It is reset
// to nullptr in SetUp and TearDown so one test's handler never reaches the next.
msgtest::Reply gReply;

// With no steps left while the menu is still open, the test fails and EndMenu closes the menu, so
// the loop can't wait forever.
void runStep() {
    if (gSteps.empty()) {
        ADD_FAILURE() << "the menu is still open after the last step";
        EndMenu();
        return;
    }
    // The step is popped before it runs, so a nested WM_ENTERIDLE during the step moves on to the
    // next one instead of repeating it.
    auto step = gSteps.front();
    gSteps.pop_front();
    step();
    // Wakes the loop even when the step gave it no input, so it goes idle again after.
    PostMessage(nullptr, WM_NULL, 0, 0);
}

// kStep returns before recording, so it never shows up in the message log. On WM_ENTERIDLE the
// step runs first and the notice is then recorded and answered like any other message.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kStep) {
        runStep();
        return 0;
    }
    if (msg == WM_ENTERIDLE && gScripted) runStep();
    msgtest::record(hwnd, msg, wParam, lParam);
    return msgtest::answer(gReply, hwnd, msg, wParam, lParam);
}

// "#32768" is the class of popup menu windows. Null means no menu is on screen, which trackOther
// checks after each track.
HWND menuWindow() {
    return FindWindow("#32768", nullptr);
}

// Sends a down and an up to the shown menu window, with the text on the down only. If no menu is
// up, the ASSERT fails the test and returns before anything is injected.
void key(int vk, const char* text = nullptr) {
    HWND target = menuWindow();
    ASSERT_TRUE(target) << "no menu is shown";
    VekTestInjectKey(target, vk, TRUE, text);
    VekTestInjectKey(target, vk, FALSE, nullptr);
}

// Wraps key in a step, so the key is typed when the script reaches it and not when the list is
// built.
std::function<void()> press(int vk, const char* text = nullptr) {
    return [vk, text] { key(vk, text); };
}

// A click (or move, for WM_MOUSEMOVE) at the middle of item `index` of the shown `menu`.
std::function<void()> mouseOn(HMENU* menu, UINT index, UINT message) {
    // Captures the HMENU by address and reads it only when the step runs, so a fixture member such
    // as sub is read then. The item's screen rectangle is found with a null window, and its centre
    // is mapped to the window under that point (the menu or submenu window) and then into that
    // window's client coordinates.
    return [menu, index, message] {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(nullptr, *menu, index, &r));
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        HWND target = WindowFromPoint(at);
        ASSERT_TRUE(target);
        ScreenToClient(target, &at);
        VekTestInjectMouse(target, message, at.x, at.y);
    };
}

class MenuTrackTest : public ::testing::Test {
protected:
    // The owner is visible at (100, 100) and measures 200 by 150. Pumping and taking the log after
    // building keeps the creation messages out of every expectation.
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "MenuTrackOwner";
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "MenuTrackOwner", "owner", WS_POPUP | WS_VISIBLE, 100, 100,
                               200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        // Open, Save, separator, More (Deep, Further > Deeper), grayed Quit.
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        subsub = CreatePopupMenu();
        AppendMenu(subsub, MF_STRING, kDeeper, "Dee&per");
        AppendMenu(sub, MF_STRING, kDeep, "&Deep");
        AppendMenu(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(subsub), "&Further");
        AppendMenu(menu, MF_STRING, kOpen, "&Open\tCtrl+O");
        AppendMenu(menu, MF_STRING, kSave, "&Save");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenu(menu, MF_STRING | MF_GRAYED, kQuit, "&Quit");
        msgtest::pumpMessages();
        msgtest::log().take();
        gSteps.clear();
        gReply = nullptr;
    }
    // DestroyMenu on the top menu also takes sub and subsub, which hang from it.
    void TearDown() override {
        gReply = nullptr;
        DestroyMenu(menu);
        DestroyWindow(owner);
        msgtest::pumpMessages();
    }
    // Runs the script through a tracked menu at (150, 120).
    BOOL track(UINT flags, std::deque<std::function<void()>> steps) {
        return trackOther(menu, flags, 150, 120, std::move(steps));
    }
    // The order matters. Steps and gScripted are set, and kStep is posted, before
    // TrackPopupMenuEx, because that call does not return until the menu closes; its own loop then
    // delivers kStep and the first step runs. Once it returns, every step must have run and no
    // menu window may be left.
    BOOL trackOther(HMENU which, UINT flags, int x, int y, std::deque<std::function<void()>> steps,
                    TPMPARAMS* params = nullptr) {
        gSteps = std::move(steps);
        gScripted = true;
        PostMessage(owner, kStep, 0, 0);
        BOOL result = TrackPopupMenuEx(which, flags, x, y, owner, params);
        gScripted = false;
        EXPECT_TRUE(gSteps.empty()) << gSteps.size() << " steps never ran";
        EXPECT_EQ(menuWindow(), nullptr) << "the menu window outlives the menu";
        return result;
    }

    HWND owner = nullptr;
    HMENU menu = nullptr, sub = nullptr, subsub = nullptr;
};

// The filter for expectFiltered: the menu lifecycle notices and WM_COMMAND. Everything else the
// owner hears is ignored.
bool menuMessage(UINT m) {
    return m == WM_ENTERMENULOOP || m == WM_EXITMENULOOP || m == WM_INITMENU ||
           m == WM_INITMENUPOPUP || m == WM_UNINITMENUPOPUP || m == WM_MENUSELECT ||
           m == WM_COMMAND;
}

// From no selection, the first Down highlights Open and the second highlights Save, giving one
// WM_MENUSELECT each. Return chooses Save. Without TPM_RETURNCMD the choice arrives as a posted
// WM_COMMAND, so the queue is pumped before the log is checked. The closing WM_MENUSELECT has
// flags 0xFFFF and a null menu.
TEST_F(MenuTrackTest, KeyboardChoiceSendsTheMenuSequenceAndPostsTheCommand) {
    BOOL result = track(TPM_LEFTALIGN, {press(VK_DOWN), press(VK_DOWN), press(VK_RETURN)});
    EXPECT_TRUE(result);
    msgtest::pumpMessages();
    auto hmenu = reinterpret_cast<LPARAM>(menu);
    msgtest::expectFiltered(
        menuMessage,
        {
            {owner, WM_ENTERMENULOOP, kSent | kWParam, TRUE},
            {owner, WM_INITMENU, kSent | kWParam, static_cast<WPARAM>(hmenu)},
            {owner, WM_INITMENUPOPUP, kSent | kWParam | kLParam, static_cast<WPARAM>(hmenu), 0},
            {owner, WM_MENUSELECT, kSent | kWParam | kLParam, MAKEWPARAM(kOpen, MF_HILITE), hmenu},
            {owner, WM_MENUSELECT, kSent | kWParam | kLParam, MAKEWPARAM(kSave, MF_HILITE), hmenu},
            {owner, WM_UNINITMENUPOPUP, kSent | kWParam, static_cast<WPARAM>(hmenu)},
            {owner, WM_MENUSELECT, kSent | kWParam | kLParam, MAKEWPARAM(0, 0xFFFF), 0},
            {owner, WM_EXITMENULOOP, kSent | kWParam, TRUE},
            {owner, WM_COMMAND, kPosted | kWParam | kLParam, MAKEWPARAM(kSave, 0), 0},
        },
        "TrackPopupMenu chosen by keys");
}

// One keyboard case. Each key is a virtual key with the text it types (null for keys that type
// nothing), and `expected` is what TrackPopupMenuEx returns, with 0 meaning nothing was chosen.
struct KeyCase {
    const char* what;
    std::vector<std::pair<int, const char*>> keys;
    UINT expected; // TPM_RETURNCMD's answer
};

class MenuKeyTest : public MenuTrackTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeyTest, KeysPickTheItem) {
    // The keys go in at once: the menu takes its input in order.
    auto keys = GetParam().keys;
    // A single step that types every key, because the menu is tracked with TPM_NONOTIFY and so
    // sends no WM_ENTERIDLE that would run a second step.
    auto typeAll = [keys] {
        for (const auto& [vk, text] : keys)
            key(vk, text);
    };
    EXPECT_EQ(static_cast<UINT>(track(TPM_RETURNCMD | TPM_NONOTIFY, {typeAll})),
              GetParam().expected);
    msgtest::pumpMessages();
    msgtest::expectOnly({WM_COMMAND}, {}, "TPM_RETURNCMD posts no command");
}

// Traces of the cases. Down three times goes Open, Save, then skips the separator to More; Right
// opens the submenu on Deep. Up from no selection wraps to Quit, then goes to More, then skips the
// separator to Save. End highlights the grayed Quit, where Return chooses nothing. After M opens
// More, Left closes only the submenu, leaving More highlighted, and Up skips the separator to
// Save.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeyTest,
    ::testing::Values(
        KeyCase{"escape_leaves", {{VK_ESCAPE, nullptr}}, 0},
        KeyCase{"mnemonic_chooses_at_once", {{'S', "s"}}, kSave},
        KeyCase{"mnemonic_ignores_case", {{'O', "O"}}, kOpen},
        KeyCase{"down_skips_the_separator",
                {{VK_DOWN, nullptr}, {VK_DOWN, nullptr}, {VK_DOWN, nullptr}, {VK_RIGHT, nullptr},
                 {VK_RETURN, nullptr}},
                kDeep},
        KeyCase{"up_wraps_round_to_the_last", {{VK_UP, nullptr}, {VK_UP, nullptr}, {VK_UP, nullptr},
                 {VK_RETURN, nullptr}}, kSave},
        KeyCase{"grayed_item_is_not_chosen",
                {{VK_END, nullptr}, {VK_RETURN, nullptr}, {VK_ESCAPE, nullptr}},
                0},
        KeyCase{"left_closes_only_the_submenu",
                {{'M', "m"}, {VK_LEFT, nullptr}, {VK_UP, nullptr}, {VK_RETURN, nullptr}},
                kSave},
        KeyCase{"escape_in_a_submenu_goes_back_one_level",
                {{'M', "m"}, {VK_ESCAPE, nullptr}, {VK_ESCAPE, nullptr}},
                0},
        KeyCase{"mnemonics_reach_two_levels_down", {{'M', "m"}, {'F', "f"}, {'P', "p"}}, kDeeper},
        KeyCase{"alt_leaves_menu_mode", {{VK_DOWN, nullptr}, {VK_MENU, nullptr}}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// M opens More's submenu. Its WM_INITMENUPOPUP carries 3, More's position, in the low word and 0
// in the high word, meaning not a system menu. The two Escapes close sub first and then the top
// menu.
TEST_F(MenuTrackTest, SubmenusAnnounceTheirPositionAndCloseInnermostFirst) {
    track(TPM_RETURNCMD, {press('M', "m"), press(VK_ESCAPE), press(VK_ESCAPE)});
    auto hmenu = reinterpret_cast<WPARAM>(menu);
    auto hsub = reinterpret_cast<WPARAM>(sub);
    msgtest::expectOnly({WM_INITMENUPOPUP, WM_UNINITMENUPOPUP},
                        {
                            {owner, WM_INITMENUPOPUP, kSent | kWParam | kLParam, hmenu, 0},
                            {owner, WM_INITMENUPOPUP, kSent | kWParam | kLParam, hsub, MAKELPARAM(3, 0)},
                            {owner, WM_UNINITMENUPOPUP, kSent | kWParam, hsub},
                            {owner, WM_UNINITMENUPOPUP, kSent | kWParam, hmenu},
                        },
                        "submenu opened by its mnemonic");
}

// With notifications off, the filtered log keeps only entering and leaving the menu loop. Down
// highlights Open and Return chooses it.
TEST_F(MenuTrackTest, NoNotifySendsNoMenuNotifications) {
    EXPECT_EQ(static_cast<UINT>(track(TPM_RETURNCMD | TPM_NONOTIFY, {[] {
                  key(VK_DOWN);
                  key(VK_RETURN);
              }})),
              kOpen);
    msgtest::pumpMessages();
    msgtest::expectFiltered(menuMessage,
                            {{owner, WM_ENTERMENULOOP, kSent}, {owner, WM_EXITMENULOOP, kSent}},
                            "TPM_NONOTIFY");
}

// Without TPM_RETURNCMD the call returns TRUE for a choice, yet TPM_NONOTIFY also keeps the
// WM_COMMAND from being posted.
TEST_F(MenuTrackTest, NoNotifyWithoutReturnCmdPostsNothing) {
    EXPECT_TRUE(track(TPM_NONOTIFY, {press('S', "s")}));
    msgtest::pumpMessages();
    msgtest::expectOnly({WM_COMMAND}, {}, "TPM_NONOTIFY alone");
}

// Three steps, so each mouse event is handled and the loop goes idle before the next one. Hovering
// highlights Save with MF_MOUSESELECT, and the release chooses it.
TEST_F(MenuTrackTest, MouseHoverSelectsAndReleaseChooses) {
    UINT chosen = static_cast<UINT>(track(TPM_RETURNCMD, {mouseOn(&menu, 1, WM_MOUSEMOVE),
                                                          mouseOn(&menu, 1, WM_LBUTTONDOWN),
                                                          mouseOn(&menu, 1, WM_LBUTTONUP)}));
    EXPECT_EQ(chosen, kSave);
    msgtest::expectOnly({WM_MENUSELECT},
                        {{owner, WM_MENUSELECT, kSent | kWParam,
                          MAKEWPARAM(kSave, MF_HILITE | MF_MOUSESELECT)},
                         {owner, WM_MENUSELECT, kSent | kWParam, MAKEWPARAM(0, 0xFFFF)}},
                        "mouse selection");
}

// Hovering over More opens its submenu. The next step reads sub's item rectangle only after that
// submenu is on screen.
TEST_F(MenuTrackTest, HoverOpensASubmenuAndItsItemsCanBeClicked) {
    UINT chosen = static_cast<UINT>(track(
        TPM_RETURNCMD, {mouseOn(&menu, 3, WM_MOUSEMOVE), mouseOn(&sub, 0, WM_MOUSEMOVE),
                        mouseOn(&sub, 0, WM_LBUTTONUP)}));
    EXPECT_EQ(chosen, kDeep);
}

// Without TPM_RIGHTBUTTON the right-button release chooses nothing and the menu stays open, so the
// second track needs an Escape step to close it.
TEST_F(MenuTrackTest, RightButtonChoosesOnlyWithTpmRightButton) {
    EXPECT_EQ(static_cast<UINT>(track(TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                      {mouseOn(&menu, 0, WM_RBUTTONUP)})),
              kOpen);
    EXPECT_EQ(static_cast<UINT>(track(TPM_RETURNCMD, {mouseOn(&menu, 0, WM_RBUTTONUP),
                                                      press(VK_ESCAPE)})),
              0u);
}

TEST_F(MenuTrackTest, AClickElsewhereClosesTheMenu) {
    // (5, 5) is in the owner's client area, outside the menu, which opens at (150, 120).
    UINT chosen = static_cast<UINT>(track(TPM_RETURNCMD, {[this] {
        VekTestInjectMouse(owner, WM_LBUTTONDOWN, 5, 5);
    }}));
    EXPECT_EQ(chosen, 0u);
    msgtest::pumpMessages();
    msgtest::expectOnly({WM_LBUTTONDOWN}, {}, "the closing click is not passed on");
}

// Opened 2 pixels from the bottom-right corner, the menu flips to the left of and above the point,
// so its right and bottom edges land on it. Centred at x = 300, the middle may differ by one pixel
// from integer halving.
TEST_F(MenuTrackTest, AMenuNearTheScreenEdgeOpensOnTheOtherSideOfThePoint) {
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    RECT shown{};
    auto look = [&] {
        GetWindowRect(menuWindow(), &shown);
        key(VK_ESCAPE);
    };
    trackOther(menu, TPM_RETURNCMD, cx - 2, cy - 2, {look});
    EXPECT_EQ(shown.right, cx - 2);
    EXPECT_EQ(shown.bottom, cy - 2);
    trackOther(menu, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_BOTTOMALIGN, 300, 300, {look});
    EXPECT_LE(std::abs((shown.left + shown.right) / 2 - 300), 1);
    EXPECT_EQ(shown.bottom, 300);
}

// With TPM_VERTICAL the menu may not cover the excluded square from (100, 100) to (200, 200)
// around the point (150, 150), so it is placed below it, with its top at 200.
TEST_F(MenuTrackTest, ExcludedRectangleIsLeftUncovered) {
    TPMPARAMS params{sizeof(TPMPARAMS), RECT{100, 100, 200, 200}};
    RECT shown{};
    trackOther(menu, TPM_RETURNCMD | TPM_VERTICAL, 150, 150,
               {[&] {
                   GetWindowRect(menuWindow(), &shown);
                   key(VK_ESCAPE);
               }},
               &params);
    EXPECT_EQ(shown.top, 200);
}

// A null owner fails with ERROR_INVALID_WINDOW_HANDLE, a destroyed menu with
// ERROR_INVALID_MENU_HANDLE, and a menu with no items shows nothing.
TEST_F(MenuTrackTest, BadArgumentsAndASecondMenuFail) {
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    HMENU dead = CreatePopupMenu();
    DestroyMenu(dead);
    EXPECT_FALSE(TrackPopupMenu(dead, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    HMENU empty = CreatePopupMenu();
    EXPECT_FALSE(TrackPopupMenu(empty, 0, 0, 0, 0, owner, nullptr)) << "an empty menu shows nothing";
    DestroyMenu(empty);

    BOOL inner = TRUE;
    DWORD error = 0;
    // The first step tries to track sub while the outer menu is still open. The second step then
    // closes the outer menu.
    track(TPM_RETURNCMD, {[&] {
                              inner = TrackPopupMenu(sub, 0, 0, 0, 0, owner, nullptr);
                              error = GetLastError();
                          },
                          press(VK_ESCAPE)});
    EXPECT_FALSE(inner);
    EXPECT_EQ(error, 1446u) << "ERROR_POPUP_ALREADY_ACTIVE";
}

// The clock is manual, so the 50 ms timer fires only when the first step moves time on by 60 ms.
// The second step runs at the next idle, after the menu loop has delivered the WM_TIMER.
TEST_F(MenuTrackTest, MessagesForOtherWindowsKeepFlowingWhileTheMenuIsOpen) {
    bool timerRan = false;
    // Notes the timer and returns nullopt for every message, so all replies stay as they would be
    // without a handler.
    gReply = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_TIMER) timerRan = true;
        return std::nullopt;
    };
    VekTestClockManual(TRUE);
    SetTimer(owner, 1, 50, nullptr);
    track(TPM_RETURNCMD, {[] { VekTestClockAdvance(60); },
                          [&] {
                              EXPECT_TRUE(timerRan) << "the timer ran before the menu went idle";
                              key(VK_ESCAPE);
                          }});
    KillTimer(owner, 1);
    VekTestClockManual(FALSE);
    EXPECT_TRUE(timerRan);
}

// ---- Owner-drawn items -------------------------------------------------------------------------

TEST_F(MenuTrackTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    // For owner-drawn items the last argument is the item data, not text: 0xA1 and 0xA2 come back
    // as itemData in the owner's structures.
    HMENU drawn = CreatePopupMenu();
    AppendMenu(drawn, MF_OWNERDRAW, 301, reinterpret_cast<LPCSTR>(0xA1));
    AppendMenu(drawn, MF_OWNERDRAW | MF_CHECKED, 302, reinterpret_cast<LPCSTR>(0xA2));
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawnItems;
    // Every item is measured as 80 by 30 and painted solid red on each draw, so the pixel read
    // inside an item can show that the owner's painting reached the screen.
    gReply = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measured.push_back(*m);
            m->itemWidth = 80;
            m->itemHeight = 30;
            return TRUE;
        }
        if (msg == WM_DRAWITEM) {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawnItems.push_back(*d);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(d->hDC, &d->rcItem, red);
            DeleteObject(red);
            return TRUE;
        }
        return std::nullopt;
    };
    COLORREF pixel = 0;
    RECT item{};
    // The second step runs after Down has moved the selection and the redraw is done. It samples 5
    // pixels in from the top-left corner of item 1.
    trackOther(drawn, TPM_RETURNCMD, 10, 10, {press(VK_DOWN), [&] {
                  ASSERT_TRUE(GetMenuItemRect(nullptr, drawn, 1, &item));
                  HWND window = menuWindow();
                  POINT at{item.left + 5, item.top + 5};
                  ScreenToClient(window, &at);
                  HDC hdc = GetDC(window);
                  pixel = GetPixel(hdc, at.x, at.y);
                  ReleaseDC(window, hdc);
              },
              press(VK_ESCAPE)});
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].CtlType, static_cast<UINT>(ODT_MENU));
    EXPECT_EQ(measured[0].itemID, 301u);
    EXPECT_EQ(measured[1].itemData, 0xA2u);
    EXPECT_EQ(item.bottom - item.top, 30);
    EXPECT_GE(item.right - item.left, 80);
    EXPECT_EQ(pixel, RGB(255, 0, 0));
    // In order: item 0 painted whole, item 1 painted whole with its check, then item 0 repainted
    // as selected after Down. For menu items, hwndItem carries the menu handle.
    ASSERT_GE(drawnItems.size(), 4u) << "drawn once shown, then again as the selection moved";
    EXPECT_EQ(drawnItems[0].hwndItem, reinterpret_cast<HWND>(drawn));
    EXPECT_EQ(drawnItems[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(drawnItems[1].itemState, static_cast<UINT>(ODS_CHECKED));
    EXPECT_EQ(drawnItems[2].itemState, static_cast<UINT>(ODS_SELECTED));
    DestroyMenu(drawn);
}

TEST_F(MenuTrackTest, MenuCharLetsTheOwnerPickItemsWithoutMnemonics) {
    // Owner-drawn items with no text have no mnemonic, so a typed letter is passed to the owner as
    // WM_MENUCHAR.
    HMENU drawn = CreatePopupMenu();
    AppendMenu(drawn, MF_OWNERDRAW, 301, nullptr);
    AppendMenu(drawn, MF_OWNERDRAW, 302, nullptr);
    gReply = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemWidth = 50;
            return TRUE;
        }
        // MNC_EXECUTE with position 1 chooses the second item, id 302, and closes the menu.
        if (msg == WM_MENUCHAR && LOWORD(wParam) == 'b') return MAKELRESULT(1, MNC_EXECUTE);
        return std::nullopt;
    };
    EXPECT_EQ(static_cast<UINT>(trackOther(drawn, TPM_RETURNCMD, 10, 10, {press('B', "b")})),
              302u);
    // The notice carries the character in the low word, MF_POPUP in the high word, and the menu in
    // lParam.
    msgtest::expectOnly({WM_MENUCHAR},
                        {{owner, WM_MENUCHAR, kSent | kWParam | kLParam, MAKEWPARAM('b', MF_POPUP),
                          reinterpret_cast<LPARAM>(drawn)}},
                        "WM_MENUCHAR");
    DestroyMenu(drawn);
}

// ---- The keyboard menu -------------------------------------------------------------------------

// Pumps the thread's messages the way a program's loop does, until nothing is left.
void pumpTranslated() {
    // TranslateMessage turns key messages into WM_CHAR and WM_SYSCHAR, which the Alt and mnemonic
    // paths below depend on. The loop stops as soon as the queue is empty.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        msgtest::dispatch(msg);
    }
}

// framed has WS_SYSMENU, so it has a system menu. It also takes foreground and focus so the
// injected keys go to it.
class KeyboardMenuTest : public MenuTrackTest {
protected:
    void SetUp() override {
        MenuTrackTest::SetUp();
        framed = CreateWindowEx(0, "MenuTrackOwner", "framed", WS_POPUP | WS_SYSMENU | WS_VISIBLE,
                                50, 60, 200, 150, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(framed);
        SetFocus(framed);
        pumpTranslated();
        msgtest::log().take();
    }
    void TearDown() override {
        if (IsWindow(framed)) DestroyWindow(framed);
        MenuTrackTest::TearDown();
    }
    HWND framed = nullptr;
};

TEST_F(KeyboardMenuTest, AltSpaceDropsTheSystemMenuWhoseCommandsComeAsSysCommand) {
    // The script runs from the owner's idle notices, since the system menu is tracked inside
    // DefWindowProc where no step can be posted beforehand.
    gSteps = {press('C', "c")};
    // Set before the keys, because the system menu's loop runs inside the dispatch done by
    // pumpTranslated and sends its WM_ENTERIDLE to framed, whose procedure is ownerProc.
    gScripted = true;
    VekTestInjectKey(framed, VK_MENU, TRUE, nullptr);
    VekTestInjectKey(framed, VK_SPACE, TRUE, " ");
    VekTestInjectKey(framed, VK_SPACE, FALSE, nullptr);
    VekTestInjectKey(framed, VK_MENU, FALSE, nullptr);
    // Alt+Space reaches DefWindowProc as SC_KEYMENU with a space in lParam, which opens the system
    // menu. The script's C then chooses Close.
    pumpTranslated();
    gScripted = false;
    EXPECT_TRUE(gSteps.empty());
    EXPECT_FALSE(IsWindow(framed)) << "Close from the system menu closes the window";
    HMENU system = GetSystemMenu(framed, FALSE);
    (void)system;
    // In WM_INITMENUPOPUP the high word TRUE marks the system menu. The chosen command is posted
    // as WM_SYSCOMMAND SC_CLOSE, whose default handling sends WM_CLOSE.
    msgtest::expectOnly(
        {WM_SYSCOMMAND, WM_INITMENUPOPUP, WM_CLOSE},
        {
            {framed, WM_SYSCOMMAND, kSent | kWParam | kLParam, SC_KEYMENU, ' '},
            {framed, WM_INITMENUPOPUP, kSent | kLParam, 0, MAKELPARAM(0, TRUE)},
            {framed, WM_SYSCOMMAND, kPosted | kWParam, SC_CLOSE},
            {framed, WM_CLOSE, kSent},
        },
        "Alt+Space, then C");
}

// framed has no menu bar. Alt alone still yields SC_KEYMENU with 0 in lParam, but nothing opens.
TEST_F(KeyboardMenuTest, AltAloneAndAltF4) {
    VekTestInjectKey(framed, VK_MENU, TRUE, nullptr);
    VekTestInjectKey(framed, VK_MENU, FALSE, nullptr);
    pumpTranslated();
    EXPECT_EQ(menuWindow(), nullptr) << "no menu bar: Alt alone opens nothing";
    VekTestInjectKey(framed, VK_MENU, TRUE, nullptr);
    VekTestInjectKey(framed, VK_F4, TRUE, nullptr);
    VekTestInjectKey(framed, VK_F4, FALSE, nullptr);
    VekTestInjectKey(framed, VK_MENU, FALSE, nullptr);
    // Alt+F4 goes through the same WM_SYSCOMMAND path as the system menu's Close: SC_CLOSE is
    // posted and then WM_CLOSE is sent.
    pumpTranslated();
    msgtest::expectOnly({WM_SYSCOMMAND, WM_CLOSE},
                        {
                            {framed, WM_SYSCOMMAND, kSent | kWParam | kLParam, SC_KEYMENU, 0},
                            {framed, WM_SYSCOMMAND, kPosted | kWParam, SC_CLOSE},
                            {framed, WM_CLOSE, kSent},
                        },
                        "Alt alone, then Alt+F4");
    EXPECT_FALSE(IsWindow(framed));
}

TEST_F(KeyboardMenuTest, PostedAltSpaceOpensTheSystemMenuThroughTranslateMessage) {
    // Programs open the system menu by posting the keys themselves.
    gSteps = {press(VK_ESCAPE)};
    gScripted = true;
    // 0x20000000 is bit 29 of the key lParam, the context code that marks Alt as down.
    PostMessage(framed, WM_SYSKEYDOWN, VK_MENU, 0x20000000);
    PostMessage(framed, WM_SYSKEYDOWN, VK_SPACE, 0x20000000);
    // TranslateMessage turns the posted WM_SYSKEYDOWN for VK_SPACE into a posted WM_SYSCHAR ' ',
    // which DefWindowProc turns into SC_KEYMENU.
    pumpTranslated();
    gScripted = false;
    EXPECT_TRUE(gSteps.empty()) << "the system menu never opened";
    msgtest::expectOnly({WM_SYSCHAR, WM_SYSCOMMAND},
                        {
                            {framed, WM_SYSCHAR, kPosted | kWParam | kLParam, ' ', 0x20000000},
                            {framed, WM_SYSCOMMAND, kSent | kWParam | kLParam, SC_KEYMENU, ' '},
                        },
                        "posted Alt+Space");
}

// ---- Menu bars ---------------------------------------------------------------------------------

constexpr UINT kBarOpen = 301, kBarSave = 302, kBarHelp = 303, kBarCut = 304;
constexpr LRESULT kHitMenu = 5; // HTMENU

// Adds a menu bar to framed. The client rectangle from before SetMenu is kept to measure what the
// bar takes.
class MenuBarTest : public KeyboardMenuTest {
protected:
    void SetUp() override {
        KeyboardMenuTest::SetUp();
        // File (Open, Save), a grayed Edit (Cut), and Help as a command of its own.
        bar = CreateMenu();
        file = CreatePopupMenu();
        edit = CreatePopupMenu();
        AppendMenu(file, MF_STRING, kBarOpen, "&Open");
        AppendMenu(file, MF_STRING, kBarSave, "&Save");
        AppendMenu(edit, MF_STRING, kBarCut, "Cu&t");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenu(bar, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        AppendMenu(bar, MF_STRING, kBarHelp, "&Help");
        GetClientRect(framed, &before);
        ASSERT_TRUE(SetMenu(framed, bar));
        pumpTranslated();
        msgtest::log().take();
    }
    void TearDown() override {
        if (IsWindow(framed)) SetMenu(framed, nullptr);
        DestroyMenu(bar);
        KeyboardMenuTest::TearDown();
    }
    // Alt held while `vk` is typed, as the toolkit reports it.
    void altKey(int vk, const char* text) {
        VekTestInjectKey(framed, VK_MENU, TRUE, nullptr);
        VekTestInjectKey(framed, vk, TRUE, text);
        VekTestInjectKey(framed, vk, FALSE, nullptr);
        VekTestInjectKey(framed, VK_MENU, FALSE, nullptr);
    }
    // A screen point on the bar, `x` pixels from its left end.
    POINT onBar(int x) {
        // A negative client y lies above the client area; half a bar height up lands in the middle
        // of the bar.
        POINT at{x, -GetSystemMetrics(SM_CYMENU) / 2};
        ClientToScreen(framed, &at);
        return at;
    }
    HMENU bar = nullptr, file = nullptr, edit = nullptr;
    RECT before{};
};

bool commandOrInit(UINT m) { return m == WM_COMMAND || m == WM_INITMENU; }

// The client area loses exactly one SM_CYMENU in height and keeps its width. Removing the bar
// restores it but leaves the menu alive, which TearDown then destroys.
TEST_F(MenuBarTest, TheBarTakesItsHeightFromTheClientAreaUntilItIsRemoved) {
    RECT client;
    GetClientRect(framed, &client);
    EXPECT_EQ(client.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(client.right, before.right);
    EXPECT_EQ(GetMenu(framed), bar);
    EXPECT_TRUE(DrawMenuBar(framed));
    EXPECT_TRUE(SetMenu(framed, nullptr));
    EXPECT_EQ(GetMenu(framed), nullptr);
    GetClientRect(framed, &client);
    EXPECT_EQ(client.bottom, before.bottom);
    EXPECT_TRUE(IsMenu(bar)) << "taking the bar away leaves the menu";
}

// A child's HMENU argument is its id (7 here), so GetMenu on it gives null. A failed SetMenu on
// framed leaves the existing bar in place.
TEST_F(MenuBarTest, SetMenuRefusesChildWindowsAndThingsThatAreNoMenus) {
    HWND child = CreateWindowEx(0, "MenuTrackOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                framed, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_FALSE(SetMenu(child, bar));
    EXPECT_EQ(GetMenu(child), nullptr) << "a child's id is no menu";
    SetLastError(0);
    EXPECT_FALSE(SetMenu(framed, reinterpret_cast<HMENU>(0x4711)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(GetMenu(framed), bar);
    EXPECT_FALSE(SetMenu(reinterpret_cast<HWND>(0x4711), bar));
    EXPECT_FALSE(DrawMenuBar(reinterpret_cast<HWND>(0x4711)));
}

struct BarKeyCase {
    const char* what;
    int vk;              // typed with Alt (0: F10 alone)
    const char* text;
    std::vector<std::pair<int, const char*>> inMenu; // keys once the popup is down
    UINT command;        // WM_COMMAND that follows (0: none)
};

class MenuBarKeyTest : public MenuBarTest, public ::testing::WithParamInterface<BarKeyCase> {};

// A script is set only for cases whose popup comes down. Help is a command on the bar and Edit is
// grayed, so neither opens a popup. WM_INITMENU for the bar is expected only when a popup opened
// or a command followed.
TEST_P(MenuBarKeyTest, AltAndAMnemonicReachTheBar) {
    const BarKeyCase& c = GetParam();
    if (!c.inMenu.empty()) {
        auto keys = c.inMenu;
        gSteps = {[keys] {
            for (const auto& [vk, text] : keys) key(vk, text);
        }};
        gScripted = true;
    }
    if (c.vk) {
        altKey(c.vk, c.text);
    } else {
        // F10 alone enters the bar the same way Alt does, without needing a mnemonic.
        VekTestInjectKey(framed, VK_F10, TRUE, nullptr);
        VekTestInjectKey(framed, VK_F10, FALSE, nullptr);
    }
    pumpTranslated();
    gScripted = false;
    EXPECT_TRUE(gSteps.empty()) << "the popup never came down";
    std::vector<Expected> expected;
    if (c.command || !c.inMenu.empty())
        expected.push_back({framed, WM_INITMENU, kSent | kWParam, reinterpret_cast<WPARAM>(bar)});
    if (c.command) expected.push_back({framed, WM_COMMAND, kPosted | kWParam, MAKEWPARAM(c.command, 0)});
    msgtest::expectFiltered(commandOrInit, expected, c.what);
}

// The F10 case drops File's popup, where S chooses Save. In the Return case File's first item,
// Open, is highlighted when the popup opens, so Return chooses it.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuBarKeyTest,
    ::testing::Values(
        BarKeyCase{"mnemonic_drops_the_popup_with_its_first_item_chosen", 'F', "f",
                   {{VK_RETURN, nullptr}}, kBarOpen},
        BarKeyCase{"arrows_move_in_the_dropped_popup", 'F', "f",
                   {{VK_DOWN, nullptr}, {VK_RETURN, nullptr}}, kBarSave},
        BarKeyCase{"escape_leaves_without_a_command", 'F', "f", {{VK_ESCAPE, nullptr}}, 0},
        BarKeyCase{"a_command_on_the_bar_comes_at_once", 'H', "h", {}, kBarHelp},
        BarKeyCase{"a_grayed_item_does_not_open", 'E', "e", {}, 0},
        BarKeyCase{"f10_drops_the_first_popup", 0, nullptr, {{'S', "s"}}, kBarSave}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MenuBarTest, APressOnTheBarDropsThatItemsPopupBelowIt) {
    POINT at = onBar(5);
    // SendMessage goes straight to ownerProc; the code expects HTMENU back on the bar and HTCLIENT
    // inside the client area.
    EXPECT_EQ(SendMessage(framed, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), kHitMenu);
    POINT inside{5, 5};
    ClientToScreen(framed, &inside);
    EXPECT_EQ(SendMessage(framed, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    RECT shown{};
    gSteps = {[&shown] {
                  GetWindowRect(menuWindow(), &shown);
                  key('S', "s");
              }};
    gScripted = true;
    // The menu loop runs inside this send, and the script runs from its idle notices. The step
    // notes where the popup appeared, then S chooses Save.
    SendMessage(framed, WM_NCLBUTTONDOWN, kHitMenu, MAKELPARAM(at.x, at.y));
    gScripted = false;
    EXPECT_TRUE(gSteps.empty());
    POINT clientCorner{0, 0};
    ClientToScreen(framed, &clientCorner);
    EXPECT_EQ(shown.top, clientCorner.y) << "the popup hangs from the bar's lower edge";
    // The chosen command is posted, so the queue is pumped before the log is checked.
    pumpTranslated();
    msgtest::expectFiltered(commandOrInit,
                            {{framed, WM_INITMENU, kSent | kWParam, reinterpret_cast<WPARAM>(bar)},
                             {framed, WM_COMMAND, kPosted | kWParam, MAKEWPARAM(kBarSave, 0)}},
                            "pressed on File, then S");
}

} // namespace
