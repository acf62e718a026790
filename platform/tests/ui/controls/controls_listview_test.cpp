// SysListView32 in report view: columns, items and sub-items, states and their notifications,
// finding and walking items, sorting and text callbacks with ten thousand rows, check boxes,
// mouse and keyboard, custom draw, the header child, owner data and label editing.
#include "support/control_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ctltest::ControlTest;
using ctltest::pump;

// Row count for the tests whose work must grow slower than quadratically; the sort keys are also
// taken modulo it.
constexpr int kManyRows = 10000;

// The WM_NOTIFY traffic of the list, copied out as it arrives.
struct Notified {
    UINT code;
    int item;
    int subItem;
    UINT newState;
    UINT oldState;
    LPARAM param;
    // Defaults: item -1 and sub-item 0 for codes that carry no item; for LVN_KEYDOWN the item
    // field holds the virtual key instead.
    UINT changed = 0; // NMLISTVIEW's uChanged
};

// LVM_SETITEMTEXT takes the row in wParam and reads only iSubItem and pszText; the cast is needed
// because pszText is not const.
void setItemText(HWND list, int row, int sub, const char* text) {
    LVITEM item{};
    item.iSubItem = sub;
    item.pszText = const_cast<LPSTR>(text);
    SendMessage(list, LVM_SETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
}

class ListViewTest : public ControlTest {
protected:
    // Turns each WM_NOTIFY from the list into a Notified record in seen_; header notices go to
    // headerCodes_ instead.
    void SetUp() override {
        ControlTest::SetUp();
        ctltest::parentReply() = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY) return std::nullopt;
            auto* header = reinterpret_cast<NMHDR*>(l);
            // The header's notices carry the header as hwndFrom, not the list; headerReply_ may
            // answer them, otherwise nullopt.
            if (header->hwndFrom != list_) {
                // The header's notifications, passed on by the list.
                headerCodes_.push_back(header->code);
                if (headerReply_) return headerReply_(header);
                return std::nullopt;
            }
            // reply_ gets the first say; a value it returns goes back to the list and nothing is
            // recorded, while nullopt lets the record below be made.
            if (reply_) {
                if (std::optional<LRESULT> answer = reply_(header)) return *answer;
            }
            Notified n{header->code, -1, 0, 0, 0, 0};
            // The structure after NMHDR depends on the code: NMLISTVIEW for item changes, column
            // clicks, inserts and deletes, NMITEMACTIVATE for clicks and activation, NMLVKEYDOWN
            // for keys.
            if (header->code == LVN_ITEMCHANGED || header->code == LVN_ITEMCHANGING ||
                header->code == LVN_COLUMNCLICK || header->code == LVN_INSERTITEM ||
                header->code == LVN_DELETEITEM) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
                n = Notified{header->code, nm->iItem, nm->iSubItem, nm->uNewState, nm->uOldState, nm->lParam,
                             nm->uChanged};
            } else if (header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == NM_RCLICK ||
                       header->code == LVN_ITEMACTIVATE) {
                auto* nm = reinterpret_cast<NMITEMACTIVATE*>(l);
                n = Notified{header->code, nm->iItem, nm->iSubItem, 0, 0, nm->lParam};
            } else if (header->code == LVN_KEYDOWN) {
                n.item = reinterpret_cast<NMLVKEYDOWN*>(l)->wVKey;
            }
            // Custom-draw and display-info notices are not recorded, so painting, which can send
            // many of them, does not show up among the codes the tests compare.
            if (header->code != NM_CUSTOMDRAW && header->code != LVN_GETDISPINFO) seen_.push_back(n);
            // Each recorded notice is answered with 0, which for LVN_ITEMCHANGING lets the change
            // go ahead.
            return 0;
        };
    }
    HWND listView(DWORD style, int columns = 2) {
        // A report-view list with id 100 at 10,10, 300 by 200; list_ is overwritten without
        // destroying any earlier list.
        list_ = make(WC_LISTVIEW, LVS_REPORT | style, "", 100, 10, 10, 300, 200, WS_EX_CLIENTEDGE);
        for (int c = 0; c < columns; ++c) {
            char name[16];
            snprintf(name, sizeof name, "Column %d", c);
            // Positional initialisation follows LVCOLUMN's field order: mask, fmt, cx, pszText,
            // cchTextMax, iSubItem, iImage, iOrder; each column here is 100 wide and named "Column
            // n".
            LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH, 0, 100, name, 0, 0, 0, 0};
            SendMessage(list_, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
        }
        // Column insertion traffic is cleared so that tests see only what they cause.
        seen_.clear();
        headerCodes_.clear();
        return list_;
    }
    // The default position 1 << 30 is past any count, so the item is appended; the return is the
    // new index or -1.
    int addItem(const char* text, LPARAM param = 0, int at = 1 << 30) {
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPSTR>(text);
        item.lParam = param;
        return static_cast<int>(SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    }
    std::string itemText(int row, int sub = 0) {
        char buffer[128] = {};
        LVITEM item{};
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessage(list_, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // Only the bits in mask are changed; other state bits of the row are kept.
    void setState(int row, UINT state, UINT mask) {
        LVITEM item{};
        item.state = state;
        item.stateMask = mask;
        SendMessage(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    POINT rowPoint(int row, int x = 20) {
        // LVM_GETITEMRECT reads the kind of rectangle from left, so LVIR_BOUNDS is placed there
        // before the call.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessage(list_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        return POINT{x, (r.top + r.bottom) / 2};
    }
    // Returns the recorded codes and clears seen_, so the next call sees only newer traffic.
    std::vector<UINT> codes() {
        std::vector<UINT> out;
        for (const Notified& n : seen_) out.push_back(n.code);
        seen_.clear();
        return out;
    }
    void TearDown() override {
        // Puts the clock back in automatic mode for tests that switched it to manual, before the
        // base teardown.
        VekTestClockManual(FALSE);
        ControlTest::TearDown();
    }
    HWND header() { return reinterpret_cast<HWND>(SendMessage(list_, LVM_GETHEADER, 0, 0)); }
    // Lets more than a double-click time pass on the manual clock, so the next press is a new click.
    static void pause() { VekTestClockAdvance(GetDoubleClickTime() + 1); }
    HWND list_ = nullptr;
    std::vector<Notified> seen_;
    // The test's own answer to list notifications; nullopt means no answer.
    std::function<std::optional<LRESULT>(NMHDR*)> reply_;
    std::vector<UINT> headerCodes_;
    // The test's own answer to header notices, e.g. TRUE to HDN_BEGINTRACK to refuse a resize.
    std::function<std::optional<LRESULT>(NMHDR*)> headerReply_;
};

TEST_F(ListViewTest, ColumnsAreInsertedReadAndSized) {
    listView(0, 0);
    // Right-aligned, 80 wide.
    LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_RIGHT, 80, const_cast<LPSTR>("Name"), 0, 0, 0, 0};
    EXPECT_EQ(SendMessage(list_, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col)), 0);
    col.pszText = const_cast<LPSTR>("Ping");
    // Position 5 is past the single existing column, so the column goes in at 1.
    EXPECT_EQ(SendMessage(list_, LVM_INSERTCOLUMN, 5, reinterpret_cast<LPARAM>(&col)), 1) << "clamped to the end";
    EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 80);
    // LVM_SETCOLUMNWIDTH takes the width in lParam's low word.
    EXPECT_TRUE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(120, 0)));
    EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 120);
    char buffer[32] = {};
    LVCOLUMN read{LVCF_TEXT | LVCF_FMT | LVCF_WIDTH, 0, 0, buffer, sizeof buffer, 0, 0, 0};
    EXPECT_TRUE(SendMessage(list_, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(buffer, "Name");
    EXPECT_EQ(read.fmt, LVCFMT_RIGHT);
    // Only LVCF_TEXT is set, so the width and alignment stay unchanged.
    LVCOLUMN rename{LVCF_TEXT, 0, 0, const_cast<LPSTR>("Server"), 0, 0, 0, 0};
    SendMessage(list_, LVM_SETCOLUMN, 0, reinterpret_cast<LPARAM>(&rename));
    SendMessage(list_, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&read));
    EXPECT_STREQ(buffer, "Server");
    addItem("a rather long server name here");
    // LVSCW_AUTOSIZE sizes column 0 to its widest text, and this item is wider than the default
    // 100.
    SendMessage(list_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    EXPECT_GT(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0), 100) << "fits the widest text";
    EXPECT_FALSE(SendMessage(list_, LVM_GETCOLUMN, 7, reinterpret_cast<LPARAM>(&read)));
}

