// A rich edit holding formatted text, saved as a picture for a reader to look at: into the folder
// VEK2_TEST_PICTURES names (kept there), or into the test's temporary folder (removed). A few
// pixels are checked where the looks must show.
#include "support/richedit_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using retest::RichEditTest;
using retest::select;

// Uses RichEditTest unchanged; edit_ and parent_ come from it.
class RichEditPicture : public RichEditTest {};

// Reads pixels from the window's screen DC, so the window must be painted and visible; the scan
// goes row by row and stops at the first match.
bool anyPixel(HWND hwnd, RECT area, COLORREF color) {
    HDC dc = GetDC(hwnd);
    bool found = false;
    for (int y = area.top; y < area.bottom && !found; ++y)
        for (int x = area.left; x < area.right && !found; ++x) found = GetPixel(dc, x, y) == color;
    ReleaseDC(hwnd, dc);
    return found;
}

TEST_F(RichEditPicture, FormattedTextShowsItsFontsColoursAndEffects) {
    SetWindowPos(edit_, nullptr, 10, 10, 440, 300, SWP_NOZORDER);
    // Colour table entry 0 is empty (automatic), so \cf1, \cf2 and \cf3 are the red, blue and
    // green the pixel checks look for; \fs counts half-points, so the \fs36 title is 18 points
    // against the 10-point body.
    const char* rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;}"
        "\\pard\\qc\\f0\\fs36\\b Patch News\\b0\\par"
        "\\pard\\fs20 Plain Arial, \\b bold\\b0 , \\i italic\\i0 , \\ul underlined\\ulnone , \\strike struck\\strike0 .\\par"
        "\\f1\\fs28 Times at 14 points with \\cf1 red\\cf0 , \\cf2 blue\\cf0  and \\cf3 green\\cf0  words.\\par"
        "\\f2\\fs20 Courier: caf\\'e9 \\'80 5 \\u8364? \\tab tabbed\\par"
        "\\pard\\qr\\f0\\fs16 right aligned, small\\par"
        "\\pard\\f0\\fs20 Visit \\cf2\\ul www.example.org\\ulnone\\cf0  for more.}";
    retest::streamIn(edit_, SF_RTF, rtf);
    // wParam 0 makes the control use the colour in lParam rather than the system window colour.
    SendMessage(edit_, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 240));
    SetFocus(edit_);
    select(edit_, 12, 23); // "Plain Arial" shown selected
    // The parent is invalidated and both windows updated, then queued messages pumped, so the
    // pixels read below have been painted.
    InvalidateRect(parent_, nullptr, TRUE);
    UpdateWindow(parent_);
    UpdateWindow(edit_);
    ctltest::pump();

    RECT client;
    GetClientRect(edit_, &client);
    EXPECT_TRUE(anyPixel(edit_, client, RGB(200, 0, 0))) << "the red word";
    EXPECT_TRUE(anyPixel(edit_, client, RGB(0, 0, 255))) << "the blue words";
    EXPECT_TRUE(anyPixel(edit_, client, RGB(0, 128, 0))) << "the green word";
    EXPECT_TRUE(anyPixel(edit_, client, GetSysColor(COLOR_HIGHLIGHT))) << "the selection";
    HDC dc = GetDC(edit_);
    // The corner, 3 pixels in, lies past the short last line of a 440 by 300 edit, so only the
    // background colour set above can be there.
    EXPECT_EQ(GetPixel(dc, client.right - 3, client.bottom - 3), RGB(255, 255, 240)) << "the background colour";
    ReleaseDC(edit_, dc);
    // The centred title starts further right than the left-aligned text below it.
    POINTL title{}, body{};
    // Index 0 is the title's first letter and 12 the body's, the same index the selection starts
    // at.
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&title), 0);
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&body), 12);
    EXPECT_GT(title.x, body.x + 50);
    EXPECT_GT(body.y, title.y + 15) << "the title's line is taller";

    const char* folder = std::getenv("VEK2_TEST_PICTURES");
    // With VEK2_TEST_PICTURES unset the picture goes to gtest's temporary folder and is removed at
    // the end.
    std::string path = std::string(folder ? folder : ::testing::TempDir().c_str()) + "/richedit_formatted.png";
    ASSERT_TRUE(VekTestSaveWindowImage(parent_, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, sizeof magic);
    // A PNG file starts with one non-ASCII byte followed by "PNG", so bytes 1 to 3 are compared.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // RecordProperty puts the path into the test's XML report, where a reader can find the kept
    // picture.
    RecordProperty("picture", path);
    if (!folder) std::remove(path.c_str());
}

TEST_F(RichEditPicture, SelectionShowsOnlyWhileFocusedUnlessAskedToStay) {
    SetWindowText(edit_, "selected words");
    SetFocus(edit_);
    select(edit_, 0, 8);
    // UpdateWindow paints any invalidated area first, so the pixel check sees the current state.
    auto highlighted = [this] {
        UpdateWindow(edit_);
        RECT client;
        GetClientRect(edit_, &client);
        return anyPixel(edit_, client, GetSysColor(COLOR_HIGHLIGHT));
    };
    EXPECT_TRUE(highlighted());
    SendMessage(edit_, EM_HIDESELECTION, TRUE, 0);
    EXPECT_FALSE(highlighted());
    SendMessage(edit_, EM_HIDESELECTION, FALSE, 0);
    EXPECT_TRUE(highlighted());
    SetFocus(parent_);
    EXPECT_FALSE(highlighted()) << "hidden without the focus";
    // ECOOP_OR adds ECO_NOHIDESEL to the options already set instead of replacing them.
    SendMessage(edit_, EM_SETOPTIONS, ECOOP_OR, ECO_NOHIDESEL);
    EXPECT_TRUE(highlighted()) << "kept when asked to";
}

} // namespace
