// The LISTBOX class: adding, sorting, finding and removing items; single, multiple and extended
// selection by message, mouse and keyboard; LBN_ notifications in order; owner draw through
// WM_MEASUREITEM, WM_DRAWITEM, WM_COMPAREITEM and WM_DELETEITEM.
#include "support/control_fixture.h"

#include <cstring>

namespace {

using ctltest::ControlTest;
using ctltest::pump;

class ListBoxTest : public ControlTest {
protected:
    // Creates a ListBox child with control id 100 at 10,10, 150 wide and h tall (120 unless
    // given), with a sunken client edge; callers pass only the LBS_ and WS_ bits the test is
    // about.
    HWND list(DWORD style, int h = 120) {
        return make("ListBox", style, "", 100, 10, 10, 150, h, WS_EX_CLIENTEDGE);
    }
    // Sends LB_ADDSTRING once per string, in order, and ignores the returned index; in a sorted
    // list the final order comes from the list, not from this order.
    static void add(HWND hwnd, std::initializer_list<const char*> items) {
        for (const char* item : items) SendMessage(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    static std::string text(HWND hwnd, int index) {
        // The buffer is zeroed so the returned string ends at a NUL even when LB_GETTEXT copies
        // nothing.
        char buffer[256] = {};
        SendMessage(hwnd, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    // Reads LB_GETCOUNT once and then each item in index order, so a whole list can be compared
    // with one EXPECT_EQ.
    static std::vector<std::string> texts(HWND hwnd) {
        std::vector<std::string> out;
        int n = static_cast<int>(SendMessage(hwnd, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) out.push_back(text(hwnd, i));
        return out;
    }
    // The y coordinate of the middle of item `index` (from the top of the list).
    static int middleOf(HWND hwnd, int index) {
        // LB_GETITEMRECT gives client coordinates; the middle rounds down, e.g. an item from top
        // 16 to bottom 32 gives 24.
        RECT r{};
        SendMessage(hwnd, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return (r.top + r.bottom) / 2;
    }
};

TEST_F(ListBoxTest, ItemsAreAddedInsertedAndDeleted) {
    struct Case {
        const char* what;
        DWORD style;
        std::vector<std::string> expected;
    };
    // In the sorted case "Apple" comes before "apricot" because the comparison ignores case and
    // 'p' sorts before 'r' at the third letter; the unsorted case keeps the adding order exactly.
    const Case cases[] = {
        {"unsorted lists keep the order of adding", 0, {"pear", "Apple", "fig", "apricot"}},
        {"sorted lists order by text, ignoring case", LBS_SORT, {"Apple", "apricot", "fig", "pear"}},
    };
    // Each case gets a fresh list and destroys it, so no items carry over into the next case.
    for (const Case& c : cases) {
        HWND l = list(c.style);
        add(l, {"pear", "Apple", "fig", "apricot"});
        EXPECT_EQ(texts(l), c.expected) << c.what;
        DestroyWindow(l);
    }
    // The list is sorted, yet the following LB_INSERTSTRING calls place items at the given index.
    HWND l = list(LBS_SORT);
    add(l, {"b", "d"});
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("z")), 0)
        << "LB_INSERTSTRING does not sort";
    // With -1 the item is appended: after "z" went in at 0 the list holds z, b, d, so "a" lands at
    // index 3.
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("a")), 3);
    // Index 9 is past the count of four, so the call fails and the list stays z, b, d, a.
    EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(texts(l), (std::vector<std::string>{"z", "b", "d", "a"}));
    // Deleting index 1 removes "b" and leaves z, d, a, hence the answer 3.
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 1, 0), 3) << "returns how many remain";
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 7, 0), LB_ERR);
    // Item 0 is now "z", one character long; index 5 is past the end.
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 0, 0), 1);
    EXPECT_EQ(SendMessage(l, LB_GETTEXTLEN, 5, 0), LB_ERR);
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, FindingStrings) {
    HWND l = list(0);
    add(l, {"alpha", "beta", "Alphabet", "gamma"});
    struct Case {
        const char* what;
        UINT message;
        int start;
        const char* wanted;
        LRESULT expected;
    };
    // start is the index after which the search begins and -1 means from the top, over alpha 0,
    // beta 1, Alphabet 2, gamma 3. "AL" from 0 skips alpha and matches Alphabet, case ignored;
    // "alp" from 2 reaches gamma, wraps and finds alpha at 0.
    const Case cases[] = {
        {"prefix from the top", LB_FINDSTRING, -1, "al", 0},
        {"prefix after an item", LB_FINDSTRING, 0, "AL", 2},
        {"prefix search wraps around", LB_FINDSTRING, 2, "alp", 0},
        {"exact match ignores case", LB_FINDSTRINGEXACT, -1, "BETA", 1},
        {"exact match needs the whole text", LB_FINDSTRINGEXACT, -1, "alph", LB_ERR},
        {"nothing found", LB_FINDSTRING, -1, "zeta", LB_ERR},
    };
    for (const Case& c : cases) {
        // The start is cast to WPARAM, so -1 travels as the all-ones value.
        EXPECT_EQ(SendMessage(l, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.wanted)),
                  c.expected)
            << c.what;
    }
}

