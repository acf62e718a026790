// The POP3 conversation of one check, apart from the socket and window that carry it: it reads the
// server's bytes, keeps the account's state and listing up to date, and says through its link what
// to send and what to tell the owner. The checker drives it from socket notifications; the mail
// fuzz target drives the same conversation with made-up replies.
#pragma once

#include "mail_internal.h"

#include <string>
#include <string_view>

namespace vek::mail {

// Where an account's check stands, as callers may read it (VEK_POP_ACCOUNT.dwState).
enum PopState : DWORD {
    kPopAwaitGreeting = 0,
    kPopUserSent = 1,
    kPopPassSent = 2,
    kPopStatSent = 3,
    kPopListSent = 4,
    kPopHeadersAsked = 5,
    kPopFinished = 6,
};

// Where a conversation's effects go.
class PopLink {
public:
    // One command line, without its CR LF.
    virtual void command(const std::string& line) = 0;
    virtual void progress(WPARAM step) = 0;
    // The conversation is over (QUIT has been sent): the connection is no longer needed.
    virtual void close() = 0;
    // After close(): the failure to report; the text stays valid while the conversation lives.
    virtual void failed(WPARAM code, LPCSTR text) = 0;

protected:
    ~PopLink() = default;
};

class PopTalk {
public:
    // The account keeps the state and the listing across checks; the conversation starts by
    // waiting for the greeting.
    PopTalk(PVEK_POP_ACCOUNT account, PopLink& link);
    // Bytes the server sent, in pieces of any size.
    void feed(const char* data, size_t size);
    // A failure from outside the conversation (the network, the time-out).
    void fail(WPARAM code, std::string_view text);
    bool over() const { return over_; }

private:
    void onLine(std::string_view line);
    void onStat(std::string_view line);
    void onListLine(std::string_view line, bool end);
    void onHeaderLine(std::string_view line, bool end);
    void askHeaders();
    void endCheck();
    void forgetListing();
    void finish();
    void send(const std::string& command);
    PVEK_POP_MESSAGE currentMessage() const;

    PVEK_POP_ACCOUNT account_;
    PopLink& link_;
    LineReader reader_;
    std::string reply_;     // the reply text handed to the owner with a failure
    bool multiLine_ = false; // inside a listing or a message's lines, up to the lone dot
    bool useRetr_ = false;   // the server has no TOP: whole messages are read instead
    bool bodyReached_ = false;
    bool over_ = false;
};

} // namespace vek::mail
