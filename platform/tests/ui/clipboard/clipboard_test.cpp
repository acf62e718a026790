// The clipboard inside one process: opening and owning it, blocks handed over and freed, formats
// registered, listed and converted, and data the owner renders only when asked.
#include <windows.h>
#include <win/clipboard.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- helpers -----------------------------------------------------------------------------------

struct OwnerLog {
    // Only WM_DESTROYCLIPBOARD and WM_RENDERFORMAT are recorded, because ownerProc filters out
    // every other message before logging.
    std::vector<UINT> messages;  // clipboard messages, in order
    // Holds the wParam of each WM_RENDERFORMAT in arrival order, so a test can check that a
    // promised format was asked for exactly once.
    std::vector<UINT> rendered;  // formats asked for with WM_RENDERFORMAT
    std::string renderWith = ""; // what the owner puts there when asked ("" puts nothing)
};
// Global because the window procedure has no per-test context; SetUp assigns a fresh OwnerLog, so
// each test starts with empty logs and renderWith empty.
OwnerLog gOwner;

// Copies exactly bytes.size() bytes and adds no terminator, so "old" becomes a 3-byte block. The
// block is unlocked before return so the clipboard can take it.
HGLOBAL block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Reads the whole GlobalSize, so embedded zeros survive. A null handle becomes the "<null>" marker
// so tests can compare a missing result as a string.
std::string bytesOf(HANDLE h) {
    if (!h) return "<null>";
    std::string bytes(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return bytes;
}

// The owner window's procedure logs clipboard messages into gOwner and, when asked to render,
// answers with renderWith.
LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DESTROYCLIPBOARD || msg == WM_RENDERFORMAT) gOwner.messages.push_back(msg);
    if (msg == WM_RENDERFORMAT) {
        gOwner.rendered.push_back(static_cast<UINT>(w));
        // wParam is the requested format. With renderWith empty nothing is set, which leaves the
        // promise unkept for APromiseTheOwnerDoesNotKeepGivesNoData.
        if (!gOwner.renderWith.empty()) SetClipboardData(static_cast<UINT>(w), block(gOwner.renderWith));
        // Returns without DefWindowProc once the request is logged and answered.
        return 0;
    }
    return DefWindowProc(hwnd, msg, w, l);
}

HWND makeOwner() {
    // The static initializer registers the class once per process; later calls reuse that result.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "ClipboardTestOwner";
        return RegisterClass(&wc) != 0;
    }();
    // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_TRUE(registered);
    // HWND_MESSAGE makes a message-only window: it can own the clipboard and receive its messages
    // without being shown.
    return CreateWindowEx(0, "ClipboardTestOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          nullptr, nullptr);
}

// Every test starts with an empty clipboard that nobody owns and nothing recorded.
class Clipboard : public ::testing::Test {
protected:
    // Empties with no window, so no test inherits content or an owner. gOwner is reset only after
    // that, so nothing from this emptying is recorded.
    void SetUp() override {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(CloseClipboard());
        gOwner = OwnerLog{};
        owner_ = makeOwner();
        ASSERT_NE(owner_, nullptr);
    }
    // A failed ASSERT can leave the clipboard open. GetOpenClipboardWindow catches an open made
    // with owner_; reopening catches one made with nullptr, since the holding thread may open
    // again. owner_ is null when a test already destroyed it.
    void TearDown() override {
        if (GetOpenClipboardWindow() || OpenClipboard(nullptr)) CloseClipboard();
        if (owner_) DestroyWindow(owner_);
    }
    // Opens, empties, puts the blocks and closes, as a program copying does.
    void put(std::vector<std::pair<UINT, std::string>> items) {
        // Opening with owner_ and then emptying makes owner_ the owner of everything put
        // afterwards.
        ASSERT_TRUE(OpenClipboard(owner_));
        ASSERT_TRUE(EmptyClipboard());
        for (auto& [format, bytes] : items)
            ASSERT_NE(SetClipboardData(format, block(bytes)), nullptr);
        ASSERT_TRUE(CloseClipboard());
    }
    // EXPECT instead of ASSERT because it returns a value. The clipboard is closed even when
    // opening failed, leaving TearDown nothing to undo.
    std::string read(UINT format) {
        EXPECT_TRUE(OpenClipboard(nullptr));
        std::string bytes = bytesOf(GetClipboardData(format));
        CloseClipboard();
        return bytes;
    }
    // Tests that destroy the window set this to nullptr so TearDown does not destroy it twice.
    HWND owner_ = nullptr;
};

