// Test clients on the framework's socket layer.
#include "messaging.h"

#include "record_text.h"
#include "veksock.h"
#include "vektest.h"

#include <algorithm>
#include <chrono>

namespace {

// dwUser holds the owning TestClient, set in its constructor and zeroed in its destructor, so
// later callbacks find nothing to notify.
TestClient* clientOf(PVEK_SOCKET pSock) { return (TestClient*)pSock->dwUser; }

// Runs on the socket layer's thread, which is why heard() takes the client's mutex.
BOOL onPacket(PVEK_SOCKET pSock, WORD wID, DWORD dwSize, LPBYTE pData) {
    if (TestClient* c = clientOf(pSock)) c->heard(wID, pData, dwSize);
    return TRUE;
}

void onEvent(PVEK_SOCKET pSock, DWORD dwEvent) {
    if (dwEvent == VEK_SOCK_CLOSE)
        if (TestClient* c = clientOf(pSock)) c->heardClose();
}

} // namespace

void MessagingTest::SetUp() {
    ASSERT_TRUE(vekSockInit(TRUE));
    VekTestClockManual(TRUE);
}

void MessagingTest::TearDown() {
    // The clock returns to automatic before the layer is torn down, the reverse of SetUp.
    VekTestClockManual(FALSE);
    vekSockCleanup();
}

// On any failure sock_ stays null, so ok() is false and send() returns false.
TestClient::TestClient(int serverPort) {
    PVEK_SOCKET pSock = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_PACKET, 0);
    if (!pSock) return;
    pSock->dwUser = (DWORD_PTR)this;
    vekSockSetPacketHandler(pSock, onPacket);
    vekSockSetEventHandler(pSock, onEvent);
    SOCKADDR_IN addr;
    // Port 0 lets the system choose the local port. A failure at any step closes the socket, and
    // the client is left without one.
    if (!vekSockListen(pSock, 0) || !vekSockNotify(pSock, VEK_SOCK_READ) ||
        !vekSockResolve("127.0.0.1", (WORD)serverPort, &addr) || !vekSockConnect(pSock, &addr)) {
        vekSockClose(pSock);
        return;
    }
    sock_ = pSock;
}

TestClient::~TestClient() {
    if (sock_) {
        ((PVEK_SOCKET)sock_)->dwUser = 0;
        vekSockClose((PVEK_SOCKET)sock_);
    }
}

int TestClient::localPort() const { return sock_ ? (int)((PVEK_SOCKET)sock_)->dwLocalPort : 0; }

bool TestClient::send(uint16_t id, const void* data, size_t size) {
    return sock_ && vekSockSendPacket((PVEK_SOCKET)sock_, id, data, (DWORD)size, TRUE);
}

// The packet is queued under the lock, and waiters are woken after it is released.
void TestClient::heard(uint16_t id, const uint8_t* data, size_t size) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({id, Bytes(data, data + size)});
    }
    changed_.notify_all();
}

void TestClient::heardClose() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

bool TestClient::closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

bool TestClient::wait(uint16_t id, Packet* out, int timeoutMs) {
    return waitAny({id}, out, timeoutMs);
}

// The predicate is checked on entry and after every wake, and it stores the first matching packet
// in `found`. Packets before it with other identifiers stay queued. On timeout nothing is removed.
bool TestClient::waitAny(std::initializer_list<uint16_t> ids, Packet* out, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::deque<Packet>::iterator found;
    bool ok = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        found = std::find_if(queue_.begin(), queue_.end(), [&](const Packet& p) {
            return std::find(ids.begin(), ids.end(), p.id) != ids.end();
        });
        return found != queue_.end();
    });
    if (!ok) return false;
    if (out) *out = *found;
    queue_.erase(found);
    return true;
}

bool TestClient::has(uint16_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(queue_.begin(), queue_.end(), [id](const Packet& p) { return p.id == id; });
}

std::vector<Packet> TestClient::drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Packet> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
}

// The version exchange is used only as a round-trip marker; see the header.
bool TestClient::sync() {
    VEK_VERSION v = {VEK_CURRENT_BUILD};
    return send(P_VERSION, &v, sizeof v) && wait(P_VERSION_OK);
}

