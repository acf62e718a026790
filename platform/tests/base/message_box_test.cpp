// Message boxes and beeps through their policies: a test's own, the recorder, VEK2_MSGBOX=auto,
// the UI half's default and the text fallback.
#include "base/message_box_policy.h"

#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets or clears VEK2_MSGBOX for one test and puts the old value back.
class EnvGuard {
public:
    // Remembers whether VEK2_MSGBOX existed and its value before changing it; a null value removes
    // the variable, so a test runs with automation off.
    explicit EnvGuard(const char* value) {
        const char* old = getenv("VEK2_MSGBOX");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("VEK2_MSGBOX", value, 1);
        else
            unsetenv("VEK2_MSGBOX");
    }
    // Restores the earlier state when the scope ends, even when a failed ASSERT returns from the
    // test early.
    ~EnvGuard() {
        if (had_)
            setenv("VEK2_MSGBOX", old_.c_str(), 1);
        else
            unsetenv("VEK2_MSGBOX");
    }

private:
    bool had_ = false;
    std::string old_;
};

class MessageBoxTest : public ::testing::Test {
protected:
    // Clears both the test's policy and the UI default, so a test that installed either leaves the
    // next test with neither.
    void TearDown() override {
        VekTestSetMessageBoxPolicy(nullptr, nullptr, nullptr);
        platform::setDefaultMessageBoxPolicy({});
    }
};

TEST_F(MessageBoxTest, RecorderKeepsTitleTextAndFlags) {
    // Starts a fresh recording with answer 0, under which each box gets its default button: No for
    // a Yes/No box with MB_DEFBUTTON2, OK for the plain box.
    VekTestMessageBoxRecord(0);
    EXPECT_EQ(MessageBox(nullptr, "Could not connect.\r\nTry again?", "VEK2 Error",
                         MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2),
              IDNO);
    EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);
    ASSERT_EQ(VekTestMessageBoxCount(), 2);
    char title[64], text[64];
    UINT type = 0;
    ASSERT_TRUE(VekTestMessageBoxGet(0, title, sizeof title, text, sizeof text, &type));
    EXPECT_STREQ(title, "VEK2 Error");
    EXPECT_STREQ(text, "Could not connect.\r\nTry again?") << "the exact words";
    EXPECT_EQ(type, static_cast<UINT>(MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2));
    ASSERT_TRUE(VekTestMessageBoxGet(1, title, sizeof title, text, sizeof text, nullptr));
    EXPECT_STREQ(title, "Error") << "an untitled box is titled Error";
    EXPECT_STREQ(text, "");
    // A size of 5 holds four characters and the terminator, so "VEK2 Error" comes back as "VEK2";
    // a null text buffer with size 0 is accepted.
    ASSERT_TRUE(VekTestMessageBoxGet(0, title, 5, nullptr, 0, nullptr));
    EXPECT_STREQ(title, "VEK2") << "cut to the buffer";
    // Only indexes 0 through count − 1 are valid; 2 is one past the end and -1 is below it, and
    // both return false.
    EXPECT_FALSE(VekTestMessageBoxGet(2, title, sizeof title, text, sizeof text, &type));
    EXPECT_FALSE(VekTestMessageBoxGet(-1, title, sizeof title, text, sizeof text, &type));

    // A nonzero argument becomes the answer to every recorded box, whatever its default button.
    VekTestMessageBoxRecord(IDCANCEL);
    EXPECT_EQ(VekTestMessageBoxCount(), 0) << "a new recording starts empty";
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OKCANCEL), IDCANCEL) << "the answer given";
}

TEST_F(MessageBoxTest, DefaultButtonOfEachType) {
    struct Case {
        UINT type;
        int defaultButton;
        int firstButton;
    };
    // defaultButton is what automation answers and firstButton is what messageBoxFirstButton
    // reports; a default beyond the box's buttons falls back to the first, so Retry/Cancel with
    // MB_DEFBUTTON4 answers Retry.
    const Case cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK, IDOK}, // no second button: the first
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, IDOK},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDYES, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO, IDYES},
        {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN, IDCANCEL},
    };
    EnvGuard env("auto");
    for (const Case& c : cases) {
        // Automation writes a line to standard error for each box; it is captured and thrown away
        // to keep the test output quiet.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBox(nullptr, "t", "c", c.type), c.defaultButton) << std::hex << c.type;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(platform::messageBoxFirstButton(c.type), c.firstButton) << std::hex << c.type;
    }
}

