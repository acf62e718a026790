// The POP3 checker against Dovecot, and against a scripted server for the replies Dovecot never
// gives (refusals, a server without TOP, silence, a hang-up).
#include "support/mail_owner.h"
#include "support/mail_peers.h"
#include "support/peer.h"
#include "support/recorder.h"

#include "vekmail.h"
#include "vektest.h"

#include <string>

using namespace mailpeer;

namespace {

// Accounts are added as a host:port string, always on loopback here.
std::string server(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A null field becomes "(null)", so a comparison with a missing header fails with readable output
// instead of building a std::string from a null pointer.
std::string text(LPCSTR value) {
    return value ? value : "(null)";
}

// Indexes into the pop's account list; the caller must pass an index that exists.
PVEK_POP_ACCOUNT account(VEK_POP& pop, int index) {
    return (PVEK_POP_ACCOUNT)vekListGetIndex(pop.pAccounts, index);
}

PVEK_POP_MESSAGE message(VEK_POP& pop, int accountIndex, int index) {
    return (PVEK_POP_MESSAGE)vekListGetIndex(account(pop, accountIndex)->pMessages, index);
}

// A check that goes on past STAT to list and read headers reports the STAT step twice; kStatOnly
// is the sequence of a check that ends after STAT.
const std::vector<WPARAM> kFullCheck = {VEK_POP_STEP_CONNECTING, VEK_POP_STEP_USER,
                                        VEK_POP_STEP_PASS,       VEK_POP_STEP_STAT,
                                        VEK_POP_STEP_STAT,       VEK_POP_STEP_DONE};
const std::vector<WPARAM> kStatOnly = {VEK_POP_STEP_CONNECTING, VEK_POP_STEP_USER,
                                       VEK_POP_STEP_PASS, VEK_POP_STEP_STAT, VEK_POP_STEP_DONE};

class PopCheck : public SockTest {
protected:
    // The checker posts its progress and errors to the owner's window, which the tests pump and
    // read.
    void SetUp() override {
        SockTest::SetUp();
        ASSERT_TRUE(vekPOPInit(&pop, owner.hwnd()));
    }
    // vekPOPTerminate runs before the base TearDown, the reverse of SetUp's order.
    void TearDown() override {
        vekPOPTerminate(&pop);
        SockTest::TearDown();
    }
    bool startDovecot() {
        // The first message is plain; the second mixes the case of header names, pads the Subject
        // after its colon, carries a 9000-character header line and has a body line that starts
        // with a dot.
        dovecot.deliver("1700000001.M1P1.test",
                        "From: Alice <alice@example.test>\r\nTo: tuser@example.test\r\n"
                        "Subject: Test one\r\nDate: Mon, 13 Nov 2023 10:00:00 +0000\r\n\r\n"
                        "First body.\r\n");
        dovecot.deliver("1700000002.M2P2.test",
                        "from: Bob <bob@example.test>\r\nTO: tuser@example.test\r\n"
                        "SUBJECT:    spaced out\r\nX-Long: " + std::string(9000, 'x') +
                            "\r\nDate: Tue, 14 Nov 2023 11:00:00 +0000\r\n\r\n"
                            "Second body,\r\n.leading dot line\r\n");
        return dovecot.start();
    }

    MailOwner owner;
    VEK_POP pop = {};
    TempFolder folder;
    // Members are built in declaration order, so folder exists before dovecot is given it.
    Dovecot dovecot{folder};
};

TEST_F(PopCheck, ReadsTheHeaderLinesOfEveryMessage) {
    ASSERT_TRUE(startDovecot()) << dovecot.log();
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds()) << dovecot.log();
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kFullCheck);
    EXPECT_TRUE(owner.of(WM_VEKPOP_ERROR).empty());
    for (const MailHeard& h : owner.of(WM_VEKPOP_PROGRESS))
        if (h.step != VEK_POP_STEP_DONE) {
            // Every progress message except DONE carries VEK_POP_TAG in lParam.
            EXPECT_EQ(h.lParam, VEK_POP_TAG);
        }
    PVEK_POP_ACCOUNT a = account(pop, 0);
    EXPECT_EQ(a->dwCount, 2u);
    EXPECT_GT(a->dwMailboxSize, 0u);
    EXPECT_EQ(a->hCallback, nullptr) << "the callback window goes with the check";
    ASSERT_NE(a->pMessages, nullptr);
    ASSERT_EQ(a->pMessages->count, 2u);
    PVEK_POP_MESSAGE first = message(pop, 0, 0);
    EXPECT_EQ(first->dwNumber, 1u);
    EXPECT_TRUE(first->bHeaders);
    EXPECT_EQ(text(first->szFrom), "Alice <alice@example.test>");
    EXPECT_EQ(text(first->szTo), "tuser@example.test");
    EXPECT_EQ(text(first->szSubject), "Test one");
    EXPECT_EQ(text(first->szDate), "Mon, 13 Nov 2023 10:00:00 +0000");
    // Names in any case, blanks after the colon skipped, a header line longer than any buffer.
    PVEK_POP_MESSAGE second = message(pop, 0, 1);
    EXPECT_EQ(second->dwNumber, 2u);
    EXPECT_EQ(text(second->szFrom), "Bob <bob@example.test>");
    EXPECT_EQ(text(second->szTo), "tuser@example.test");
    EXPECT_EQ(text(second->szSubject), "spaced out");
    EXPECT_EQ(text(second->szDate), "Tue, 14 Nov 2023 11:00:00 +0000");
}