TEST_F(ListViewTest, ItemsAndSubItemsHoldTextDataAndImages) {
    listView(0);
    EXPECT_EQ(addItem("first", 11), 0);
    EXPECT_EQ(addItem("second", 22), 1);
    // Inserting at 1 pushes "second" down to index 2.
    EXPECT_EQ(addItem("inserted", 33, 1), 1);
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 3);
    LVITEM sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>("27 ms");
    EXPECT_TRUE(SendMessage(list_, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(itemText(0, 1), "27 ms");
    EXPECT_EQ(itemText(1), "inserted");
    EXPECT_EQ(itemText(2), "second");
    LVITEM set{};
    // Only the image and data are set; the text of row 2 is untouched.
    set.mask = LVIF_IMAGE | LVIF_PARAM;
    set.iItem = 2;
    set.iImage = 4;
    set.lParam = 99;
    EXPECT_TRUE(SendMessage(list_, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&set)));
    LVITEM get{};
    get.mask = LVIF_IMAGE | LVIF_PARAM;
    get.iItem = 2;
    EXPECT_TRUE(SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.iImage, 4);
    EXPECT_EQ(get.lParam, 99);
    // Row 5 is past the count of three.
    get.iItem = 5;
    EXPECT_FALSE(SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)));
    LVITEM badSub{};
    badSub.mask = LVIF_TEXT;
    badSub.iSubItem = 1;
    badSub.pszText = const_cast<LPSTR>("x");
    // An insert naming sub-item 1 is refused with -1.
    EXPECT_EQ(SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&badSub)), -1)
        << "items are inserted with sub-item 0";
    // Only the three successful inserts are announced.
    std::vector<UINT> inserted = codes();
    EXPECT_EQ(std::count(inserted.begin(), inserted.end(), LVN_INSERTITEM), 3);
}

TEST_F(ListViewTest, DeletingTellsTheParent) {
    listView(0);
    addItem("a", 1);
    addItem("b", 2);
    addItem("c", 3);
    seen_.clear();
    // Deletes "b", whose data 2 the notice carries.
    EXPECT_TRUE(SendMessage(list_, LVM_DELETEITEM, 1, 0));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].code, static_cast<UINT>(LVN_DELETEITEM));
    EXPECT_EQ(seen_[0].param, 2);
    EXPECT_FALSE(SendMessage(list_, LVM_DELETEITEM, 9, 0));
    seen_.clear();
    SendMessage(list_, LVM_DELETEALLITEMS, 0, 0);
    // LVN_DELETEALLITEMS comes first, then one LVN_DELETEITEM for each of the two remaining rows.
    EXPECT_EQ(codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}));
    addItem("d");
    seen_.clear();
    // Answering TRUE suppresses the per-row notices; because reply_ answers it, LVN_DELETEALLITEMS
    // itself is not recorded either, so nothing is left in seen_.
    reply_ = [](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_DELETEALLITEMS) return TRUE;
        return std::nullopt;
    };
    SendMessage(list_, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_TRUE(codes().empty()) << "TRUE to LVN_DELETEALLITEMS spares the rest";
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, StateChangesNotifyBeforeAndAfter) {
    listView(LVS_SINGLESEL);
    addItem("a", 10);
    addItem("b", 20);
    seen_.clear();
    // Both bits in one message give a single LVN_ITEMCHANGING and LVN_ITEMCHANGED pair.
    setState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].code, static_cast<UINT>(LVN_ITEMCHANGING));
    EXPECT_EQ(seen_[1].code, static_cast<UINT>(LVN_ITEMCHANGED));
    EXPECT_EQ(seen_[1].item, 0);
    EXPECT_EQ(seen_[1].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(seen_[1].oldState, 0u);
    EXPECT_EQ(seen_[1].param, 10);
    seen_.clear();
    setState(1, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<Notified> changed;
    // Only LVN_ITEMCHANGED is kept, because LVN_ITEMCHANGING notices come between them.
    for (const Notified& n : seen_) {
        if (n.code == LVN_ITEMCHANGED) changed.push_back(n);
    }
    ASSERT_EQ(changed.size(), 2u) << "single selection: the old row lets go first";
    EXPECT_EQ(changed[0].item, 0);
    EXPECT_EQ(changed[0].newState & LVIS_SELECTED, 0u);
    EXPECT_EQ(changed[1].item, 1);
    EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // The selection moved to row 1 but the focus stayed on row 0; the lParam of LVM_GETITEMSTATE
    // is the mask of bits to return.
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_FOCUSED), LVIS_FOCUSED) << "focus stays";
    seen_.clear();
    // TRUE to LVN_ITEMCHANGING vetoes the change.
    reply_ = [](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_ITEMCHANGING) return TRUE;
        return std::nullopt;
    };
    // Row 0 was deselected above, so the refusal leaves its selected bit at 0.
    setState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0) << "the parent refused";
}

