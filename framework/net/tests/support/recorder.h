// What the socket layer told a test: events, packets and errors in arrival order, recorded by
// handlers on the socket thread and awaited by the test thread.
#pragma once

#include "veksock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct Heard {
    enum Kind { Event, Packet, Error, Accept } kind;
    PVEK_SOCKET sock;
    DWORD id;               // event, packet identifier or error code
    std::vector<BYTE> data; // packet payload
    std::string name;       // error name
    std::string info;       // error description
    PVEK_SOCKET accepted;   // new socket of an accept
    int type;               // accept: the server's type; packet: the recorder's phase then
};

class Recorder {
public:
    static Recorder& the();
    void clear();
    void add(Heard heard);
    std::vector<Heard> all();
    // Waits (real time, as a safety net only) until pred holds over what was heard.
    bool waitFor(const std::function<bool(const std::vector<Heard>&)>& pred, int timeoutMs = 5000);
    size_t count(Heard::Kind kind);
    bool waitCount(Heard::Kind kind, size_t n, int timeoutMs = 5000);
    std::vector<Heard> of(Heard::Kind kind);

    // What packet handlers answer; the handler answers `pauseAnswer` for packets in `pauseIDs`.
    std::vector<DWORD> pauseIDs;
    // A test's own step counter, stamped on each packet as it is heard.
    std::atomic<int> phase{0};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Heard> heard_;
};

// Handlers that record into Recorder::the().
void recordError(PVEK_SOCKET pSock, DWORD dwError, LPCSTR szName, LPCSTR szInfo);
void recordEvent(PVEK_SOCKET pSock, DWORD dwEvent);
BOOL recordPacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData);
void recordAccept(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType);
void recordAll(PVEK_SOCKET pSock);
// An accept handler that records the accept, then serves the new connection: packet mode, every
// notification recorded, read and close selected.
void recordAcceptAndServe(PVEK_SOCKET pServer, PVEK_SOCKET pNew, int nType);

// Starts the layer with its thread for each test and stops it after; records from a clean slate.
class SockTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A datagram socket in packet mode, bound to a port of its own, recording everything, connected to
// 127.0.0.1:peerPort; null on failure.
PVEK_SOCKET connectedDatagram(int peerPort);
// Connects a 127.0.0.1 address.
SOCKADDR_IN loopbackAddr(int port);
// Runs the socket thread's queue twice over, so that a timer due now has run (manual clock).
void syncSocketThread(void);
// Runs `call` on the socket thread and waits for it (at once where there is no socket thread, or
// this is it). What the socket thread writes while it handles events, a proxy exchange above all,
// is read there: read beside it, it could be read half-way through a change.
void runOnSocketThread(const std::function<void()>& call);
template <typename T>
T readOnSocketThread(const std::function<T()>& read) {
    T value{};
    runOnSocketThread([&] { value = read(); });
    return value;
}

// Waits, yielding, until flag is set (real time, as a safety net only). Set with setRelaxed and
// read here without ordering, the flag puts two threads' steps in a fixed order while leaving them
// unordered for ThreadSanitizer: what the layer does on either side is judged as it would be
// between threads that never talk to each other, so a race between the two is reported.
bool waitRelaxed(const std::atomic<bool>& flag, int timeoutMs = 5000);
inline void setRelaxed(std::atomic<bool>& flag) {
    flag.store(true, std::memory_order_relaxed);
}

// Makes one call on a thread of its own; done is set (setRelaxed) once it has returned. The thread
// then stays until the object goes, as its end would order it before what the layer does next.
class OtherThreadCall {
public:
    explicit OtherThreadCall(std::function<void()> call);
    ~OtherThreadCall();
    OtherThreadCall(const OtherThreadCall&) = delete;
    OtherThreadCall& operator=(const OtherThreadCall&) = delete;
    bool waitDone(int timeoutMs = 5000) { return waitRelaxed(done_, timeoutMs); }

private:
    static DWORD WINAPI run(LPVOID pSelf);
    std::function<void()> call_;
    std::atomic<bool> done_{false};
    std::atomic<bool> finish_{false};
    HANDLE thread_;
};

// A thread of the owner's own that makes one call over and over, racing what the socket thread
// does meanwhile, until it is stopped. The constructor returns once the first call has been made.
class RepeatingCaller {
public:
    explicit RepeatingCaller(std::function<void()> call);
    ~RepeatingCaller();
    RepeatingCaller(const RepeatingCaller&) = delete;
    RepeatingCaller& operator=(const RepeatingCaller&) = delete;
    // Ends the calls and waits for the thread; false if it did not end (real time, a safety net).
    bool stop();

private:
    static DWORD WINAPI run(LPVOID pSelf);
    std::function<void()> call_;
    std::atomic<bool> stop_{false};
    HANDLE firstCall_;
    HANDLE thread_;
};
