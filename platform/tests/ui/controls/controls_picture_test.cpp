// A form holding one of every control, saved as a picture for a reader to look at: into the
// folder VEK2_TEST_PICTURES names (kept there), or into the test's temporary folder (removed).
#include "support/control_fixture.h"
#include "support/gdi_canvas.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using ctltest::ControlTest;
using ctltest::pump;

// Builds a form on the fixture's parent_ window with one control of each common kind, checks a few
// of its pixels and saves the whole form as a PNG picture. The add helper creates each child
// control and gives it the stock GUI font. The test then fills the lists, combo box, scroll bar,
// memo and list view through their own messages, paints the parent and every child, and pumps
// messages before any pixel is read. The picture goes to the folder named by VEK2_TEST_PICTURES
// when that variable is set, and otherwise to the test's temporary folder, where it is deleted
// once checked.
class ControlsPictureTest : public ControlTest {
protected:
    // WS_CHILD | WS_VISIBLE is always added to the given style. The control ID comes from a
    // function-local static counter that starts at 200 and is never reset, so every control made
    // in the process, across all tests, gets its own ID. A failed creation only records a test
    // failure and still returns the null handle.
    HWND add(const char* className, DWORD style, const char* text, int x, int y, int w, int h, DWORD exStyle = 0) {
        static int id = 200;
        HWND hwnd = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(id++)), nullptr, nullptr);
        EXPECT_TRUE(hwnd) << className;
        // FALSE skips an immediate redraw, because the whole form is painted once after every
        // control exists.
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return hwnd;
    }
};

