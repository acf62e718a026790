// The COMBOBOX class: the CB_ item messages, the selection field of each style, dropping down and
// closing with CBN_ notifications in order, typing into the edit, owner draw passed up.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::pump;

class ComboBoxTest : public ControlTest {
protected:
    // Makes a combo box with control id 100 and a vertical scroll bar. The 150 is the height with
    // the list dropped, not the height of the field (see
    // TheFieldIsOneLineHighAndTheListHasTheRest).
    HWND combo(DWORD style) { return make("ComboBox", style | WS_VSCROLL, "", 100, 10, 10, 160, 150); }
    static void add(HWND hwnd, std::initializer_list<const char*> items) {
        for (const char* item : items) SendMessage(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // Reads the text of the item at index into a zeroed local buffer with CB_GETLBTEXT and returns
    // it as a string.
    static std::string lbText(HWND hwnd, int index) {
        char buffer[256] = {};
        SendMessage(hwnd, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    // The drop-down list: the visible pop-up "ComboLBox" window.
    static HWND droppedList() {
        // The list pops up as a top-level window of class ComboLBox, so it is looked up by class
        // name rather than as a child of the combo box.
        return FindWindow("ComboLBox", nullptr);
    }
};

// Traced list: the sorted adds give apple, fig, pear. Inserting zzz at 0 and deleting it leaves
// the same three. So CB_DELETESTRING returns the remaining count 3, and "pear" at index 2 has
// length 4.
TEST_F(ComboBoxTest, ItemMessagesWorkOnTheList) {
    HWND c = combo(CBS_DROPDOWNLIST | CBS_SORT);
    add(c, {"pear", "apple", "fig"});
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(lbText(c, 0), "apple") << "CBS_SORT sorts";
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 2, 0), 4);
    EXPECT_EQ(SendMessage(c, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zzz")), 0);
    EXPECT_EQ(SendMessage(c, CB_DELETESTRING, 0, 0), 3);
    // CB_FINDSTRINGEXACT ignores case, so "FIG" finds fig at 1. The prefix "pe" matches only pear,
    // at 2. A start index of -1 searches the whole list.
    EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FIG")), 1);
    EXPECT_EQ(SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pe")), 2);
    // The item data 1234 goes on fig, index 1.
    SendMessage(c, CB_SETITEMDATA, 1, 1234);
    EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 1, 0), 1234);
    // No item is selected until CB_SETCURSEL, which returns the index it selected.
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ctltest::textOf(c), "pear") << "the field shows the selection";
    SendMessage(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
    // Every change above came through messages from the program, so the parent has logged no
    // WM_COMMAND at all.
    EXPECT_TRUE(ctltest::commandCodes().empty()) << "program changes are not notified";
}

TEST_F(ComboBoxTest, TheFieldIsOneLineHighAndTheListHasTheRest) {
    HWND c = combo(CBS_DROPDOWNLIST);
    RECT r;
    GetWindowRect(c, &r);
    // The window rectangle covers only the closed field. The full 150 pixels given at creation
    // come back as the dropped rectangle below.
    EXPECT_LT(r.bottom - r.top, 40) << "only the selection field";
    RECT dropped{};
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 150);
}

TEST_F(ComboBoxTest, DropDownAndCloseNotifyInOrder) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add(c, {"one", "two", "three"});
    // Dropping and closing the list by message still sends CBN_ notifications, unlike the item
    // messages of the first test.
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = droppedList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(IsWindowVisible(list));
    SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    // Closing by CB_SHOWDROPDOWN FALSE counts as a cancel, so CBN_SELENDCANCEL comes before
    // CBN_CLOSEUP.
    EXPECT_EQ(ctltest::commandCodes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, PickingFromTheDroppedListSelectsAndCloses) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add(c, {"one", "two", "three"});
    // The click lands at x 150 of the 160-pixel-wide box, in the one-line field, and also gives
    // the combo box the focus.
    ctltest::click(c, 150, 10);
    ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "a click on the field drops the list";
    HWND list = droppedList();
    ASSERT_TRUE(list);
    RECT item{};
    // LB_GETITEMRECT gives item 1's rectangle in the list's own coordinates. The click then hits
    // its vertical middle.
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    ctltest::click(list, 10, (item.top + item.bottom) / 2);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ctltest::textOf(c), "two");
    EXPECT_EQ(GetFocus(), c) << "the focus stayed with the combo box";
    std::vector<WORD> codes = ctltest::commandCodes();
    // CBN_SETFOCUS comes from the first click. CBN_SELCHANGE comes only after the list has closed,
    // following CBN_SELENDOK and CBN_CLOSEUP.
    std::vector<WORD> wanted = {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE};
    EXPECT_EQ(codes, wanted);
}

