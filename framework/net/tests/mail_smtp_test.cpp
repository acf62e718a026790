// The SMTP sender against aiosmtpd (what arrives is read back with Python's email package and
// compared byte for byte), and against a scripted server for the conversations aiosmtpd does not
// have (a multi-line greeting, HELO only, AUTH LOGIN only, silence, a hang-up).
#include "support/mail_owner.h"
#include "support/mail_peers.h"
#include "support/peer.h"
#include "support/recorder.h"

#include "mail_message.h"
#include "vekmail.h"
#include "vekutil.h"
#include "vektest.h"

#include <stdlib.h>

#include <algorithm>
#include <string>

using namespace mailpeer;

namespace {

const std::vector<WPARAM> kAllSteps = {VEK_SMTP_STEP_MAIL, VEK_SMTP_STEP_MAIL, VEK_SMTP_STEP_RCPT,
                                       VEK_SMTP_STEP_DATA, VEK_SMTP_STEP_TEXT, VEK_SMTP_STEP_DONE};

std::string server(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Line ends as a reader sees them.
std::string unixLines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// 1024 bytes in lines of 64.
std::string exactlyOnePiece() {
    std::string body;
    while (body.size() < 1024)
        body += std::string(63, (char)('a' + body.size() / 64)) + "\n";
    return body;
}

class SmtpSend : public SockTest {
protected:
    void TearDown() override {
        vekSMTPClean(&smtp);
        SockTest::TearDown();
    }
    bool setMessage(const std::string& body, int port, const char* recipient = "Tess <tuser@example.test>",
                    const char* sender = "Sam <sam@example.test>") {
        return vekSMTPSetMessage(sender, recipient, "Greetings", body.c_str(),
                                 server(port).c_str(), &smtp, owner.hwnd());
    }
    // Sends and waits for the end; the one message the sink stored meanwhile, or "" when it did
    // not store exactly one.
    std::string sendAndFetch(SmtpSink& sink) {
        std::vector<std::string> before = sink.messages();
        EXPECT_TRUE(vekSMTPSend(&smtp));
        EXPECT_TRUE(owner.pumpUntilSmtpEnds());
        std::vector<std::string> added;
        for (const std::string& path : sink.messages())
            if (std::find(before.begin(), before.end(), path) == before.end()) added.push_back(path);
        return added.size() == 1 ? added[0] : "";
    }

    MailOwner owner;
    VEK_SMTP smtp = {};
    TempFolder folder;
};

TEST_F(SmtpSend, BodiesArriveAsWritten) {
    struct Case {
        const char* what;
        std::string body;
        const char* contentType; // null: no MIME headers needed
    };
    const Case kCases[] = {
        {"plain lines", "Hello there,\nsee you at eight.\n", NULL},
        {"Windows line ends", "one\r\ntwo\r\n", NULL},
        {"a line holding only a dot", "before\n.\nafter\n", NULL},
        {"lines beginning with dots", "..two\n.one\n...\n", NULL},
        {"empty", "", NULL},
        {"exactly one piece", exactlyOnePiece(), NULL},
        {"a line longer than the protocol allows", std::string(3000, 'L') + "\nshort\n",
         "text/plain; charset=\"us-ascii\""},
        {"UTF-8 text", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\n", "text/plain; charset=\"utf-8\""},
        {"Windows ANSI text", "caf\xe9 cr\xe8me \n", "text/plain; charset=\"windows-1252\""},
    };
    // One server for every case: starting one takes longer than a case.
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        owner.heard.clear();
        ASSERT_TRUE(setMessage(c.body, sink.port()));
        std::string stored = sendAndFetch(sink);
        ASSERT_NE(stored, "");
        EXPECT_EQ(owner.steps(WM_VEKSMTP_PROGRESS), kAllSteps);
        EXPECT_TRUE(owner.of(WM_VEKSMTP_ERROR).empty());
        DecodedMail mail = decodeMail(stored, scratch);
        EXPECT_TRUE(mail.has("From: Sam <sam@example.test>"));
        EXPECT_TRUE(mail.has("To: Tess <tuser@example.test>"));
        EXPECT_TRUE(mail.has("Subject: Greetings"));
        EXPECT_TRUE(mail.has("X-Mailer: VEK Network SMTP Mailer"));
        EXPECT_FALSE(mail.hasDefects());
        // The line end before the closing dot belongs to the text.
        EXPECT_EQ(unixLines(mail.body), unixLines(c.body) + "\n");
        if (c.contentType) {
            EXPECT_TRUE(mail.has(std::string("Content-Type: ") + c.contentType));
        } else {
            for (const std::string& line : mail.report)
                EXPECT_NE(line.rfind("Content-Type", 0), 0u) << line;
        }
        EXPECT_EQ(smtp.szSender, nullptr) << "a finished send frees its texts";
        EXPECT_EQ(smtp.hCallback, nullptr);
    }
}

TEST_F(SmtpSend, OwnerThatLooksAtItsQueueLateHearsTheStepsInOrder) {
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    ASSERT_TRUE(setMessage("Hello\n", sink.port()));
    ASSERT_TRUE(vekSMTPSend(&smtp));
    // The owner is busy until the sending thread waits for it to take a message; this wait
    // returns without taking it.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 20000, QS_SENDMESSAGE), WAIT_OBJECT_0);
    ASSERT_TRUE(owner.pumpUntilSmtpEnds());
    EXPECT_EQ(owner.steps(WM_VEKSMTP_PROGRESS), kAllSteps);
    EXPECT_EQ(sink.messages().size(), 1u);
}

TEST_F(SmtpSend, SubjectWithLetterBeyondAsciiIsEncoded) {
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    ASSERT_TRUE(vekSMTPSetMessage("sam@example.test", "tuser@example.test",
                                  "M\xc3\xbcnchen\r\nBcc: evil@example.test", "hi\n",
                                  server(sink.port()).c_str(), &smtp, owner.hwnd()));
    std::string stored = sendAndFetch(sink);
    ASSERT_NE(stored, "");
    DecodedMail mail = decodeMail(stored, folder);
    EXPECT_TRUE(mail.has("Subject: M\xc3\xbcnchen  Bcc: evil@example.test"));
    for (const std::string& line : mail.report)
        EXPECT_NE(line.rfind("Bcc", 0), 0u) << "a line break in the subject makes no header";
}

TEST_F(SmtpSend, AttachmentsArriveByteForByte) {
    struct File {
        const char* name;
        size_t size;
        int kind;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
    };
    const Case kCases[] = {
        {"one of each kind", {{"a.bin", 100000, 1}, {"b.dat", 4099, 0}, {"c.exe", 46, 2}}},
        {"Base64 last", {{"u.bin", 45, 0}, {"last.b64", 3 * 1024 + 7, 1}}},
        {"uuencoded last", {{"x.bin", 61, 1}, {"last.uu", 44, 0}}},
        {"uuencoded with end last", {{"end.uu", 1, 2}}},
        {"empty files", {{"empty.b64", 0, 1}, {"empty.uu", 0, 0}}},
        {"every length around a line", {{"l44", 44, 0}, {"l45", 45, 2}, {"l59", 59, 1},
                                         {"l60", 60, 1}, {"l90", 90, 0}}},
    };
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    unsigned seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        owner.heard.clear();
        ASSERT_TRUE(setMessage("Files for you.\n.\nBye\n", sink.port()));
        std::map<std::string, std::string> sent;
        for (const File& f : c.files) {
            sent[f.name] = randomBytes(f.size, seed++);
            ASSERT_TRUE(writeBytes(scratch.file(f.name), sent[f.name]));
            ASSERT_TRUE(vekSMTPAttachFile(scratch.file(f.name).c_str(), f.kind, &smtp));
        }
        std::string stored = sendAndFetch(sink);
        ASSERT_NE(stored, "") << (owner.of(WM_VEKSMTP_ERROR).empty() ? "" : owner.of(WM_VEKSMTP_ERROR)[0].text);
        DecodedMail mail = decodeMail(stored, scratch);
        EXPECT_FALSE(mail.hasDefects()) << vektest::readFile(stored).substr(0, 2000);
        EXPECT_TRUE(mail.has("Content-Type: multipart/mixed; boundary=\"EndOfVEKAttachment\""));
        EXPECT_EQ(unixLines(mail.body), "Files for you.\n.\nBye\n\n");
        EXPECT_EQ(mail.files.size(), sent.size());
        for (const auto& [name, content] : sent) {
            SCOPED_TRACE(name);
            ASSERT_EQ(mail.files.count(name), 1u);
            EXPECT_TRUE(mail.files[name] == content) << "attachment differs";
        }
    }
}