TEST_F(PopCheck, UnchangedMailboxFinishesAfterStatAndKeepsItsMessages) {
    ASSERT_TRUE(startDovecot()) << dovecot.log();
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    owner.heard.clear();
    // The same mailbox checked again reports only up to STAT and keeps the messages listed before.
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kStatOnly);
    ASSERT_NE(account(pop, 0)->pMessages, nullptr);
    ASSERT_EQ(account(pop, 0)->pMessages->count, 2u);
    EXPECT_EQ(text(message(pop, 0, 0)->szSubject), "Test one");

    // A new message changes the size: the listing starts afresh, numbered as the server now does.
    dovecot.deliver("1700000003.M3P3.test", "Subject: Test three\r\n\r\nThird.\r\n");
    owner.heard.clear();
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    // The new message changes the mailbox size, so the listing is read in full again and the third
    // message appears at index 2.
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kFullCheck);
    ASSERT_EQ(account(pop, 0)->pMessages->count, 3u);
    EXPECT_EQ(text(message(pop, 0, 2)->szSubject), "Test three");
}

TEST_F(PopCheck, EmptyMailboxFinishesAfterStat) {
    // No message is delivered, so STAT reports an empty mailbox and the check ends there.
    ASSERT_TRUE(dovecot.start()) << dovecot.log();
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kStatOnly);
    EXPECT_EQ(account(pop, 0)->dwCount, 0u);
}

TEST_F(PopCheck, WrongPasswordIsRefusedWithTheServersReply) {
    ASSERT_TRUE(startDovecot()) << dovecot.log();
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "wrong", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    auto errors = owner.of(WM_VEKPOP_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].step, (WPARAM)VEK_POP_ERR_LOGIN);
    // rfind at position 0 succeeds only if the text starts with "-ERR", so the error text is the
    // server's own reply.
    EXPECT_EQ(errors[0].text.rfind("-ERR", 0), 0u) << errors[0].text;
    // Progress stops at PASS: the refusal ends the check before STAT.
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS),
              (std::vector<WPARAM>{VEK_POP_STEP_CONNECTING, VEK_POP_STEP_USER, VEK_POP_STEP_PASS}));
}

TEST_F(PopCheck, SeveralAccountsAreCheckedAtOnce) {
    ASSERT_TRUE(startDovecot()) << dovecot.log();
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "nope", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(vekPOPCheckAccount(1, &pop));
    // A second check of account 1 is refused while its first is still running.
    EXPECT_FALSE(vekPOPCheckAccount(1, &pop)) << "one check of an account at a time";
    // The wait ends once both accounts have finished, each either with an error or with a progress
    // message whose step is 6.
    ASSERT_TRUE(owner.pumpUntil([](const auto& heard) {
        int ends = 0;
        for (const MailHeard& h : heard)
            ends += h.msg == WM_VEKPOP_ERROR || (h.msg == WM_VEKPOP_PROGRESS && h.step == 6);
        return ends == 2;
    }));
    ASSERT_NE(account(pop, 0)->pMessages, nullptr);
    EXPECT_EQ(account(pop, 0)->pMessages->count, 2u);
    // The account whose login failed never gets a message list.
    EXPECT_EQ(account(pop, 1)->pMessages, nullptr);
    ASSERT_EQ(owner.of(WM_VEKPOP_ERROR).size(), 1u);
    EXPECT_EQ(owner.of(WM_VEKPOP_ERROR)[0].step, (WPARAM)VEK_POP_ERR_LOGIN);
}

