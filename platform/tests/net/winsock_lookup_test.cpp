// Name look-ups that fail. Each case runs this program again inside a network namespace of its own
// (loopback only, its own resolver configuration), so no query can leave the machine: one where a
// name server denies every name (host not found, 11001) and one where no name server answers
// (try again, 11002).
#include "support/winsock_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace wstest;

namespace {

const char* kCaseVariable = "VEK2_LOOKUP_CASE";

using NameLookupInside = WinsockTest;

// Runs inside the namespace only; the outer test below starts it.
TEST_F(NameLookupInside, FailsWithTheResolversCode) {
    const char* which = std::getenv(kCaseVariable);
    if (!which) GTEST_SKIP() << "runs inside its own network namespace only";
    std::string mode = which;
    if (mode == "deny") {
        ASSERT_TRUE(peer::startDenyingNameServer());
    }
    EXPECT_EQ(gethostbyname("nosuchhost.vek2.test"), nullptr);
    EXPECT_EQ(WSAGetLastError(), mode == "deny" ? WSAHOST_NOT_FOUND : WSATRY_AGAIN);
    EXPECT_NE(gethostbyname("localhost"), nullptr) << "the hosts file still answers";
}

int runInNamespace(const std::string& mode) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vek2-ns-" + mode);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "unshare -n -m sh -c 'ip link set lo up && mount --bind " +
                          (dir / "resolv.conf").string() + " /etc/resolv.conf && " + kCaseVariable +
                          "=" + mode + " exec " + self +
                          " --gtest_filter=NameLookupInside.* >" + (dir / "log").string() +
                          " 2>&1'";
    return std::system(command.c_str());
}

bool namespacesAllowed() {
    return std::system("unshare -n -m true >/dev/null 2>&1") == 0;
}

TEST(NameLookup, DeniedNameIsHostNotFound) {
    if (!namespacesAllowed()) GTEST_SKIP() << "no permission to create a network namespace";
    EXPECT_EQ(runInNamespace("deny"), 0) << "see the log in the temp folder vek2-ns-deny";
}

TEST(NameLookup, SilentResolverIsTryAgain) {
    if (!namespacesAllowed()) GTEST_SKIP() << "no permission to create a network namespace";
    EXPECT_EQ(runInNamespace("silent"), 0) << "see the log in the temp folder vek2-ns-silent";
}

} // namespace
