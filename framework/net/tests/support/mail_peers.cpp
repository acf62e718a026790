// The mail peers on Linux processes.
#include "mail_peers.h"

#include "peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace mailpeer {

namespace {

// This file's folder; the compiler names it relative to the build folder, above build/bin.
std::string supportFolder() {
    std::filesystem::path here(__FILE__);
    if (here.is_relative())
        here = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / here;
    return here.lexically_normal().parent_path().string();
}

bool accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = fd >= 0 && connect(fd, (sockaddr*)&addr, sizeof addr) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

} // namespace

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

std::string runCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = (char)(generator() & 0xFF);
    return out;
}

PeerProcess::~PeerProcess() {
    stop();
}

bool PeerProcess::start(const std::vector<std::string>& argv, int port, const std::string& logPath) {
    pid_ = fork();
    if (pid_ == 0) {
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid_ < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(port)) return true;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PeerProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

Dovecot::Dovecot(const TempFolder& folder) : root_(folder.file("pop3")), port_(peerUnusedPort()) {}

bool Dovecot::start() {
    std::string mail = root_ + "/home/tuser/Maildir";
    for (const char* sub : {"/new", "/cur", "/tmp"})
        std::filesystem::create_directories(mail + sub);
    std::ofstream conf(root_ + "/dovecot.conf");
    conf << "base_dir = " << root_ << "/run\n"
         << "state_dir = " << root_ << "/state\n"
         << "log_path = " << root_ << "/dovecot.log\n"
         << "protocols = pop3\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
         << "auth_mechanisms = plain\nauth_failure_delay = 0\nfirst_valid_uid = 1\n"
         << "mail_location = maildir:" << root_ << "/home/%u/Maildir\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n"
         << "    port = " << port_ << "\n  }\n}\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << root_
         << "/users\n}\n"
         << "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=" << root_
         << "/home/%u\n}\n";
    conf.close();
    writeBytes(root_ + "/users", "tuser:{PLAIN}tpass\n");
    // The mail processes run as nobody and must reach the mailbox through the folders above it.
    for (std::filesystem::path p = root_; p.has_relative_path() && p != p.parent_path(); p = p.parent_path()) {
        if (p == std::filesystem::temp_directory_path()) break;
        chmod(p.c_str(), 0755);
    }
    runCommand("chown -R nobody:nogroup '" + root_ + "/home'");
    return process_.start({"/usr/sbin/dovecot", "-F", "-c", root_ + "/dovecot.conf"}, port_,
                          root_ + "/dovecot.out");
}

void Dovecot::deliver(const std::string& name, const std::string& text) {
    // As a delivery agent does: written in tmp, then moved into new whole.
    std::string mail = root_ + "/home/tuser/Maildir";
    std::filesystem::create_directories(mail + "/new");
    std::filesystem::create_directories(mail + "/tmp");
    writeBytes(mail + "/tmp/" + name, text);
    runCommand("chown nobody:nogroup '" + mail + "/tmp/" + name + "'");
    std::filesystem::rename(mail + "/tmp/" + name, mail + "/new/" + name);
}

std::string Dovecot::log() const {
    return vektest::readFile(root_ + "/dovecot.log");
}

SmtpSink::SmtpSink(const TempFolder& folder, bool requireAuth)
    : maildir_(folder.file(requireAuth ? "smtp-auth" : "smtp")), log_(maildir_ + ".log"),
      auth_(requireAuth), port_(peerUnusedPort()) {}

bool SmtpSink::start() {
    std::vector<std::string> argv = {"/usr/bin/python3", supportFolder() + "/smtp_sink.py",
                                     std::to_string(port_), maildir_};
    if (auth_) argv.push_back("auth");
    return process_.start(argv, port_, log_);
}

std::vector<std::string> SmtpSink::messages() const {
    std::vector<std::string> paths;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(maildir_ + "/new", ignored))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    return paths;
}

std::string SmtpSink::log() const {
    return vektest::readFile(log_);
}

bool DecodedMail::has(const std::string& line) const {
    return std::find(report.begin(), report.end(), line) != report.end();
}

bool DecodedMail::hasDefects() const {
    for (const std::string& line : report)
        if (line.rfind("defect: ", 0) == 0) return true;
    return false;
}

DecodedMail decodeMail(const std::string& messagePath, const TempFolder& scratch) {
    DecodedMail mail;
    std::string out = scratch.file("decoded");
    std::filesystem::remove_all(out);
    runCommand("/usr/bin/python3 -W ignore '" + supportFolder() + "/mail_decode.py' '" +
               messagePath + "' '" + out + "'");
    mail.body = vektest::readFile(out + "/body");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(out + "/files", ignored))
        mail.files[entry.path().filename().string()] = vektest::readFile(entry.path().string());
    std::istringstream report(vektest::readFile(out + "/report"));
    for (std::string line; std::getline(report, line);)
        if (!line.empty()) mail.report.push_back(line);
    return mail;
}

} // namespace mailpeer
