// The BUTTON class: clicks by mouse, space bar and BM_CLICK, check states of every kind, radio
// groups, owner draw through DRAWITEMSTRUCT, focus, colours and dialog codes.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::pump;

// button() makes a Button child 120×24 at x 10. Tests pass different ids and y values so that
// several buttons do not overlap.
class ButtonTest : public ControlTest {
protected:
    HWND button(DWORD style, const char* text = "Button", int id = 100, int y = 10) {
        return make("Button", style, text, id, 10, y, 120, 24);
    }
};

TEST_F(ButtonTest, PressAndReleaseClickThenNotify) {
    HWND b = button(BS_PUSHBUTTON);
    ctltest::click(b, 5, 5);
    EXPECT_EQ(GetFocus(), b) << "a clicked button takes the focus";
    expectParent({WM_COMMAND}, {ctltest::command(parent_, b, BN_CLICKED)}, "click");
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, ReleasingOutsideDoesNotClick) {
    HWND b = button(BS_PUSHBUTTON);
    // A press alone captures the mouse and shows the pushed state.
    VekTestInjectMouse(b, WM_LBUTTONDOWN, 5, 5);
    pump();
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_EQ(GetCapture(), b);
    // x 300 is beyond the 120-wide button, yet the move still reaches it through the capture.
    VekTestInjectMouse(b, WM_MOUSEMOVE, 300, 5);
    pump();
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "pops up when the mouse leaves";
    VekTestInjectMouse(b, WM_LBUTTONUP, 300, 5);
    pump();
    // A release outside the button sends no BN_CLICKED.
    EXPECT_TRUE(ctltest::commandCodes().empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, SpaceBarAndBmClickClick) {
    HWND b = button(BS_PUSHBUTTON);
    SetFocus(b);
    // Takes what the log holds so far, so the codes checked next come from the key alone.
    msgtest::log().take();
    ctltest::typeKey(b, VK_SPACE, " ");
    EXPECT_EQ(ctltest::commandCodes(), std::vector<WORD>{BN_CLICKED}) << "space bar";
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(ctltest::commandCodes(), std::vector<WORD>{BN_CLICKED}) << "BM_CLICK";
}

TEST_F(ButtonTest, ClicksChangeTheCheckOfAutoStyles) {
    struct Case {
        const char* what;
        DWORD style;
        UINT before;
        UINT after;
    };
    // Auto three-state cycles checked to indeterminate to unchecked, and an auto radio never
    // unchecks itself.
    const Case cases[] = {
        {"auto check box checks", BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},
        {"auto check box unchecks", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
        {"plain check box leaves it to the program", BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
        {"auto three-state goes to indeterminate", BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},
        {"auto three-state comes back to unchecked", BS_AUTO3STATE, BST_INDETERMINATE,
         BST_UNCHECKED},
        {"auto radio checks", BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED},
        {"auto radio stays checked", BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
        {"plain radio leaves it to the program", BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        // Each case reuses id 100 and the same place, so the button is destroyed at the end of the
        // iteration.
        HWND b = button(c.style);
        SendMessage(b, BM_SETCHECK, c.before, 0);
        SendMessage(b, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after)) << c.what;
        // Every style notifies BN_CLICKED, including plain styles that leave the check alone.
        EXPECT_EQ(ctltest::commandCodes(), std::vector<WORD>{BN_CLICKED}) << c.what;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, SetCheckKeepsToWhatTheStyleCanShow) {
    HWND two = button(BS_CHECKBOX);
    SendMessage(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), BST_CHECKED) << "two-state boxes have no third";
    HWND push = button(BS_PUSHBUTTON, "Push", 101, 40);
    SendMessage(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "push buttons hold no check";
}

TEST_F(ButtonTest, AnAutoRadioUnchecksTheOthersOfItsGroupOnly) {
    // WS_GROUP starts a group in creation order, so A, B and C form one group and D starts the
    // next.
    HWND a = button(BS_AUTORADIOBUTTON | WS_GROUP, "A", 1, 10);
    HWND b = button(BS_AUTORADIOBUTTON, "B", 2, 40);
    HWND c = button(BS_AUTORADIOBUTTON, "C", 3, 70);
    HWND d = button(BS_AUTORADIOBUTTON | WS_GROUP, "D", 4, 100);
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(d, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(d, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
}

TEST_F(ButtonTest, OwnerDrawnButtonsAreDrawnByTheParent) {
    std::vector<DRAWITEMSTRUCT> drawn;
    // Returning nullopt leaves other messages to default handling. Each DRAWITEMSTRUCT is copied,
    // because the pointer is valid only during the call.
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_DRAWITEM) return std::nullopt;
        drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    };
    HWND b = button(BS_OWNERDRAW, "", 7);
    // UpdateWindow forces the first paint, and so the first WM_DRAWITEM, before the check.
    UpdateWindow(b);
    ASSERT_FALSE(drawn.empty());
    const DRAWITEMSTRUCT& first = drawn.back();
    EXPECT_EQ(first.CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(first.CtlID, 7u);
    EXPECT_EQ(first.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(first.hwndItem, b);
    // rcItem is in client coordinates, so it spans the whole 120×24 button.
    EXPECT_EQ(first.rcItem.right, 120);
    EXPECT_EQ(first.rcItem.bottom, 24);
    drawn.clear();
    VekTestInjectMouse(b, WM_LBUTTONDOWN, 5, 5);
    pump();
    struct Step {
        UINT action;
        UINT state;
    };
    // The press gives the focus first, then pushes the button.
    const Step pressed[] = {{ODA_FOCUS, ODS_FOCUS}, {ODA_SELECT, ODS_FOCUS | ODS_SELECTED}};
    // More draws may follow; only the first two are checked.
    ASSERT_GE(drawn.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(drawn[i].itemAction, pressed[i].action) << i;
        EXPECT_EQ(drawn[i].itemState, pressed[i].state) << i;
    }
    drawn.clear();
    VekTestInjectMouse(b, WM_LBUTTONUP, 5, 5);
    pump();
    ASSERT_FALSE(drawn.empty());
    // The release redraws the selection without ODS_SELECTED, and the focus stays.
    EXPECT_EQ(drawn[0].itemAction, static_cast<UINT>(ODA_SELECT));
    EXPECT_EQ(drawn[0].itemState, static_cast<UINT>(ODS_FOCUS));
    EnableWindow(b, FALSE);
    drawn.clear();
    UpdateWindow(b);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn.back().itemState & ODS_DISABLED);
    // Resets the hook, because it captures drawn by reference and drawn ends with this test.
    ctltest::parentReply() = nullptr;
}

TEST_F(ButtonTest, DoubleClicksNotifyOnlyWhereWindowsDoes) {
    struct Case {
        const char* what;
        DWORD style;
        std::vector<WORD> codes;
    };
    const std::vector<Case> cases = {
        {"push button clicks again", BS_PUSHBUTTON, {BN_CLICKED}},
        {"BS_NOTIFY push button reports the double click", BS_PUSHBUTTON | BS_NOTIFY,
         {BN_DOUBLECLICKED}},
        {"radio button reports the double click", BS_RADIOBUTTON, {BN_DOUBLECLICKED}},
    };
    for (const Case& c : cases) {
        HWND b = button(c.style);
        // Sent directly with lParam 0, the point 0,0 inside the button; no press comes before it.
        SendMessage(b, WM_LBUTTONDBLCLK, 0, 0);
        SendMessage(b, WM_LBUTTONUP, 0, 0);
        SetFocus(nullptr);
        std::vector<WORD> codes = ctltest::commandCodes();
        // A BS_NOTIFY button reports the focus loss as BN_KILLFOCUS, which is dropped so that only
        // click codes are compared.
        if (!codes.empty() && codes.back() == BN_KILLFOCUS) codes.pop_back();
        EXPECT_EQ(codes, c.codes) << c.what;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, ColourMessagesDependOnTheKind) {
    struct Case {
        const char* what;
        DWORD style;
        UINT message;
    };
    const Case cases[] = {
        {"push button", BS_PUSHBUTTON, WM_CTLCOLORBTN},
        {"check box", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
        {"radio button", BS_RADIOBUTTON, WM_CTLCOLORSTATIC},
        {"group box", BS_GROUPBOX, WM_CTLCOLORSTATIC},
    };
    for (const Case& c : cases) {
        HWND b = button(c.style);
        // Invalidating with erase makes UpdateWindow paint, and painting asks the parent for
        // colours.
        InvalidateRect(b, nullptr, TRUE);
        UpdateWindow(b);
        // Only the two colour messages are compared. Exactly one is expected: sent to parent_,
        // with the button's handle as lParam.
        expectParent({WM_CTLCOLORBTN, WM_CTLCOLORSTATIC},
                     {{parent_, c.message, msgtest::kSent | msgtest::kLParam, 0,
                       reinterpret_cast<LPARAM>(b)}},
                     c.what);
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, DialogCodesNameTheKind) {
    struct Case {
        const char* what;
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {"push", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"default push", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"check box", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"radio", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"group box", BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = button(c.style);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << c.what;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, GroupBoxesLetClicksThrough) {
    HWND g = button(BS_GROUPBOX, "Group");
    POINT inside{20, 20};
    // WM_NCHITTEST takes screen coordinates.
    ClientToScreen(g, &inside);
    EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTTRANSPARENT);
}

// The group box's window region is its frame and label, so the controls inside it show through.
TEST_F(ButtonTest, GroupBoxRegionIsTheFrameAndLabel) {
    HWND g = make("Button", BS_GROUPBOX, "Group", 100, 10, 10, 200, 100);
    // An empty region to receive GetWindowRgn's copy.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(g, shape), COMPLEXREGION);
    struct Case {
        const char* what;
        POINT at;
        bool shown;
    } cases[] = {
        {"the label", {12, 4}, true},
        {"the left edge", {1, 50}, true},
        {"the bottom edge", {100, 98}, true},
        {"the inside", {100, 50}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PtInRegion(shape, c.at.x, c.at.y) != 0, c.shown) << c.what;
    // Resizing to 300×150 must rebuild the region.
    SetWindowPos(g, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(GetWindowRgn(g, shape), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(shape, 100, 148)) << "the bottom edge follows a new size";
    EXPECT_FALSE(PtInRegion(shape, 100, 98)) << "the old bottom edge is inside now";
    DeleteObject(shape);
    // A push button has no window region, so GetWindowRgn returns ERROR.
    EXPECT_EQ(GetWindowRgn(button(BS_PUSHBUTTON, "Push", 101, 120), CreateRectRgn(0, 0, 0, 0)), ERROR)
        << "other buttons keep their whole rectangle";
}

TEST_F(ButtonTest, BmSetStyleMakesADefaultButton) {
    HWND b = button(BS_PUSHBUTTON);
    // The redraw flag is TRUE. The style's type bits and the dialog code must both follow the
    // change.
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

} // namespace
