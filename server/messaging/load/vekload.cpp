// vekload: many simulated clients against a running vekserverd over loopback, with the real framing
// (sequence numbers, acknowledgements, retransmission, duplicate suppression). Each client logs in
// with its own socket, sends its notify list, changes its status and sends relayed messages; then
// all log off. It reports log-ins per second, presence fan-out latency (from the status packet's
// send to each listener's receipt), messages lost and the server's memory.
//
//   vekload --server 127.0.0.1:2601 --first-uid 10000 --users 1000 --password load1
//           [--contacts 10] [--seconds 20] [--status-every 10] [--message-every 10]
//           [--login-window 200] [--server-pid PID]
#include "message_records.h"
#include "packets.h"
#include "reliable.h"
#include "session_records.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Command-line settings with the defaults used when an option is absent. parse fills it, and Sim
// keeps its own copy.
struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 2601;
    uint32_t firstUid = 10000, users = 1000, contacts = 10, seconds = 20;
    // statusEvery and messageEvery are the seconds between one user's status changes or messages,
    // and loginWindow caps how many log-ins may await an answer at once. parse raises all three to
    // at least 1, since step divides by the first two.
    uint32_t statusEvery = 10, messageEvery = 10, loginWindow = 200;
    std::string password;
    // Zero turns off the /proc sampling: cpuSeconds and rssKb return 0, and run prints no CPU or
    // memory lines.
    int serverPid = 0;
};

// Fractional milliseconds on the steady clock, so sub-millisecond fan-out times survive.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Counters shared by all clients. fanout holds one sample per timed listener receipt and login one
// per successful log-in, both in milliseconds, for percentile.
struct Stats {
    uint32_t loggedIn = 0, loginFailed = 0, givenUp = 0;
    uint64_t statusSent = 0, statusHeard = 0, messagesSent = 0, messagesHeard = 0;
    // duplicates counts received frames whose sequence recent_ already held; retransmits counts
    // resends made by tick.
    uint64_t duplicates = 0, retransmits = 0;
    std::vector<double> fanout, login;
};

class Sim;
double cpuSeconds(int pid);

// One simulated user with its own UDP socket. send keeps every frame except P_CLOSE in pending_
// until an ack with its sequence arrives, tick resends those frames or gives up, and receive loops
// for as long as the socket works.
class Client {
public:
    Client(asio::io_context& io, Sim& sim, uint32_t index);
    void start();
    void send(uint16_t id, const void* data, size_t size);
    void tick(uint32_t nowMs);
    // Set by P_LOGIN_OK and cleared when tick gives up. step only sends traffic from online
    // clients.
    bool online = false;
    uint32_t uid;
    uint32_t index;
    // step moves this within 500..4999, so each change makes a (uid, status) key that statusSentAt
    // can match.
    uint16_t status = VEK_STATUS_ONLINE;

private:
    void receive();
    void onFrame(uint16_t id, const uint8_t* data, size_t size);
    // A sent frame awaiting its ack: the framed bytes, which also carry the sequence; the Sim time
    // of the last send; and the resend count that resendStep uses.
    struct Pending {
        std::vector<uint8_t> frame;
        uint32_t lastSent, resends;
    };
    asio::ip::udp::socket socket_;
    Sim& sim_;
    // Reused by every receive, which is safe because receive re-arms itself only after the
    // previous datagram has been handled.
    uint8_t buffer_[vekproto::kMaxDatagram + 16];
    // Remembers delivered sequence numbers, so a retransmitted copy is acknowledged again but not
    // handled twice.
    vekproto::RecentWindow recent_;
    // Every simulated client is a process of its own, with its own counter.
    vekproto::SequenceCounter sequence_;
    std::vector<Pending> pending_;
    Clock::time_point loginStart_;
};

// Drives all clients on one io_context. loginMore starts log-ins within the window, onLoggedIn
// sends each notify list and opens the steady phase once every log-in has an answer, and step runs
// every 10 ms for resends, random traffic and the final shutdown.
class Sim {
public:
    Sim(asio::io_context& io, const Options& o) : io(io), opt(o), timer(io) {}
    // Truncated to whole milliseconds since start. run resets start just before the first log-in.
    uint32_t nowMs() const { return (uint32_t)msSince(start); }
    void run();
    void loginMore();
    void onLoggedIn(Client& c);
    void beginSteady();
    void step();