TEST_F(ControlsPictureTest, AFormWithEveryControlLooksLikeADesktopForm) {
    // The & marks the letter after it as a mnemonic, which the static draws underlined rather than
    // as a visible ampersand.
    add("Static", SS_LEFT, "&Name:", 12, 14, 60, 16);
    HWND name = add("Edit", ES_AUTOHSCROLL, "Player One", 80, 10, 160, 22, WS_EX_CLIENTEDGE);
    add("Static", SS_LEFT, "Password:", 12, 42, 60, 16);
    add("Edit", ES_PASSWORD, "secret", 80, 38, 160, 22, WS_EX_CLIENTEDGE);
    add("Button", BS_GROUPBOX, "Options", 250, 6, 214, 86);
    HWND check = add("Button", BS_AUTOCHECKBOX, "Remember me", 262, 24, 120, 18);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    // WS_GROUP on this first radio button starts the group that the "Away" button below joins.
    HWND radio = add("Button", BS_AUTORADIOBUTTON | WS_GROUP, "Online", 262, 46, 90, 18);
    add("Button", BS_AUTORADIOBUTTON, "Away", 262, 66, 90, 18);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    HWND list = add("ListBox", LBS_NOTIFY | WS_VSCROLL, "", 12, 70, 110, 90, WS_EX_CLIENTEDGE);
    for (const char* item : {"Lobby", "Quake II", "Half-Life", "Unreal", "StarCraft", "Tribes", "Descent"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // Indexes start at 0, so this selects the second item. The highlight check near the end reads
    // this row.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    HWND combo = add("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, "", 130, 70, 110, 120);
    for (const char* item : {"Europe", "America", "Asia"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    HWND scroll = add("ScrollBar", SBS_HORZ, "", 130, 104, 110, 16);
    // Range 0..10 with position 3. FALSE defers the redraw to the final paint.
    SetScrollRange(scroll, SB_CTL, 0, 10, FALSE);
    SetScrollPos(scroll, SB_CTL, 3, FALSE);
    HWND memo = add("Edit", ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL, "", 130, 126, 110, 40, WS_EX_CLIENTEDGE);
    // A multiline edit breaks lines at \r\n. Four lines in a 40-pixel-high field give the vertical
    // scroll bar something to scroll.
    SetWindowText(memo, "Line one\r\nLine two\r\nLine three\r\nLine four");
    HWND view = add(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, "", 12, 172, 452, 110, WS_EX_CLIENTEDGE);
    SendMessage(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    const char* headers[] = {"Server", "Players", "Ping"};
    for (int c = 0; c < 3; ++c) {
        // The first column is left-aligned and 200 wide, the other two right-aligned and 80 wide:
        // 200 + 80 + 80 = 360 of the view's 452 pixels. The remaining LVCOLUMN fields are zero.
        LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, c ? LVCFMT_RIGHT : LVCFMT_LEFT, c ? 80 : 200,
                     const_cast<LPSTR>(headers[c]), 0, 0, 0, 0};
        SendMessage(view, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    const char* rows[][3] = {{"Frag Fest", "12/16", "45"}, {"Rail Arena", "3/8", "80"}, {"Q2 Classic", "0/12", "120"}};
    for (int r = 0; r < 3; ++r) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        // LVM_INSERTITEM creates row r holding only its first-column text. The inner loop fills
        // the other columns.
        item.iItem = r;
        item.pszText = const_cast<LPSTR>(rows[r][0]);
        SendMessage(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < 3; ++c) {
            LVITEM sub{};
            sub.iSubItem = c;
            sub.pszText = const_cast<LPSTR>(rows[r][c]);
            // For this message the row index goes in wParam and the column in sub.iSubItem; no
            // mask is needed.
            SendMessage(view, LVM_SETITEMTEXT, r, reinterpret_cast<LPARAM>(&sub));
        }
    }
    LVITEM selected{};
    // Setting LVIS_SELECTED in both state and stateMask selects row 1 and leaves its other state
    // bits alone.
    selected.state = selected.stateMask = LVIS_SELECTED;
    SendMessage(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
    LVITEM checked{};
    // With LVS_EX_CHECKBOXES, state image 1 means unchecked and 2 means checked, so this ticks row
    // 0 and changes only the state-image bits.
    checked.state = INDEXTOSTATEIMAGEMASK(2);
    checked.stateMask = LVIS_STATEIMAGEMASK;
    SendMessage(view, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&checked));
    HWND progress = add(PROGRESS_CLASS, 0, "", 12, 292, 300, 18);
    // A progress bar's default range is 0..100, so position 60 fills 60 percent of it.
    SendMessage(progress, PBM_SETPOS, 60, 0);
    HWND ok = add("Button", BS_DEFPUSHBUTTON, "OK", 320, 290, 68, 24);
    add("Button", BS_PUSHBUTTON, "Cancel", 396, 290, 68, 24);
    add("Static", SS_ETCHEDHORZ, "", 12, 320, 452, 2);
    add("Static", SS_CENTER, "Connected to the lobby.", 12, 326, 452, 16);
    // The parent is invalidated with erase and painted first. Then each child is painted, walking
    // from GW_CHILD through GW_HWNDNEXT, and pump() handles anything posted meanwhile, so every
    // pixel read below is final.
    InvalidateRect(parent_, nullptr, TRUE);
    UpdateWindow(parent_);
    for (HWND c = GetWindow(parent_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
    pump();

    // A few pixels a user would see: a white field, a grey button face, the selected list row.
    EXPECT_EQ(windowPixel(name, 150, 2), GetSysColor(COLOR_WINDOW)) << "the edit field";
    // Point (5, 12) lies inside the 68x24 button, away from its border and from the centred "OK".
    EXPECT_EQ(windowPixel(ok, 5, 12), GetSysColor(COLOR_BTNFACE)) << "the button face";
    RECT row{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // Three pixels in from the right end of the selected row and halfway down it, clear of the
    // short item text, only the highlight colour shows.
    EXPECT_EQ(windowPixel(list, row.right - 3, (row.top + row.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
    // The group box is created before the controls inside it and lies above them, yet they show.
    for (POINT at : {POINT{3, 9}, POINT{6, 6}}) {
        // ASSERT stops the test if the shown pixel can't be read at all. Both points lie near the
        // check box's top-left corner, where its glyph is drawn.
        COLORREF shown = 0;
        ASSERT_TRUE(VekTestShownPixel(check, at.x, at.y, &shown));
        EXPECT_EQ(shown, windowPixel(check, at.x, at.y)) << "the check box inside the group box";
        EXPECT_NE(shown, GetSysColor(COLOR_BTNFACE)) << "its glyph, not the group box's face";
    }

    const char* folder = std::getenv("VEK2_TEST_PICTURES");
    std::string path = std::string(folder ? folder : ::testing::TempDir().c_str()) + "/controls_form.png";
    ASSERT_TRUE(VekTestSaveWindowImage(parent_, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, sizeof magic);
    // A PNG file starts with one non-text byte followed by the letters PNG, so bytes 1 to 3 are
    // compared.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // Puts the picture's path in the test's report output.
    RecordProperty("picture", path);
    // Only the copy in the temporary folder is deleted; one written to VEK2_TEST_PICTURES stays
    // for a reader.
    if (!folder) std::remove(path.c_str());
}

} // namespace
