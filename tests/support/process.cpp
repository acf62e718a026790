// The server and the mail sink as child processes, and the temporary folder they work in. POSIX
// only; nothing of it crosses messaging.h.
#include "messaging.h"

#include <vektest_support.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Polls a condition on real time; a safety net for a child process that has to come up.
template <class F> bool pollUntil(F done, int timeoutMs) {
    // done() is checked before the first sleep, so a condition that already holds returns at once.
    // Otherwise it is polled every 5 ms.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Binding to port 0 lets the kernel pick a free loopback port, whose number is read back. The
// socket is closed before returning, so the child binds that port itself.
int unusedPort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr*)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}

int spawn(const std::vector<std::string>& args, const std::string& logPath) {
    // The parent gets the child's pid. The child's standard output and error are appended to the
    // log, which keeps earlier runs' lines.
    int pid = fork();
    if (pid != 0) return pid;
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv needs a full path in argv[0]. If the exec fails, the child exits with 127, skipping
    // the parent's atexit handlers.
    execv(argv[0], argv.data());
    _exit(127);
}

bool alive(int pid) {
    // WNOHANG returns 0 while the child runs. Once it has ended and been reaped, the result is no
    // longer 0, so it counts as not alive.
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one past each hit, so overlapping occurrences count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace

// The port is chosen once, so each start() after the first reuses it.
ServerProcess::ServerProcess(const std::string& dir, std::vector<std::string> extra)
    : dir_(dir), extra_(std::move(extra)), port_(unusedPort(SOCK_DGRAM)) {}

ServerProcess::~ServerProcess() {
    if (alive(pid_)) kill9();
}

std::string ServerProcess::log() const {
    return vektest::readFile(dir_ + "/server.log");
}

bool ServerProcess::start() {
    // The log is appended across starts, so only a new "listening on" line counts. After one run
    // the count is 1, and a restart waits for 2.
    size_t before = countOf(log(), "listening on");
    std::vector<std::string> args = {std::string(VEK_BIN_DIR) + "/vekserverd",
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "--db",
                                     dir_ + "/vekserver.db",
                                     "--control",
                                     dir_ + "/control",
                                     "--manual-clock",
                                     "--hash-cost",
                                     "min",
                                     "--create-burst",
                                     "1000",
                                     "--log-level",
                                     "debug"};
    args.insert(args.end(), extra_.begin(), extra_.end());
    pid_ = spawn(args, dir_ + "/server.log");
    // The poll also stops when the child dies, and the final alive() check turns that into false.
    return pollUntil([&] { return countOf(log(), "listening on") > before || !alive(pid_); },
                     10000) &&
           alive(pid_);
}

void ServerProcess::kill9() {
    ::kill(pid_, SIGKILL);
    // Reaping the child and resetting pid_ keeps the destructor from signalling it again.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int ServerProcess::terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waits up to 10 s of real time. A child killed by a signal yields -1, like one that did not
    // end.
    bool ended = pollUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10000);
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One connection per command. The answer is read until the server closes the connection, and any
// failure yields an empty string.
std::string ServerProcess::control(const std::string& command) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::string path = dir_ + "/control";
    snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    std::string out;
    if (connect(fd, (sockaddr*)&a, sizeof a) == 0) {
        std::string line = command + "\n";
        if (write(fd, line.data(), line.size()) == (ssize_t)line.size()) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
                out.append(buf, (size_t)n);
        }
    }
    close(fd);
    return out;
}

void ServerProcess::advance(uint32_t ms) {
    control("advance " + std::to_string(ms));
}

long ServerProcess::stat(const std::string& name) {
    // The stats answer is read as whitespace-separated name and number pairs. A missing name, or
    // text that does not parse as a number, gives -1.
    std::istringstream in(control("stats"));
    std::string key;
    long value;
    while (in >> key >> value)
        if (key == name) return value;
    return -1;
}

// The mailbox handler writes a maildir under smtp-in. The sink counts as up once a TCP connect to
// its port succeeds, and it gets pid_ -1 (ok() false) if it never does or its process ends first.
MailSink::MailSink(const std::string& dir)
    : dir_(dir + "/smtp-in"), port_(unusedPort(SOCK_STREAM)) {
    pid_ = spawn({"/usr/bin/python3", "-m", "aiosmtpd", "-n", "-l",
                  "127.0.0.1:" + std::to_string(port_), "-c", "aiosmtpd.handlers.Mailbox", dir_},
                 dir + "/smtp.log");
    bool up = pollUntil(
        [&] {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool ok = connect(fd, (sockaddr*)&a, sizeof a) == 0;
            close(fd);
            return ok || !alive(pid_);
        },
        10000);
    if (!up || !alive(pid_)) pid_ = -1;
}

