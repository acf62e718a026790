// The text of one outgoing mail as the SMTP sender streams it after DATA: the header, the body,
// then each attachment with its part header, in pieces of at most 1024 bytes of text, put into
// the form the wire needs (CR LF line ends, a doubled dot at the start of a line) and closed by
// the lone dot.
#pragma once

#include "mail_internal.h"

namespace vek::mail {

constexpr size_t kPieceSize = 1024;
constexpr const char* kMailerName = "VEK Network SMTP Mailer";
constexpr const char* kBoundary = "EndOfVEKAttachment";
// Longest line a body may have before it is sent quoted-printable (RFC 5321: 998 + CR LF).
constexpr size_t kMaxBodyLine = 998;

// Turns text into wire form, keeping its place across pieces.
class WireWriter {
public:
    void append(std::string_view text, std::string& wire);

private:
    bool lineStart_ = true;
    bool afterCR_ = false;
};

class MessageText {
public:
    explicit MessageText(PVEK_SMTP pSmtp) : smtp_(pSmtp) {}
    // Appends the next piece's wire bytes. False when there is nothing left, or when an attachment
    // cannot be read (failedPath() then names it).
    bool nextPiece(std::string& wire);
    bool finished() const { return finished_; }
    const std::string& failedPath() const { return failedPath_; }

private:
    bool startPart();
    std::string header() const;
    std::string partHeader(const VEK_SMTP_FILE& file) const;
    std::string ending() const;
    int attachmentCount() const;

    PVEK_SMTP smtp_;
    WireWriter writer_;
    bool started_ = false; // the current part's text is loaded
    bool finished_ = false;
    std::string text_;     // the current part's text in the form it is sent
    std::string prefix_;   // sent before the part's first piece
    std::string failedPath_;
};

} // namespace vek::mail
