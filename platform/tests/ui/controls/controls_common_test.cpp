// What every control class shares: it exists without registration, keeps the font it is given,
// leaves private WM_USER messages it does not know to DefWindowProc, and the common-control
// initialisation checks what it is handed.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;

// The shared ControlTest fixture is used as it is. It supplies make and parent_.
class ControlsCommonTest : public ControlTest {};

// One row per control class, run through by the tests below: a label for messages, the class name
// and a creation style.
struct ClassCase {
    const char* what;
    const char* className;
    DWORD style;
    bool keepsFont = true; // scroll bars show no text and leave WM_SETFONT to DefWindowProc
};

// Nine classes: the built-in user controls and three common controls named by their header
// constants.
const ClassCase kClasses[] = {
    {"edit", "Edit", 0},
    {"static", "Static", SS_LEFT},
    {"button", "Button", BS_PUSHBUTTON},
    {"list box", "ListBox", LBS_NOTIFY},
    {"combo box", "ComboBox", CBS_DROPDOWNLIST},
    {"scroll bar", "ScrollBar", SBS_HORZ, false},
    {"list view", WC_LISTVIEW, LVS_REPORT},
    {"progress bar", PROGRESS_CLASS, 0},
    {"tooltip", TOOLTIPS_CLASS, 0},
};

TEST_F(ControlsCommonTest, EveryClassIsThereForEveryModule) {
    for (const ClassCase& c : kClasses) {
        WNDCLASS wc{};
        // A null instance looks the class up among system and global classes. The class must carry
        // CS_GLOBALCLASS.
        EXPECT_TRUE(GetClassInfo(nullptr, c.className, &wc)) << c.what;
        EXPECT_TRUE(wc.style & CS_GLOBALCLASS) << c.what;
        // A global class is found for whatever instance handle is named, so the lookup with this
        // value must succeed too.
        HINSTANCE someModule = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x1234000));
        EXPECT_TRUE(GetClassInfo(someModule, c.className, &wc)) << c.what << ": global";
    }
}

TEST_F(ControlsCommonTest, FontsAreKeptAndPrivateMessagesPassThrough) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const ClassCase& c : kClasses) {
        HWND hwnd = make(c.className, c.style, "", 100, 10, 10, 120, 60);
        ASSERT_TRUE(hwnd) << c.what;
        // 0 means the control draws with the system font until WM_SETFONT.
        EXPECT_EQ(SendMessage(hwnd, WM_GETFONT, 0, 0), 0) << c.what << ": the system font at first";
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // Every class but the scroll bar returns the font it was given. For the scroll bar, which
        // lets DefWindowProc handle WM_SETFONT, the answer stays 0.
        EXPECT_EQ(SendMessage(hwnd, WM_GETFONT, 0, 0), c.keepsFont ? reinterpret_cast<LRESULT>(font) : 0)
            << c.what;
        // The framework's own messages live in WM_USER space and reach every window.
        EXPECT_EQ(SendMessage(hwnd, WM_USER + 0x123, 1, 2), 0) << c.what;
        EXPECT_EQ(SendMessage(hwnd, WM_APP + 7, 1, 2), 0) << c.what;
        // Paints once with the new font before the window is destroyed. The pump then clears what
        // the destruction posted, before the next class is made.
        UpdateWindow(hwnd);
        DestroyWindow(hwnd);
        ctltest::pump();
    }
}

TEST_F(ControlsCommonTest, InitCommonControlsExChecksItsSize) {
    // cbSize must equal sizeof(INITCOMMONCONTROLSEX). A size of 3 and a null pointer are both
    // refused with FALSE.
    INITCOMMONCONTROLSEX good{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&good));
    INITCOMMONCONTROLSEX bad{3, ICC_LISTVIEW_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

TEST_F(ControlsCommonTest, ParentsThatDoNotAnswerColourMessagesGetSystemColours) {
    HDC dc = GetDC(parent_);
    // The parent has no colour handler, so DefWindowProc answers as it would. For an edit it
    // returns the window brush and sets the DC's text colour to the window-text colour.
    HBRUSH edit = reinterpret_cast<HBRUSH>(DefWindowProc(parent_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(edit, GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    HBRUSH label =
        reinterpret_cast<HBRUSH>(DefWindowProc(parent_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0));
    // A static gets the button-face brush instead.
    EXPECT_EQ(label, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(parent_, dc);
}

} // namespace
