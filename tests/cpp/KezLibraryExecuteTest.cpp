// Command execution against the stand-in: documents, sessions and every error result.
#include "library/KezLibrary.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Mod::Platform::Hive;
using Mod::Platform::RegistryKey;

// The exit code and text of a result map's result record.
std::pair<int32_t, std::u16string> outcome(const ResultMap& map) {
    const auto& record =
        map.at(Mod::Types::rootProp_t(u"result", Mod::Types::RootKind::Object)).front();
    std::pair<int32_t, std::u16string> r{0, u""};
    for (const auto& p : record) {
        if (p.name() == u"exitcode")
            r.first = p.intValue();
        if (p.name() == u"errortext")
            r.second = p.textValue();
    }
    return r;
}

class KezLibraryExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("modkez-exec-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "registry");
        fs::create_directories(dir_ / "answers");
        ::setenv("MOD_KEZ_REGISTRY", (dir_ / "registry").c_str(), 1);
        ::setenv("KEZRON_SIM_ANSWERS", (dir_ / "answers").c_str(), 1);
        ::setenv("KEZRON_SIM_LOG", (dir_ / "sim.log").c_str(), 1);
        auto key = RegistryKey::create(Hive::LocalMachine, u"Software\\CORVANE\\PLOVA\\Global");
        std::u16string folder;
        for (char c : std::string(MODKEZ_SIM_FOLDER))
            folder += static_cast<char16_t>(c);
        key->writeString(u"SharedPath", folder);
        library_ = std::make_unique<KezLibrary>();
    }
    void TearDown() override {
        library_.reset();
        ::unsetenv("KEZRON_SIM_ANSWERS");
        ::unsetenv("KEZRON_SIM_LOG");
        ::unsetenv("MOD_KEZ_REGISTRY");
        fs::remove_all(dir_);
    }

    void answer(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / "answers" / file) << text;
    }
    std::string log() {
        std::ifstream in(dir_ / "sim.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    ResultMap runPrivate() {
        return library_->executeInOwnSession(u"get_history", u" ", u"result", false, {}, false,
                                             nullptr);
    }

    fs::path dir_;
    std::unique_ptr<KezLibrary> library_;
};

TEST_F(KezLibraryExecuteTest, DocumentsEncloseTheContentOrStandAlone) {
    EXPECT_EQ(KezLibrary::commandDocument(u"get_history", u" "),
              u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><get_history> "
              u"</get_history>");
    EXPECT_EQ(KezLibrary::commandDocument(u"", u"<put_history/>"),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><put_history/>");
}

TEST_F(KezLibraryExecuteTest, PrivateSessionErrorsAndCleanup) {
    answer("KezSessionInit.status", "5");
    EXPECT_EQ(outcome(runPrivate()),
              std::make_pair(-3005, std::u16string(u"The Kezron did not respond.")));
    EXPECT_EQ(count(log(), "\"KezExec\""), 0u);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 0u);
    fs::remove(dir_ / "answers" / "KezSessionInit.status");

    answer("get_history.status", "7");
    EXPECT_EQ(outcome(runPrivate()).first, -6007);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 1u);

    answer("get_history.status", "4294967295"); // wraps on 32 bits
    EXPECT_EQ(outcome(runPrivate()).first, -5999);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 2u);
    fs::remove(dir_ / "answers" / "get_history.status");

    answer("get_history.xml",
           "<?xml version=\"1.0\"?><get_history_result><result ERRORCODE=\"0\" TEXT=\"OK\"/>"
           "</get_history_result>");
    EXPECT_EQ(outcome(runPrivate()), std::make_pair(0, std::u16string(u"OK")));
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 3u);
}

TEST_F(KezLibraryExecuteTest, SharedSessionErrors) {
    answer("get_list_objects.status", "5");
    auto r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r).first, -6005);

    answer("get_list_objects.xml", "<get_list_objects_result><result ERRORCODE=\"0\"");
    fs::remove(dir_ / "answers" / "get_list_objects.status");
    r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r),
              std::make_pair(-2, std::u16string(u"The XML coming in as result is invalid.")));

    answer("get_list_objects.xml", "<get_list_objects_result/>");
    r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r).first, -100);
}

TEST_F(KezLibraryExecuteTest, NoSharedSessionSendsNothing) {
    answer("KezSessionInit.status", "1");
    ASSERT_TRUE(library_->initialize()); // loaded, but the session did not open
    const size_t before = count(log(), "\"KezExec\"");
    auto r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r), std::make_pair(-3005, std::u16string(u"The Kezron did not respond.")));
    EXPECT_EQ(library_->executeRaw(u" "), u"");
    EXPECT_EQ(count(log(), "\"KezExec\""), before);
}

} // namespace
