// Real mail servers for the mail tests, each started by the test on a free port of 127.0.0.1 in a
// folder of its own: Dovecot (POP3, user tuser / password tpass) and an aiosmtpd sink (SMTP, with
// AUTH on request). Also what a test needs around them: a temporary folder, files, commands, and
// Python's email package reading a delivered message. No Windows or POSIX types cross this header.
#pragma once

#include <vektest_support.h>

#include <map>
#include <string>
#include <vector>

// Everything here lives in its own namespace: other modules link this support library too.
namespace mailpeer {

// The mail tests' folders are the shared test folders.
using vektest::TempFolder;

bool writeBytes(const std::string& path, const std::string& bytes);
// Runs a shell command; its standard output, and its exit status in *status when given.
std::string runCommand(const std::string& command, int* status = nullptr);
// Random bytes, the same for the same seed.
std::string randomBytes(size_t size, unsigned seed);

// A server process started by the test and stopped with it.
class PeerProcess {
public:
    ~PeerProcess();
    // Starts argv and waits (real time, a safety net only) until 127.0.0.1:port accepts.
    bool start(const std::vector<std::string>& argv, int port, const std::string& logPath);
    void stop();

private:
    int pid_ = -1;
};

class Dovecot {
public:
    explicit Dovecot(const TempFolder& folder);
    bool start();
    int port() const { return port_; }
    // Puts a message (its text with CR LF line ends as stored) into tuser's new mail.
    void deliver(const std::string& name, const std::string& text);
    std::string log() const;

private:
    std::string root_;
    int port_;
    PeerProcess process_;
};

class SmtpSink {
public:
    SmtpSink(const TempFolder& folder, bool requireAuth);
    bool start();
    int port() const { return port_; }
    // Paths of the stored messages, oldest first.
    std::vector<std::string> messages() const;
    std::string log() const;

private:
    std::string maildir_;
    std::string log_;
    bool auth_;
    int port_;
    PeerProcess process_;
};

// What Python's email package makes of a stored message.
struct DecodedMail {
    std::string body;                          // the first text part, decoded
    std::map<std::string, std::string> files;  // attachments by file name, decoded
    std::vector<std::string> report;           // "Name: value" header lines and "defect: ..." lines
    bool has(const std::string& line) const;
    bool hasDefects() const;
};
DecodedMail decodeMail(const std::string& messagePath, const TempFolder& scratch);

} // namespace mailpeer
