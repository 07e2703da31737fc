// Finding and loading the client API: the three failures, and a later load that succeeds.
#include "library/CKezAPI.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Mod::Platform::Hive;
using Mod::Platform::RegistryKey;
using Mod::Platform::RegType;
using Mod::Platform::RegValue;

// Gives the test an empty registry folder through an environment variable, writes one shared-path
// value after another into it and checks the message with which loading the client API answers.
// The steps run in order within one test, each replacing the value the step before wrote. The load
// that succeeds comes last.
class CKezAPITest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep the folders of runs going on at the same time apart.
        root_ = std::filesystem::temp_directory_path() /
                ("modkez-ckezapi-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        ::setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("MOD_KEZ_REGISTRY");
        std::filesystem::remove_all(root_);
    }

    static void writeSharedPath(RegType type, const std::string& folder) {
        auto key = RegistryKey::create(Hive::LocalMachine, kSharedPathKey);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(key.has_value());
        RegValue value{type, {}};
        // Each byte gets a zero high byte, which is UTF-16LE for ASCII only: "C:" and its
        // terminator become 43 00 3A 00 00 00.
        for (char c : folder + '\0') {
            value.data.push_back(static_cast<uint8_t>(c));
            value.data.push_back(0);
        }
        // A Dword is four bytes, so the path bytes give way to a little-endian 1.
        if (type == RegType::Dword)
            value.data = {1, 0, 0, 0};
        key->setValue(kSharedPathValue, value);
    }

    static std::string loadMessage() {
        try {
            CKezAPI::instance();
            return "loaded";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::filesystem::path root_;
};

TEST_F(CKezAPITest, FailuresNameTheirCauseAndLeaveTheNextCallToTryAgain) {
    EXPECT_EQ(loadMessage(), "KEZ API registry is corrupt!"); // no key at all

    // The folder is the one that loads below; only the value type differs, so the type alone
    // causes this failure.
    writeSharedPath(RegType::ExpandSz, MODKEZ_SIM_FOLDER);
    EXPECT_EQ(loadMessage(), "KEZ API registry is corrupt!");
    writeSharedPath(RegType::Dword, MODKEZ_SIM_FOLDER);
    EXPECT_EQ(loadMessage(), "KEZ API registry is corrupt!");

    writeSharedPath(RegType::Sz, MODKEZ_BINARY_DIR); // a folder without QRD/ and the library
    EXPECT_EQ(loadMessage(), "KEZ API not found!");

    writeSharedPath(RegType::Sz, MODKEZ_INCOMPLETE_API_FOLDER);
    EXPECT_EQ(loadMessage(), "A function is missing!");

    writeSharedPath(RegType::Sz, MODKEZ_SIM_FOLDER);
    EXPECT_EQ(loadMessage(), "loaded");
    EXPECT_NE(CKezAPI::instance()->KezExec, nullptr);
    EXPECT_EQ(&CKezAPI::instance(), &CKezAPI::instance());
}

} // namespace