TEST_F(ListViewTest, OverlaysAndStateImagesAreStateBits) {
    listView(0);
    addItem("a");
    // INDEXTOOVERLAYMASK shifts the overlay index into the overlay bits of the state.
    setState(0, INDEXTOOVERLAYMASK(2), LVIS_OVERLAYMASK);
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(2));
    // Turning on check boxes gives each row state image 1 (unchecked); image 2 is checked.
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1))
        << "check boxes start unchecked";
    setState(0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // The mask covered only the state-image bits, so the overlay set earlier survives.
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(2)) << "kept";
}

TEST_F(ListViewTest, FindAndWalkItems) {
    listView(0);
    addItem("Alpha", 100);
    addItem("beta", 200);
    addItem("alphabet", 300);
    setState(0, LVIS_SELECTED, LVIS_SELECTED);
    // Rows 0 and 2 are selected and row 2 has the focus, which the LVNI_ cases below rely on.
    setState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    struct FindCase {
        const char* what;
        int start;
        UINT flags;
        const char* text;
        LPARAM param;
        LRESULT expected;
    };
    // Start -1 searches from the beginning, otherwise after the start row. "ALPHA" matches "Alpha"
    // whole, case ignored; a partial "alpha" after row 0 finds "alphabet" at 2; from 2 nothing
    // follows, so LVFI_WRAP goes back to row 0.
    const FindCase finds[] = {
        {"by item data", -1, LVFI_PARAM, nullptr, 200, 1},
        {"by whole text, any case", -1, LVFI_STRING, "ALPHA", 0, 0},
        {"by text after a start", 0, LVFI_STRING | LVFI_PARTIAL, "alpha", 0, 2},
        {"wrapping round", 2, LVFI_STRING | LVFI_WRAP, "alpha", 0, 0},
        {"missing", -1, LVFI_PARAM, nullptr, 999, -1},
    };
    for (const FindCase& c : finds) {
        LVFINDINFO find{c.flags, c.text, c.param, {}, 0};
        EXPECT_EQ(SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&find)),
                  c.expected)
            << c.what;
    }
    struct NextCase {
        const char* what;
        int start;
        UINT flags;
        LRESULT expected;
    };
    // Searches begin after the start row: the selected rows after 0 give 2 and after 2 none; in
    // report view LVNI_BELOW and LVNI_ABOVE give the next and previous rows.
    const NextCase nexts[] = {
        {"first selected", -1, LVNI_SELECTED, 0},
        {"next selected", 0, LVNI_SELECTED, 2},
        {"no more selected", 2, LVNI_SELECTED, -1},
        {"focused", -1, LVNI_FOCUSED, 2},
        {"any next", 0, LVNI_ALL, 1},
        {"below", 1, LVNI_BELOW, 2},
        {"above", 1, LVNI_ABOVE, 0},
    };
    for (const NextCase& c : nexts) {
        EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(c.start), c.flags), c.expected) << c.what;
    }
}

// Receives the two rows' lParams and the LVM_SORTITEMS wParam, here a pointer to a call counter.
// Returns 1 when a is smaller, so larger params come first: a 3 against b 8 gives 1 and 8 goes
// before 3.
int CALLBACK byParamDescending(LPARAM a, LPARAM b, LPARAM calls) {
    ++*reinterpret_cast<long*>(calls);
    return a < b ? 1 : a > b ? -1 : 0;
}

TEST_F(ListViewTest, TenThousandRowsSortWithNLogNComparisons) {
    listView(0);
    for (int i = 0; i < kManyRows; ++i) {
        char text[16];
        snprintf(text, sizeof text, "row %05d", i);
        // After the descending sort row i is expected to hold kManyRows - 1 - i, so these params
        // must take each value from 0 to kManyRows - 1 exactly once.
        addItem(text, (i * 7919) % kManyRows);
    }
    ASSERT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), kManyRows);
    setState(5, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // Row 5's param: 5 × 7919 = 39595, modulo 10000 gives 9595, so the focused row can be found
    // again after sorting.
    LPARAM focusedParam = (5 * 7919) % kManyRows;
    long calls = 0;
    // The wParam is passed through to each comparison call; the lParam is the compare function.
    EXPECT_TRUE(SendMessage(list_, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&calls),
                            reinterpret_cast<LPARAM>(byParamDescending)));
    // log2(10000) is about 13.29 and truncates to 13, so the limit is 4 × 10000 × 13 = 520000
    // calls, against the order of 50 million a quadratic sort would need.
    EXPECT_LT(calls, 4L * kManyRows * static_cast<long>(std::log2(kManyRows))) << "not quadratic";
    LVITEM item{};
    item.mask = LVIF_PARAM;
    // First, second, middle and last rows: row 0 must hold 9999 and row 5000 must hold 4999.
    for (int i : {0, 1, kManyRows / 2, kManyRows - 1}) {
        item.iItem = i;
        SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.lParam, kManyRows - 1 - i) << i;
    }
    LRESULT focused = SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    ASSERT_GE(focused, 0);
    item.iItem = static_cast<int>(focused);
    SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.lParam, focusedParam) << "the focus moved with its row";
}

