// The computer-id registry: one id per address, which records register, and look-ups.
#include "params/ComputerIdRegistry.h"
#include "params/Computer.h"
#include "params/ResolveHost.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Validators.h"

namespace {

using Mod::Params::Computer;
using Mod::Params::ComputerFields;
using Mod::Params::ComputerIdRegistry;
using Mod::Params::ComputerKind;
using Mod::Platform::Guid;

// Checks which id a computer ends up with when several share an address, and what host XML the
// registry then returns for that id. Some tests call the registry's assign directly, others build
// Computer objects that register themselves in the registry passed to them. Expected ids depend on
// the order of registration, so the statements within a test must not be reordered.
constexpr const char16_t* kGuidX = u"{11111111-2222-3333-4444-555555555555}";
constexpr const char16_t* kGuidY = u"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

Guid guid(const char16_t* text) {
    Guid parsed;
    // EXPECT is used because ASSERT contains a plain return and does not compile in a function
    // that returns a value.
    EXPECT_TRUE(Mod::Platform::parseGuid(text, parsed));
    return parsed;
}

class ComputerIdRegistryTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(Mod::Params::WinSockSession::start()); }

    Computer fromJs(ComputerKind kind, std::u16string name, const char16_t* id = nullptr) {
        ComputerFields fields;
        fields.name = std::move(name);
        if (id != nullptr)
            fields.id = guid(id);
        // Passes the fixture's registry, so computers built within one test see each other's ids,
        // while the next test starts with a new fixture and an empty registry.
        return Computer::fromFields(fields, kind, registry_);
    }

    ComputerIdRegistry registry_;
};

TEST_F(ComputerIdRegistryTest, FirstIdOfAnAddressStaysAndHostXmlFollowsTheLatest) {
    Guid first;
    // The id argument works both ways: it goes in nil and comes back holding the id registered for
    // the address.
    registry_.assign("addr", true, first, [] { return u"<one/>"; });
    EXPECT_FALSE(first.isNil());
    EXPECT_EQ(registry_.lookupHostXml(first), u"<one/>");

    Guid other = guid(kGuidX);
    // Goes in as X and comes back as the first id, while the XML under that id changes from one to
    // two.
    registry_.assign("addr", false, other, [] { return u"<two/>"; });
    EXPECT_EQ(other, first);
    EXPECT_EQ(registry_.lookupHostXml(first), u"<two/>");
    // X was given up in favour of the first id, so nothing is stored under it.
    EXPECT_EQ(registry_.lookupHostXml(guid(kGuidX)), u"");

    Guid second;
    registry_.assign("addr2", true, second, [] { return u"<three/>"; });
    EXPECT_NE(second, first);
    EXPECT_EQ(registry_.lookupHostXml(Guid{}), u"");
}

TEST_F(ComputerIdRegistryTest, NewAttachedOfOneAddressShareAnId) {
    Computer byIp = fromJs(ComputerKind::NewAttached, u"127.0.0.1", kGuidX);
    // The port differs from that of the first computer, yet the same id is expected: the port
    // plays no part in the address that is compared.
    Computer byName = fromJs(ComputerKind::NewAttached, u"localhost:5000");
    ASSERT_TRUE(byIp.isResolved());
    ASSERT_TRUE(byName.isResolved());
    EXPECT_NE(byIp.id(), guid(kGuidX)); // the id read from JavaScript is replaced
    EXPECT_FALSE(byIp.id().isNil());
    EXPECT_EQ(byName.id(), byIp.id());
    // The XML is that of byName, the later of the two registrations.
    EXPECT_EQ(Computer::findHostXml(byIp.id(), registry_), u"<source NAME=\"localhost:5000\"/>");

    // Hosts that did not resolve all have the empty address.
    std::u16string tooLong = u"abcdefghijklmnopq";
    Computer a = fromJs(ComputerKind::NewAttached, tooLong);
    Computer b = fromJs(ComputerKind::NewAttached, u"x/y");
    EXPECT_FALSE(a.isResolved());
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a.id(), byIp.id());
}