TEST_F(ListBoxTest, ItemDataStaysWithItsItem) {
    HWND l = list(LBS_SORT);
    add(l, {"m"});
    // Data 77 goes on "m", which is item 0 for now.
    SendMessage(l, LB_SETITEMDATA, 0, 77);
    // "a" sorts before "m", so "m" and its 77 move to index 1.
    add(l, {"a"});
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 1, 0), 77) << "moved down with its item";
    // A newly added item starts with data 0.
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 0);
    // Index 5 is past the count of two, so both reading and writing fail.
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SETITEMDATA, 5, 1), LB_ERR);
}

TEST_F(ListBoxTest, SingleSelectionByMessage) {
    HWND l = list(LBS_NOTIFY);
    add(l, {"a", "b", "c"});
    // A fresh list has no selection.
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    EXPECT_GT(SendMessage(l, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1) << "a bad index changes nothing";
    // -1 clears the selection but still answers LB_ERR.
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR) << "documented answer";
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR) << "cleared";
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), LB_ERR) << "single-selection lists have no count";
    // The list has LBS_NOTIFY, but none of the selection messages above produce a notification
    // code.
    EXPECT_TRUE(ctltest::commandCodes().empty()) << "programs changing the selection hear nothing";
}

TEST_F(ListBoxTest, MultipleSelectionByMessage) {
    // LBS_EXTENDEDSEL makes this a multiple-selection list, which LB_SETSEL, LB_GETSELCOUNT and
    // LB_GETSELITEMS need.
    HWND l = list(LBS_EXTENDEDSEL);
    add(l, {"a", "b", "c", "d", "e"});
    // LB_SETSEL takes the new state in wParam and the index in lParam.
    SendMessage(l, LB_SETSEL, TRUE, 1);
    SendMessage(l, LB_SETSEL, TRUE, 3);
    // LB_SELITEMRANGE packs the first and last index into lParam's low and high words; (4, 4)
    // selects item 4 alone.
    SendMessage(l, LB_SELITEMRANGE, TRUE, MAKELPARAM(4, 4));
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 3);
    int items[8] = {};
    // LB_GETSELITEMS writes up to wParam indexes in ascending order and returns how many; ASSERT
    // stops the test before the array is read if the count is wrong.
    ASSERT_EQ(SendMessage(l, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 3);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 3);
    EXPECT_EQ(items[2], 4);
    EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2) << "room for two";
    // FALSE deselects; the index -1 applies it to every item.
    SendMessage(l, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 0) << "-1 means every item";
    EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 1, 0), LB_ERR) << "not for multiple selection";
}