TEST_F(ListViewTest, SortedListsPlaceRowsWithoutQuadraticWork) {
    listView(LVS_SORTASCENDING);
    for (int i = 0; i < kManyRows; ++i) {
        char text[16];
        // Zero padding makes text order equal numeric order; the numbers arrive scrambled and,
        // after sorting, row i must read n followed by i in five digits.
        snprintf(text, sizeof text, "n%05d", (i * 7919) % kManyRows);
        addItem(text);
    }
    for (int i : {0, 1, 4321, kManyRows - 1}) {
        char text[16];
        snprintf(text, sizeof text, "n%05d", i);
        EXPECT_EQ(itemText(i), text);
    }
}

TEST_F(ListViewTest, CallbackTextIsAskedOnlyForWhatIsShownOrRead) {
    listView(0);
    int asked = 0;
    // Fills the asked text with "cb row/sub" within cchTextMax and gives image 3.
    reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != LVN_GETDISPINFO) return std::nullopt;
        auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
        ++asked;
        if (info->item.mask & LVIF_TEXT)
            snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "cb %d/%d", info->item.iItem,
                     info->item.iSubItem);
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = 3;
        return 0;
    };
    for (int i = 0; i < kManyRows; ++i) {
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        // LPSTR_TEXTCALLBACK and I_IMAGECALLBACK mark the text and image as ones to ask the parent
        // for when needed.
        item.pszText = LPSTR_TEXTCALLBACK;
        item.iImage = I_IMAGECALLBACK;
        SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        LVITEM sub{};
        sub.iSubItem = 1;
        sub.pszText = LPSTR_TEXTCALLBACK;
        SendMessage(list_, LVM_SETITEMTEXT, i, reinterpret_cast<LPARAM>(&sub));
    }
    EXPECT_EQ(asked, 0) << "filling asks nothing";
    UpdateWindow(list_);
    EXPECT_GT(asked, 0);
    // The list is 200 pixels high, so painting can need only the rows that fit, far below the
    // 10000 stored.
    EXPECT_LT(asked, 200) << "painting asks for the visible rows only";
    // Reading a callback text asks the parent as well: row 9876, sub-item 1.
    EXPECT_EQ(itemText(9876, 1), "cb 9876/1");
    LVITEM image{};
    image.mask = LVIF_IMAGE;
    image.iItem = 5;
    SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&image));
    EXPECT_EQ(image.iImage, 3);
}

TEST_F(ListViewTest, EnsureVisibleScrollsTheRowIn) {
    listView(0);
    for (int i = 0; i < 200; ++i) addItem("row");
    EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 0);
    // FALSE in lParam means the row must become fully visible, not just partly.
    EXPECT_TRUE(SendMessage(list_, LVM_ENSUREVISIBLE, 150, FALSE));
    LRESULT top = SendMessage(list_, LVM_GETTOPINDEX, 0, 0);
    LRESULT page = SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0);
    // Row 150 must lie in the page starting at the top index, and the scroll bar position, counted
    // in rows, matches that index.
    EXPECT_LE(top, 150);
    EXPECT_GT(top + page, 150);
    EXPECT_EQ(GetScrollPos(list_, SB_VERT), top);
}

TEST_F(ListViewTest, ClicksSelectThenNotify) {
    listView(0);
    addItem("a", 1);
    addItem("b", 2);
    seen_.clear();
    POINT at = rowPoint(1);
    ctltest::click(list_, at.x, at.y);
    EXPECT_EQ(GetFocus(), list_);
    EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    std::vector<UINT> got = codes();
    // The focus notice comes first, then the changing and changed pair for selecting row 1, and
    // NM_CLICK last.
    std::vector<UINT> wanted = {NM_SETFOCUS, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK};
    EXPECT_EQ(got, wanted);
    // A double-click press on the row just clicked gives NM_DBLCLK followed by LVN_ITEMACTIVATE.
    VekTestInjectMouse(list_, WM_LBUTTONDBLCLK, at.x, at.y);
    VekTestInjectMouse(list_, WM_LBUTTONUP, at.x, at.y);
    pump();
    got = codes();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], static_cast<UINT>(NM_DBLCLK));
    EXPECT_EQ(got[1], static_cast<UINT>(LVN_ITEMACTIVATE));
    // Only the last code is checked after the right click, which must be NM_RCLICK.
    ctltest::click(list_, at.x, at.y, WM_RBUTTONDOWN);
    got = codes();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), static_cast<UINT>(NM_RCLICK));
}

TEST_F(ListViewTest, OneClickActivateActivatesOnAClick) {
    listView(0);
    addItem("a");
    // A zero wParam lets the lParam set all extended styles, leaving LVS_EX_ONECLICKACTIVATE
    // alone.
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_ONECLICKACTIVATE);
    POINT at = rowPoint(0);
    ctltest::click(list_, at.x, at.y);
    std::vector<UINT> got = codes();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(got.back(), static_cast<UINT>(LVN_ITEMACTIVATE));
}

TEST_F(ListViewTest, CheckBoxesToggleByClickAndSpace) {
    listView(0);
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    addItem("a");
    // x 8 lies on the check box at the left edge of the row.
    POINT box = rowPoint(0, 8);
    ctltest::click(list_, box.x, box.y);
    // The click turns state image 1 into 2, i.e. checks the box.
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    setState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    SetFocus(list_);
    // Space toggles the focused row's box back to image 1.
    ctltest::typeKey(list_, VK_SPACE, " ");
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(ListViewTest, KeysMoveTheSelectionAfterLvnKeyDown) {
    listView(LVS_SINGLESEL);
    for (const char* t : {"a", "b", "c", "d"}) addItem(t);
    setState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SetFocus(list_);
    seen_.clear();
    // LVN_KEYDOWN comes before the selection moves, carrying VK_DOWN in the item field.
    ctltest::typeKey(list_, VK_DOWN);
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_[0].code, static_cast<UINT>(LVN_KEYDOWN));
    EXPECT_EQ(seen_[0].item, VK_DOWN);
    EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    ctltest::typeKey(list_, VK_END);
    // End moves the focus to the last row, 3, and single selection keeps one selected row.
    EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    seen_.clear();
    ctltest::typeKey(list_, VK_RETURN, "\r");
    std::vector<UINT> got = codes();
    // Enter gives LVN_KEYDOWN, then NM_RETURN, then LVN_ITEMACTIVATE.
    EXPECT_EQ(got, (std::vector<UINT>{LVN_KEYDOWN, NM_RETURN, LVN_ITEMACTIVATE}));
}

