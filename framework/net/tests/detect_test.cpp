// Network detection: the Windows family, a name look-up reported to a window, and dial-up links.
// Cases that create links or look up names that must fail run this program again inside a network
// namespace of its own (loopback only), so nothing leaves the machine.
#include "support/owner_window.h"
#include "support/recorder.h"
#include "support/tunnel.h"

#include "vekdetect.h"

#include <vektest_support.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The child run inside the network namespace has this variable set; DetectIsolated::SetUp skips
// unless it is present.
const char* kInsideVariable = "VEK2_DETECT_ISOLATED";

// Each case sets VEK2_WINDOWS and checks the family, the record size and the version filled in.
// For example, "me" gives VEK_OS_98 with 4.90 in the short OSVERSIONINFO. An unknown setting gives
// the same answer as no setting.
TEST(OSInfo, TellsTheFamilyOfTheReportedWindows) {
    struct Case {
        const char* what;
        const char* setting; // VEK2_WINDOWS; null: the default
        int family;
        DWORD size; // the record form the answer came in
        DWORD major, minor;
    };
    const Case kCases[] = {
        {"default", NULL, VEK_OS_NT, sizeof(OSVERSIONINFOEX), 5, 1},
        {"Windows 95", "95", VEK_OS_95, sizeof(OSVERSIONINFO), 4, 0},
        {"Windows 98", "98", VEK_OS_98, sizeof(OSVERSIONINFO), 4, 10},
        {"Windows Me", "me", VEK_OS_98, sizeof(OSVERSIONINFO), 4, 90},
        {"Windows NT 4", "nt4", VEK_OS_NT, sizeof(OSVERSIONINFO), 4, 0},
        {"Windows 2000", "2000", VEK_OS_NT, sizeof(OSVERSIONINFOEX), 5, 0},
        {"a setting the layer does not know", "os/2", VEK_OS_NT, sizeof(OSVERSIONINFOEX), 5, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.setting) {
            setenv("VEK2_WINDOWS", c.setting, 1);
        } else {
            unsetenv("VEK2_WINDOWS");
        }
        OSVERSIONINFOEX info = {};
        EXPECT_EQ(vekOSInfo(&info), c.family);
        EXPECT_EQ(info.dwOSVersionInfoSize, c.size);
        EXPECT_EQ(info.dwMajorVersion, c.major);
        EXPECT_EQ(info.dwMinorVersion, c.minor);
    }
    // Cleared so that later tests see the default answer.
    unsetenv("VEK2_WINDOWS");
    EXPECT_EQ(vekOSInfo(NULL), VEK_OS_UNKNOWN);
}

using DetectLAN = SockTest;

TEST_F(DetectLAN, NameThatResolvesReachesTheOwnerWithItsTag) {
    OwnerWindow owner;
    ASSERT_TRUE(vekDetectLAN(owner.hwnd(), kOwnerMsg, 31, "localhost"));
    ASSERT_TRUE(owner.pumpUntil([](const auto& heard) { return !heard.empty(); }));
    ASSERT_EQ(OwnerWindow::kinds, std::vector<WPARAM>{NM_SOCK_ASYNC});
    Heard h = Recorder::the().all()[0];
    EXPECT_EQ(h.id, 31u);
    ASSERT_EQ(h.data.size(), sizeof(SOCKADDR_IN));
    const SOCKADDR_IN* addr = (const SOCKADDR_IN*)h.data.data();
    EXPECT_EQ(ntohs(addr->sin_port), 80);
    EXPECT_EQ(ntohl(addr->sin_addr.s_addr), 0x7F000001u);
}

// The second call takes over from the first, so only tag 2 may be heard.
TEST_F(DetectLAN, TwoCallsInARowReachTheOwnerOnce) {
    OwnerWindow owner;
    ASSERT_TRUE(vekDetectLAN(owner.hwnd(), kOwnerMsg, 1, "localhost"));
    ASSERT_TRUE(vekDetectLAN(owner.hwnd(), kOwnerMsg, 2, "localhost"));
    ASSERT_TRUE(owner.pumpUntil([](const auto& heard) { return !heard.empty(); }));
    // Whatever the first look-up does, its socket is not the detection's any more.
    syncSocketThread();
    // This pump runs after the socket thread has been synced, so any late message from the first
    // look-up would already be queued and would show in the count below.
    owner.pumpUntil([](const auto&) { return true; });
    auto heard = Recorder::the().all();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, 2u);
}

class DetectIsolated : public SockTest {
protected:
    void SetUp() override {
        if (!getenv(kInsideVariable)) GTEST_SKIP() << "runs inside its own network namespace only";
        SockTest::SetUp();
    }
};

// A name that cannot resolve, and also the default host used when null is passed, arrives as
// NM_SOCK_ERROR carrying the resolver thread's info text. The 30-second limit leaves room for a
// slow failing look-up.
TEST_F(DetectIsolated, NameThatDoesNotResolveIsAnErrorOnTheSocket) {
    const char* kHosts[] = {"nosuchhost.vek2.invalid", NULL}; // null: the default host
    for (const char* host : kHosts) {
        SCOPED_TRACE(host ? host : "default host");
        Recorder::the().clear();
        OwnerWindow owner;
        ASSERT_TRUE(vekDetectLAN(owner.hwnd(), kOwnerMsg, 5, host));
        ASSERT_TRUE(owner.pumpUntil([](const auto& heard) { return !heard.empty(); }, 30000));
        ASSERT_EQ(OwnerWindow::kinds, std::vector<WPARAM>{NM_SOCK_ERROR});
        EXPECT_EQ(Recorder::the().all()[0].info, "gSockAsyncResolveProc()");
    }
}

// Each count is asked twice in a row to check that an immediate second call agrees. A link that is
// up without carrier counts for nothing. Leaving the block removes both tunnels, so the answer
// returns to 0.
TEST_F(DetectIsolated, DialupIsAPointToPointLinkThatIsUp) {
    EXPECT_EQ(vekDetectDialup(), 0) << "loopback is no dial-up link";
    EXPECT_EQ(vekDetectDialup(), 0) << "and again at once";
    {
        PeerTunnel coming("vekppp0", false);
        ASSERT_TRUE(coming.ok());
        EXPECT_EQ(vekDetectDialup(), 0) << "up but without carrier";
        PeerTunnel link("vekppp1", true);
        ASSERT_TRUE(link.ok());
        EXPECT_EQ(vekDetectDialup(), 1) << "the second of two links carries traffic";
        EXPECT_EQ(vekDetectDialup(), 1);
    }
    EXPECT_EQ(vekDetectDialup(), 0) << "the links are gone";
}

// Runs only the DetectIsolated cases again in a fresh namespace with the marker variable set; a
// status of 0 means they all passed there.
TEST(DetectNamespace, RunInTheirOwnNetworkNamespace) {
    if (!vektest::networkNamespacesAllowed())
        GTEST_SKIP() << "no permission to create a network namespace";
    vektest::NamespaceRun run =
        vektest::rerunInNetworkNamespace(kInsideVariable, "1", "DetectIsolated.*");
    EXPECT_EQ(run.status, 0) << run.log;
}

} // namespace
