// The proxy record and the calls that work on it directly: its layout, the reply texts, the
// results of starting an exchange, single steps, the extra settings and the clean-up.
#include "support/proxy_support.h"

#include <vektest_support.h>

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

// Offsets as they fall on a build whose pointers are kPtr bytes: four-byte fields first, then the
// pointers and addresses in the documented order. With kPtr == 4 this is the 60-byte record.
constexpr size_t alignUp(size_t at, size_t to) {
    // Rounds up to the next multiple of to, so alignUp(60, 8) = (60 + 7) / 8 * 8 = 64, while a
    // value already aligned stays as it is: alignUp(52, 4) = 52.
    return (at + to - 1) / to * to;
}
constexpr size_t kPtr = sizeof(void*);
// Two four-byte fields (8), the two pointers, then two 16-byte addresses (32): 48 with four-byte
// pointers, 56 with eight-byte ones.
constexpr size_t kVersionAt = 8 + 2 * kPtr + 32;
// With eight-byte pointers the field after dwVersion ends at 60 and the user pointer is padded to
// 64; with four-byte pointers 52 is already aligned and no padding appears.
constexpr size_t kUserAt = alignUp(kVersionAt + 4, kPtr);

// Checks each field's offset and size against the layout the record must keep, so a reordered or
// resized field is caught by name rather than by a wrong total.
TEST(SocksRecord, FieldsLieInTheDocumentedOrder) {
    struct Field {
        const char* name;
        size_t offset;
        size_t expected;
        size_t size;
        size_t expectedSize;
    };
    const Field fields[] = {
        {"nConnType", offsetof(VEK_PROXY, nConnType), 0, sizeof(int), 4},
        {"dwState", offsetof(VEK_PROXY, dwState), 4, sizeof(DWORD), 4},
        {"pControl", offsetof(VEK_PROXY, pControl), 8, sizeof(PVEK_SOCKET), kPtr},
        {"pOwner", offsetof(VEK_PROXY, pOwner), 8 + kPtr, sizeof(PVEK_SOCKET), kPtr},
        {"addrDest", offsetof(VEK_PROXY, addrDest), 8 + 2 * kPtr, sizeof(SOCKADDR_IN), 16},
        {"addrProxy", offsetof(VEK_PROXY, addrProxy), 24 + 2 * kPtr, sizeof(SOCKADDR_IN), 16},
        {"dwVersion", offsetof(VEK_PROXY, dwVersion), kVersionAt, sizeof(DWORD), 4},
        {"szUser", offsetof(VEK_PROXY, szUser), kUserAt, sizeof(LPSTR), kPtr},
        {"szPassword", offsetof(VEK_PROXY, szPassword), kUserAt + kPtr, sizeof(LPSTR), kPtr},
    };
    // The field name is streamed into each failure so the report points at the field that moved.
    for (const Field& f : fields) {
        EXPECT_EQ(f.offset, f.expected) << f.name;
        EXPECT_EQ(f.size, f.expectedSize) << f.name;
    }
    // The record ends after the two string pointers, rounded to pointer size: 60 on a four-byte
    // build and alignUp(80, 8) = 80 on an eight-byte one.
    EXPECT_EQ(sizeof(VEK_PROXY), alignUp(kUserAt + 2 * kPtr, kPtr));
    // The fixed 60-byte size can only be checked where pointers are four bytes.
    if (kPtr == 4) {
        EXPECT_EQ(sizeof(VEK_PROXY), 60u);
    }
}

// Connection types count from 1, while states, start results and step results count from 0, so the
// same number means different things depending on which field or return value holds it.
TEST(SocksRecord, ConstantsKeepTheirDocumentedValues) {
    const struct {
        const char* name;
        long value;
        long expected;
    } constants[] = {
        {"connect", VEK_PROXY_CONNECT, 1},
        {"listen", VEK_PROXY_LISTEN, 2},
        {"datagram", VEK_PROXY_DATAGRAM, 3},
        {"start", VEK_PROXY_START, 0},
        {"method sent", VEK_PROXY_METHOD_SENT, 1},
        {"command sent", VEK_PROXY_COMMAND_SENT, 3},
        {"established", VEK_PROXY_ESTABLISHED, 5},
        {"failed", VEK_PROXY_FAILED, 6},
        {"refused", VEK_PROXY_REFUSED, 7},
        {"started", VEK_PROXY_STARTED, 0},
        {"bad type", VEK_PROXY_BAD_TYPE, 1},
        {"no proxy host", VEK_PROXY_NO_PROXY_HOST, 2},
        {"no destination", VEK_PROXY_NO_DESTINATION, 3},
        {"bad version", VEK_PROXY_BAD_VERSION, 4},
        {"step ok", VEK_PROXY_STEP_OK, 0},
        {"step refused", VEK_PROXY_STEP_REFUSED, 1},
        {"step error", VEK_PROXY_STEP_ERROR, 2},
    };
    for (const auto& c : constants)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // This text is the info that accompanies an error reported to the owner, as checked in the
    // failed-reply test below.
    EXPECT_STREQ(VEK_PROXY_REPLY_ERROR, "Proxy Command Error Reply");
}