TEST_F(ComboBoxTest, AClickOutsideTheDroppedListCancels) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add(c, {"one", "two"});
    SendMessage(c, CB_SETCURSEL, 0, 0);
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = droppedList();
    ASSERT_TRUE(list);
    // Drains the log of the CBN_DROPDOWN just sent, so only the notifications from the outside
    // click are compared.
    msgtest::log().take();
    // The point is 50 pixels above and left of the list's origin, outside the list, so the list
    // takes it as a click elsewhere.
    ctltest::click(list, -50, -50);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    // A cancelled drop leaves the selection set before dropping, index 0.
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0) << "unchanged";
    EXPECT_EQ(ctltest::commandCodes(), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, ArrowKeysChangeTheSelectionOfAClosedList) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add(c, {"one", "two", "three"});
    SetFocus(c);
    // Drains the focus notification, so only the arrow keys' CBN_SELCHANGEs are compared.
    msgtest::log().take();
    ctltest::typeKey(c, VK_DOWN);
    ctltest::typeKey(c, VK_DOWN);
    // With nothing selected, the first Down selects 0 and the second selects 1. Each change is
    // notified.
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ctltest::commandCodes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELCHANGE}));
    ctltest::typeKey(c, 0x73); // F4
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "F4 drops the list";
    ctltest::typeKey(c, 0x73); // F4
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

// In a CBS_DROPDOWN combo the keys go to its edit, which hands the combo's keys on.
TEST_F(ComboBoxTest, ArrowsInTheEditOfADropDownChooseItems) {
    HWND c = combo(CBS_DROPDOWN);
    add(c, {"one", "two", "three"});
    // The combo box's first child window is its edit, as the ASSERT below checks.
    HWND edit = GetWindow(c, GW_CHILD);
    SetFocus(c);
    ASSERT_EQ(GetFocus(), edit);
    msgtest::log().take();
    // Each step presses one key in the edit and then checks the selection, the field's text and
    // the exact notifications for that key. The steps run in order, each starting from where the
    // one before left off.
    struct Step {
        const char* what;
        int vk;
        int selected;
        const char* text;
        std::vector<WORD> codes;
    } steps[] = {
        {"Down from no selection takes the first item", VK_DOWN, 0, "one", {CBN_SELCHANGE}},
        {"Down takes the next", VK_DOWN, 1, "two", {CBN_SELCHANGE}},
        {"Up takes the previous", VK_UP, 0, "one", {CBN_SELCHANGE}},
        {"Up at the first item changes nothing", VK_UP, 0, "one", {}},
        {"Down, Down reach the last", VK_DOWN, 1, "two", {CBN_SELCHANGE}},
        {"the last item", VK_DOWN, 2, "three", {CBN_SELCHANGE}},
        {"Down at the last item changes nothing", VK_DOWN, 2, "three", {}},
    };
    // Each step runs from the state the one before left. The notifications from one key are
    // compared on their own, so a step that changes nothing expects an empty list.
    for (const Step& step : steps) {
        ctltest::typeKey(edit, step.vk);
        EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), step.selected) << step.what;
        EXPECT_EQ(ctltest::textOf(c), step.text) << step.what;
        EXPECT_EQ(ctltest::commandCodes(), step.codes) << step.what << ": no CBN_EDITCHANGE for a chosen item";
    }
    ctltest::typeKey(edit, 0x73); // F4
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "F4 in the edit drops the list";
    // WM_GETDLGCODE is asked about this Enter keydown, passed in lParam, the way a dialog manager
    // asks.
    MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE)
        << "a dropped list keeps Enter from the dialog";
    // The third argument is the character the key types, here the carriage return, sent after the
    // keydown.
    ctltest::typeKey(edit, VK_RETURN, "\r");
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "Enter closes it";
    EXPECT_FALSE(SendMessage(edit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE)
        << "a closed one leaves Enter to the dialog";
    ctltest::typeKey(edit, 'X', "x");
    // Enter left "three" in the edit, fully selected, so the typed x replaces all of it.
    EXPECT_EQ(ctltest::textOf(c), "x") << "other keys type over the chosen item's text, which is selected";
}