TEST_F(PopCheck, GoesThroughTheSocksProxyWhenOneIsSet) {
    ASSERT_TRUE(startDovecot()) << dovecot.log();
    int proxyPort = peerUnusedPort();
    PeerProcess proxy;
    ASSERT_TRUE(proxy.start({"/usr/bin/microsocks", "-i", "127.0.0.1", "-p",
                             std::to_string(proxyPort), "-b", "127.0.0.1"},
                            proxyPort, folder.file("socks.log")));
    vekSockSetProxy(TRUE, "127.0.0.1", (WORD)proxyPort);
    ASSERT_TRUE(vekPOPAddAccount(server(dovecot.port()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    // The proxied flag is already set on the account's socket when vekPOPCheckAccount returns.
    EXPECT_TRUE(account(pop, 0)->pSock->dwFlags & VEK_SOCK_PROXIED);
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    // The proxy is turned off before the checks below, so a failure among them does not leave it
    // set for later tests.
    vekSockSetProxy(FALSE, NULL, 0);
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kFullCheck);
    ASSERT_NE(account(pop, 0)->pMessages, nullptr);
    EXPECT_EQ(account(pop, 0)->pMessages->count, 2u);
}

TEST_F(PopCheck, CallsThatCannotStart) {
    VEK_POP none = {};
    // Each of these calls fails before any connection is made.
    EXPECT_FALSE(vekPOPInit(&none, NULL));
    EXPECT_FALSE(vekPOPAddAccount("host", "u", "p", NULL));
    EXPECT_FALSE(vekPOPCheckAccount(0, &pop)) << "no accounts yet";
    // A line break in the user or password is refused, since it would end one command and start
    // another, such as DELE or QUIT.
    EXPECT_FALSE(vekPOPAddAccount("host", "tuser\r\nDELE 1", "p", &pop));
    EXPECT_FALSE(vekPOPAddAccount("host", "u", "p\nQUIT", &pop));
    // The account on port 1 exists only so that the index checks below have one account to compare
    // against; it is never checked.
    ASSERT_TRUE(vekPOPAddAccount("127.0.0.1:1", "u", "p", &pop));
    EXPECT_FALSE(vekPOPCheckAccount(1, &pop));
    EXPECT_FALSE(vekPOPCheckAccount(-1, &pop));
    EXPECT_TRUE(vekPOPTerminate(&pop));
    // Terminating the checker empties the account list.
    EXPECT_EQ(pop.pAccounts, nullptr);
}

// A server of our own script on a loopback port.
class PopScripted : public PopCheck {
protected:
    void start() {
        // The account always lands at index 0, because each test starts on an empty list.
        ASSERT_TRUE(vekPOPAddAccount(server(listener.port()).c_str(), "tuser", "tpass", &pop));
        ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
        stream = std::make_unique<PeerStream>(listener.accept());
        ASSERT_TRUE(stream->ok());
    }
    // Sends `reply`; runs the owner's thread until the checker's next command (or its end).
    std::string answer(const std::string& reply) {
        if (!reply.empty()) stream->send(bytes(reply));
        std::string got;
        owner.pumpUntil([&](const auto& heard) {
            Bytes b = stream->drain();
            got.append(b.begin(), b.end());
            // A newline ends the wait, so the text returned is what had arrived by then, normally
            // one whole command.
            if (got.find('\n') != std::string::npos) return true;
            // An error, or a progress message whose step is 6, also ends the wait; the text is
            // then whatever arrived, possibly empty, because the checker stopped without sending
            // another command.
            for (const MailHeard& h : heard)
                if (h.msg == WM_VEKPOP_ERROR || (h.msg == WM_VEKPOP_PROGRESS && h.step == 6))
                    return true;
            return false;
        });
        return got;
    }
    // A further check of the same account, on a new connection.
    void checkAgain() {
        owner.heard.clear();
        ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
        stream = std::make_unique<PeerStream>(listener.accept());
        ASSERT_TRUE(stream->ok());
    }
    void logIn() {
        // The login exchange every scripted check goes through before STAT.
        EXPECT_EQ(answer("+OK ready\r\n"), "USER tuser\r\n");
        EXPECT_EQ(answer("+OK\r\n"), "PASS tpass\r\n");
        EXPECT_EQ(answer("+OK logged in\r\n"), "STAT\r\n");
    }

    PeerListener listener;
    std::unique_ptr<PeerStream> stream;
};

TEST_F(PopScripted, RefusalsEndTheCheckWithTheirCode) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> talk; // reply, next command expected
        WPARAM code;
        const char* reply;
    };
    const Case kCases[] = {
        {"greeting refused", {{"-ERR too busy\r\n", "QUIT\r\n"}}, VEK_POP_ERR_LOGIN, "-ERR too busy\r\n"},
        {"user refused",
         {{"+OK\r\n", "USER tuser\r\n"}, {"-ERR who\r\n", "QUIT\r\n"}},
         VEK_POP_ERR_LOGIN,
         "-ERR who\r\n"},
        {"stat refused",
         {{"+OK\r\n", "USER tuser\r\n"},
          {"+OK\r\n", "PASS tpass\r\n"},
          {"+OK\r\n", "STAT\r\n"},
          {"-ERR no stat\r\n", "QUIT\r\n"}},
         VEK_POP_ERR_STAT,
         "-ERR no stat\r\n"},
        {"stat without numbers",
         {{"+OK\r\n", "USER tuser\r\n"},
          {"+OK\r\n", "PASS tpass\r\n"},
          {"+OK\r\n", "STAT\r\n"},
          {"+OK many\r\n", "QUIT\r\n"}},
         VEK_POP_ERR_STAT,
         "+OK many\r\n"},
        {"list refused",
         {{"+OK\r\n", "USER tuser\r\n"},
          {"+OK\r\n", "PASS tpass\r\n"},
          {"+OK\r\n", "STAT\r\n"},
          {"+OK 2 300\r\n", "LIST\r\n"},
          {"-ERR no list\r\n", "QUIT\r\n"}},
         VEK_POP_ERR_LIST,
         "-ERR no list\r\n"},
        {"top and retr refused",
         {{"+OK\r\n", "USER tuser\r\n"},
          {"+OK\r\n", "PASS tpass\r\n"},
          {"+OK\r\n", "STAT\r\n"},
          {"+OK 2 300\r\n", "LIST\r\n"},
          {"+OK\r\n1 100\r\n2 200\r\n.\r\n", "TOP 1 0\r\n"},
          {"-ERR no top\r\n", "RETR 1\r\n"},
          {"-ERR no retr\r\n", "QUIT\r\n"}},
         VEK_POP_ERR_TOP,
         "-ERR no retr\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        // Terminating empties the account list, so start() adds the one account at index 0 again
        // for each case.
        vekPOPTerminate(&pop);
        start();
        // After any refusal the checker sends QUIT, and the error text is the server's whole reply
        // line, CRLF included.
        for (const auto& [reply, expected] : c.talk)
            EXPECT_EQ(answer(reply), expected);
        ASSERT_TRUE(owner.pumpUntilPopEnds());
        auto errors = owner.of(WM_VEKPOP_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].step, c.code);
        EXPECT_EQ(errors[0].text, c.reply);
        // After QUIT the checker closes its connection.
        EXPECT_TRUE(stream->waitClosed());
    }
}