TEST_F(ListBoxTest, MouseSelectionNotifiesOnReleaseThenDoubleClick) {
    HWND l = list(LBS_NOTIFY);
    add(l, {"a", "b", "c"});
    // The click selects item 1 and gives the list the focus, so both notifications follow.
    ctltest::click(l, 10, middleOf(l, 1));
    EXPECT_EQ(GetFocus(), l);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    // The focus notice comes before the selection change, because the press gives the focus before
    // it selects.
    expectParent({WM_COMMAND},
                 {ctltest::command(parent_, l, LBN_SETFOCUS), ctltest::command(parent_, l, LBN_SELCHANGE)},
                 "a click");
    // Raw input is injected here so the second press arrives as WM_LBUTTONDBLCLK; pump dispatches
    // it before the parent's traffic is checked.
    VekTestInjectMouse(l, WM_LBUTTONDOWN, 10, middleOf(l, 2));
    VekTestInjectMouse(l, WM_LBUTTONUP, 10, middleOf(l, 2));
    VekTestInjectMouse(l, WM_LBUTTONDBLCLK, 10, middleOf(l, 2));
    VekTestInjectMouse(l, WM_LBUTTONUP, 10, middleOf(l, 2));
    pump();
    expectParent({WM_COMMAND},
                 {ctltest::command(parent_, l, LBN_SELCHANGE), ctltest::command(parent_, l, LBN_DBLCLK)},
                 "a double click");
}

TEST_F(ListBoxTest, ListsWithoutLbsNotifyStayQuiet) {
    HWND l = list(0);
    add(l, {"a", "b"});
    // Without LBS_NOTIFY the click still selects item 0; only the notifications are missing.
    ctltest::click(l, 10, middleOf(l, 0));
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(ctltest::commandCodes().empty());
}

TEST_F(ListBoxTest, SelectionStylesFollowTheMouse) {
    struct Click {
        int item;
        WPARAM keys; // MK_SHIFT / MK_CONTROL held
    };
    struct Case {
        const char* what;
        DWORD style;
        std::vector<Click> clicks;
        std::vector<int> selected;
    };
    // With multiple selection each click toggles its item: 0 on, 2 on, 0 off leaves {2}. With
    // shift, the first click sets the anchor at 1 and the shift click selects 1 through 3.
    const std::vector<Case> cases = {
        {"single selection moves", 0, {{0, 0}, {2, 0}}, {2}},
        {"multiple selection toggles", LBS_MULTIPLESEL, {{0, 0}, {2, 0}, {0, 0}}, {2}},
        {"extended selection replaces", LBS_EXTENDEDSEL, {{0, 0}, {2, 0}}, {2}},
        {"extended selection adds with control", LBS_EXTENDEDSEL, {{0, 0}, {2, MK_CONTROL}}, {0, 2}},
        {"extended selection spans with shift", LBS_EXTENDEDSEL, {{1, 0}, {3, MK_SHIFT}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        HWND l = list(c.style);
        add(l, {"a", "b", "c", "d"});
        for (const Click& k : c.clicks) {
            LPARAM at = MAKELPARAM(10, middleOf(l, k.item));
            // The messages are sent directly, so the held keys exist only in wParam; MK_LBUTTON is
            // added to the press alone.
            SendMessage(l, WM_LBUTTONDOWN, MK_LBUTTON | k.keys, at);
            SendMessage(l, WM_LBUTTONUP, k.keys, at);
        }
        std::vector<int> selected;
        for (int i = 0; i < 4; ++i) {
            // LB_GETSEL is positive for a selected item; LB_ERR is negative and is not counted.
            if (SendMessage(l, LB_GETSEL, i, 0) > 0) selected.push_back(i);
        }
        EXPECT_EQ(selected, c.selected) << c.what;
        DestroyWindow(l);
    }
}

TEST_F(ListBoxTest, ArrowKeysMoveTheSelection) {
    HWND l = list(LBS_NOTIFY);
    add(l, {"apple", "banana", "cherry", "date"});
    // The list needs the focus to receive the keys; taking the log afterwards keeps the focus
    // traffic out of the first case.
    SetFocus(l);
    msgtest::log().take();
    struct Case {
        const char* what;
        int vk;
        const char* text;
        LRESULT selected;
    };
    // The cases run in order, each starting from the previous selection: down from none gives 0,
    // down 1, end 3, up 2, home 0, then 'D' jumps to "date". text is the character the key types,
    // or nullptr for keys that type none.
    const Case cases[] = {
        {"down from nothing picks the first", VK_DOWN, nullptr, 0},
        {"down again", VK_DOWN, nullptr, 1},
        {"end", VK_END, nullptr, 3},
        {"up", VK_UP, nullptr, 2},
        {"home", VK_HOME, nullptr, 0},
        {"a letter jumps to the item it starts", 'D', "d", 3},
    };
    for (const Case& c : cases) {
        ctltest::typeKey(l, c.vk, c.text);
        EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), c.selected) << c.what;
        // Each case expects exactly one LBN_SELCHANGE, so each key must produce one and the
        // gathered codes must start afresh per key.
        EXPECT_EQ(ctltest::commandCodes(), std::vector<WORD>{LBN_SELCHANGE}) << c.what;
    }
}