TEST_F(ComboBoxTest, TypingIntoADropDownNotifiesEditChange) {
    HWND c = combo(CBS_DROPDOWN);
    HWND edit = GetWindow(c, GW_CHILD);
    ASSERT_TRUE(edit);
    char name[16] = {};
    GetClassName(edit, name, sizeof name);
    EXPECT_STREQ(name, "Edit");
    SetFocus(c);
    // Setting the focus on the combo box passes it to its edit, so keys sent to the edit are what
    // the user types.
    EXPECT_EQ(GetFocus(), edit) << "the focus goes on to the edit";
    msgtest::log().take();
    ctltest::typeKey(edit, 'X', "x");
    EXPECT_EQ(ctltest::textOf(c), "x");
    EXPECT_EQ(ctltest::commandCodes(), (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
    // The limit of 2 counts the "x" already there. Of "yz" only y fits, so the text becomes "xy".
    SendMessage(c, CB_LIMITTEXT, 2, 0);
    ctltest::typeText(edit, "yz");
    EXPECT_EQ(ctltest::textOf(c), "xy") << "CB_LIMITTEXT limits the edit";
    SetWindowText(c, "set");
    EXPECT_EQ(ctltest::textOf(c), "set");
}

TEST_F(ComboBoxTest, DropDownListTextMustBeAnItem) {
    HWND c = combo(CBS_DROPDOWNLIST);
    add(c, {"red", "green"});
    // In a CBS_DROPDOWNLIST combo box, WM_SETTEXT succeeds only when the text names an item, and
    // it then selects that item, here green at 1.
    EXPECT_EQ(SendMessage(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("green")), TRUE);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessage(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("blue")), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_LIMITTEXT, 5, 0), CB_ERR) << "no edit to limit";
}

TEST_F(ComboBoxTest, OwnerDrawnCombosNameThemselves) {
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
    // The parent's replies are hooked for this test. The draw and measure structures are copied as
    // they arrive, and each item is given a height of 18. The hook captures the local vectors by
    // reference, so it is cleared at the end of the test, before they go out of scope.
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        if (m == WM_MEASUREITEM) {
            measured.push_back(*reinterpret_cast<MEASUREITEMSTRUCT*>(l));
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 18;
            return TRUE;
        }
        return std::nullopt;
    };
    HWND c = make("ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, "", 55, 10, 10, 160, 150);
    // WM_MEASUREITEM arrives during creation, so the vector is filled by the time make returns.
    // Its CtlID is the 55 passed to make.
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(measured[0].CtlID, 55u);
    // The combo box has no CBS_HASSTRINGS, so the lParam 7 is kept as the item's data, which comes
    // back in itemData.
    SendMessage(c, CB_ADDSTRING, 0, 7);
    SendMessage(c, CB_SETCURSEL, 0, 0);
    // Drops the drawing done at creation, so only the repaint of the selected item is checked.
    drawn.clear();
    UpdateWindow(c);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(drawn[0].hwndItem, c);
    EXPECT_EQ(drawn[0].itemID, 0u);
    EXPECT_EQ(drawn[0].itemData, 7u);
    EXPECT_TRUE(drawn[0].itemState & ODS_COMBOBOXEDIT) << "the selection field";
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = droppedList();
    ASSERT_TRUE(list);
    drawn.clear();
    // Items drawn in the dropped list go to the same parent, with the combo box, not the list, as
    // hwndItem. ODS_COMBOBOXEDIT is clear because they are list items.
    UpdateWindow(list);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_COMBOBOX)) << "list items, passed up";
    EXPECT_EQ(drawn[0].hwndItem, c);
    EXPECT_FALSE(drawn[0].itemState & ODS_COMBOBOXEDIT);
    SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
    ctltest::parentReply() = nullptr;
}

} // namespace
