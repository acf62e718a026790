// Sending one plain-text mail through an SMTP relay.
#include "mailer.h"

#include <asio.hpp>

#include <sys/socket.h>
#include <sys/time.h>

namespace {

// This limit applies to both the receive and the send time-out of the relay socket.
constexpr int kTimeoutSeconds = 20;

class SmtpSession {
public:
    explicit SmtpSession(asio::io_context& io) : socket_(io) {}

    // Resolves the host, tries each resolved address in turn, then waits for the 220 greeting. The
    // result is empty on success, else the reason it failed.
    std::string connect(const std::string& host, uint16_t port) {
        asio::error_code error;
        asio::ip::tcp::resolver resolver(socket_.get_executor());
        auto results = resolver.resolve(host, std::to_string(port), error);
        if (error) return "cannot resolve " + host + ": " + error.message();
        asio::connect(socket_, results, error);
        if (error) return "cannot connect to " + host + ": " + error.message();
        // Blocking reads and writes on the socket now fail after 20 seconds instead of hanging the
        // worker thread.
        timeval tv = {kTimeoutSeconds, 0};
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        return expect(220);
    }

    // Sends a command line and checks the reply's code.
    std::string command(const std::string& line, int code) {
        std::string error = write(line + "\r\n");
        return error.empty() ? expect(code) : error;
    }

    std::string write(const std::string& text) {
        asio::error_code error;
        asio::write(socket_, asio::buffer(text), error);
        return error ? "write failed: " + error.message() : "";
    }

    // Reads one reply (all its continuation lines) and checks its code.
    std::string expect(int code) {
        for (;;) {
            asio::error_code error;
            // read_until may pull more than one line into buffer_. n counts through the first CRLF
            // only, so the rest stays buffered for the next call.
            size_t n = asio::read_until(socket_, asio::dynamic_buffer(buffer_), "\r\n", error);
            if (error) return "no reply: " + error.message();
            // For "250 OK\r\n", n is 8, and line becomes "250 OK".
            std::string line = buffer_.substr(0, n - 2);
            buffer_.erase(0, n);
            if (line.size() < 3) return "bad reply '" + line + "'";
            // Lines such as "250-SIZE" continue a multi-line reply. Only the last line, with a
            // space after the code, is checked.
            if (line.size() > 3 && line[3] == '-') continue;
            // Text that is not a number reads as 0 and so never matches the expected code.
            if (std::atoi(line.substr(0, 3).c_str()) != code) return "server said '" + line + "'";
            return "";
        }
    }

private:
    asio::ip::tcp::socket socket_;
    std::string buffer_;
};

// Lines end in CRLF, a line that starts with a dot gets a second one, and bare CR or LF never
// reaches the wire.
std::string dataBlock(const std::string& text) {
    // For "a\r\n.b\rc", the result is "a\r\n..b\r\nc\r\n". CRLF counts as one break, a lone CR is
    // a break, the dot line is doubled, and the unterminated tail is flushed at the end.
    std::string out, line;
    auto flush = [&]() {
        // Doubling the leading dot keeps a line of "." in the body from being read as the end of
        // the data.
        if (!line.empty() && line[0] == '.') out += '.';
        out += line + "\r\n";
        line.clear();
    };
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r') {
            // Skipping the LF of a CRLF pair keeps it from producing an extra empty line.
            if (i + 1 < text.size() && text[i + 1] == '\n') i++;
            flush();
        } else if (c == '\n') {
            flush();
        } else {
            line += c;
        }
    }
    // An empty body yields nothing, so the message ends right after the header block.
    if (!line.empty()) flush();
    return out;
}

// Header values never carry line breaks.
std::string headerValue(const std::string& text) {
    std::string out;
    // Replacing each line break with a space keeps a subject from adding header lines of its own.
    for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

} // namespace

bool mailAddressValid(const std::string& a) {
    // An address longer than 254 characters is refused.
    if (a.empty() || a.size() > 254) return false;
    size_t at = a.find('@');
    // There must be exactly one '@', and it may not come first.
    if (at == 0 || at == std::string::npos || a.find('@', at + 1) != std::string::npos) return false;
    size_t dot = a.find('.', at);
    if (dot == std::string::npos || dot == at + 1 || dot == a.size() - 1) return false;
    // These characters are refused: control characters, space, non-ASCII bytes, and any character
    // that could close the angle brackets of an SMTP command or split a header.
    for (unsigned char c : a)
        if (c <= ' ' || c >= 127 || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' ||
            c == '(' || c == ')' || c == '\\' || c == '[' || c == ']' || c == ':')
            return false;
    return true;
}

std::string mailSend(const std::string& host, uint16_t port, const MailMessage& m) {
    // The sender comes from the configuration, which checked it; the recipient from a client.
    if (!mailAddressValid(m.to)) return "invalid address";
    // Each call uses its own io_context only for blocking operations, so the call does not depend
    // on the server's event loop.
    asio::io_context io;
    SmtpSession smtp(io);
    std::string error;
    // Each step stops the exchange at its first error and returns that error's text.
    if (!(error = smtp.connect(host, port)).empty()) return error;
    if (!(error = smtp.command("HELO vekserverd", 250)).empty()) return error;
    if (!(error = smtp.command("MAIL FROM:<" + m.from + ">", 250)).empty()) return error;
    if (!(error = smtp.command("RCPT TO:<" + m.to + ">", 250)).empty()) return error;
    // A 354 reply means the relay is ready to take the message text.
    if (!(error = smtp.command("DATA", 354)).empty()) return error;
    std::string text = "From: VEK <" + m.from + ">\r\nTo: <" + m.to + ">\r\nSubject: " +
                       headerValue(m.subject) +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\n" +
                       dataBlock(m.body) + ".\r\n";
    if (!(error = smtp.write(text)).empty()) return error;
    // A 250 reply here means the relay accepted the message.
    if (!(error = smtp.expect(250)).empty()) return error;
    // The reply to QUIT is ignored, since the message was already accepted.
    smtp.command("QUIT", 221);
    return "";
}