// Codes 0 to 8 and 90 to 93 have their own texts; the neighbours 9, 89 and 94, plus 12, 255 and
// -1, probe that anything outside those two ranges falls back to the unknown text.
TEST(SocksReplyText, EveryCodeHasItsText) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "General SOCKS Server failure"},
        {2, "Security Error, user not allowed to use this socks server"},
        {3, "Network Error, Network unreachable"},
        {4, "Host Error, Host unreachable"},
        {5, "Connection Error, Connection was refused by Destination"},
        {6, "TTL Expired"},
        {7, "Command not supported by SOCKS Server (SOCKS Server is not RFC Compliant)"},
        {8, "Address type not supported by SOCKS Server (Server is not RFC Compliant)"},
        {9, "Unknown Error"},
        {12, "Unknown Error"},
        {89, "Unknown Error"},
        {90, "No error, Access granted"},
        {91, "Access rejected by SOCKS4 Server"},
        {92, "Access rejected because server can't ident user"},
        {93, "Access rejected because client and server userid does not match"},
        {94, "Unknown Error"},
        {255, "Unknown Error"},
        {-1, "Unknown Error"},
    };
    for (const auto& c : cases) {
        LPCSTR text = vekProxyReplyText(c.code);
        // ASSERT stops the case before EXPECT_STREQ compares a null pointer.
        ASSERT_NE(text, nullptr) << c.code;
        EXPECT_STREQ(text, c.text) << c.code;
    }
}

// A zero-filled record as the socket layer allocates it, freed through the clean-up.
struct Record {
    // Zeroing first matches the socket layer's allocation, and the destructor's clean-up must then
    // cope both with a filled record and with one a test has already cleaned.
    Record() { memset(&rec, 0, sizeof rec); }
    ~Record() { vekProxyClean(&rec); }
    VEK_PROXY rec;
};

// Scans every byte, padding included, so a clean-up that left any field or gap non-zero fails the
// check.
bool allZero(const VEK_PROXY& rec) {
    const BYTE* p = (const BYTE*)&rec;
    for (size_t i = 0; i < sizeof rec; i++) {
        if (p[i]) return false;
    }
    return true;
}

// Null and empty strings both end as a null field, while the version is stored as given, even 0.
TEST(SocksSetExt, CopiesTheStringsAndLeavesEmptyOnesNull) {
    const struct {
        const char* user;
        const char* password;
        DWORD version;
    } cases[] = {
        {"alice", "secret", 4}, {"bob", NULL, 5}, {"", "", 4}, {NULL, NULL, 5}, {NULL, "pw", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.user ? c.user : "(null)") << "/"
                                        << (c.password ? c.password : "(null)"));
        Record r;
        // The strings are copied into buffers the test owns, so they can be overwritten after the
        // call to prove the record kept its own copies.
        std::string user = c.user ? c.user : "";
        std::string password = c.password ? c.password : "";
        vekProxySetExt(c.user ? user.c_str() : NULL, c.password ? password.c_str() : NULL,
                       c.version, &r.rec);
        user.assign(user.size(), 'x'); // the record must hold copies, not the caller's buffers
        password.assign(password.size(), 'x');
        EXPECT_EQ(r.rec.dwVersion, c.version);
        // EXPECT_STREQ accepts NULL on both sides, so the expected value is NULL exactly when the
        // input was null or empty.
        EXPECT_STREQ(r.rec.szUser, c.user && *c.user ? c.user : NULL);
        EXPECT_STREQ(r.rec.szPassword, c.password && *c.password ? c.password : NULL);
    }
}