TEST_F(SmtpSend, AttachmentCallsCheckTheirArguments) {
    EXPECT_FALSE(vekSMTPAttachFile(NULL, 1, &smtp));
    EXPECT_FALSE(vekSMTPAttachFile("f", 1, NULL));
    EXPECT_FALSE(vekSMTPAttachFile("f", 3, &smtp));
    EXPECT_FALSE(vekSMTPAttachFile("f", -1, &smtp));
    setenv("VEK2_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(vekSMTPAttachFile("first", 0, &smtp));
    EXPECT_TRUE(vekSMTPAttachFile("second", 1, &smtp));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Total Files: 1\nTotal Files: 2\n");
    unsetenv("VEK2_DEBUG");
    EXPECT_FALSE(vekSMTPRemoveFile(2, &smtp));
    EXPECT_TRUE(vekSMTPRemoveFile(0, &smtp));
    ASSERT_EQ(smtp.pAttachments->count, 1u);
    EXPECT_STREQ(((PVEK_SMTP_FILE)vekListGetIndex(smtp.pAttachments, 0))->szPath, "second");
    EXPECT_FALSE(vekSMTPSetMessage("a", "b", "c", "d", "e", &smtp, NULL)) << "no window";
    EXPECT_FALSE(vekSMTPSetMessage("a\r\nRCPT TO:<x>", "b", "c", "d", "e", &smtp, owner.hwnd()));
    EXPECT_FALSE(vekSMTPSetMessage("a", "b\n", "c", "d", "e", &smtp, owner.hwnd()));
    EXPECT_FALSE(vekSMTPSend(&smtp)) << "no message set";
}

TEST_F(SmtpSend, UnreadableAttachmentStopsTheSendBeforeTheMessageIsComplete) {
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    ASSERT_TRUE(setMessage("body\n", sink.port()));
    std::string missing = folder.file("missing.bin");
    ASSERT_TRUE(vekSMTPAttachFile(missing.c_str(), 1, &smtp));
    ASSERT_TRUE(vekSMTPSend(&smtp));
    ASSERT_TRUE(owner.pumpUntilSmtpEnds());
    auto errors = owner.of(WM_VEKSMTP_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].step, (WPARAM)VEK_SMTP_ERR_DATA);
    EXPECT_EQ(errors[0].text, "Attachment not readable: " + missing);
    EXPECT_TRUE(sink.messages().empty()) << "no half message is delivered";
}