TEST_F(ListViewTest, HeaderClicksAndDragsReachTheParent) {
    // The manual clock lets pause push each press past the double-click time.
    VekTestClockManual(TRUE);
    listView(0, 3);
    // With columns 100 wide, x 150 lies in the second column, so the notice names sub-item 1 and
    // no row.
    ctltest::click(header(), 150, 5);
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().code, static_cast<UINT>(LVN_COLUMNCLICK));
    EXPECT_EQ(seen_.back().subItem, 1);
    EXPECT_EQ(seen_.back().item, -1);
    EXPECT_EQ(headerCodes_, (std::vector<UINT>{HDN_ITEMCLICK})) << "the header's own notice comes first";
    pause();
    // Presses inside column 0 and releases over column 2.
    VekTestInjectMouse(header(), WM_LBUTTONDOWN, 50, 5);
    VekTestInjectMouse(header(), WM_MOUSEMOVE, 250, 5);
    VekTestInjectMouse(header(), WM_LBUTTONUP, 250, 5);
    pump();
    int order[3] = {};
    ASSERT_TRUE(SendMessage(list_, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(order[0], 0) << "no dragging without LVS_EX_HEADERDRAGDROP";
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    headerCodes_.clear();
    pause();
    VekTestInjectMouse(header(), WM_LBUTTONDOWN, 50, 5);
    VekTestInjectMouse(header(), WM_MOUSEMOVE, 250, 5);
    VekTestInjectMouse(header(), WM_LBUTTONUP, 250, 5);
    pump();
    // With the style the header announces the drag, and column 0 moves to the end, giving order 1,
    // 2, 0.
    EXPECT_EQ(headerCodes_, (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    ASSERT_TRUE(SendMessage(list_, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 0) << "the first column dragged to the end";
    int headerOrder[3] = {};
    SendMessage(header(), HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(headerOrder));
    EXPECT_EQ(std::vector<int>(headerOrder, headerOrder + 3), std::vector<int>(order, order + 3))
        << "the header shows the same order";
}

TEST_F(ListViewTest, TheHeaderIsASysHeader32ChildShowingTheColumns) {
    listView(0, 3);
    HWND h = header();
    ASSERT_TRUE(h);
    char name[32] = {};
    GetClassName(h, name, sizeof name);
    EXPECT_STREQ(name, WC_HEADER);
    EXPECT_EQ(GetParent(h), list_);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
    auto headerItem = [&](int index) {
        // The buffer is static so the returned pszText still points at valid text after the lambda
        // returns; each call overwrites it.
        static char text[64];
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        EXPECT_TRUE(SendMessage(h, HDM_GETITEM, index, reinterpret_cast<LPARAM>(&item)));
        return item;
    };
    EXPECT_STREQ(headerItem(1).pszText, "Column 1");
    EXPECT_EQ(headerItem(1).cxy, 100);
    SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(140, 0));
    EXPECT_EQ(headerItem(1).cxy, 140) << "LVM_SETCOLUMNWIDTH reaches the header";
    // Sets the text and right alignment of column 2; the header's justify bits must then read
    // HDF_RIGHT.
    LVCOLUMN renamed{LVCF_TEXT | LVCF_FMT, LVCFMT_RIGHT, 0, const_cast<LPSTR>("Ping"), 0, 0, 0, 0};
    SendMessage(list_, LVM_SETCOLUMN, 2, reinterpret_cast<LPARAM>(&renamed));
    EXPECT_STREQ(headerItem(2).pszText, "Ping");
    EXPECT_EQ(headerItem(2).fmt & HDF_JUSTIFYMASK, HDF_RIGHT);
    HDITEM narrower{};
    narrower.mask = HDI_WIDTH;
    narrower.cxy = 60;
    EXPECT_TRUE(SendMessage(h, HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&narrower)));
    EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 2, 0), 60) << "a header change reaches the column";
    // Each of the three changes, by LVM_SETCOLUMNWIDTH, LVM_SETCOLUMN and HDM_SETITEM, gives one
    // changing and changed pair.
    EXPECT_EQ(headerCodes_, (std::vector<UINT>{HDN_ITEMCHANGING, HDN_ITEMCHANGED, HDN_ITEMCHANGING,
                                               HDN_ITEMCHANGED, HDN_ITEMCHANGING, HDN_ITEMCHANGED}));

    RECT room{0, 0, 300, 200};
    WINDOWPOS pos{};
    // HDM_LAYOUT gets the available room and writes the header's position and size into pos,
    // moving room's top down past the header.
    HDLAYOUT layout{&room, &pos};
    ASSERT_TRUE(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(pos.cy, 10);
    EXPECT_EQ(pos.cx, 300);
    EXPECT_EQ(room.top, pos.cy) << "the header takes the top of the room";
    RECT shown{};
    GetWindowRect(h, &shown);
    EXPECT_EQ(shown.bottom - shown.top, pos.cy);
    addItem("row");
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    // The first row starts right under the header's height.
    EXPECT_EQ(row.top, pos.cy) << "rows start under the header";

    LVCOLUMN more{LVCF_TEXT | LVCF_WIDTH, 0, 50, const_cast<LPSTR>("More"), 0, 0, 0, 0};
    // A column inserted at 0 becomes header item 0; deleting it brings "Column 0" back first.
    SendMessage(list_, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&more));
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_STREQ(headerItem(0).pszText, "More");
    SendMessage(list_, LVM_DELETECOLUMN, 0, 0);
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_STREQ(headerItem(0).pszText, "Column 0");
}