    asio::io_context& io;
    Options opt;
    asio::steady_timer timer;
    Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<Client>> clients;
    Stats stats;
    // nextLogin is the index of the next client to start. inFlight counts started log-ins that
    // have had no answer yet.
    uint32_t nextLogin = 0, inFlight = 0;
    // allIn is when the steady phase began, and log-ins per second are measured from start to it.
    Clock::time_point allIn, steadyEnd;
    // done makes the end-of-run step branch run once, so the settle timer is armed only once.
    bool steady = false, done = false;
    double steadyCpu = 0; // the server's CPU seconds over the steady phase
    // When each user's current status went out, to time its arrival at the listeners.
    std::map<std::pair<uint32_t, uint16_t>, Clock::time_point> statusSentAt;
    // A fixed seed, so runs with the same settings and standard library pick the same clients.
    std::mt19937 rng{12345};
};

// Each client binds its own ephemeral port on loopback, so the server sees a separate peer per
// client. connect lets send go without an endpoint and keeps datagrams from other addresses out of
// receive.
Client::Client(asio::io_context& io, Sim& sim, uint32_t i)
    : uid(sim.opt.firstUid + i), index(i), socket_(io), sim_(sim) {
    socket_.open(asio::ip::udp::v4());
    socket_.bind(asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    socket_.connect(asio::ip::udp::endpoint(asio::ip::make_address_v4(sim.opt.host), sim.opt.port));
}

// Log-in is a two-step exchange: P_VERSION, then P_LOGIN once P_VERSION_OK arrives. loginStart_
// times both steps together. The receive loop is armed before the first send.
void Client::start() {
    loginStart_ = Clock::now();
    receive();
    VEK_VERSION v = {VEK_CURRENT_BUILD};
    send(P_VERSION, &v, sizeof v);
}

// Send errors are ignored, because the kept copy is sent again by tick until it is acknowledged or
// the client gives up. lastSent is in Sim milliseconds, the same scale tick passes to resendStep.
void Client::send(uint16_t id, const void* data, size_t size) {
    Pending p{std::vector<uint8_t>(vekproto::frameSize(size, true)), sim_.nowMs(), 0};
    vekproto::frameWrite(p.frame.data(), id, data, size, true, sequence_.next());
    asio::error_code error;
    socket_.send(asio::buffer(p.frame), 0, error);
    // A P_CLOSE is never acknowledged.
    if (id != P_CLOSE) pending_.push_back(std::move(p));
}

// On GiveUp, the whole client drops all of its pending frames, goes offline and is counted once in
// givenUp. Otherwise each frame whose resend is due goes out again with a fresh lastSent.
void Client::tick(uint32_t now) {
    for (size_t i = 0; i < pending_.size(); i++) {
        auto action = vekproto::resendStep(now, pending_[i].lastSent, pending_[i].resends);
        if (action == vekproto::ResendAction::GiveUp) {
            sim_.stats.givenUp++;
            pending_.clear();
            online = false;
            return;
        }
        if (action == vekproto::ResendAction::Resend) {
            pending_[i].lastSent = now;
            sim_.stats.retransmits++;
            asio::error_code error;
            socket_.send(asio::buffer(pending_[i].frame), 0, error);
        }
    }
}

void Client::receive() {
    socket_.async_receive(asio::buffer(buffer_), [this](const asio::error_code& error, size_t n) {
        // An error ends this client's receive loop, because it is not re-armed.
        if (error) return;
        vekproto::CutFrame cut = vekproto::frameCut(buffer_, n);
        if (cut.result == vekproto::CutResult::Frame) {
            // The body must hold at least the 16-bit sequence being acknowledged. Only the first
            // pending frame with that sequence is removed.
            if (cut.id == vekproto::kFrameAck && cut.length >= 2) {
                uint16_t seq = vekproto::frameGet16(cut.body);
                auto it = std::find_if(pending_.begin(), pending_.end(), [seq](const Pending& p) {
                    return vekproto::frameSequence(p.frame.data()) == seq;
                });
                if (it != pending_.end()) pending_.erase(it);
            } else if (cut.id != vekproto::kFrameRemoteClose) {
                auto body = vekproto::datagramSplit(cut.body, cut.length);
                if (body.valid) {
                    uint8_t ack[6];
                    // The first two body bytes are echoed back in a six-byte kFrameAck frame.
                    // These are the same field this client reads from the acks it gets.
                    vekproto::frameWrite(ack, vekproto::kFrameAck, cut.body, 2, false);
                    asio::error_code e;
                    socket_.send(asio::buffer(ack), 0, e);
                    // The ack goes out even for a duplicate, since the earlier ack may have been
                    // lost. Only the first copy reaches onFrame.
                    if (vekproto::recentSeenOrRemember(recent_, body.sequence))
                        sim_.stats.duplicates++;
                    else
                        onFrame(cut.id, body.payload, body.size);
                }
            }
        }
        receive();
    });
}

void Client::onFrame(uint16_t id, const uint8_t* data, size_t size) {
    Stats& st = sim_.stats;
    if (id == P_VERSION_OK) {
        VEK_LOGIN login = {};
        login.uid = uid;
        // login is zeroed and at most size-1 bytes are copied, so the password field always ends
        // in a zero byte.
        strncpy(login.pw, sim_.opt.password.c_str(), sizeof login.pw - 1);
        // A nominal port reported to the server and never bound here. For example, index 1234
        // gives 5234.
        login.dwPort = 5000 + index % 1000;
        login.wStatus = VEK_STATUS_ONLINE;
        send(P_LOGIN, &login, sizeof login);
    } else if (id == P_LOGIN_OK) {
        st.login.push_back(msSince(loginStart_));
        online = true;
        sim_.onLoggedIn(*this);
    } else if (id == P_LOGIN_FAILED) {
        st.loginFailed++;
        // A refusal frees a slot in the log-in window, so the next client can start.
        sim_.inFlight--;
        sim_.loginMore();
    } else if (id == P_USER_STATUS && size >= sizeof(VEK_PRESENCE)) {
        VEK_PRESENCE p;
        memcpy(&p, data, sizeof p);
        auto it = sim_.statusSentAt.find({p.uid, p.wStatus});
        if (it != sim_.statusSentAt.end()) {
            st.statusHeard++;
            st.fanout.push_back(msSince(it->second));
        }
    } else if (id == P_MESSAGE && size >= sizeof(VEK_RELAY_HEADER)) {
        st.messagesHeard++;
    }
}

// Starts clients in index order while fewer than loginWindow await an answer. For example, a
// window of 200 with 1000 users starts clients 0..199, then one more per answer.
void Sim::loginMore() {
    while (inFlight < opt.loginWindow && nextLogin < clients.size()) {
        inFlight++;
        clients[nextLogin++]->start();
    }
}

void Sim::onLoggedIn(Client& c) {
    stats.loggedIn++;
    inFlight--;
    // The next `contacts` users after this one are on its list.
    std::vector<uint8_t> list(vekNotifyListSize(0));
    uint32_t n = 0;
    std::vector<uint8_t> packet;
    // The contacts are the next users in a ring. With 1000 users, index 995 and 10 contacts, they
    // are the offsets 996..999 and 0..5 from firstUid. parse requires contacts < users, so no user
    // lists itself. With zero contacts, no packet is sent.
    for (uint32_t k = 1; k <= opt.contacts; k++) {
        uint32_t contact = opt.firstUid + (c.index + k) % opt.users;
        if (packet.empty()) packet.assign(sizeof(VEK_LIST_HEADER), 0);
        // Each uid is appended as 4 bytes in host byte order after the zeroed header.
        packet.insert(packet.end(), (uint8_t*)&contact, (uint8_t*)&contact + 4);
        // A packet is sent at VEK_NOTIFY_MAX entries or at the last contact. Its first byte holds
        // the entry count, and 4 zero bytes follow the uids.
        if (++n == VEK_NOTIFY_MAX || k == opt.contacts) {
            packet[0] = (uint8_t)n;
            packet.insert(packet.end(), 4, 0);
            c.send(P_NOTIFY_LIST, packet.data(), packet.size());
            packet.clear();
            n = 0;
        }
    }
    // The steady phase starts once every client has had a log-in answer. beginSteady ignores
    // repeat calls.
    if (stats.loggedIn + stats.loginFailed == clients.size()) beginSteady();
    loginMore();
}

// Samples the server's CPU total at the start. step later turns steadyCpu into the difference over
// the phase.
void Sim::beginSteady() {
    if (steady) return;
    allIn = Clock::now();
    steady = true;
    steadyEnd = allIn + std::chrono::seconds(opt.seconds);
    steadyCpu = cpuSeconds(opt.serverPid);
}

void Sim::step() {
    uint32_t now = nowMs();
    // A client's log-in gives up after 30 seconds; the run goes on with those that made it.
    if (!steady && now > 60000) beginSteady();
    for (auto& c : clients)
        if (c->online || nextLogin > c->index) c->tick(now);
    if (steady && Clock::now() < steadyEnd) {
        // Each online user changes status about every statusEvery seconds and sends a message
        // about every messageEvery seconds; the loop runs every 10 ms.
        std::uniform_int_distribution<uint32_t> pick(0, (uint32_t)clients.size() - 1);
        // Sends per 10 ms step. For example, 1000 users with a status change every 10 s gives 1000
        // / 1000 = 1 per step, or 100 a second. 300 users gives 0.3, which is one send every 3 or
        // 4 steps.
        double statusPerStep = (double)clients.size() / (opt.statusEvery * 100.0);
        double messagePerStep = (double)clients.size() / (opt.messageEvery * 100.0);
        // These are static, so fractions carry over from step to step until they add up to a whole
        // send.
        static double statusDebt = 0, messageDebt = 0;
        statusDebt += statusPerStep;
        messageDebt += messagePerStep;
        for (; statusDebt >= 1; statusDebt--) {
            Client& c = *clients[pick(rng)];
            // A pick that lands on an offline client still uses up one unit, so the real rate
            // scales with the share of clients online.
            if (!c.online) continue;
            // Wraps within 500..4999: 4999 goes to 500, and any value below 500, such as the
            // status from log-in, also goes to 500.
            c.status = c.status >= 4999 || c.status < 500 ? 500 : c.status + 1;
            // The time is recorded before the send, so the fan-out latency includes this client's
            // send.
            statusSentAt[{c.uid, c.status}] = Clock::now();
            c.send(P_STATUS, &c.status, 2);
            stats.statusSent++;
        }
        for (; messageDebt >= 1; messageDebt--) {
            Client& c = *clients[pick(rng)];
            if (!c.online) continue;
            // A zeroed header followed by 32 bytes of text, addressed to the next user in the
            // ring. snprintf keeps the text within those 32 bytes.
            uint8_t packet[sizeof(VEK_RELAY_HEADER) + 32] = {};
            VEK_RELAY_HEADER h = {};
            h.wKind = 101;
            h.wLength = 32;
            h.dwFrom = c.uid;
            h.dwTo = opt.firstUid + (c.index + 1) % opt.users;
            memcpy(packet, &h, sizeof h);
            snprintf((char*)packet + sizeof h, 32, "load message from %u", c.uid);
            c.send(P_MESSAGE, packet, sizeof packet);
            stats.messagesSent++;
        }
    } else if (steady && !done) {
        done = true;
        // Let the last packets settle, then log everyone off.
        // Long enough for a datagram lost once to be retransmitted and relayed.
        steadyCpu = cpuSeconds(opt.serverPid) - steadyCpu;
        // The shared_ptr captured in the handler keeps the timer alive after step returns.
        auto settle = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(12));
        settle->async_wait([this, settle](const asio::error_code&) {
            for (auto& c : clients)
                if (c->online) c->send(P_CLOSE, nullptr, 0);
            io.stop();
        });
    }
    // Rearms every 10 ms until io.stop. A cancelled wait reports an error and does not step.
    timer.expires_after(std::chrono::milliseconds(10));
    timer.async_wait([this](const asio::error_code& e) {
        if (!e) step();
    });
}

