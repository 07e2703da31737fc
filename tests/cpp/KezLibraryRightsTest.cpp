// The rights of a computer known only by its registered id: the host element that the
// computer-id registry holds is what the rights command sends.
#include "StandInFixture.h"
#include "library/KezLibrary.h"
#include "params/ComputerIdRegistry.h"
#include "params/Id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using Mod::Params::ComputerIdRegistry;
using Mod::Params::Id;
using Mod::Params::IdKind;
using Mod::Types::RootKind;
using Mod::Types::rootProp_t;

using KezLibraryRightsTest = StandInFixture;

// The rights of a result map as name -> allowed.
std::map<std::u16string, bool> rightsOf(const ResultMap& map) {
    std::map<std::u16string, bool> rights;
    auto found = map.find(rootProp_t(u"rights", RootKind::Object));
    if (found == map.end())
        return rights;
    for (const auto& record : found->second)
        for (const auto& p : record)
            rights[p.name()] = p.byteValue() != 0;
    return rights;
}

TEST_F(KezLibraryRightsTest, RegisteredHostElementIsSentAndItsRightsRead) {
    // A server that this machine cannot resolve, registered as an attached computer would be.
    Mod::Platform::Guid id;
    ComputerIdRegistry::instance().assign("rights-test-kzsrv01", true, id, [] {
        return std::u16string(u"<source NAME=\"kzsrv01.corp.example:4410\"/>");
    });
    const ResultMap result =
        library_->getComputerRights(Mod::Enums::CallInfo{}, Id::fromGuid(id, IdKind::Computer));

    EXPECT_NE(log().find("<get_server_fcrights><source NAME=\\\"kzsrv01.corp.example:4410\\\"/>"
                         "</get_server_fcrights>"),
              std::string::npos)
        << log();
    const std::map<std::u16string, bool> expected = {
        {u"delete_license", false},
        {u"delete_logbook", false},
        {u"display_license", true},
        {u"read_logbook", true},
        {u"transfer_license_fromclient", false},
        {u"transfer_license_toclient", true},
        {u"upgrade_license", false},
    };
    EXPECT_EQ(rightsOf(result), expected);
}

TEST_F(KezLibraryRightsTest, UnregisteredIdSendsNothing) {
    Mod::Platform::Guid unregistered;
    ASSERT_TRUE(Mod::Platform::parseGuid(u"{0BADF00D-0000-4000-8000-000000000001}", unregistered));
    const ResultMap result = library_->getComputerRights(
        Mod::Enums::CallInfo{}, Id::fromGuid(unregistered, IdKind::Computer));
    EXPECT_TRUE(rightsOf(result).empty());
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(log().find("KezExec"), std::string::npos);
    EXPECT_EQ(log().find("\"timeout\":0"), std::string::npos); // no private session opened
}

} // namespace
