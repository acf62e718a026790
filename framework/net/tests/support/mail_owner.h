// A window on the test's thread that owns a POP3 check or an SMTP send: it records every mail
// notification it receives, with the text of a failure.
#pragma once

#include "vekmail.h"

#include <functional>
#include <string>
#include <vector>

struct MailHeard {
    UINT msg;
    WPARAM step;      // the progress step or failure code
    LPARAM lParam;
    std::string text; // a failure's error name or reply text
};

class MailOwner {
public:
    MailOwner();
    ~MailOwner();
    HWND hwnd() const { return hwnd_; }
    // Dispatches this thread's messages until pred holds (real time, as a safety net only).
    bool pumpUntil(const std::function<bool(const std::vector<MailHeard>&)>& pred,
                   int timeoutMs = 20000);
    // Until a POP3 check or an SMTP send has finished or failed.
    bool pumpUntilPopEnds(int timeoutMs = 20000);
    bool pumpUntilSmtpEnds(int timeoutMs = 20000);
    // Dispatches what is waiting now.
    void pump();
    // The steps (wParam) heard of one message, in order.
    std::vector<WPARAM> steps(UINT msg) const;
    // The failures heard, of WM_VEKPOP_ERROR or WM_VEKSMTP_ERROR.
    std::vector<MailHeard> of(UINT msg) const;
    std::vector<MailHeard> heard;

private:
    HWND hwnd_;
};