TEST_F(MessageBoxTest, AutomationWritesOneLine) {
    EnvGuard env("auto");
    testing::internal::CaptureStderr();
    // Each CRLF, LF and lone CR becomes the two characters backslash and n, so four pieces of text
    // are joined by three escapes on a single line.
    EXPECT_EQ(MessageBox(nullptr, "Line one\r\nLine two\nthree\rfour", "VEK2 [Info]",
                         MB_OKCANCEL | MB_DEFBUTTON2),
              IDCANCEL);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "MessageBox: VEK2 [Info]: Line one\\nLine two\\nthree\\nfour\n");
}

TEST_F(MessageBoxTest, WithoutUiOrAutomationTheFirstButtonAnswers) {
    // With the variable unset and no UI default, the fallback prints title and text and answers
    // with the first button, Yes, despite MB_DEFBUTTON2; MessageBeep still reports success.
    EnvGuard env(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Quit now?", "VEK2", MB_YESNO | MB_DEFBUTTON2), IDYES);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("VEK2"), std::string::npos);
    EXPECT_NE(out.find("Quit now?"), std::string::npos);
    EXPECT_TRUE(MessageBeep(MB_ICONASTERISK));
}

TEST_F(MessageBoxTest, PoliciesTakeTurnsInOrder) {
    // Static so the capture-less lambdas below can reach them; they are reset here because statics
    // keep their values when the test is repeated.
    static int uiBoxes;
    static int uiBeeps;
    uiBoxes = uiBeeps = 0;
    // The UI default answers every box with Retry and counts the boxes and beeps it sees.
    platform::setDefaultMessageBoxPolicy(
        platform::MessageBoxPolicy{[](HWND, LPCSTR, LPCSTR, UINT) { return ++uiBoxes, IDRETRY; },
                                   [](UINT) { return ++uiBeeps, TRUE; }});
    {
        EnvGuard env(nullptr);
        EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_RETRYCANCEL), IDRETRY) << "the UI's box";
        EXPECT_TRUE(MessageBeep(0));
        EXPECT_EQ(uiBeeps, 1);
    }
    {
        EnvGuard env("auto");
        testing::internal::CaptureStderr();
        // Automation picks the default, Cancel; uiBoxes staying at 1 shows the UI policy was never
        // called.
        EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL)
            << "automation wins over the UI";
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(uiBoxes, 1);
    }
    struct Seen {
        HWND owner = nullptr;
        std::string text, caption;
        UINT type = 0;
        std::vector<UINT> beeps;
    } seen;
    // The test policy receives &seen as its context, answers Abort and records every beep type.
    VekTestSetMessageBoxPolicy(
        [](void* context, HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
            auto* s = static_cast<Seen*>(context);
            s->owner = owner;
            s->text = text;
            s->caption = caption;
            s->type = type;
            return IDABORT;
        },
        [](void* context, UINT type) { static_cast<Seen*>(context)->beeps.push_back(type); },
        &seen);
    // Automation is on as well, so the result shows the test's policy is asked before it.
    EnvGuard env("auto");
    // A made-up handle that the policy only stores, which shows the owner reaches it unchanged.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(MessageBox(owner, "text", "title", MB_ABORTRETRYIGNORE), IDABORT)
        << "a test's policy wins over everything";
    EXPECT_EQ(seen.owner, owner);
    EXPECT_EQ(seen.text, "text");
    EXPECT_EQ(seen.caption, "title");
    EXPECT_EQ(seen.type, static_cast<UINT>(MB_ABORTRETRYIGNORE));
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(seen.beeps, (std::vector<UINT>{MB_ICONEXCLAMATION}));
    EXPECT_EQ(uiBoxes, 1);
}