TEST_F(SmtpSend, RefusalsEndTheSendWithTheirCode) {
    struct Case {
        const char* what;
        const char* sender;
        const char* recipient;
        WPARAM code;
        const char* reply;
    };
    const Case kCases[] = {
        {"sender", "refuse@example.test", "tuser@example.test", VEK_SMTP_ERR_SENDER,
         "553 Sender refused\r\n"},
        {"recipient", "sam@example.test", "refuse@example.test", VEK_SMTP_ERR_RECIPIENT,
         "550 No such user here\r\n"},
        {"message", "sam@example.test", "reject-data@example.test", VEK_SMTP_ERR_DATA,
         "554 Message refused\r\n"},
    };
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        ASSERT_TRUE(setMessage("text\n", sink.port(), c.recipient, c.sender));
        ASSERT_TRUE(vekSMTPSend(&smtp));
        ASSERT_TRUE(owner.pumpUntilSmtpEnds());
        auto errors = owner.of(WM_VEKSMTP_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].step, c.code);
        EXPECT_EQ(errors[0].text, c.reply);
        EXPECT_TRUE(owner.of(WM_VEKSMTP_PROGRESS).back().step != VEK_SMTP_STEP_DONE);
    }
    EXPECT_TRUE(sink.messages().empty());
}

