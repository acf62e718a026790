// Name look-ups that fail. Each case runs this program again inside a network namespace of its own
// (loopback only, its own resolver configuration), so no query can leave the machine: one where a
// name server denies every name (host not found, 11001) and one where no name server answers
// (try again, 11002).
#include "support/winsock_fixture.h"

#include <vektest_support.h>

#include <string>

using namespace wstest;

namespace {

const char* kCaseVariable = "VEK2_LOOKUP_CASE";

using NameLookupInside = WinsockTest;

// Runs inside the namespace only; the outer test below starts it.
TEST_F(NameLookupInside, FailsWithTheResolversCode) {
    if (!vektest::hasEnvironment(kCaseVariable))
        GTEST_SKIP() << "runs inside its own network namespace only";
    std::string mode = vektest::environment(kCaseVariable);
    if (mode == "deny") {
        ASSERT_TRUE(peer::startDenyingNameServer());
    }
    EXPECT_EQ(gethostbyname("nosuchhost.vek2.test"), nullptr);
    EXPECT_EQ(WSAGetLastError(), mode == "deny" ? WSAHOST_NOT_FOUND : WSATRY_AGAIN);
    EXPECT_NE(gethostbyname("localhost"), nullptr) << "the hosts file still answers";
}

// The inner run with its own resolver configuration: a name server on 127.0.0.1, asked once.
vektest::NamespaceRun runInNamespace(const std::string& mode) {
    return vektest::rerunInNetworkNamespace(
        kCaseVariable, mode, "NameLookupInside.*",
        {{"/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n"}});
}

bool namespacesAllowed() {
    return vektest::networkNamespacesAllowed(true);
}

TEST(NameLookup, DeniedNameIsHostNotFound) {
    if (!namespacesAllowed()) GTEST_SKIP() << "no permission to create a network namespace";
    vektest::NamespaceRun run = runInNamespace("deny");
    EXPECT_EQ(run.status, 0) << run.log;
}

TEST(NameLookup, SilentResolverIsTryAgain) {
    if (!namespacesAllowed()) GTEST_SKIP() << "no permission to create a network namespace";
    vektest::NamespaceRun run = runInNamespace("silent");
    EXPECT_EQ(run.status, 0) << run.log;
}

} // namespace
