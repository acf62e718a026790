// The SMTP conversation: greeting, EHLO (HELO for a server of the older protocol), AUTH PLAIN or
// LOGIN when offered and a password is set, MAIL FROM, RCPT TO, DATA, the text, QUIT.
#include "mail_smtp_talk.h"

namespace vek::mail {
namespace {

// Longest reply kept; the lines after it still count, but their text is dropped.
constexpr size_t kMaxReply = 16384;

// The name this machine introduces itself with.
std::string helloName() {
    char name[256] = "";
    DWORD size = sizeof name;
    if (!GetComputerName(name, &size) || !*name) return "localhost";
    return name;
}

// The AUTH mechanisms an EHLO reply offers ("250-AUTH LOGIN PLAIN", or the older "AUTH=LOGIN").
std::string authMechanisms(const std::string& reply) {
    std::string found;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        std::string line = reply.substr(start, end - start);
        start = end + 1;
        if (line.size() < 9) continue;
        std::string keyword = line.substr(4, 5);
        for (char& c : keyword)
            c = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
        if (keyword == "AUTH " || keyword == "AUTH=") found += " " + line.substr(9) + " ";
    }
    for (char& c : found) {
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        if (c == '\r' || c == '\t') c = ' ';
    }
    return found;
}

bool offers(const std::string& mechanisms, const char* name) {
    return mechanisms.find(std::string(" ") + name + " ") != std::string::npos;
}

// The envelope address of a header text such as "Name <user@host>".
std::string envelopeAddress(LPCSTR text) {
    std::string s = text ? text : "";
    size_t open = s.rfind('<');
    size_t close = s.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return s.substr(open + 1, close - open - 1);
    size_t first = s.find_first_not_of(" \t");
    size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

} // namespace

void SmtpTalk::feed(const char* data, size_t size) {
    reader_.feed(data, size, [&](std::string_view line) {
        if (step_ == Step::Over) return false;
        if (reply_.size() < kMaxReply) {
            reply_.append(line);
            reply_ += "\r\n";
        }
        // "250-" goes on with another line; "250 " or a bare code ends the reply.
        if (line.size() >= 4 && line[3] == '-') return true;
        onReply();
        return true;
    });
}

void SmtpTalk::fail(WPARAM code, const std::string& text) {
    if (step_ == Step::Over) return;
    step_ = Step::Over;
    link_.failed(code, text);
}

bool SmtpTalk::abandon() {
    if (step_ == Step::Over) return false;
    step_ = Step::Over;
    return true;
}

void SmtpTalk::textSent() {
    if (step_ == Step::Text) step_ = Step::EndOfData;
}

void SmtpTalk::finish() {
    link_.sendLine("QUIT");
    step_ = Step::Over;
    smtp_->dwState = kSmtpFinished;
    link_.finished();
}

std::string SmtpTalk::userName() const {
    return smtp_->szUser ? smtp_->szUser : envelopeAddress(smtp_->szSender);
}

void SmtpTalk::sendMail() {
    step_ = Step::Mail;
    smtp_->dwState = kSmtpMailSent;
    link_.sendLine("MAIL FROM:<" + envelopeAddress(smtp_->szSender) + ">");
    link_.progress(VEK_SMTP_STEP_MAIL);
}

void SmtpTalk::afterHello() {
    std::string mechanisms = authMechanisms(features_);
    if (!smtp_->szPassword || mechanisms.empty()) return sendMail();
    if (offers(mechanisms, "PLAIN")) {
        step_ = Step::AuthPlain;
        std::string login = std::string(1, '\0') + userName() + '\0' + smtp_->szPassword;
        link_.sendLine("AUTH PLAIN " + base64(login, 0));
    } else if (offers(mechanisms, "LOGIN")) {
        step_ = Step::AuthLoginUser;
        link_.sendLine("AUTH LOGIN");
    } else {
        sendMail();
    }
}

void SmtpTalk::onReply() {
    std::string code = reply_.substr(0, 3);
    std::string reply;
    reply.swap(reply_);
    auto is = [&](const char* expected) { return code == expected; };
    switch (step_) {
    case Step::Greeting:
        if (!is("220")) return fail(VEK_SMTP_ERR_GREETING, reply);
        step_ = Step::Ehlo;
        return link_.sendLine("EHLO " + helloName());
    case Step::Ehlo:
        if (is("250")) {
            features_ = reply;
            return afterHello();
        }
        // A server of the older protocol knows only HELO.
        if (code[0] != '5') return fail(VEK_SMTP_ERR_GREETING, reply);
        step_ = Step::Helo;
        return link_.sendLine("HELO " + helloName());
    case Step::Helo:
        if (!is("250")) return fail(VEK_SMTP_ERR_GREETING, reply);
        return sendMail();
    case Step::AuthPlain:
    case Step::AuthDone:
        if (!is("235")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        return sendMail();
    case Step::AuthLoginUser:
        if (!is("334")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        step_ = Step::AuthLoginPassword;
        return link_.sendLine(base64(userName(), 0));
    case Step::AuthLoginPassword:
        if (!is("334")) return fail(VEK_SMTP_ERR_LOGIN, reply);
        step_ = Step::AuthDone;
        return link_.sendLine(base64(smtp_->szPassword ? smtp_->szPassword : "", 0));
    case Step::Mail:
        if (!is("250")) return fail(VEK_SMTP_ERR_SENDER, reply);
        step_ = Step::Rcpt;
        smtp_->dwState = kSmtpRcptSent;
        link_.sendLine("RCPT TO:<" + envelopeAddress(smtp_->szRecipient) + ">");
        return link_.progress(VEK_SMTP_STEP_RCPT);
    case Step::Rcpt:
        if (!is("250") && !is("251")) return fail(VEK_SMTP_ERR_RECIPIENT, reply);
        step_ = Step::Data;
        smtp_->dwState = kSmtpDataSent;
        link_.sendLine("DATA");
        return link_.progress(VEK_SMTP_STEP_DATA);
    case Step::Data:
        if (!is("354")) return fail(VEK_SMTP_ERR_DATA, reply);
        step_ = Step::Text;
        smtp_->dwState = kSmtpSendingText;
        smtp_->dwPart = 0;
        smtp_->dwSent = 0;
        link_.progress(VEK_SMTP_STEP_TEXT);
        return link_.startText();
    case Step::EndOfData:
        // Only the server's word that it took the message makes the send a success.
        if (!is("250")) return fail(VEK_SMTP_ERR_DATA, reply);
        return finish();
    case Step::Text:
    case Step::Over:
        return;
    }
}

} // namespace vek::mail