TEST_F(ListViewTest, DraggingAHeaderDividerResizesTheColumn) {
    VekTestClockManual(TRUE);
    listView(0, 2);
    auto drag = [&] {
        headerCodes_.clear();
        pause();
        // Both columns are 100 wide, so x 100 is the divider; releasing at 130 gives column 0 a
        // width of 130.
        VekTestInjectMouse(header(), WM_LBUTTONDOWN, 100, 5); // the divider after column 0
        VekTestInjectMouse(header(), WM_MOUSEMOVE, 120, 5);
        VekTestInjectMouse(header(), WM_LBUTTONUP, 130, 5);
        pump();
    };
    drag();
    EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0), 130);
    // A resize sends the track notices followed by one item change, and no column click.
    EXPECT_EQ(headerCodes_, (std::vector<UINT>{HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK, HDN_ITEMCHANGING,
                                               HDN_ITEMCHANGED}));
    EXPECT_TRUE(std::none_of(seen_.begin(), seen_.end(), [](const Notified& n) { return n.code == LVN_COLUMNCLICK; }))
        << "resizing is no click";
    // Back to 100 before the refused drag, so the check after it has a known width.
    SendMessage(list_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(100, 0));
    // TRUE to HDN_BEGINTRACK stops the drag before any tracking, so the width stays 100.
    headerReply_ = [](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == HDN_BEGINTRACK) return TRUE;
        return std::nullopt;
    };
    drag();
    EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0), 100) << "the parent refused HDN_BEGINTRACK";
    headerReply_ = nullptr;
    headerCodes_.clear();
    // A click then a double-click press on the divider sends HDN_DIVIDERDBLCLICK, and column 0 is
    // resized to less than 100.
    ctltest::click(header(), 100, 5);
    VekTestInjectMouse(header(), WM_LBUTTONDBLCLK, 100, 5);
    VekTestInjectMouse(header(), WM_LBUTTONUP, 100, 5);
    pump();
    EXPECT_NE(std::find(headerCodes_.begin(), headerCodes_.end(), HDN_DIVIDERDBLCLICK), headerCodes_.end());
    EXPECT_LT(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0), 100) << "a double click on the divider fits the column";
}

TEST_F(ListViewTest, HeaderStylesFollowTheListStyles) {
    listView(LVS_NOSORTHEADER, 2);
    // With LVS_NOSORTHEADER, clicking a column title sends no LVN_COLUMNCLICK.
    ctltest::click(header(), 150, 5);
    EXPECT_TRUE(std::none_of(seen_.begin(), seen_.end(), [](const Notified& n) { return n.code == LVN_COLUMNCLICK; }))
        << "LVS_NOSORTHEADER: the titles are no buttons";
    DestroyWindow(list_);
    // With LVS_NOCOLUMNHEADER the header window still exists but is hidden, and rows start at y 0.
    listView(LVS_NOCOLUMNHEADER, 2);
    ASSERT_TRUE(header());
    EXPECT_FALSE(IsWindowVisible(header()));
    addItem("row");
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(row.top, 0) << "no header, no room for it";
}

// One text change: act performs it, refuse makes the parent answer TRUE to LVN_ITEMCHANGING, codes
// lists the notices expected, changed their uChanged, and text the label left afterwards.
struct TextChangeCase {
    const char* what;
    std::function<void(HWND)> act;
    bool refuse;
    std::vector<UINT> codes;
    UINT changed;
    const char* text;
};

// A new text, image or data of an item's main label is announced like a state change; sub-items
// change quietly.
TEST_F(ListViewTest, ChangingAnItemsTextNotifiesItemChanged) {
    const TextChangeCase cases[] = {
        {"a new label", [](HWND l) { setItemText(l, 0, 0, "new"); }, false,
         {LVN_ITEMCHANGING, LVN_ITEMCHANGED}, LVIF_TEXT, "new"},
        {"the same label again is no change", [](HWND l) { setItemText(l, 0, 0, "old"); }, false, {}, 0, "old"},
        {"a sub-item's text", [](HWND l) { setItemText(l, 0, 1, "12 ms"); }, false, {}, 0, "old"},
        {"LVM_SETITEM with text and data",
         [](HWND l) {
             LVITEM item{};
             item.mask = LVIF_TEXT | LVIF_PARAM;
             item.pszText = const_cast<LPSTR>("set");
             item.lParam = 77;
             // iItem and iSubItem are zero from the initialiser, so this sets row 0's label and
             // data.
             SendMessage(l, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
         },
         false, {LVN_ITEMCHANGING, LVN_ITEMCHANGED}, LVIF_TEXT | LVIF_PARAM, "set"},
        {"a refused change", [](HWND l) { setItemText(l, 0, 0, "new"); }, true, {LVN_ITEMCHANGING}, LVIF_TEXT, "old"},
    };
    for (const TextChangeCase& c : cases) {
        listView(0);
        addItem("old", 5);
        seen_.clear();
        // A refusal is answered by reply_, which keeps the fixture from recording it, so the
        // notice is recorded here with its uChanged.
        reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
            if (c.refuse && h->code == LVN_ITEMCHANGING) {
                seen_.push_back(Notified{h->code, 0, 0, 0, 0, 0, reinterpret_cast<NMLISTVIEW*>(h)->uChanged});
                return TRUE;
            }
            return std::nullopt;
        };
        c.act(list_);
        std::vector<UINT> got;
        for (const Notified& n : seen_) {
            got.push_back(n.code);
            // Every recorded notice of a case must carry the same uChanged.
            EXPECT_EQ(n.changed, c.changed) << c.what;
        }
        EXPECT_EQ(got, c.codes) << c.what;
        EXPECT_EQ(itemText(0), c.text) << c.what;
        reply_ = nullptr;
        // Destroy and pump so this list's leftover messages are handled before the next case
        // creates another.
        DestroyWindow(list_);
        pump();
    }
}