// Each call replaces both strings, and an empty string clears an earlier value to null rather than
// keeping it.
TEST(SocksSetExt, ReplacesEarlierStrings) {
    Record r;
    vekProxySetExt("first", "one", 5, &r.rec);
    vekProxySetExt("second", "two", 4, &r.rec);
    EXPECT_STREQ(r.rec.szUser, "second");
    EXPECT_STREQ(r.rec.szPassword, "two");
    EXPECT_EQ(r.rec.dwVersion, 4u);
    vekProxySetExt("", "", 5, &r.rec);
    EXPECT_EQ(r.rec.szUser, nullptr);
    EXPECT_EQ(r.rec.szPassword, nullptr);
    EXPECT_EQ(r.rec.dwVersion, 5u);
}

// There is nothing to compare; the test passes if the call returns with a null record.
TEST(SocksSetExt, WithoutARecordChangesNothing) {
    vekProxySetExt("u", "p", 5, NULL);
}

class SocksCalls : public ProxyApiTest {};

// Clean must close both sockets, free the strings and leave every byte zero; the test treats a
// FALSE result from vekSockPacketMode as a sign that a socket is closed.
TEST_F(SocksCalls, CleanClosesBothSocketsAndZeroFillsTheRecord) {
    Record r;
    PVEK_SOCKET control = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_UDP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(owner, nullptr);
    vekProxySetExt("user", "password", 4, &r.rec);
    r.rec.pControl = control;
    r.rec.pOwner = owner;
    r.rec.nConnType = VEK_PROXY_DATAGRAM;
    r.rec.dwState = VEK_PROXY_ESTABLISHED;
    // A non-zero proxy address, set alongside the other fields, makes the all-zero check cover the
    // addresses too.
    r.rec.addrProxy = loopbackAddr(1080);

    vekProxyClean(&r.rec);
    EXPECT_TRUE(allZero(r.rec));
    EXPECT_FALSE(vekSockPacketMode(control, TRUE)) << "the control socket is still open";
    EXPECT_FALSE(vekSockPacketMode(owner, TRUE)) << "the owner socket is still open";

    vekProxyClean(&r.rec); // an empty record cleans to itself
    EXPECT_TRUE(allZero(r.rec));
}

struct ConnectCase {
    DWORD version;
    int type;
    int result;
};

// Versions 3, 6 and 7 are rejected as bad versions even when the type is also bad (7 with 9), so
// the version is checked first; version 0 passes that check and the type 4 then fails. No case may
// set pControl or reach the proxy.
TEST_F(SocksCalls, ConnectRejectsBadVersionsAndTypesBeforeTouchingAnything) {
    const ConnectCase cases[] = {
        {3, VEK_PROXY_CONNECT, VEK_PROXY_BAD_VERSION},
        {6, VEK_PROXY_LISTEN, VEK_PROXY_BAD_VERSION},
        {7, 9, VEK_PROXY_BAD_VERSION},
        {0, 4, VEK_PROXY_BAD_TYPE},
        {4, 9, VEK_PROXY_BAD_TYPE},
        {5, 200, VEK_PROXY_BAD_TYPE},
    };
    // One listener serves every case, so accept(0) returning -1 shows that no case opened a
    // connection to it.
    PeerListener proxy;
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " type " << c.type);
        Record r;
        r.rec.dwVersion = c.version;
        PVEK_SOCKET control = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        EXPECT_EQ(vekProxyConnect("127.0.0.1", (WORD)proxy.port(), "127.0.0.1", 80, c.type, &r.rec,
                                  control, owner),
                  c.result);
        // Only the version-0 case shows the rewrite to 5, since the record is changed before the
        // type is rejected.
        if (c.version == 0) {
            EXPECT_EQ(r.rec.dwVersion, 5u) << "0 stands for version 5";
        }
        EXPECT_EQ(r.rec.pControl, nullptr);
        EXPECT_EQ(proxy.accept(0), -1) << "the proxy was contacted";
        vekSockClose(control);
        vekSockClose(owner);
    }
}

// A null proxy host gives NO_PROXY_HOST; the sockets stay the caller's, and the test closes them
// itself.
TEST_F(SocksCalls, ConnectWithoutAProxyHostFailsCleanly) {
    Record r;
    PVEK_SOCKET control = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
    EXPECT_EQ(
        vekProxyConnect(NULL, 1080, "127.0.0.1", 80, VEK_PROXY_CONNECT, &r.rec, control, owner),
        VEK_PROXY_NO_PROXY_HOST);
    vekSockClose(control);
    vekSockClose(owner);
}

