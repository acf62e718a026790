// Building the outgoing mail piece by piece.
#include "mail_message.h"

#include "vekutil.h"

#include <string.h>

namespace vek::mail {

namespace {

// The file's name as the receiver should see it: after the last folder separator, and without
// the characters that would end the quoted header value or the header line.
std::string baseName(LPCSTR path) {
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') name = p + 1;
    std::string out;
    for (const char* p = name; *p; p++)
        if (*p != '"' && *p != '\r' && *p != '\n') out += *p;
    return out;
}

bool isUuencoded(DWORD kind) {
    return kind != VEK_SMTP_BASE64;
}

// The body goes quoted-printable only when it could not travel as it is.
bool bodyNeedsEncoding(std::string_view body) {
    return !isSevenBit(body) || hasLineLongerThan(body, kMaxBodyLine);
}

} // namespace

void WireWriter::append(std::string_view text, std::string& wire) {
    for (char c : text) {
        if (c == '\n') {
            if (!afterCR_) wire += '\r';
            wire += '\n';
        } else {
            // A line that begins with a dot gets a second one, so no line of the text can end the
            // message early; the receiver removes it.
            if (lineStart_ && c == '.') wire += '.';
            wire += c;
        }
        lineStart_ = c == '\n';
        afterCR_ = c == '\r';
    }
}

int MessageText::attachmentCount() const {
    return smtp_->pAttachments ? (int)smtp_->pAttachments->count : 0;
}

std::string MessageText::header() const {
    std::string subject = smtp_->szSubject ? smtp_->szSubject : "";
    if (!isSevenBit(subject)) subject = encodedWord(subject, charsetOf(subject));
    std::string out = std::string("From: ") + (smtp_->szSender ? smtp_->szSender : "") +
                      "\nTo: " + (smtp_->szRecipient ? smtp_->szRecipient : "") +
                      "\nX-Mailer: " + kMailerName + "\nSubject: " + subject + "\n";
    std::string body = smtp_->szText ? smtp_->szText : "";
    bool encoded = bodyNeedsEncoding(body);
    std::string charset = isSevenBit(body) ? "us-ascii" : charsetOf(body);
    if (attachmentCount() == 0) {
        if (encoded)
            out += "Mime-Version: 1.0\nContent-Type: text/plain; charset=\"" + charset +
                   "\"\nContent-Transfer-Encoding: quoted-printable\n";
        return out + "\n";
    }
    out += std::string("Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"") +
           kBoundary + "\"\n\n--" + kBoundary + "\nContent-type: text/plain; charset=\"" +
           charset + "\"\n";
    if (encoded) out += "Content-Transfer-Encoding: quoted-printable\n";
    return out + "\n";
}

std::string MessageText::partHeader(const VEK_SMTP_FILE& file) const {
    std::string name = baseName(file.szPath);
    std::string out = std::string("\n--") + kBoundary +
                      "\nContent-Type: application/octet-stream; name=\"" + name + "\"\n";
    if (isUuencoded(file.dwKind))
        return out + "Content-Transfer-Encoding: x-uuencode\nContent-Disposition: attachment; " +
               "filename=\"" + name + "\"\n\nbegin 755 " + name + "\n";
    return out + "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"" +
           name + "\"\n\n";
}

// What follows the current part's last text byte. Every uuencoded part is closed by its "end"
// line, and the last part by the closing boundary, so that readers find each file whole.
std::string MessageText::ending() const {
    bool last = (int)smtp_->dwPart == attachmentCount();
    std::string out;
    if (smtp_->dwPart > 0) {
        auto* file = (PVEK_SMTP_FILE)vekListGetIndex(smtp_->pAttachments, (int)smtp_->dwPart - 1);
        if (file && isUuencoded(file->dwKind)) out += "end\n";
    }
    out += "\r\n";
    if (last && smtp_->dwPart > 0) out += std::string("--") + kBoundary + "--\r\n";
    return out;
}

bool MessageText::startPart() {
    if (smtp_->dwPart == 0) {
        prefix_ = header();
        std::string body = smtp_->szText ? smtp_->szText : "";
        text_ = bodyNeedsEncoding(body) ? quotedPrintable(body) : body;
    } else {
        // The text before (the body or the previous attachment) has been sent in full.
        vekFree(smtp_->szText);
        smtp_->szText = NULL;
        auto* file = (PVEK_SMTP_FILE)vekListGetIndex(smtp_->pAttachments, (int)smtp_->dwPart - 1);
        if (file) {
            smtp_->szText = isUuencoded(file->dwKind) ? vekEncodeUUEncode(file->szPath)
                                                      : vekEncodeBase64(file->szPath);
        }
        if (!smtp_->szText) {
            vekDebug("szMsg == NULL\n");
            failedPath_ = file && file->szPath ? file->szPath : "";
            return false;
        }
        prefix_ = partHeader(*file);
        text_ = smtp_->szText;
    }
    smtp_->dwSent = 0;
    started_ = true;
    return true;
}

bool MessageText::nextPiece(std::string& wire) {
    if (finished_) return false;
    if (!started_ && !startPart()) return false;
    size_t left = text_.size() - smtp_->dwSent;
    size_t take = left < kPieceSize ? left : kPieceSize;
    std::string piece;
    piece.swap(prefix_);
    piece.append(text_, smtp_->dwSent, take);
    smtp_->dwSent += (DWORD)take;
    if (take < kPieceSize) {
        // The piece holding the text's last (fewer than 1024) bytes carries the part's ending.
        piece += ending();
        writer_.append(piece, wire);
        started_ = false;
        if ((int)smtp_->dwPart == attachmentCount()) {
            wire += ".\r\n";
            finished_ = true;
        } else {
            smtp_->dwPart++;
        }
        return true;
    }
    writer_.append(piece, wire);
    return true;
}

} // namespace vek::mail