// An owner-data list keeps no rows: its parent answers for a hundred thousand of them, and only
// the few shown or read are asked for.
TEST_F(ListViewTest, OwnerDataListsAskTheParentForEveryRow) {
    constexpr int kVirtualRows = 100000;
    listView(LVS_OWNERDATA);
    int asked = 0;
    int hintFrom = -1, hintTo = -1;
    int findStart = -1;
    // The row index handed back for LVN_ODFINDITEM; changed below to test an answer past the end.
    LRESULT found = 4242;
    reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == LVN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
            ++asked;
            if (info->item.mask & LVIF_TEXT)
                snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "row %d/%d",
                         info->item.iItem, info->item.iSubItem);
            return 0;
        }
        if (h->code == LVN_ODCACHEHINT) {
            hintFrom = reinterpret_cast<NMLVCACHEHINT*>(h)->iFrom;
            hintTo = reinterpret_cast<NMLVCACHEHINT*>(h)->iTo;
            return 0;
        }
        if (h->code == LVN_ODFINDITEM) {
            findStart = reinterpret_cast<NMLVFINDITEM*>(h)->iStart;
            return found;
        }
        return std::nullopt;
    };
    // Only the count is set; no rows are stored or asked for.
    EXPECT_TRUE(SendMessage(list_, LVM_SETITEMCOUNT, kVirtualRows, 0));
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), kVirtualRows);
    EXPECT_EQ(asked, 0) << "setting the count asks nothing";
    UpdateWindow(list_);
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 100) << "painting asks for the visible rows only";
    EXPECT_EQ(hintFrom, 0) << "LVN_ODCACHEHINT names the rows about to be drawn";
    // The hint must run from row 0 to the LVM_GETCOUNTPERPAGE count itself.
    EXPECT_EQ(hintTo, SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_EQ(itemText(kVirtualRows - 1, 1), "row 99999/1");

    // The list itself keeps the selection and focus of row 99999.
    setState(kVirtualRows - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), kVirtualRows - 1)
        << "the list keeps the states";
    EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    SendMessage(list_, LVM_ENSUREVISIBLE, kVirtualRows - 1, FALSE);
    UpdateWindow(list_);
    // After scrolling to the end, the hint's last row is 99999.
    EXPECT_EQ(hintTo, kVirtualRows - 1);

    // Fields in order: flags, text, lParam, point, direction.
    LVFINDINFO find{LVFI_STRING, "row 4242/0", 0, {}, 0};
    EXPECT_EQ(SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 4242)
        << "LVM_FINDITEM asks the parent through LVN_ODFINDITEM";
    // A start of -1 reaches the parent as iStart 0.
    EXPECT_EQ(findStart, 0);
    found = kVirtualRows + 5;
    EXPECT_EQ(SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), -1)
        << "an answer past the end finds nothing";

    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPSTR>("x");
    // Inserting rows and setting their text both fail in an owner-data list.
    EXPECT_EQ(SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), -1) << "no rows of its own";
    EXPECT_FALSE(SendMessage(list_, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item)));
    // -1 as WPARAM is a negative count and is refused.
    EXPECT_FALSE(SendMessage(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(-1), 0)) << "a negative count";
    EXPECT_TRUE(SendMessage(list_, LVM_SETITEMCOUNT, 10, 0));
    EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 10);
    // Shrinking to ten rows drops the selected row 99999 and puts the top back at 0.
    EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0) << "the selected row is gone";
    EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 0);
    reply_ = nullptr;
}

struct LabelEditCase {
    const char* what;
    // Ends the edit, given the edit control and the parent window.
    std::function<void(HWND edit, HWND parent)> finish;
    // The parent's answer to LVN_ENDLABELEDIT; TRUE keeps the text, FALSE turns it down.
    LRESULT accept;
    bool textGiven; // LVN_ENDLABELEDIT carries the typed text (not a cancel)
    const char* label;
};

TEST_F(ListViewTest, LabelsAreEditedInAnEditControl) {
    const LabelEditCase cases[] = {
        {"Enter keeps the new text", [](HWND e, HWND) { ctltest::typeKey(e, VK_RETURN, "\r"); }, TRUE, true, "new"},
        {"the parent may turn the text down", [](HWND e, HWND) { ctltest::typeKey(e, VK_RETURN, "\r"); }, FALSE, true,
         "old"},
        {"Escape cancels", [](HWND e, HWND) { ctltest::typeKey(e, VK_ESCAPE, "\x1b"); }, TRUE, false, "old"},
        {"losing the focus keeps the text", [](HWND, HWND p) { SetFocus(p); }, TRUE, true, "new"},
    };
    for (const LabelEditCase& c : cases) {
        listView(LVS_EDITLABELS);
        addItem("old", 5);
        // ended starts as "(none)" so that a missing end notice differs from a cancelled one.
        std::string begun, ended = "(none)";
        HWND editDuringBegin = nullptr;
        reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
            if (h->code == LVN_BEGINLABELEDIT) {
                begun = info->item.pszText;
                editDuringBegin = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
                // FALSE lets editing go ahead; the edit control already exists during this notice.
                return FALSE;
            }
            if (h->code == LVN_ENDLABELEDIT) {
                // A null pszText means the edit was cancelled.
                ended = info->item.pszText ? info->item.pszText : "(cancelled)";
                EXPECT_EQ(info->item.lParam, 5) << c.what;
                return c.accept;
            }
            return std::nullopt;
        };
        SetFocus(list_);
        HWND edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_EDITLABEL, 0, 0));
        ASSERT_TRUE(edit) << c.what;
        EXPECT_EQ(editDuringBegin, edit) << c.what << ": LVM_GETEDITCONTROL finds it during LVN_BEGINLABELEDIT";
        EXPECT_EQ(begun, "old") << c.what;
        EXPECT_EQ(ctltest::textOf(edit), "old") << c.what;
        EXPECT_EQ(GetFocus(), edit) << c.what;
        ctltest::typeText(edit, "new");
        c.finish(edit, parent_);
        // Pump so the end of editing, triggered by the finish, runs before the checks.
        pump();
        EXPECT_EQ(ended, c.textGiven ? "new" : "(cancelled)") << c.what;
        EXPECT_EQ(itemText(0), c.label) << c.what;
        EXPECT_FALSE(IsWindow(edit)) << c.what << ": the edit is gone";
        EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0) << c.what;
        reply_ = nullptr;
        DestroyWindow(list_);
        pump();
    }
}