TEST_F(ComputerIdRegistryTest, ExistingAttachedTakesTheAddressIdOrStaysUnregistered) {
    Computer first = fromJs(ComputerKind::ExistingAttached, u"127.0.0.1", kGuidY);
    EXPECT_EQ(first.id(), guid(kGuidY));
    // A name given without a port appears with :4410 in the host XML.
    EXPECT_EQ(Computer::findHostXml(guid(kGuidY), registry_), u"<source NAME=\"127.0.0.1:4410\"/>");

    // The address already belongs to Y, so the X passed in is dropped and only the XML changes.
    Computer again = fromJs(ComputerKind::ExistingAttached, u"localhost", kGuidX);
    EXPECT_EQ(again.id(), guid(kGuidY));
    EXPECT_EQ(Computer::findHostXml(guid(kGuidX), registry_), u"");
    EXPECT_EQ(Computer::findHostXml(guid(kGuidY), registry_), u"<source NAME=\"localhost:4410\"/>");

    // Without an id nothing is registered: the host XML of Y stays.
    Computer noId = fromJs(ComputerKind::ExistingAttached, u"127.0.0.1:9");
    EXPECT_TRUE(noId.id().isNil());
    EXPECT_EQ(Computer::findHostXml(guid(kGuidY), registry_), u"<source NAME=\"localhost:4410\"/>");
    EXPECT_EQ(Computer::findHostXml(Guid{}, registry_), u"");
}

TEST_F(ComputerIdRegistryTest, CommandTargetsAndKnownHostsAreNeverRegistered) {
    // Had this registered X for the address, the stored computer below would come back with X
    // instead of its own Y.
    fromJs(ComputerKind::CommandTarget, u"127.0.0.1", kGuidX);
    Computer known = Computer::fromText(u"127.0.0.1:4410", std::nullopt, u"", false,
                                        ComputerKind::KnownHost, registry_);
    EXPECT_TRUE(known.isResolved());
    EXPECT_TRUE(known.id().isNil());
    // The address is still free: the next stored computer keeps its own id.
    Computer stored = Computer::fromText(u"127.0.0.1:4410", std::nullopt, kGuidY, false,
                                         ComputerKind::StoredAttached, registry_);
    EXPECT_EQ(stored.id(), guid(kGuidY));
}

TEST_F(ComputerIdRegistryTest, LocalMachineAndStoredComputerOfItsAddressShareTheFirstId) {
    // The stored computer names the local machine itself, so both have one address whether
    // or not the local name resolves.
    std::u16string localName;
    Mod::getLocalComputerName(localName);
    const std::u16string host = localName + u":4410";
    {
        // Each block has its own registry, so both orders start empty. Here the local machine
        // comes first and the stored computer loses X to the local id.
        ComputerIdRegistry registry;
        Computer local = Computer::makeLocal(registry);
        Computer stored = Computer::fromText(host, u"Stored", kGuidX, false,
                                             ComputerKind::StoredAttached, registry);
        EXPECT_EQ(stored.id(), Computer::localMachineId());
        EXPECT_EQ(Computer::findHostXml(Computer::localMachineId(), registry), stored.hostXml());
    }
    {
        // The reverse order: X is registered first, so the local machine takes X and its usual id
        // is never entered.
        ComputerIdRegistry registry;
        Computer stored = Computer::fromText(host, u"Stored", kGuidX, false,
                                             ComputerKind::StoredAttached, registry);
        Computer local = Computer::makeLocal(registry);
        EXPECT_EQ(local.id(), guid(kGuidX));
        EXPECT_EQ(Computer::findHostXml(guid(kGuidX), registry), local.hostXml());
        EXPECT_EQ(Computer::findHostXml(Computer::localMachineId(), registry), u"");
    }
}

TEST_F(ComputerIdRegistryTest, ConcurrentRegistrationsGiveOneIdPerAddress) {
    constexpr int kThreads = 8;
    constexpr int kAddresses = 50;
    // Sized in full before any thread starts, so nothing reallocates, and each thread writes only
    // to its own row; the vectors therefore need no lock.
    std::vector<std::vector<Guid>> seen(kThreads, std::vector<Guid>(kAddresses));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by copy because the loop goes on changing it; the references stay valid
        // because the threads are joined before the locals go away.
        threads.emplace_back([&, t] {
            for (int a = 0; a < kAddresses; ++a) {
                registry_.assign("address-" + std::to_string(a), true, seen[t][a],
                                 [] { return u"<x/>"; });
                (void)registry_.lookupHostXml(seen[t][a]);
            }
        });
    }
    // Joining must come before the checks, which read what the threads wrote.
    for (std::thread& thread : threads)
        thread.join();
    for (int a = 0; a < kAddresses; ++a) {
        // Row 0 is the reference, so starting at 1 is enough to show that all threads got the same
        // id for an address.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][a], seen[0][a]);
        EXPECT_EQ(registry_.lookupHostXml(seen[0][a]), u"<x/>");
    }
}

} // namespace
