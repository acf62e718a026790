// Building, changing, asking and destroying menus: the item calls, MENUITEMINFO in and out,
// by command and by position, and the failures on bad handles and missing items.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Item ids shared by the tests. kDeep lives only in the submenu, so lookups by command that find
// it show that such searches go down into submenus.
constexpr UINT kOpen = 101, kSave = 102, kQuit = 103, kDeep = 201;

// File menu: Open, Save, separator, a submenu holding Deep, then Quit.
struct SampleMenu {
    // Created in member order before the constructor body runs, so both handles exist when the
    // body appends items.
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    // Positions that result: 0 Open, 1 Save (checked), 2 separator, 3 More (popup holding sub), 4
    // Quit (grayed). The tests below address items by these positions.
    SampleMenu() {
        AppendMenu(sub, MF_STRING, kDeep, "&Deep");
        AppendMenu(menu, MF_STRING, kOpen, "&Open\tCtrl+O");
        AppendMenu(menu, MF_STRING | MF_CHECKED, kSave, "&Save");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
        AppendMenu(menu, MF_STRING | MF_GRAYED, kQuit, "&Quit");
    }
    // Only the top menu is destroyed: sub is attached to it as a popup, and destroying a menu
    // takes its submenus along (the ItemInfo test checks this).
    ~SampleMenu() { DestroyMenu(menu); }
};