// ---- owning, putting and reading ----------------------------------------------------------------

TEST_F(Clipboard, PutTextIsReadBackAsTheSameBlockAndTheOpenerOwnsIt) {
    ASSERT_TRUE(OpenClipboard(owner_));
    EXPECT_EQ(GetOpenClipboardWindow(), owner_);
    DWORD before = GetClipboardSequenceNumber();
    ASSERT_TRUE(EmptyClipboard());
    // The explicit length of 6 keeps the terminating zero, which a plain literal would drop.
    HGLOBAL text = block(std::string("hello\0", 6));
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    // Emptying and setting must advance the sequence number that was read while the clipboard was
    // open.
    EXPECT_GT(GetClipboardSequenceNumber(), before);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text) << "the block handed over, not a copy";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);

    // After closing, the owner is still the window that emptied the clipboard.
    EXPECT_EQ(GetClipboardOwner(), owner_);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "asked without opening";
    EXPECT_EQ(read(CF_TEXT), std::string("hello\0", 6));

    // Destroying the owner ends its ownership but must not take the data with it.
    DestroyWindow(owner_);
    owner_ = nullptr;
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "the owner is gone";
    EXPECT_EQ(read(CF_TEXT), std::string("hello\0", 6)) << "its content stays";
}

TEST_F(Clipboard, EmptyingTellsTheOldOwnerAndFreesWhatItHeld) {
    HGLOBAL text = block("old");
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, text);
    ASSERT_TRUE(CloseClipboard());
    // Still 3 bytes after closing: the clipboard keeps the block alive.
    ASSERT_EQ(GlobalSize(text), 3u);

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(gOwner.messages, std::vector<UINT>{WM_DESTROYCLIPBOARD});
    // A size of 0 is how this test sees that the handle was freed.
    EXPECT_EQ(GlobalSize(text), 0u) << "the clipboard freed the block it owned";
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "opened without a window: nobody owns it now";
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(Clipboard, SettingAFormatAgainReplacesAndFreesTheOldBlock) {
    HGLOBAL first = block("first");
    HGLOBAL second = block("second");
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, first);
    SetClipboardData(CF_TEXT, second);
    EXPECT_EQ(GlobalSize(first), 0u);
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    // Three formats: CF_TEXT plus CF_OEMTEXT and CF_UNICODETEXT, the same pair listed after it in
    // FormatsAreListedInTheOrderSetThenTheConvertedOnes.
    EXPECT_EQ(CountClipboardFormats(), 3) << "one text and its two conversions";
    CloseClipboard();
}

TEST_F(Clipboard, PrivateFormatsAreLeftToTheirOwner) {
    HGLOBAL mine = block("kept");
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_PRIVATEFIRST, mine);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(mine), 4u) << "the owner frees private data on WM_DESTROYCLIPBOARD";
    CloseClipboard();
    // The clipboard did not free the private block, so the test frees it itself.
    GlobalFree(mine);
}

