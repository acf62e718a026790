// The SMTP conversation of one send, apart from the socket, window and thread that carry it: it
// reads the server's replies (multi-line ones included), chooses HELO, EHLO and the login, and
// says through its link what to send and when the message text may go. The sender drives it from
// socket notifications; the mail fuzz target drives the same conversation with made-up replies.
#pragma once

#include "mail_internal.h"

#include <string>

namespace vek::mail {

// Where the context stands, as callers may read it (VEK_SMTP.dwState).
enum SmtpState : DWORD {
    kSmtpAwaitGreeting = 0,
    kSmtpMailSent = 1,
    kSmtpRcptSent = 2,
    kSmtpDataSent = 3,
    kSmtpSendingText = 4,
    kSmtpFinished = 5,
};

// Where a conversation's effects go.
class SmtpLink {
public:
    // One command line, without its CR LF.
    virtual void sendLine(const std::string& line) = 0;
    virtual void progress(WPARAM step) = 0;
    // The server waits for the message text; textSent() says when its closing dot is out.
    virtual void startText() = 0;
    // The conversation is over with a failure.
    virtual void failed(WPARAM code, const std::string& text) = 0;
    // The server took the message and QUIT has been sent.
    virtual void finished() = 0;

protected:
    ~SmtpLink() = default;
};

class SmtpTalk {
public:
    // Reads the sender, recipient and login of the context, and keeps its dwState up to date.
    SmtpTalk(PVEK_SMTP pSmtp, SmtpLink& link) : smtp_(pSmtp), link_(link) {}
    // Bytes the server sent, in pieces of any size.
    void feed(const char* data, size_t size);
    // A failure from outside the conversation (the network, the time-out, an attachment).
    void fail(WPARAM code, const std::string& text);
    // Ends the conversation without a word to anyone; false if it was over already.
    bool abandon();
    void textSent();
    bool over() const { return step_ == Step::Over; }
    bool sendingText() const { return step_ == Step::Text; }

private:
    enum class Step {
        Greeting,
        Ehlo,
        Helo,
        AuthPlain,
        AuthLoginUser,
        AuthLoginPassword,
        AuthDone,
        Mail,
        Rcpt,
        Data,
        Text,
        EndOfData,
        Over,
    };

    void onReply();
    void afterHello();
    void sendMail();
    void finish();
    std::string userName() const;

    PVEK_SMTP smtp_;
    SmtpLink& link_;
    LineReader reader_;
    Step step_ = Step::Greeting;
    std::string reply_;    // the reply being collected, every line with its CR LF
    std::string features_; // what EHLO offered
};

} // namespace vek::mail
