// Computers completed through real name resolution (a hosts file of our own, through
// libnss-wrapper): key text, default port, domain from the canonical name, shared ids.
#include "params/Computer.h"
#include "params/ComputerIdRegistry.h"
#include "params/ResolveHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Mod::Params::Computer;
using Mod::Params::ComputerFields;
using Mod::Params::ComputerIdRegistry;
using Mod::Params::ComputerKind;

bool underNssWrapper() {
    return std::getenv("NSS_WRAPPER_HOSTS") != nullptr;
}

class ComputerResolution : public ::testing::Test {
protected:
    void SetUp() override {
        if (!underNssWrapper())
            GTEST_SKIP() << "runs under libnss-wrapper only (its own CTest entry)";
        ASSERT_TRUE(Mod::Params::WinSockSession::start());
    }
    Computer make(const char16_t* name, ComputerKind kind, uint16_t port = 0) {
        ComputerFields fields;
        fields.name = name;
        fields.port = port;
        return Computer::fromFields(fields, kind, registry_);
    }
    ComputerIdRegistry registry_;
};

TEST_F(ComputerResolution, CommandTargetTakesDomainFromTheCanonicalName) {
    Computer target = make(u"pc01", ComputerKind::CommandTarget);
    EXPECT_TRUE(target.isResolved());
    EXPECT_EQ(target.key(), u"pc01:0"); // built before the port default
    EXPECT_EQ(target.port(), 4410);
    EXPECT_EQ(target.domain(), u"corp.example");
    EXPECT_EQ(target.hostPortText(), u"pc01.corp.example:4410");
    EXPECT_EQ(target.displayName(), u"pc01.corp.example:4410");

    Computer withPort = make(u"pc03:5000", ComputerKind::CommandTarget, 1000);
    EXPECT_TRUE(withPort.isResolved());
    EXPECT_EQ(withPort.key(), u"pc03:5000");
    EXPECT_EQ(withPort.domain(), u""); // the canonical name has no dot
    EXPECT_EQ(withPort.hostPortText(), u"pc03:5000");

    EXPECT_FALSE(make(u"nowhere.invalid", ComputerKind::CommandTarget).isResolved());
}

TEST_F(ComputerResolution, HostsOfOneAddressShareTheirId) {
    Computer first = make(u"pc01", ComputerKind::NewAttached);
    Computer second = make(u"pc02", ComputerKind::NewAttached);
    Computer other = make(u"pc03", ComputerKind::NewAttached);
    ASSERT_TRUE(first.isResolved() && second.isResolved() && other.isResolved());
    EXPECT_FALSE(first.id().isNil());
    EXPECT_EQ(first.id(), second.id());
    EXPECT_NE(first.id(), other.id());
    // The id leads to the host met last under it.
    EXPECT_EQ(Computer::findHostXml(first.id(), registry_),
              u"<source NAME=\"pc02.corp.example:4410\"/>");
    EXPECT_EQ(Computer::findHostXml(other.id(), registry_), u"<source NAME=\"pc03:4410\"/>");
    // A command target is never registered.
    Computer target = make(u"pc01", ComputerKind::CommandTarget);
    EXPECT_TRUE(target.id().isNil());
}

} // namespace