// The buffer starts empty, so when GetMenuString finds no such item the result is "". flags picks
// whether `item` is a command id or a position.
std::string textOf(HMENU menu, UINT item, UINT flags) {
    char buffer[64] = "";
    GetMenuString(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

// Five items in all. The separator answers id 0, while a submenu and an out-of-range position both
// answer -1, so -1 alone can't tell them apart.
TEST(MenuItemsTest, AppendedItemsAnswerByPositionAndByCommand) {
    SampleMenu m;
    EXPECT_EQ(GetMenuItemCount(m.menu), 5);
    EXPECT_EQ(GetMenuItemID(m.menu, 0), kOpen);
    EXPECT_EQ(GetMenuItemID(m.menu, 2), 0u) << "a separator's id is 0";
    EXPECT_EQ(GetMenuItemID(m.menu, 3), static_cast<UINT>(-1)) << "a submenu has no id";
    EXPECT_EQ(GetMenuItemID(m.menu, 9), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(m.menu, 3), m.sub);
    EXPECT_EQ(GetSubMenu(m.menu, 0), nullptr);
    EXPECT_EQ(textOf(m.menu, kOpen, MF_BYCOMMAND), "&Open\tCtrl+O");
    EXPECT_EQ(textOf(m.menu, 4, MF_BYPOSITION), "&Quit");
    EXPECT_EQ(textOf(m.menu, kDeep, MF_BYCOMMAND), "&Deep") << "by command looks in submenus";
}

// One GetMenuState probe. `what` becomes the instance's name through the naming lambda below;
// `expected` is the exact state word, with -1 meaning not found.
struct StateCase {
    const char* what;
    UINT item;
    UINT flags;
    UINT expected;
};

class MenuStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(MenuStateTest, GetMenuStateReportsFlags) {
    SampleMenu m;
    EXPECT_EQ(GetMenuState(m.menu, GetParam().item, GetParam().flags), GetParam().expected);
}

// In the popup case, sub holds one item (Deep), so the expected word is 1 << 8 = 0x100 ORed with
// MF_POPUP.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuStateTest,
    ::testing::Values(StateCase{"plain", kOpen, MF_BYCOMMAND, MF_STRING},
                      StateCase{"checked", kSave, MF_BYCOMMAND, MF_CHECKED},
                      StateCase{"grayed", kQuit, MF_BYCOMMAND, MF_GRAYED},
                      StateCase{"separator", 2, MF_BYPOSITION, MF_SEPARATOR},
                      // A popup: its item count in the high byte, MF_POPUP in the low one.
                      StateCase{"popup", 3, MF_BYPOSITION, (1u << 8) | MF_POPUP},
                      StateCase{"in_submenu", kDeep, MF_BYCOMMAND, MF_STRING},
                      StateCase{"missing", 999, MF_BYCOMMAND, static_cast<UINT>(-1)},
                      StateCase{"past_end", 5, MF_BYPOSITION, static_cast<UINT>(-1)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(MenuItemsTest, CheckAndEnableReturnThePreviousState) {
    SampleMenu m;
    // Check and enable calls return the item's state from before the call, so each call's answer
    // proves what the previous call left behind.
    EXPECT_EQ(CheckMenuItem(m.menu, kSave, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m.menu, kSave, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    // Position 0 is Open, which starts unchecked. The state query on the next line confirms that
    // checking by position changed it.
    EXPECT_EQ(CheckMenuItem(m.menu, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(m.menu, kOpen, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    // With no MF_BYPOSITION, 999 is taken as a command id, which no item has, so the call returns
    // -1.
    EXPECT_EQ(CheckMenuItem(m.menu, 999, MF_CHECKED), static_cast<DWORD>(-1));

    EXPECT_EQ(EnableMenuItem(m.menu, kQuit, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(m.menu, kQuit, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    // After MF_DISABLED the item reads back as disabled only, so the grayed bit from creation is
    // gone.
    EXPECT_EQ(GetMenuState(m.menu, kQuit, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(m.menu, kDeep, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(m.menu, 999, MF_GRAYED), -1);
}

// Inserting before Save (id 102, position 1) puts 150 at 1 and pushes Save to 2. Position -1 is
// past any end, so 152 is appended.
TEST(MenuItemsTest, InsertGoesBeforeTheNamedItemAndPastTheEndAppends) {
    SampleMenu m;
    ASSERT_TRUE(InsertMenu(m.menu, kSave, MF_BYCOMMAND | MF_STRING, 150, "Save &As"));
    EXPECT_EQ(GetMenuItemID(m.menu, 1), 150u);
    EXPECT_EQ(GetMenuItemID(m.menu, 2), kSave);
    ASSERT_TRUE(InsertMenu(m.menu, 0, MF_BYPOSITION | MF_STRING, 151, "First"));
    EXPECT_EQ(GetMenuItemID(m.menu, 0), 151u);
    ASSERT_TRUE(InsertMenu(m.menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 152, "Last"));
    EXPECT_EQ(GetMenuItemID(m.menu, GetMenuItemCount(m.menu) - 1), 152u);
}

TEST(MenuItemsTest, ModifyReplacesTheItem) {
    SampleMenu m;
    // ModifyMenu replaces the id, text and flags all at once. Afterwards the item is found by its
    // new id, 160.
    ASSERT_TRUE(ModifyMenu(m.menu, kOpen, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 160, "&Reopen"));
    EXPECT_EQ(GetMenuItemID(m.menu, 0), 160u);
    EXPECT_EQ(textOf(m.menu, 0, MF_BYPOSITION), "&Reopen");
    EXPECT_EQ(GetMenuState(m.menu, 160, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    SetLastError(0);
    EXPECT_FALSE(ModifyMenu(m.menu, 999, MF_BYCOMMAND | MF_STRING, 1, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
}

// A bare menu instead of SampleMenu, because the item carries a submenu and every MENUITEMINFO
// field is set and read back.
TEST(MenuItemsTest, ItemInfoRoundTripsEveryField) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    char text[] = "&Status";
    MENUITEMINFO in{};
    in.cbSize = sizeof in;
    in.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA | MIIM_FTYPE | MIIM_SUBMENU;
    in.fType = MFT_STRING | MFT_RADIOCHECK;
    in.fState = MFS_CHECKED | MFS_DEFAULT;
    in.wID = 77;
    in.hSubMenu = sub;
    in.dwItemData = 0xC0FFEE;
    in.dwTypeData = text;
    ASSERT_TRUE(InsertMenuItem(menu, 0, TRUE, &in));

    // Room for three characters plus the terminator. "&Status" comes back as "&St", and cch
    // reports 3.
    char back[4];
    MENUITEMINFO out{};
    out.cbSize = sizeof out;
    out.fMask = in.fMask;
    out.dwTypeData = back;
    out.cch = sizeof back;
    ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &out));
    EXPECT_EQ(out.fType, static_cast<UINT>(MFT_STRING | MFT_RADIOCHECK));
    EXPECT_EQ(out.fState, static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
    EXPECT_EQ(out.wID, 77u);
    EXPECT_EQ(out.hSubMenu, sub);
    EXPECT_EQ(out.dwItemData, 0xC0FFEEu);
    EXPECT_STREQ(back, "&St") << "text is cut to the buffer";
    EXPECT_EQ(out.cch, 3u);

    // With a null dwTypeData and only MIIM_STRING set, cch is filled with the full length:
    // "&Status" has 7 characters.
    out.dwTypeData = nullptr;
    out.fMask = MIIM_STRING;
    ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &out));
    EXPECT_EQ(out.cch, 7u) << "without a buffer cch tells the length";

    MENUITEMINFO change{};
    change.cbSize = sizeof change;
    change.fMask = MIIM_STATE;
    change.fState = MFS_GRAYED;
    // Looked up by command (77, with FALSE meaning by id), not by position. Only MIIM_STATE is
    // set, so the type and submenu stay as they were.
    ASSERT_TRUE(SetMenuItemInfo(menu, 77, FALSE, &change));
    // Masking to the low byte leaves out the high byte, where a popup's state holds its submenu's
    // item count.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & 0xFF,
              static_cast<UINT>(MF_POPUP | MFS_GRAYED | MFT_RADIOCHECK) & 0xFF);
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(sub)) << "a destroyed menu takes its submenus";
}

// Other is appended at position 5, after Quit. RemoveMenu only detaches it, so it stays a live
// menu and must be destroyed at the end. DeleteMenu on position 3 (More) destroys sub, taking the
// count from 5 to 4.
TEST(MenuItemsTest, DeleteDestroysTheSubmenuAndRemoveKeepsIt) {
    SampleMenu m;
    HMENU other = CreatePopupMenu();
    AppendMenu(m.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Other");
    ASSERT_TRUE(RemoveMenu(m.menu, 5, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(other));
    ASSERT_TRUE(DeleteMenu(m.menu, 3, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(m.sub));
    EXPECT_EQ(GetMenuItemCount(m.menu), 4);
    ASSERT_TRUE(DeleteMenu(m.menu, kQuit, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(m.menu), 3);
    // Quit is already gone, so deleting it again by command finds nothing and fails.
    EXPECT_FALSE(DeleteMenu(m.menu, kQuit, MF_BYCOMMAND));
    DestroyMenu(other);
}

// Once a handle is destroyed, every call on it fails. This includes a second DestroyMenu, which
// sets ERROR_INVALID_MENU_HANDLE.
TEST(MenuItemsTest, DeadHandlesFailWithTheMenuError) {
    HMENU menu = CreateMenu();
    ASSERT_TRUE(DestroyMenu(menu));
    SetLastError(0);
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(AppendMenu(menu, MF_STRING, 1, "x"));
    EXPECT_FALSE(IsMenu(menu));
    HMENU live = CreatePopupMenu();
    // A dead handle offered as a submenu is refused, and the live menu is left without the item.
    EXPECT_FALSE(AppendMenu(live, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "dead submenu"));
    EXPECT_EQ(GetMenuItemCount(live), 0);
    DestroyMenu(live);
}

// Ids 10 through 13 at positions 0 through 3, with only 10 checked at the start.
TEST(MenuItemsTest, RadioGroupAndDefaultItem) {
    HMENU menu = CreatePopupMenu();
    for (UINT id = 10; id < 14; ++id)
        AppendMenu(menu, MF_STRING | (id == 10 ? MF_CHECKED : 0), id, "choice");
    // Checking 12 within the range 10 to 13 clears 10's check and turns 12 into a radio-checked
    // item.
    ASSERT_TRUE(CheckMenuRadioItem(menu, 10, 13, 12, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(menu, 10, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND),
              static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
    // No default item is set yet, so -1 comes back.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    // TRUE means the 2 is a position, so the default becomes id 12. It is read back as an id
    // (FALSE) and as a position (TRUE).
    ASSERT_TRUE(SetMenuDefaultItem(menu, 2, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 12u);
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 2u);
    DestroyMenu(menu);
}

// The class uses DefWindowProc only, so the window's standard system menu is left untouched. The
// class is registered on every run, and its result is not checked.
TEST(MenuItemsTest, SystemMenuIsOneCopyPerWindowUntilReverted) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuItemsSysTest";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "MenuItemsSysTest", "sys", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    ASSERT_TRUE(menu);
    // A second call with FALSE hands back the same menu, not a new copy.
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), menu);
    // Seven items, with Close last at position 6 and marked as the default.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    EXPECT_EQ(GetMenuItemID(menu, 6), static_cast<UINT>(SC_CLOSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(SC_CLOSE));
    // TRUE reverts the window to the standard menu and returns null, and the copy handed out
    // before is destroyed.
    EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
    DestroyWindow(hwnd);
}

} // namespace