bool TestClient::login(uint32_t uid, const std::string& password, uint16_t status,
                       uint32_t directPort) {
    VEK_VERSION v = {VEK_CURRENT_BUILD};
    if (!send(P_VERSION, &v, sizeof v) || !wait(P_VERSION_OK)) return false;
    VEK_LOGIN login = {};
    login.uid = uid;
    vekproto::fieldSet(login.pw, password);
    login.dwPort = directPort;
    login.wStatus = status;
    if (!send(P_LOGIN, &login, sizeof login)) return false;
    Packet answer;
    // P_LOGIN_FAILED ends the wait at once with false, and uid_ is kept only on success.
    bool ok = waitAny({P_LOGIN_OK, P_LOGIN_FAILED}, &answer) && answer.id == P_LOGIN_OK;
    if (ok) uid_ = uid;
    return ok;
}

uint32_t TestClient::createAccount(const std::string& nick, const std::string& password,
                                   const std::string& email, const std::string& first,
                                   const std::string& last) {
    USER_INFO_STRUCT uis = {};
    vekproto::fieldSet(uis.nick, nick);
    vekproto::fieldSet(uis.pw, password);
    vekproto::fieldSet(uis.szEmail, email);
    vekproto::fieldSet(uis.szFirst, first);
    vekproto::fieldSet(uis.szLast, last);
    Packet p;
    // The reply has to carry at least 4 bytes, which are read as the new account number; otherwise
    // the result is 0.
    if (!send(P_ACCOUNT_CREATE, &uis, sizeof uis) || !wait(P_ACCOUNT_CREATE, &p) || p.data.size() < 4)
        return 0;
    return recordOf<uint32_t>(p);
}

// Layout: the count in byte 0 (cut to 8 bits), the numbers from offset 4 on. For 3 numbers, byte 0
// is 3 and the numbers fill bytes 4 to 15 of a buffer sized by vekNotifyListSize.
void TestClient::notify(const std::vector<uint32_t>& uids) {
    Bytes packet(vekNotifyListSize(uids.size()), 0);
    packet[0] = (uint8_t)uids.size();
    memcpy(packet.data() + 4, uids.data(), uids.size() * 4);
    send(P_NOTIFY_LIST, packet);
}

VEK_AUTH_RECORD authRecord(uint32_t from, const char* nick, uint32_t to, const char* text) {
    VEK_AUTH_RECORD r = {};
    r.dwFrom = from;
    vekproto::fieldSet(r.szNick, nick);
    r.dwTo = to;
    vekproto::fieldSet(r.szText, text);
    return r;
}

Bytes relayedMessage(uint32_t from, uint32_t to, uint16_t kind, const std::string& body) {
    VEK_RELAY_HEADER h = {};
    h.wKind = kind;
    // The length field holds the body size cut to 16 bits.
    h.wLength = (uint16_t)body.size();
    h.dwFrom = from;
    h.dwTo = to;
    Bytes out(sizeof h + body.size());
    memcpy(out.data(), &h, sizeof h);
    if (!body.empty()) memcpy(out.data() + sizeof h, body.data(), body.size());
    return out;
}

void ServerTest::SetUp() {
    MessagingTest::SetUp();
    dir = std::make_unique<TempDir>();
    ASSERT_FALSE(dir->path().empty());
    server = std::make_unique<ServerProcess>(dir->path(), serverOptions());
    // A failed ASSERT returns from SetUp, and the server log is printed to show why.
    ASSERT_TRUE(server->start()) << server->log();
}

void ServerTest::TearDown() {
    // The server process goes first, so it no longer uses the folder when the folder is removed.
    server.reset();
    dir.reset();
    MessagingTest::TearDown();
}

uint32_t ServerTest::account(const std::string& nick, const std::string& password,
                             const std::string& email, const std::string& first,
                             const std::string& last) {
    TestClient c(server->port());
    return c.createAccount(nick, password, email, first, last);
}

std::unique_ptr<TestClient> ServerTest::online(const std::string& nick, uint16_t status) {
    // The account gets the default password "secret", which the log-in below relies on. Failure of
    // either step yields nullptr.
    uint32_t uid = account(nick);
    auto c = std::make_unique<TestClient>(server->port());
    if (!uid || !c->login(uid, "secret", status)) return nullptr;
    return c;
}