// CPU seconds the process has used so far (user and system).
double cpuSeconds(int pid) {
    if (!pid) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in /proc/PID/stat can contain spaces or parentheses, so fields are counted
    // from after the last ')'. The text after ") " begins at field 3, so the loop reaches utime at
    // field 14 and stime at field 15, both in clock ticks.
    size_t close = text.rfind(')');
    // An unreadable or missing file gives empty text and 0.
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; i++) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

long rssKb(int pid) {
    if (!pid) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Nearest rank with rounding on a sorted copy. For 5 samples, p 0.5 gives index 2.5, truncated to
// 2, the median; p 0.99 gives 4.46, so index 4; p 1.0 is the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5))];
}

void Sim::run() {
    // Memory is sampled before any client exists, as the baseline for the per-user figure.
    long rssBefore = rssKb(opt.serverPid);
    for (uint32_t i = 0; i < opt.users; i++) clients.push_back(std::make_unique<Client>(io, *this, i));
    // start is reset after the sockets are created, so creating them is not counted in the log-in
    // time.
    start = Clock::now();
    loginMore();
    step();
    long rssOnline = 0;
    asio::steady_timer probe(io);
    // Every 500 ms this keeps the largest server RSS seen since the steady phase began. Capturing
    // by reference holds only while io.run below is running.
    std::function<void()> watchRss = [&]() {
        probe.expires_after(std::chrono::milliseconds(500));
        probe.async_wait([&](const asio::error_code& e) {
            if (e) return;
            if (steady) rssOnline = std::max(rssOnline, rssKb(opt.serverPid));
            watchRss();
        });
    };
    watchRss();
    // Returns once the settle handler stops io.
    io.run();
    double loginSeconds = std::chrono::duration<double>(allIn - start).count();
    printf("users                %u (logged in %u, refused %u, given up %u)\n", opt.users,
           stats.loggedIn, stats.loginFailed, stats.givenUp);
    printf("log-ins per second   %.0f (all in after %.2f s; log-in p50 %.1f ms, p99 %.1f ms)\n",
           loginSeconds > 0 ? stats.loggedIn / loginSeconds : 0.0, loginSeconds,
           percentile(stats.login, 0.5), percentile(stats.login, 0.99));
    printf("status changes       %llu sent, %llu listener deliveries timed\n",
           (unsigned long long)stats.statusSent, (unsigned long long)stats.statusHeard);
    printf("fan-out latency      p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
           percentile(stats.fanout, 0.5), percentile(stats.fanout, 0.99),
           percentile(stats.fanout, 1.0));
    printf("relayed messages     %llu sent, %llu received, %lld lost\n",
           (unsigned long long)stats.messagesSent, (unsigned long long)stats.messagesHeard,
           (long long)stats.messagesSent - (long long)stats.messagesHeard);
    printf("retransmissions      %llu, duplicates suppressed %llu\n",
           (unsigned long long)stats.retransmits, (unsigned long long)stats.duplicates);
    // For example, 5 CPU seconds over a 20 s phase prints 25%.
    if (opt.serverPid)
        printf("server CPU           %.0f%% of one core over the %u s steady phase\n",
               100.0 * steadyCpu / opt.seconds, opt.seconds);
    if (opt.serverPid)
        printf("server memory        %ld KiB before, %ld KiB online: %.2f KiB per online user\n",
               rssBefore, rssOnline,
               stats.loggedIn ? (double)(rssOnline - rssBefore) / stats.loggedIn : 0.0);
}