TEST_F(MessageBoxTest, UnknownTypeIsRefused) {
    VekTestMessageBoxRecord(0);
    // An unknown button type is refused before any policy sees it: 0 comes back, the error is set
    // and nothing is recorded.
    EXPECT_EQ(MessageBox(nullptr, "x", "y", 0x0000000F), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(VekTestMessageBoxCount(), 0);
}

// ---- The real box, answered through its own message loop ----------------------------------------

enum class Step { Key, Press, StillOpen };

struct Action {
    Step step;
    int value = 0;      // a virtual key or a button's answer
    BOOL result = TRUE; // what the hook should say
};

// What the owner does when the box's loop dispatches WM_APP to it.
struct Script {
    std::vector<Action> actions;
    bool ran = false;
    bool ownerEnabled = true;
    std::string caption, text;
    bool stuck = false; // the box outlived its script and was closed by force
};
// Global because ownerProc is a plain window procedure with no other way to reach the script; each
// case resets it before its box opens.
Script gScript;

// kRunScript is posted before a box opens and run by the box's own loop; kFromThread is sent from
// another thread and answers with the thread that handled it.
constexpr UINT kRunScript = WM_APP;
constexpr UINT kFromThread = WM_APP + 1;

// Runs inside the box's modal loop: records what the box shows and whether the owner is disabled,
// then plays the actions and checks each hook's result.
void runScript(HWND owner) {
    char caption[64] = "", text[128] = "";
    ASSERT_TRUE(VekTestMessageBoxShown(caption, sizeof caption, text, sizeof text));
    gScript.ran = true;
    gScript.caption = caption;
    gScript.text = text;
    gScript.ownerEnabled = IsWindowEnabled(owner) != FALSE;
    for (const Action& a : gScript.actions) {
        BOOL result = TRUE;
        if (a.step == Step::Key) result = VekTestMessageBoxKey(a.value);
        if (a.step == Step::Press) result = VekTestMessageBoxPress(a.value);
        if (a.step == Step::StillOpen) result = VekTestMessageBoxShown(nullptr, 0, nullptr, 0);
        EXPECT_EQ(result, a.result) << "step " << static_cast<int>(a.step) << " " << a.value;
    }
    // A box the script did not close would block the test for good: close it and say so.
    if (VekTestMessageBoxShown(nullptr, 0, nullptr, 0)) {
        gScript.stuck = true;
        // Tries the usual closing buttons in turn until one exists on this kind of box.
        for (int id : {IDCANCEL, IDOK, IDNO, IDABORT}) {
            if (VekTestMessageBoxPress(id)) break;
        }
    }
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunScript) {
        runScript(hwnd);
        return 0;
    }
    if (message == kFromThread) return static_cast<LRESULT>(GetCurrentThreadId());
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class RealMessageBoxTest : public ::testing::Test {
protected:
    // VekTestUseRealMessageBox makes MessageBox show the real dialog with its own message loop
    // instead of a policy's answer.
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "MsgBoxOwner";
        RegisterClass(&wc);
        owner_ = CreateWindowEx(0, "MsgBoxOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner_);
        VekTestUseRealMessageBox();
        gScript = Script{};
    }
    void TearDown() override {
        VekTestSetMessageBoxPolicy(nullptr, nullptr, nullptr);
        DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
};

TEST_F(RealMessageBoxTest, ButtonsAndKeysAnswerEachKindOfBox) {
    struct Case {
        const char* what;
        UINT type;
        std::vector<Action> actions;
        int answer;
    };
    const Case cases[] = {
        {"OK by Return", MB_OK, {{Step::Key, VK_RETURN}}, IDOK},
        {"OK by Escape", MB_OK | MB_ICONASTERISK, {{Step::Key, VK_ESCAPE}}, IDOK},
        {"OK/Cancel: Escape cancels", MB_OKCANCEL, {{Step::Key, VK_ESCAPE}}, IDCANCEL},
        {"OK/Cancel: Return takes the second default",
         MB_OKCANCEL | MB_DEFBUTTON2,
         {{Step::Key, VK_RETURN}},
         IDCANCEL},
        {"OK/Cancel: a click on OK", MB_OKCANCEL, {{Step::Press, IDOK}}, IDOK},
        {"Yes/No: Escape does nothing, there is no Cancel, No is clicked",
         MB_YESNO,
         {{Step::Key, VK_ESCAPE},
          {Step::StillOpen},
          {Step::Press, IDCANCEL, FALSE},
          {Step::Press, IDNO}},
         IDNO},
        {"Yes/No: Return takes the first default",
         MB_YESNO | MB_ICONQUESTION,
         {{Step::Key, VK_RETURN}},
         IDYES},
        {"Yes/No: Return takes the second default",
         MB_YESNO | MB_DEFBUTTON2,
         {{Step::Key, VK_RETURN}},
         IDNO},
        {"Yes/No/Cancel: Escape cancels", MB_YESNOCANCEL, {{Step::Key, VK_ESCAPE}}, IDCANCEL},
        {"Yes/No/Cancel: a click on No",
         MB_YESNOCANCEL | MB_ICONEXCLAMATION,
         {{Step::Key, 'Q', FALSE}, {Step::Press, IDNO}},
         IDNO},
        {"Yes/No/Cancel: Return takes the third default",
         MB_YESNOCANCEL | MB_DEFBUTTON3,
         {{Step::Key, VK_RETURN}},
         IDCANCEL},
    };
    for (const Case& c : cases) {
        gScript = Script{};
        gScript.actions = c.actions;
        // Posted, not sent: the message waits in the queue until MessageBox's loop dispatches it,
        // so the script runs while the box is open.
        PostMessage(owner_, kRunScript, 0, 0);
        EXPECT_EQ(MessageBox(owner_, "Connection lost.\nTry again?", "VEK2", c.type), c.answer)
            << c.what;
        EXPECT_TRUE(gScript.ran) << c.what << ": the box's loop dispatched the posted message";
        EXPECT_FALSE(gScript.stuck) << c.what << ": the box stayed open";
        EXPECT_EQ(gScript.caption, "VEK2") << c.what;
        EXPECT_EQ(gScript.text, "Connection lost.\nTry again?") << c.what;
        // ownerEnabled was sampled by the script while the box was up; the next check shows the
        // owner is enabled again once it closes.
        EXPECT_FALSE(gScript.ownerEnabled) << c.what << ": the owner is disabled meanwhile";
        EXPECT_TRUE(IsWindowEnabled(owner_)) << c.what << ": and enabled again after";
        EXPECT_FALSE(VekTestMessageBoxShown(nullptr, 0, nullptr, 0)) << c.what;
    }
    // Once every box has closed, the press and key hooks have nothing to act on and return false.
    EXPECT_FALSE(VekTestMessageBoxPress(IDOK)) << "no box is open";
    EXPECT_FALSE(VekTestMessageBoxKey(VK_RETURN));
}

TEST_F(RealMessageBoxTest, TextKeepsTheSuitesCodePage) {
    gScript.actions = {{Step::Key, VK_RETURN}};
    PostMessage(owner_, kRunScript, 0, 0);
    // Euro sign, en dash and e acute in Windows-1252.
    EXPECT_EQ(MessageBox(owner_, "Costs 5 \x80 \x96 caf\xe9", "Pr\xe9sence", MB_OK), IDOK);
    EXPECT_EQ(gScript.text, "Costs 5 \x80 \x96 caf\xe9");
    EXPECT_EQ(gScript.caption, "Pr\xe9sence");
}

TEST_F(RealMessageBoxTest, OwnerKeepsRunningSentMessagesWhileTheBoxIsUp) {
    DWORD ranOn = 0;
    BOOL pressed = FALSE;
    std::thread helper([&] {
        // Answered only once the box's loop looks at the queue.
        ranOn = static_cast<DWORD>(SendMessage(owner_, kFromThread, 0, 0));
        // Answered from this thread: the click reaches the box while its thread waits.
        pressed = VekTestMessageBoxPress(IDNO);
    });
    // MessageBox blocks this thread in its loop, which handles the helper's SendMessage here; the
    // helper's press of No then closes the box.
    EXPECT_EQ(MessageBox(owner_, "Leave the channel?", "VEK2", MB_YESNO), IDNO);
    helper.join();
    EXPECT_EQ(ranOn, GetCurrentThreadId()) << "the sent message ran on the owner's thread";
    EXPECT_TRUE(pressed);
}

} // namespace