// Runs the start and single steps by hand, with the test as the proxy.
class SocksSteps : public SocksCalls {
protected:
    void SetUp() override {
        SocksCalls::SetUp();
        control_ = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        owner_ = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        ASSERT_NE(control_, nullptr);
        ASSERT_NE(owner_, nullptr);
        recordAll(owner_);
        ASSERT_EQ(vekProxyConnect("127.0.0.1", (WORD)proxy_.port(), "127.0.0.1", 4321,
                                  VEK_PROXY_CONNECT, &r_.rec, control_, owner_),
                  VEK_PROXY_STARTED);
        peer_ = std::make_unique<PeerStream>(proxy_.accept());
        ASSERT_TRUE(peer_->ok());
    }
    // The peer is dropped first; the clean-up then closes control_ and owner_, so no test closes
    // them itself.
    void TearDown() override {
        peer_.reset();
        vekProxyClean(&r_.rec); // closes control_ and owner_
        SocksCalls::TearDown();
    }

    PeerListener proxy_;
    Record r_;
    PVEK_SOCKET control_ = NULL;
    PVEK_SOCKET owner_ = NULL;
    std::unique_ptr<PeerStream> peer_;
};

// The zero-filled record asked for version 0, which became 5. The port is stored high byte first:
// 4321 = 0x10E1 gives 16 then 225.
TEST_F(SocksSteps, ConnectFillsTheRecordAndStartsInStateZero) {
    EXPECT_EQ(r_.rec.nConnType, VEK_PROXY_CONNECT);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_START);
    EXPECT_EQ(r_.rec.dwVersion, 5u);
    EXPECT_EQ(r_.rec.pControl, control_);
    EXPECT_EQ(r_.rec.pOwner, owner_);
    EXPECT_EQ(r_.rec.addrDest.sin_family, AF_INET);
    EXPECT_EQ(addressBytes(r_.rec.addrDest), (Bytes{127, 0, 0, 1, 4321 >> 8, 4321 & 0xff}));
    EXPECT_EQ(r_.rec.addrProxy.sin_family, AF_INET);
    EXPECT_EQ(addressBytes(r_.rec.addrProxy), addressBytes(loopbackAddr(proxy_.port())));
}

// The first step sends the greeting 5, 1, 0: version 5, one method, method 0. A reply naming
// method 0xff refuses it, the step closes the control connection (the peer then reads nothing) and
// nothing reaches the owner.
TEST_F(SocksSteps, ARefusedMethodEndsTheExchange) {
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_OK);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_METHOD_SENT);
    EXPECT_EQ(peer_->receive(3), (Bytes{5, 1, 0}));

    ASSERT_TRUE(peer_->send(Bytes{5, 0xff}));
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_REFUSED);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_REFUSED);
    EXPECT_TRUE(peer_->receive(1).empty()) << "the control connection should be closed";
    EXPECT_TRUE(heardOn(owner_).empty());
}

// Once method 0 is accepted the next step sends the command. Reply code 5 then yields a single
// error event for the owner, whose id is the code and whose name is vekProxyReplyText(5).
TEST_F(SocksSteps, AnErrorReplyEndsInTheFailedState) {
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_OK);
    EXPECT_EQ(peer_->receive(3), (Bytes{5, 1, 0}));
    ASSERT_TRUE(peer_->send(Bytes{5, 0}));
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_OK);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_COMMAND_SENT);
    // Version 5, command 1, a zero byte, address type 1, the four address bytes, then the port
    // high byte first: ten bytes in all.
    EXPECT_EQ(peer_->receive(10), (Bytes{5, 1, 0, 1, 127, 0, 0, 1, 4321 >> 8, 4321 & 0xff}));

    ASSERT_TRUE(peer_->send(socks5Reply(5)));
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_ERROR);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_FAILED);
    std::vector<Heard> heard = heardOn(owner_);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, Heard::Error);
    EXPECT_EQ(heard[0].id, 5u);
    EXPECT_EQ(heard[0].name, "Connection Error, Connection was refused by Destination");
    EXPECT_EQ(heard[0].info, VEK_PROXY_REPLY_ERROR);

    // A finished exchange takes no further steps.
    ASSERT_TRUE(peer_->send(socks5Reply(0)));
    // Once failed, a further step returns OK but neither changes the state nor reports to the
    // owner, even though a success reply arrived.
    EXPECT_EQ(vekProxyHandle(control_, &r_.rec), VEK_PROXY_STEP_OK);
    EXPECT_EQ(r_.rec.dwState, (DWORD)VEK_PROXY_FAILED);
    EXPECT_EQ(heardOn(owner_).size(), 1u);
}