TEST_F(ListBoxTest, TopIndexScrollsAndStopsAtAFullLastPage) {
    // At 60 pixels high only a few of the 40 items fit, so there is room to scroll.
    HWND l = list(WS_VSCROLL, 60);
    for (int i = 0; i < 40; ++i) {
        std::string item = "item " + std::to_string(i);
        SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    EXPECT_EQ(SendMessage(l, LB_SETTOPINDEX, 10, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 10);
    EXPECT_EQ(GetScrollPos(l, SB_VERT), 10);
    // Item 39 cannot become the top item while keeping the last page full, so the top ends between
    // 31 and 38.
    SendMessage(l, LB_SETTOPINDEX, 39, 0);
    LRESULT top = SendMessage(l, LB_GETTOPINDEX, 0, 0);
    EXPECT_LT(top, 39) << "the last page stays full";
    EXPECT_GT(top, 30);
    // Item 2 is above the current top, so selecting it scrolls until it is the top item.
    SendMessage(l, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 2) << "selecting brings the item into view";
    // SB_LINEDOWN scrolls by one item, moving the top from 2 to 3.
    SendMessage(l, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 3);
}

// Copies of each owner-draw structure the parent received, in order of arrival.
struct OwnerDrawLog {
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<COMPAREITEMSTRUCT> compared;
    std::vector<DELETEITEMSTRUCT> deleted;
};

TEST_F(ListBoxTest, OwnerDrawnListsAskTheParentForEverything) {
    OwnerDrawLog seen;
    // The parent answers the four owner-draw messages and returns nullopt for all others; the
    // lambda captures seen, so it is reset to nullptr at the end of the test.
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        switch (m) {
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            seen.measured.push_back(*mis);
            // The height is 20 plus the item data, so the items with data 5, 1 and 3 get 25, 21
            // and 23.
            mis->itemHeight = 20 + static_cast<UINT>(mis->itemData);
            return TRUE;
        }
        case WM_DRAWITEM: seen.drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l)); return TRUE;
        case WM_COMPAREITEM: {
            auto* cis = reinterpret_cast<COMPAREITEMSTRUCT*>(l);
            seen.compared.push_back(*cis);
            // Orders by item data ascending, e.g. data 1 against 5 gives -1, so 1 goes first.
            return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
        }
        case WM_DELETEITEM: seen.deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l)); return TRUE;
        default: return std::nullopt;
        }
    };
    // Without LBS_HASSTRINGS, the lParam of LB_ADDSTRING is stored as the item's data; 42 is the
    // control id the structures must carry.
    HWND l = make("ListBox", LBS_OWNERDRAWVARIABLE | LBS_SORT | LBS_NOTIFY, "", 42, 10, 10, 150, 200);
    // The data 5, 1 and 3 are added in that order and sorted into 1, 3, 5 by the parent's
    // comparisons.
    for (LPARAM data : {5, 1, 3}) SendMessage(l, LB_ADDSTRING, 0, data);
    // Sorted by the parent's comparisons of item data; no strings are kept.
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 1);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 1, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 5);
    ASSERT_FALSE(seen.compared.empty());
    EXPECT_EQ(seen.compared[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(seen.compared[0].CtlID, 42u);
    EXPECT_EQ(seen.compared[0].hwndItem, l);
    EXPECT_EQ(seen.compared[0].itemID1, static_cast<UINT>(-1)) << "the new item is item 1";
    // The first measurement is for the first item added, data 5.
    ASSERT_EQ(seen.measured.size(), 3u) << "variable height: one question per item";
    EXPECT_EQ(seen.measured[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(seen.measured[0].itemData, 5u);
    // Index 2 holds data 5 after sorting, so 20 + 5 = 25.
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 2, 0), 25);
    // Item 1 is selected and the list focused, so its drawing must carry ODS_SELECTED and
    // ODS_FOCUS.
    SendMessage(l, LB_SETCURSEL, 1, 0);
    SetFocus(l);
    // Only the paint forced by UpdateWindow is counted.
    seen.drawn.clear();
    UpdateWindow(l);
    ASSERT_EQ(seen.drawn.size(), 3u);
    // y carries the previous item's bottom, so the items must stack without gaps from 0: heights
    // 21, 23, 25 give tops 0, 21 and 44.
    int y = 0;
    for (UINT i = 0; i < 3; ++i) {
        const DRAWITEMSTRUCT& d = seen.drawn[i];
        EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX)) << i;
        EXPECT_EQ(d.CtlID, 42u) << i;
        EXPECT_EQ(d.itemID, i);
        EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE)) << i;
        EXPECT_EQ(d.hwndItem, l) << i;
        EXPECT_EQ(d.rcItem.top, y) << i;
        y = d.rcItem.bottom;
        UINT want = i == 1 ? static_cast<UINT>(ODS_SELECTED | ODS_FOCUS) : 0u;
        EXPECT_EQ(d.itemState, want) << i;
    }
    EXPECT_EQ(seen.drawn[0].itemData, 1u);
    // Deleting index 0 sends WM_DELETEITEM with that item's data, 1.
    SendMessage(l, LB_DELETESTRING, 0, 0);
    ASSERT_EQ(seen.deleted.size(), 1u);
    EXPECT_EQ(seen.deleted[0].itemData, 1u);
    EXPECT_EQ(seen.deleted[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
    // Destroying the list sends WM_DELETEITEM for the two remaining items, making three in all.
    DestroyWindow(l);
    EXPECT_EQ(seen.deleted.size(), 3u) << "the rest go with the window";
    ctltest::parentReply() = nullptr;
}

TEST_F(ListBoxTest, FixedOwnerDrawAsksItsHeightOnceAndKeepsStringsWhenAsked) {
    int asked = 0;
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_MEASUREITEM) return std::nullopt;
        ++asked;
        // Every item gets height 30 from a single answer.
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 30;
        return TRUE;
    };
    // LBS_HASSTRINGS keeps the strings, so LB_GETTEXT works and the sort puts "a" first.
    HWND l = make("ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_SORT, "", 1, 10, 10, 150, 200);
    add(l, {"b", "a"});
    // Two items were added, but a fixed-height list asks for the height only once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 0, 0), 30);
    EXPECT_EQ(text(l, 0), "a");
    ctltest::parentReply() = nullptr;
}

TEST_F(ListBoxTest, ItemFromPointTellsWhenOutside) {
    HWND l = list(0, 100);
    add(l, {"a", "b"});
    // LB_ITEMFROMPOINT returns the item index in the low word and 0 in the high word when the
    // point lies over an item.
    LRESULT inside = SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, middleOf(l, 1)));
    EXPECT_EQ(LOWORD(inside), 1);
    EXPECT_EQ(HIWORD(inside), 0);
    // The list is 100 high and its two items end well above y 90, so the high word is 1.
    LRESULT below = SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 90));
    EXPECT_EQ(HIWORD(below), 1) << "below the last item";
}

} // namespace