MailSink::~MailSink() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::string> MailSink::messages() {
    std::vector<std::string> out;
    // Both the maildir's new and cur folders are read. Dot entries are skipped, and the order
    // follows readdir.
    for (const char* sub : {"/new", "/cur"}) {
        DIR* d = opendir((dir_ + sub).c_str());
        if (!d) continue;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(vektest::readFile(dir_ + sub + "/" + e->d_name));
        closedir(d);
    }
    return out;
}

bool MailSink::waitMessages(size_t n, int timeoutMs) {
    return pollUntil([&] { return messages().size() >= n; }, timeoutMs);
}

RawClient::RawClient(int serverPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)serverPort);
    // Connecting the datagram socket fixes the peer, so send and recv need no address.
    if (connect(fd_, (sockaddr*)&a, sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) close(fd_);
}

bool RawClient::sendSequenced(uint16_t id, uint16_t sequence, const Bytes& payload) {
    // Frame layout: identifier, then a length that counts the payload plus the 2 sequence bytes,
    // then the sequence, each little-endian. A 10-byte payload gives a length of 12 and a 16-byte
    // frame.
    Bytes frame(6 + payload.size());
    frame[0] = (uint8_t)id;
    frame[1] = (uint8_t)(id >> 8);
    frame[2] = (uint8_t)(payload.size() + 2);
    frame[3] = (uint8_t)((payload.size() + 2) >> 8);
    frame[4] = (uint8_t)sequence;
    frame[5] = (uint8_t)(sequence >> 8);
    if (!payload.empty()) memcpy(frame.data() + 6, payload.data(), payload.size());
    return fd_ >= 0 && ::send(fd_, frame.data(), frame.size(), 0) == (ssize_t)frame.size();
}

bool RawClient::sendAck(uint16_t sequence) {
    // The first two bytes are 0x0654 little-endian, which is 1620, the identifier that receive()
    // treats as an acknowledgement. The length is 2 and the sequence follows.
    uint8_t frame[6] = {0x54, 0x06, 2, 0, (uint8_t)sequence, (uint8_t)(sequence >> 8)};
    return fd_ >= 0 && ::send(fd_, frame, 6, 0) == 6;
}

RawClient::Frame RawClient::receive(int timeoutMs) {
    Frame f;
    timeval tv = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // When the receive timeout expires, recv fails, n is below 6 and the frame comes back with ok
    // false.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 6) return f;
    f.id = (uint16_t)(buf[0] | buf[1] << 8);
    f.sequence = (uint16_t)(buf[4] | buf[5] << 8);
    // For acknowledgements the payload starts at offset 4, so it holds the two sequence bytes.
    f.payload.assign(buf + (f.id == 1620 ? 4 : 6), buf + n);
    f.ok = true;
    return f;
}

RawClient::Frame RawClient::receivePacket(bool acknowledge) {
    for (;;) {
        Frame f = receive();
        // Acknowledgements are skipped. A failed receive returns its empty frame.
        if (!f.ok || f.id != 1620) {
            if (f.ok && acknowledge) sendAck(f.sequence);
            return f;
        }
    }
}

bool RawClient::login(uint32_t uid, const std::string& password) {
    VEK_VERSION v = {VEK_CURRENT_BUILD};
    // next_ numbers each sequenced packet, and receivePacket acknowledges the version answer
    // before the log-in is sent.
    if (!sendSequenced(P_VERSION, next_++, Bytes((uint8_t*)&v, (uint8_t*)&v + sizeof v)) ||
        receivePacket().id != P_VERSION_OK)
        return false;
    VEK_LOGIN login = {};
    login.uid = uid;
    snprintf(login.pw, sizeof login.pw, "%s", password.c_str());
    login.wStatus = VEK_STATUS_ONLINE;
    return sendSequenced(P_LOGIN, next_++,
                         Bytes((uint8_t*)&login, (uint8_t*)&login + sizeof login)) &&
           receivePacket().id == P_LOGIN_OK;
}

std::string ServerProcess::admin(const std::vector<std::string>& args, int* status) {
    // The program and each argument are single-quoted for the shell, and standard error is
    // discarded.
    std::string command = "'" + std::string(VEK_BIN_DIR) + "/vekserverd' admin";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " --db '" + dir_ + "/vekserver.db' --hash-cost min 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = p ? pclose(p) : -1;
    // -1 when popen failed or the command did not exit normally.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}