// Name look-ups that must fail run in a network namespace of their own (see the last case).
const char* kInsideVariable = "VEK2_PROXY_API_ISOLATED";
// A name that is only used where its look-up has to fail.
const char* kNoSuchHost = "nosuchhost.vek2.test";

// Skips unless the variable is present, which is so only in the child run started by the last
// test.
class SocksIsolated : public SocksCalls {
protected:
    void SetUp() override {
        if (!vektest::hasEnvironment(kInsideVariable)) GTEST_SKIP() << "runs inside its own network namespace only";
        SocksCalls::SetUp();
    }
};

// An unresolvable proxy gives NO_PROXY_HOST and an unresolvable destination gives NO_DESTINATION;
// in neither case is the listener contacted.
TEST_F(SocksIsolated, ConnectReportsHostsThatCannotBeResolved) {
    const struct {
        const char* proxyHost;
        const char* destHost;
        int result;
    } cases[] = {
        {kNoSuchHost, "127.0.0.1", VEK_PROXY_NO_PROXY_HOST},
        {"127.0.0.1", kNoSuchHost, VEK_PROXY_NO_DESTINATION},
    };
    PeerListener proxy;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.proxyHost << " -> " << c.destHost);
        Record r;
        PVEK_SOCKET control = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, VEK_SOCK_DIRECT);
        EXPECT_EQ(vekProxyConnect(c.proxyHost, (WORD)proxy.port(), c.destHost, 80,
                                  VEK_PROXY_CONNECT, &r.rec, control, owner),
                  c.result);
        EXPECT_EQ(proxy.accept(0), -1) << "the proxy was contacted";
        vekSockClose(control);
        vekSockClose(owner);
    }
}

// Here the failure arrives through the socket layer: a socket created without VEK_SOCK_DIRECT goes
// through the proxy, and the look-up failure must reach its owner as WSAHOST_NOT_FOUND with some
// info text and no connect event.
TEST_F(SocksIsolated, AnUnresolvableProxyIsReportedToTheOwner) {
    vekSockSetProxy(TRUE, kNoSuchHost, 1080);
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    vekSockNotify(owner, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    SOCKADDR_IN dest = loopbackAddr(80);
    vekSockConnect(owner, &dest);
    ASSERT_TRUE(waitError(owner, 30000));
    Heard error = Recorder::the().of(Heard::Error)[0];
    EXPECT_EQ(error.id, (DWORD)WSAHOST_NOT_FOUND);
    EXPECT_FALSE(error.info.empty());
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
    vekSockClose(owner);
}

// The setting holds at most 255 characters; a longer name is no valid proxy, and the owner learns
// that its connection cannot be made.
TEST_F(SocksIsolated, AProxyNameLongerThanTheSettingHoldsEndsInAnError) {
    // 300 letters plus ".test" make 305 characters, past the 255 the setting holds.
    std::string name = std::string(300, 'a') + ".test";
    vekSockSetProxy(TRUE, name.c_str(), 1080);
    PVEK_SOCKET owner = vekSockCreate(VEK_SOCK_TCP, VEK_SOCK_NORMAL, 0);
    ASSERT_NE(owner, nullptr);
    recordAll(owner);
    vekSockNotify(owner, VEK_SOCK_READ | VEK_SOCK_CONNECT | VEK_SOCK_CLOSE);
    SOCKADDR_IN dest = loopbackAddr(80);
    vekSockConnect(owner, &dest);
    ASSERT_TRUE(waitError(owner, 30000));
    EXPECT_EQ(eventsOn(owner, VEK_SOCK_CONNECT), 0u);
    vekSockClose(owner);
}

// Reruns the SocksIsolated tests in a child in a new network namespace with the variable set to
// "1". A status of 0 means they all passed; otherwise the child's log is shown. The test is
// skipped where namespaces cannot be created.
TEST(SocksApiIsolated, RunInTheirOwnNetworkNamespace) {
    if (!vektest::networkNamespacesAllowed())
        GTEST_SKIP() << "no permission to create a network namespace";
    vektest::NamespaceRun run =
        vektest::rerunInNetworkNamespace(kInsideVariable, "1", "SocksIsolated.*");
    EXPECT_EQ(run.status, 0) << run.log;
}

} // namespace