bool parse(int argc, char** argv, Options& o) {
    // Arguments are read as key/value pairs. A trailing key with no value is caught by the argc
    // check at the end.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        // Non-numeric text gives 0.
        auto num = [&]() { return (uint32_t)std::strtoul(v.c_str(), nullptr, 10); };
        if (k == "--server") {
            size_t colon = v.rfind(':');
            if (colon == std::string::npos) return false;
            o.host = v.substr(0, colon);
            o.port = (uint16_t)std::atoi(v.c_str() + colon + 1);
        } else if (k == "--first-uid") o.firstUid = num();
        else if (k == "--users") o.users = num();
        else if (k == "--password") o.password = v;
        else if (k == "--contacts") o.contacts = num();
        else if (k == "--seconds") o.seconds = num();
        else if (k == "--status-every") o.statusEvery = std::max(1u, num());
        else if (k == "--message-every") o.messageEvery = std::max(1u, num());
        else if (k == "--login-window") o.loginWindow = std::max(1u, num());
        else if (k == "--server-pid") o.serverPid = (int)num();
        else return false;
    }
    // Requires a password, at least one user and fewer contacts than users.
    return argc % 2 == 1 && o.users > 0 && !o.password.empty() && o.contacts < o.users;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        fprintf(stderr, "usage: vekload --server HOST:PORT --first-uid UID --users N --password PW\n"
                        "               [--contacts K] [--seconds S] [--status-every S]\n"
                        "               [--message-every S] [--login-window N] [--server-pid PID]\n");
        // Exit code 2 means bad usage and 1 means an exception, such as a failed socket open, bind
        // or connect.
        return 2;
    }
    try {
        asio::io_context io;
        Sim sim(io, o);
        sim.run();
    } catch (const std::exception& e) {
        fprintf(stderr, "vekload: %s\n", e.what());
        return 1;
    }
    return 0;
}