TEST_F(Clipboard, CallsThatNeedTheClipboardOpenFailWithoutIt) {
    HGLOBAL text = block("x");
    // Clearing first ensures the error checked next comes from the call that follows.
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    // The refused block is still 1 byte and still the caller's, hence the GlobalFree.
    EXPECT_EQ(GlobalSize(text), 1u) << "a refused block stays the caller's";
    GlobalFree(text);
    SetLastError(0);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    // The handle is no window, so the failure reports an invalid window handle instead of
    // not-open.
    EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Clipboard, AnotherThreadCannotOpenItUntilItIsClosed) {
    ASSERT_TRUE(OpenClipboard(owner_));
    // A second open by the same thread succeeds. The single CloseClipboard below is then enough
    // for another thread to open it.
    EXPECT_TRUE(OpenClipboard(owner_)) << "the holder may open it again";
    BOOL opened = TRUE;
    DWORD error = 0;
    // Joining before the checks means opened and error are read only after the thread has written
    // them.
    std::thread([&] {
        opened = OpenClipboard(nullptr);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(CloseClipboard());
    std::thread([&] {
        opened = OpenClipboard(nullptr);
        // Closing inside the thread releases the clipboard so TearDown can open it.
        if (opened) CloseClipboard();
    }).join();
    EXPECT_TRUE(opened);
}

// ---- formats -----------------------------------------------------------------------------------

TEST_F(Clipboard, RegisteredFormatsKeepTheirNamesAndShareNumbersWithWindowMessages) {
    // Registered formats start at 0xC000, above the predefined ones.
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    EXPECT_GE(user, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("vek_user_d00d"), user) << "names compare without case";
    EXPECT_EQ(RegisterWindowMessage("VEK_User_D00D"), user) << "one table of names";
    EXPECT_NE(RegisterClipboardFormat("Mirabilis ICQ User"), user);
    char name[64];
    // Returns the name length without its terminator: 13 characters.
    EXPECT_EQ(GetClipboardFormatName(user, name, sizeof name), 13);
    EXPECT_STREQ(name, "VEK_User_D00D");
    // A 4-char buffer holds 3 characters plus the terminator, and the count returned is the 3
    // copied.
    EXPECT_EQ(GetClipboardFormatName(user, name, 4), 3) << "cut to the buffer";
    EXPECT_STREQ(name, "VEK");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0) << "predefined: no name";
    // Empty and null names register nothing and give 0.
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
}

TEST_F(Clipboard, RegisteredFormatsCarryTheirBytesExactly) {
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    // The explicit length of 11 keeps the embedded zero: 4 raw bytes plus the 7 of " record".
    std::string record("\x01\x02\0\xff record", 11);
    put({{user, record}});
    EXPECT_TRUE(IsClipboardFormatAvailable(user));
    EXPECT_EQ(read(user), record);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "no text was made from a record";
}

TEST_F(Clipboard, FormatsAreListedInTheOrderSetThenTheConvertedOnes) {
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    // "u" is 1 byte with no terminator, so the user format is stored as given.
    put({{CF_TEXT, std::string("a\0", 2)}, {user, "u"}});
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<UINT> listed;
    // Each call takes the previous format and returns the next; 0 ends the loop.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        listed.push_back(f);
    // Reaching the end returns 0 but leaves the last error at ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the end is no error";
    CloseClipboard();
    EXPECT_EQ(listed, (std::vector<UINT>{CF_TEXT, user, CF_OEMTEXT, CF_UNICODETEXT}));
    UINT wanted[] = {CF_DIB, user, CF_TEXT};
    // The first available entry in the caller's order wins. CF_DIB is absent, so user is returned
    // even though CF_TEXT is also present.
    EXPECT_EQ(GetPriorityClipboardFormat(wanted, 3), static_cast<int>(user));
    UINT missing[] = {CF_DIB};
    // -1 means none of the wanted formats is on the clipboard.
    EXPECT_EQ(GetPriorityClipboardFormat(missing, 1), -1);
}

// One conversion case: what names the test, put and bytes are what is stored, asked and expected
// are what is read back.
struct TextCase {
    const char* what;
    UINT put;
    std::string bytes;
    UINT asked;
    std::string expected;
};

// Inherits the Clipboard fixture, so each case gets the same SetUp and TearDown.
class ClipboardText : public Clipboard, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ClipboardText, IsConvertedBetweenItsEncodings) {
    const TextCase& c = GetParam();
    put({{c.put, c.bytes}});
    EXPECT_TRUE(IsClipboardFormatAvailable(c.asked));
    EXPECT_EQ(read(c.asked), c.expected);
}

using namespace std::string_literals;
// The s suffix keeps embedded zeros. The lambda names each case from what. Conversion stops at the
// first zero, so "ab\0cd\0" gives only a and b plus a wide terminator. A block without a zero,
// such as "abc", is read to its end and given one.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ClipboardText,
    ::testing::Values(
        TextCase{"AnsiToUnicode", CF_TEXT, "Gr\xfc\xdf \x80\0"s, CF_UNICODETEXT,
                 "G\0r\0\xfc\0\xdf\0 \0\xac\x20\0\0"s},
        TextCase{"UnicodeToAnsi", CF_UNICODETEXT, "\xe9\0\x1d\x20\0\0"s, CF_TEXT, "\xe9\x94\0"s},
        TextCase{"UnicodeWithoutAnsiLetterBecomesQuestionMark", CF_UNICODETEXT,
                 "\x3a\x04\0\0"s, CF_TEXT, "?\0"s},
        TextCase{"AnsiToOem", CF_TEXT, "caf\xe9 \xb0\0"s, CF_OEMTEXT, "caf\x82 \xf8\0"s},
        TextCase{"OemToAnsi", CF_OEMTEXT, "\x82t\x82\0"s, CF_TEXT, "\xe9t\xe9\0"s},
        TextCase{"OemLineDrawingToUnicode", CF_OEMTEXT, "\xc4\0"s, CF_UNICODETEXT,
                 "\x00\x25\0\0"s},
        TextCase{"TextStopsAtItsFirstZero", CF_TEXT, "ab\0cd\0"s, CF_UNICODETEXT,
                 "a\0b\0\0\0"s},
        TextCase{"TextWithoutZeroEndsWithItsBlock", CF_TEXT, "abc"s, CF_OEMTEXT, "abc\0"s}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.what); });

