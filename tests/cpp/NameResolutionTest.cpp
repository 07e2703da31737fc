// Tests of the IPv4 name resolution. The tests of a hosts file of our own run in a child
// process of this binary under libnss-wrapper (LD_PRELOAD with NSS_WRAPPER_HOSTS).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/NameResolution.h"

using Mod::Platform::resolveIpv4;

extern char** environ;

namespace {

const std::array<uint8_t, 14> kLoopback = {0, 0, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr const char* kNssWrapper = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";

bool underNssWrapper() {
    const char* flag = std::getenv("MODKEZ_NSS_WRAPPED");
    return flag != nullptr && std::string(flag) == "1";
}

} // namespace

TEST(PlatformNameResolution, SocketLibraryStartsAndStops) {
    EXPECT_TRUE(Mod::Platform::startSocketLibrary());
    Mod::Platform::stopSocketLibrary();
    EXPECT_TRUE(Mod::Platform::startSocketLibrary());
}

TEST(PlatformNameResolution, ResolvesAnIpLiteral) {
    auto r = resolveIpv4(u"127.0.0.1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->address, kLoopback);
    EXPECT_EQ(r->canonicalName, u"127.0.0.1");
    auto other = resolveIpv4(u"192.0.2.77");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->address[2], 192);
    EXPECT_EQ(other->address[5], 77);
}

TEST(PlatformNameResolution, ResolvesLocalhost) {
    auto r = resolveIpv4(u"localhost");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->address[0], 0); // port 0
    EXPECT_EQ(r->address[1], 0);
    EXPECT_EQ(r->address[2], 127);
    EXPECT_FALSE(r->canonicalName.empty());
}

TEST(PlatformNameResolution, RefusesWhatCannotBeLookedUp) {
    Mod::Platform::setLastError(0);
    EXPECT_FALSE(resolveIpv4(u""));
    EXPECT_NE(Mod::Platform::lastError(), 0u);
    EXPECT_FALSE(resolveIpv4(std::u16string(u"localhost\0x", 11)));
    EXPECT_FALSE(resolveIpv4(u"::1")); // an IPv6 literal has no IPv4 address
}

// Runs the wrapped tests below in a child process with libnss-wrapper and a hosts file.
TEST(PlatformNameResolution, HostsFileUnderNssWrapper) {
    if (underNssWrapper()) {
        GTEST_SKIP() << "this is the child";
    }
    if (!std::filesystem::exists(kNssWrapper)) {
        GTEST_SKIP() << "libnss-wrapper is not installed";
    }
    std::string dir = (std::filesystem::temp_directory_path() / "mkz-nss-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string hosts = dir + "/hosts";
    {
        std::ofstream out(hosts);
        out << "127.0.0.1 localhost\n"
               "192.0.2.10 pc01.corp.example pc01\n"
               "198.51.100.7 plainhost\n"
               "2001:db8::5 only6.invalid\n";
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env;
    std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
    std::string preload; // what is preloaded already (a sanitizer runtime) stays first
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            asanOptions = entry + ":verify_asan_link_order=0";
        } else if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            preload = entry.substr(std::strlen("LD_PRELOAD=")) + ":";
        } else {
            env.push_back(std::move(entry));
        }
    }
    // A build with AddressSanitizer must accept the wrapper in front of its runtime.
    env.push_back(asanOptions);
    env.push_back("LD_PRELOAD=" + preload + kNssWrapper);
    env.push_back("NSS_WRAPPER_HOSTS=" + hosts);
    env.push_back("NSS_WRAPPER_DISABLE_DEEPBIND=1"); // needed under the sanitizers
    env.push_back("MODKEZ_NSS_WRAPPED=1");
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=PlatformNameResolutionWrapped.*";
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the wrapped tests failed (see their output above)";
}

TEST(PlatformNameResolutionWrapped, CanonicalNameAndAddress) {
    if (!underNssWrapper()) {
        GTEST_SKIP() << "runs under libnss-wrapper only";
    }
    auto r = resolveIpv4(u"pc01");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->canonicalName, u"pc01.corp.example");
    const std::array<uint8_t, 14> expected = {0, 0, 192, 0, 2, 10, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(r->address, expected);
    auto full = resolveIpv4(u"PC01.corp.example");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->address, expected);
    auto plain = resolveIpv4(u"plainhost");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->canonicalName, u"plainhost");
    EXPECT_EQ(plain->address[5], 7);
}

TEST(PlatformNameResolutionWrapped, UnknownNamesDoNotResolve) {
    if (!underNssWrapper()) {
        GTEST_SKIP() << "runs under libnss-wrapper only";
    }
    Mod::Platform::setLastError(0);
    // Names missing from the hosts file go on to the system's resolver: ".invalid" names
    // never resolve there (RFC 6761).
    EXPECT_FALSE(resolveIpv4(u"pc02.invalid"));
    EXPECT_NE(Mod::Platform::lastError(), 0u);
    EXPECT_FALSE(resolveIpv4(u"only6.invalid")); // no IPv4 address
}