TEST_F(ListViewTest, LabelEditingStartsByKeyOrSecondClickAndMayBeRefused) {
    listView(LVS_EDITLABELS);
    addItem("first");
    addItem("second");
    bool refuse = true;
    reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
        // Returning refuse, TRUE at first, stops editing before it starts.
        if (h->code == LVN_BEGINLABELEDIT) return refuse;
        return std::nullopt;
    };
    SetFocus(list_);
    EXPECT_EQ(SendMessage(list_, LVM_EDITLABEL, 0, 0), 0) << "the parent refused";
    EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0);
    refuse = false;
    setState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // F2 edits the focused row, row 1.
    ctltest::typeKey(list_, VK_F2);
    HWND edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit) << "F2 edits the focused row";
    EXPECT_EQ(ctltest::textOf(edit), "second");
    // Item -1 cancels the edit in progress.
    SendMessage(list_, LVM_EDITLABEL, static_cast<WPARAM>(-1), 0);
    EXPECT_FALSE(IsWindow(edit)) << "LVM_EDITLABEL with -1 cancels";

    VekTestClockManual(TRUE);
    POINT at = rowPoint(0);
    // Row 0 is not focused yet, so this click only selects it, even after the double-click time
    // passes.
    ctltest::click(list_, at.x, at.y);
    pause();
    pump();
    EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0) << "a click that selects the row does not edit it";
    // A second click on the focused row waits out the double-click time before editing.
    ctltest::click(list_, at.x, at.y);
    EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0) << "not before a double-click could come";
    VekTestClockAdvance(GetDoubleClickTime());
    pump();
    edit = reinterpret_cast<HWND>(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0));
    EXPECT_TRUE(edit) << "a second click on the focused row's label edits it";
    EXPECT_EQ(ctltest::textOf(edit), "first");
    SendMessage(list_, LVM_CANCELEDITLABEL, 0, 0);
    EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0);
    pause();
    // A click followed by a double-click activates the row, and no edit appears even after
    // waiting.
    ctltest::click(list_, at.x, at.y);
    VekTestInjectMouse(list_, WM_LBUTTONDBLCLK, at.x, at.y);
    VekTestInjectMouse(list_, WM_LBUTTONUP, at.x, at.y);
    pump();
    VekTestClockAdvance(GetDoubleClickTime());
    pump();
    EXPECT_EQ(SendMessage(list_, LVM_GETEDITCONTROL, 0, 0), 0) << "a double click activates instead";
    reply_ = nullptr;
}

TEST_F(ListViewTest, CustomDrawColoursRows) {
    listView(0);
    addItem("plain");
    addItem("red");
    std::vector<DWORD> stages;
    reply_ = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code != NM_CUSTOMDRAW) return std::nullopt;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        stages.push_back(cd->nmcd.dwDrawStage);
        // Asking for item notices at prepaint gives one CDDS_ITEMPREPAINT per row; CDRF_DODEFAULT
        // then asks for nothing more, so exactly three stages arrive.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        // dwItemSpec is the row index; row 1 gets white text on a red background.
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1) {
            cd->clrText = RGB(255, 255, 255);
            cd->clrTextBk = RGB(200, 0, 0);
        }
        return CDRF_DODEFAULT;
    };
    UpdateWindow(list_);
    std::vector<DWORD> wanted = {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT};
    EXPECT_EQ(stages, wanted);
    // x 150 lies in column 1, where row 1 has no text, so the pixel shows the row's background.
    POINT red = rowPoint(1, 150);
    HDC dc = GetDC(list_);
    EXPECT_EQ(GetPixel(dc, red.x, red.y), RGB(200, 0, 0)) << "the row's own background";
    POINT plain = rowPoint(0, 150);
    EXPECT_EQ(GetPixel(dc, plain.x, plain.y), GetSysColor(COLOR_WINDOW));
    ReleaseDC(list_, dc);
}

TEST_F(ListViewTest, ColoursAndExtendedStylesAreKept) {
    listView(0);
    SendMessage(list_, LVM_SETBKCOLOR, 0, RGB(1, 2, 3));
    SendMessage(list_, LVM_SETTEXTCOLOR, 0, RGB(4, 5, 6));
    // CLR_NONE draws text without a background of its own.
    SendMessage(list_, LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
    EXPECT_EQ(SendMessage(list_, LVM_GETBKCOLOR, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(SendMessage(list_, LVM_GETTEXTCOLOR, 0, 0), RGB(4, 5, 6));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(list_, LVM_GETTEXTBKCOLOR, 0, 0)), CLR_NONE);
    DWORD both = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    // A zero wParam affects all bits; no extended styles were set before, so 0 comes back.
    EXPECT_EQ(SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, both), 0);
    // The mask limits the change to LVS_EX_GRIDLINES, which is cleared; the old value with both
    // styles is returned.
    EXPECT_EQ(SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0), static_cast<LRESULT>(both))
        << "returns the old styles";
    EXPECT_EQ(SendMessage(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT) << "mask kept the rest";
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
    // LVM_SETIMAGELIST returns the previous list, and there was none.
    EXPECT_EQ(SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(SendMessage(list_, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(images));
}

TEST_F(ListViewTest, NotificationStructuresKeepTheirFieldOrder) {
    // The order of fields is the documented one; only handles and pointers grow to 64 bits.
    EXPECT_EQ(offsetof(NMLISTVIEW, iItem), sizeof(NMHDR));
    // szText is an 80-character array, and hinst follows it directly.
    EXPECT_EQ(offsetof(NMTTDISPINFO, szText) + 80, offsetof(NMTTDISPINFO, hinst));
    EXPECT_EQ(sizeof(NMLVKEYDOWN), sizeof(NMHDR) + sizeof(WORD) + sizeof(UINT)) << "packed like Windows";
    // UINT mask and int iItem, 4 bytes each, come before iSubItem.
    EXPECT_EQ(offsetof(LVITEM, iSubItem), 8u);
    // UINT mask and int fmt come before cx.
    EXPECT_EQ(offsetof(LVCOLUMN, cx), 8u);
    // SCROLLINFO is seven 4-byte fields.
    EXPECT_EQ(sizeof(SCROLLINFO), 28u);
    // The five UINTs take 20 bytes, and a handle aligned to 8 bytes then starts at 24.
    EXPECT_EQ(offsetof(DRAWITEMSTRUCT, hwndItem), 24u) << "five UINTs, then the handle at its alignment";
}

} // namespace
