// Mails one plain-text message through an SMTP relay. Blocking, with time-outs: it runs on a worker
// thread, never on the event loop.
#pragma once

#include <cstdint>
#include <string>

struct MailMessage {
    std::string from, to, subject, body;
};

// Empty on success, else what went wrong.
std::string mailSend(const std::string& host, uint16_t port, const MailMessage& message);

// An address fit to be mailed: printable, one '@', a '.' in the domain, nothing a mail header or
// an SMTP command could be bent with.
bool mailAddressValid(const std::string& address);