TEST_F(PopScripted, ServerWithoutTopGivesWholeMessagesInPiecesOfAnySize) {
    start();
    logIn();
    EXPECT_EQ(answer("+OK 2 5000\r\n"), "LIST\r\n");
    // The listing arrives a few bytes at a time.
    std::string listing = "+OK 2 messages\r\n1 120\r\n2 4880\r\n.\r\n";
    // The listing is 34 bytes long, so last is 31; the loop sends 5-byte pieces at 0, 5, ..., 25
    // and one byte at 30, leaving ".\r\n" for answer().
    size_t last = listing.size() - 3;
    for (size_t i = 0; i < last; i += 5) {
        stream->send(bytes(listing.substr(i, i + 5 < last ? 5 : last - i)));
        owner.pump();
    }
    EXPECT_EQ(answer(listing.substr(last)), "TOP 1 0\r\n");
    // With TOP refused the checker falls back to RETR of the same message.
    EXPECT_EQ(answer("-ERR TOP not supported\r\n"), "RETR 1\r\n");
    // Header reading stops at the blank line, so the Subject line in the body is not taken; ".."
    // is a dot-stuffed line and ".\r\n" ends the message.
    EXPECT_EQ(answer("+OK\r\nSubject: one\r\nFrom: a@x.test\r\n\r\nSubject: not a header\r\n"
                     "..\r\n.\r\n"),
              "RETR 2\r\n");
    // A 4000-byte body line has to be read through to the terminator before RETR 2 is done.
    EXPECT_EQ(answer("+OK\r\nSubject: two\r\n\r\n" + std::string(4000, 'b') + "\r\n.\r\n"),
              "QUIT\r\n");
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    EXPECT_TRUE(owner.of(WM_VEKPOP_ERROR).empty());
    ASSERT_NE(account(pop, 0)->pMessages, nullptr);
    ASSERT_EQ(account(pop, 0)->pMessages->count, 2u);
    EXPECT_EQ(text(message(pop, 0, 0)->szSubject), "one");
    EXPECT_EQ(text(message(pop, 0, 0)->szFrom), "a@x.test");
    EXPECT_EQ(text(message(pop, 0, 1)->szSubject), "two");
}