TEST_F(SmtpSend, LogsInWhenTheServerAsks) {
    struct Case {
        const char* what;
        const char* user; // null: the sender's address
        const char* password;
        WPARAM code; // 0: delivered
        const char* reply;
    };
    const Case kCases[] = {
        {"right login", "tuser", "tpass", 0, ""},
        {"wrong password", "tuser", "nope", VEK_SMTP_ERR_LOGIN, "535 5.7.8 Authentication credentials invalid\r\n"},
        {"no password: the server refuses the sender", NULL, NULL, VEK_SMTP_ERR_SENDER,
         "530 5.7.0 Authentication required\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder scratch;
        SmtpSink sink(scratch, true);
        ASSERT_TRUE(sink.start()) << sink.log();
        owner.heard.clear();
        ASSERT_TRUE(setMessage("secret plans\n", sink.port()));
        ASSERT_TRUE(vekSMTPSetLogin(c.user, c.password, &smtp));
        ASSERT_TRUE(vekSMTPSend(&smtp));
        ASSERT_TRUE(owner.pumpUntilSmtpEnds());
        auto errors = owner.of(WM_VEKSMTP_ERROR);
        if (!c.code) {
            EXPECT_TRUE(errors.empty()) << errors[0].text;
            EXPECT_EQ(sink.messages().size(), 1u);
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].step, c.code);
        EXPECT_EQ(errors[0].text, c.reply);
        EXPECT_TRUE(sink.messages().empty());
    }
}

TEST_F(SmtpSend, ServerThatRefusesTheConnectionIsANetworkError) {
    ASSERT_TRUE(setMessage("x\n", peerUnusedPort()));
    ASSERT_TRUE(vekSMTPSend(&smtp));
    ASSERT_TRUE(owner.pumpUntilSmtpEnds());
    auto errors = owner.of(WM_VEKSMTP_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].step, (WPARAM)VEK_SMTP_ERR_NETWORK);
    EXPECT_EQ(errors[0].text, "WSAECONNREFUSED (Connection refused.)");
}

TEST_F(SmtpSend, GoesThroughTheSocksProxyWhenOneIsSet) {
    SmtpSink sink(folder, false);
    ASSERT_TRUE(sink.start()) << sink.log();
    int proxyPort = peerUnusedPort();
    PeerProcess proxy;
    ASSERT_TRUE(proxy.start({"/usr/bin/microsocks", "-i", "127.0.0.1", "-p",
                             std::to_string(proxyPort), "-b", "127.0.0.1"},
                            proxyPort, folder.file("socks.log")));
    struct Case {
        const char* what;
        int port;
        bool delivered;
    };
    const Case kCases[] = {{"proxy up", proxyPort, true}, {"proxy down", peerUnusedPort(), false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        vekSockSetProxy(TRUE, "127.0.0.1", (WORD)c.port);
        ASSERT_TRUE(setMessage("by way of the proxy\n", sink.port()));
        ASSERT_TRUE(vekSMTPSend(&smtp));
        ASSERT_TRUE(owner.pumpUntilSmtpEnds());
        auto errors = owner.of(WM_VEKSMTP_ERROR);
        if (c.delivered) {
            EXPECT_TRUE(errors.empty()) << errors[0].text;
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].step, (WPARAM)VEK_SMTP_ERR_NETWORK);
        }
    }
    vekSockSetProxy(FALSE, NULL, 0);
    EXPECT_EQ(sink.messages().size(), 1u);
}