TEST_F(Clipboard, ConvertedTextIsMadeOnceAndFreedWithTheRest) {
    put({{CF_TEXT, "x\0"s}});
    ASSERT_TRUE(OpenClipboard(owner_));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    // The converted block is made on the first request and the same handle is returned afterwards.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), wide) << "the same block on every request";
    ASSERT_TRUE(EmptyClipboard());
    // Emptying frees the converted block along with the stored one.
    EXPECT_EQ(GlobalSize(wide), 0u);
    CloseClipboard();
}

HBITMAP twoByTwo() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 2;
    // With the negative height the first two pixels are the top row (red, green) and the last two
    // the bottom row (blue, white).
    info.bmiHeader.biHeight = -2; // top-down: rows in reading order
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // For DIB_RGB_COLORS no device context is needed.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const DWORD pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    memcpy(bits, pixels, sizeof pixels);
    return bitmap;
}

TEST_F(Clipboard, ABitmapIsOfferedAsADibAndADibAsABitmap) {
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_BITMAP, twoByTwo()), nullptr);
    std::string dib = bytesOf(GetClipboardData(CF_DIB));
    // Header plus 16 bytes: 4 pixels of 4 bytes, with no colour table at 32 bits.
    ASSERT_EQ(dib.size(), sizeof(BITMAPINFOHEADER) + 16);
    BITMAPINFOHEADER header;
    memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 2);
    EXPECT_EQ(header.biHeight, 2) << "bottom-up, as DIBs on the clipboard are";
    EXPECT_EQ(header.biBitCount, 32);
    DWORD bottomLeft;
    memcpy(&bottomLeft, dib.data() + sizeof header, 4);
    // Stored bottom-up, the first pixel is the bottom-left one, the third set in twoByTwo (blue).
    // The mask ignores the unused top byte.
    EXPECT_EQ(bottomLeft & 0xFFFFFF, 0x0000FFu) << "the first stored row is the bottom one";

    // The same DIB put back comes out as a bitmap with the same pixels.
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_DIB, block(dib));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Selecting the bitmap into a memory DC lets GetPixel read it; the old object is restored
    // before DeleteDC.
    HGDIOBJ old = SelectObject(dc, bitmap);
    // (0,0) is top-left red and (1,1) bottom-right white, so the round trip keeps the orientation.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    CloseClipboard();
}

TEST_F(Clipboard, AMalformedDibGivesNoBitmap) {
    // Five bytes are shorter than a BITMAPINFOHEADER, so no bitmap can be made from them.
    put({{CF_DIB, "short"}});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
}

// ---- delayed rendering -------------------------------------------------------------------------

TEST_F(Clipboard, APromisedFormatIsRenderedByTheOwnerOnFirstRequest) {
    UINT user = RegisterClipboardFormat("VEK_User_D00D");
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    // A null handle promises the format for later instead of handing over data.
    EXPECT_EQ(SetClipboardData(user, nullptr), nullptr) << "a promise returns null";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "and is no failure";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(user));
    EXPECT_TRUE(gOwner.rendered.empty()) << "nothing rendered before anyone asks";

    // Set before the first read, so the owner has something to put when WM_RENDERFORMAT arrives.
    gOwner.renderWith = "rendered";
    EXPECT_EQ(read(user), "rendered");
    // The second read is served from what the first render stored, so rendered holds one entry.
    EXPECT_EQ(read(user), "rendered");
    EXPECT_EQ(gOwner.rendered, std::vector<UINT>{user}) << "asked once";
}

TEST_F(Clipboard, APromiseTheOwnerDoesNotKeepGivesNoData) {
    ASSERT_TRUE(OpenClipboard(owner_));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    // renderWith is empty, so the owner puts nothing and the reader gets no handle, yet the owner
    // was still asked once.
    EXPECT_EQ(read(CF_TEXT), "<null>");
    EXPECT_EQ(gOwner.rendered, std::vector<UINT>{CF_TEXT});
}

TEST_F(Clipboard, APromiseNeedsAnOwner) {
    // Opened with nullptr there is no window to ask for rendering, so the promise is refused with
    // an error.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // Two bytes: "t" and its terminator.
    HGLOBAL text = block("t\0"s);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text) << "data itself needs no owner";
    CloseClipboard();
}

} // namespace