TEST_F(PopScripted, EmptiedMailboxForgetsItsListingAndSize) {
    start();
    logIn();
    EXPECT_EQ(answer("+OK 1 500\r\n"), "LIST\r\n");
    EXPECT_EQ(answer("+OK\r\n1 500\r\n.\r\n"), "TOP 1 0\r\n");
    EXPECT_EQ(answer("+OK\r\nSubject: old\r\n.\r\n"), "QUIT\r\n");
    ASSERT_TRUE(owner.pumpUntilPopEnds());

    checkAgain();
    logIn();
    // STAT of 0 0 ends the check at once with QUIT.
    EXPECT_EQ(answer("+OK 0 0\r\n"), "QUIT\r\n");
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kStatOnly);
    PVEK_POP_ACCOUNT a = account(pop, 0);
    // The list may have been freed or emptied; either way no message remains.
    EXPECT_EQ(a->pMessages ? a->pMessages->count : 0u, 0u) << "no message is left to show";
    EXPECT_EQ(a->dwMailboxSize, 0u);

    // A new message as large as the old mailbox was is still new.
    checkAgain();
    logIn();
    // The old size was reset to 0, so 500 now counts as a change and the full listing is read
    // again.
    EXPECT_EQ(answer("+OK 1 500\r\n"), "LIST\r\n");
    EXPECT_EQ(answer("+OK\r\n1 500\r\n.\r\n"), "TOP 1 0\r\n");
    EXPECT_EQ(answer("+OK\r\nSubject: new\r\n.\r\n"), "QUIT\r\n");
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    EXPECT_EQ(owner.steps(WM_VEKPOP_PROGRESS), kFullCheck);
    ASSERT_EQ(a->pMessages->count, 1u);
    EXPECT_EQ(text(message(pop, 0, 0)->szSubject), "new");
}

TEST_F(PopScripted, ServerThatGoesAwayIsANetworkError) {
    struct Case {
        const char* what;
        bool hangUp; // else the server falls silent until the time-out
        const char* name;
    };
    const Case kCases[] = {
        {"hang-up", true, "WSAEDISCON (Graceful shutdown in progress.)"},
        {"silence", false, "WSAETIMEDOUT (Connection timed out.)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        vekPOPTerminate(&pop);
        // The manual clock is switched on before start(), so the whole check runs on it.
        VekTestClockManual(TRUE);
        start();
        EXPECT_EQ(answer("+OK\r\n"), "USER tuser\r\n");
        if (c.hangUp) {
            stream->close();
        } else {
            // One tick short of VEK_MAIL_TIMEOUT no error is raised yet; the last tick brings the
            // time-out.
            VekTestClockAdvance(VEK_MAIL_TIMEOUT - 1);
            owner.pump();
            EXPECT_TRUE(owner.of(WM_VEKPOP_ERROR).empty()) << "not yet";
            VekTestClockAdvance(1);
        }
        ASSERT_TRUE(owner.pumpUntilPopEnds());
        auto errors = owner.of(WM_VEKPOP_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].step, (WPARAM)VEK_POP_ERR_NETWORK);
        EXPECT_EQ(errors[0].text, c.name);
        VekTestClockManual(FALSE);
    }
}

TEST_F(PopCheck, ServerThatRefusesTheConnectionIsANetworkError) {
    // Nothing listens on the unused port, so the connect is refused.
    ASSERT_TRUE(vekPOPAddAccount(server(peerUnusedPort()).c_str(), "tuser", "tpass", &pop));
    ASSERT_TRUE(vekPOPCheckAccount(0, &pop));
    ASSERT_TRUE(owner.pumpUntilPopEnds());
    auto errors = owner.of(WM_VEKPOP_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].step, (WPARAM)VEK_POP_ERR_NETWORK);
    EXPECT_EQ(errors[0].text, "WSAECONNREFUSED (Connection refused.)");
}

} // namespace