// The text as the sender hands it to the socket: pieces of at most 1024 bytes of text, the last
// one carrying the ending.
TEST(SmtpPieces, TextIsCutIntoPiecesOfAtMost1024Bytes) {
    struct Case {
        const char* what;
        size_t bodySize;
        std::vector<size_t> textBytes; // of each piece
    };
    const Case kCases[] = {
        {"empty", 0, {0}},
        {"short", 10, {10}},
        {"one byte short of a piece", 1023, {1023}},
        {"exactly one piece: the ending comes alone", 1024, {1024, 0}},
        {"two pieces and a bit", 2049, {1024, 1024, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        VEK_SMTP smtp = {};
        std::string body;
        while (body.size() < c.bodySize)
            body += body.size() % 64 == 63 ? '\n' : 'x';
        smtp.szSender = vekStrDup("s@x.test");
        smtp.szRecipient = vekStrDup("r@x.test");
        smtp.szSubject = vekStrDup("pieces");
        smtp.szText = vekStrDup(body.c_str());
        vek::mail::MessageText text(&smtp);
        std::vector<size_t> sizes;
        std::string wire, all;
        DWORD before = 0;
        while (text.nextPiece(wire)) {
            sizes.push_back(smtp.dwSent - before);
            before = smtp.dwSent;
            all += wire;
            if (!text.finished()) {
                EXPECT_EQ(wire.find("\r\n.\r\n"), std::string::npos);
            }
            wire.clear();
        }
        EXPECT_EQ(sizes, c.textBytes);
        EXPECT_EQ(all.substr(all.size() - 5), "\r\n.\r\n");
        EXPECT_EQ(all.size() - all.find("\r\n\r\n") - 4, body.size() + body.size() / 64 + 5)
            << "the body with CR LF line ends, then the ending";
        vekSMTPClean(&smtp);
    }
}

// A server of our own script on a loopback port.
class SmtpScripted : public SmtpSend {
protected:
    void start(const char* user = NULL, const char* password = NULL) {
        ASSERT_TRUE(setMessage("Hi.\n", listener.port()));
        if (password) {
            ASSERT_TRUE(vekSMTPSetLogin(user, password, &smtp));
        }
        ASSERT_TRUE(vekSMTPSend(&smtp));
        stream = std::make_unique<PeerStream>(listener.accept());
        ASSERT_TRUE(stream->ok());
    }
    // Sends `reply`, then collects what the sender says until `until` arrives (or it ends).
    std::string answer(const std::string& reply, const std::string& until = "\n") {
        if (!reply.empty()) stream->send(bytes(reply));
        std::string got;
        owner.pumpUntil([&](const auto& heard) {
            Bytes b = stream->drain();
            got.append(b.begin(), b.end());
            if (got.size() >= until.size() && got.compare(got.size() - until.size(), until.size(), until) == 0)
                return true;
            for (const MailHeard& h : heard)
                if (h.msg == WM_VEKSMTP_ERROR) return true;
            return false;
        });
        return got;
    }

    PeerListener listener;
    std::unique_ptr<PeerStream> stream;
};

TEST_F(SmtpScripted, OlderServerWithMultiLineRepliesAndLoginOnly) {
    start("tuser", "tpass");
    std::string ehlo = answer("220-mail.example.test ready\r\n220 no spam please\r\n");
    EXPECT_EQ(ehlo.rfind("EHLO ", 0), 0u) << ehlo;
    std::string helo = answer("502 what?\r\n");
    EXPECT_EQ(helo.rfind("HELO ", 0), 0u) << helo;
    // An old server offers no AUTH after HELO: no login is tried.
    EXPECT_EQ(answer("250 hello\r\n"), "MAIL FROM:<sam@example.test>\r\n");
    EXPECT_EQ(answer("250 ok\r\n"), "RCPT TO:<tuser@example.test>\r\n");
    EXPECT_EQ(answer("251 will forward\r\n"), "DATA\r\n");
    std::string text = answer("354 go ahead\r\n", "\r\n.\r\n");
    EXPECT_EQ(text,
              "From: Sam <sam@example.test>\r\nTo: Tess <tuser@example.test>\r\n"
              "X-Mailer: VEK Network SMTP Mailer\r\nSubject: Greetings\r\n\r\nHi.\r\n\r\n.\r\n");
    EXPECT_EQ(owner.steps(WM_VEKSMTP_PROGRESS),
              (std::vector<WPARAM>{VEK_SMTP_STEP_MAIL, VEK_SMTP_STEP_MAIL, VEK_SMTP_STEP_RCPT,
                                   VEK_SMTP_STEP_DATA, VEK_SMTP_STEP_TEXT}))
        << "not finished before the server has taken the message";
    EXPECT_EQ(answer("250 queued\r\n"), "QUIT\r\n");
    ASSERT_TRUE(owner.pumpUntilSmtpEnds());
    EXPECT_EQ(owner.steps(WM_VEKSMTP_PROGRESS).back(), (WPARAM)VEK_SMTP_STEP_DONE);
    EXPECT_TRUE(stream->waitClosed());
}

TEST_F(SmtpScripted, AuthLoginWhenThatIsAllTheServerOffers) {
    start("tuser", "tpass");
    answer("220 ready\r\n");
    EXPECT_EQ(answer("250-mail.example.test\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n"), "AUTH LOGIN\r\n");
    EXPECT_EQ(answer("334 VXNlcm5hbWU6\r\n"), "dHVzZXI=\r\n");
    EXPECT_EQ(answer("334 UGFzc3dvcmQ6\r\n"), "dHBhc3M=\r\n");
    EXPECT_EQ(answer("235 welcome\r\n"), "MAIL FROM:<sam@example.test>\r\n");
}

TEST_F(SmtpScripted, GreetingRefused) {
    start();
    answer("554 no service here\r\n");
    ASSERT_TRUE(owner.pumpUntilSmtpEnds());
    auto errors = owner.of(WM_VEKSMTP_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].step, (WPARAM)VEK_SMTP_ERR_GREETING);
    EXPECT_EQ(errors[0].text, "554 no service here\r\n");
}

TEST_F(SmtpScripted, ServerThatGoesAwayIsANetworkError) {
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
        VekTestClockManual(TRUE);
        start();
        // Once EHLO has arrived the sender waits for its answer.
        EXPECT_EQ(answer("220 ready\r\n").rfind("EHLO", 0), 0u);
        if (c.hangUp) {
            stream->close();
        } else {
            VekTestClockAdvance(VEK_MAIL_TIMEOUT);
        }
        ASSERT_TRUE(owner.pumpUntilSmtpEnds());
        auto errors = owner.of(WM_VEKSMTP_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].step, (WPARAM)VEK_SMTP_ERR_NETWORK);
        EXPECT_EQ(errors[0].text, c.name);
        VekTestClockManual(FALSE);
    }
}

TEST_F(SmtpScripted, CancelStopsQuietlyAndFreesTheMessage) {
    start();
    answer("220 ready\r\n");
    EXPECT_TRUE(vekSMTPSendCancel(&smtp));
    EXPECT_FALSE(vekSMTPSendCancel(&smtp)) << "nothing runs any more";
    EXPECT_EQ(smtp.szSender, nullptr);
    EXPECT_EQ(smtp.pSock, nullptr);
    EXPECT_TRUE(stream->waitClosed());
    owner.pump();
    EXPECT_TRUE(owner.of(WM_VEKSMTP_ERROR).empty());
    EXPECT_EQ(owner.steps(WM_VEKSMTP_PROGRESS), std::vector<WPARAM>{VEK_SMTP_STEP_MAIL});
    EXPECT_FALSE(vekSMTPSend(&smtp)) << "a new send needs its message again";
}

} // namespace
