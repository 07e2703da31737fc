// Command execution against the stand-in: documents, sessions and every error result.
#include "StandInFixture.h"
#include "library/KezLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {


// The exit code and text of a result map's result record.
std::pair<int32_t, std::u16string> outcome(const ResultMap& map) {
    // Needs a result entry with at least one record: at() throws if the entry is missing, which
    // fails the test. Properties that are absent leave 0 and an empty text.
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

class KezLibraryExecuteTest : public StandInFixture {
protected:
    // Counts overlapping matches too, since the search resumes one character after the last hit.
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
};

// A command name wraps the content in its element and declares UTF-16; an empty name leaves the
// content as the whole document and declares UTF-8.
TEST_F(KezLibraryExecuteTest, DocumentsEncloseTheContentOrStandAlone) {
    EXPECT_EQ(KezLibrary::commandDocument(u"get_history", u" "),
              u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><get_history> "
              u"</get_history>");
    EXPECT_EQ(KezLibrary::commandDocument(u"", u"<put_history/>"),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><put_history/>");
}

// The log is not cleared between steps, so the expected cleanup counts add up: 0 after the failed
// init, then 1, 2 and 3. A session that opened is cleaned up even when its command fails; one that
// never opened is not.
TEST_F(KezLibraryExecuteTest, PrivateSessionErrorsAndCleanup) {
    answer("KezSessionInit.status", "5");
    EXPECT_EQ(outcome(runPrivate()),
              std::make_pair(-3005, std::u16string(u"The Kezron did not respond.")));
    EXPECT_EQ(count(log(), "\"KezExec\""), 0u);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 0u);
    // A canned answer stays in force until it is removed, so the init failure has to go before the
    // command errors can be reached.
    removeAnswer("KezSessionInit.status");

    answer("get_history.status", "7");
    // A failed command gives -6000 minus its status: 7 becomes -6007.
    EXPECT_EQ(outcome(runPrivate()).first, -6007);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 1u);

    // Taken as 32 bits, 4294967295 is -1, and -6000 - (-1) is -5999.
    answer("get_history.status", "4294967295"); // wraps on 32 bits
    EXPECT_EQ(outcome(runPrivate()).first, -5999);
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 2u);
    removeAnswer("get_history.status");

    answer("get_history.xml",
           "<?xml version=\"1.0\"?><get_history_result><result ERRORCODE=\"0\" TEXT=\"OK\"/>"
           "</get_history_result>");
    EXPECT_EQ(outcome(runPrivate()), std::make_pair(0, std::u16string(u"OK")));
    EXPECT_EQ(count(log(), "\"KezSessionCleanup\""), 3u);
}

// Walks through three failures in turn: a command status (-6000 - 5), XML that breaks off (-2),
// and well-formed XML without a result element, which keeps the default -100.
TEST_F(KezLibraryExecuteTest, SharedSessionErrors) {
    answer("get_list_objects.status", "5");
    auto r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r).first, -6005);

    answer("get_list_objects.xml", "<get_list_objects_result><result ERRORCODE=\"0\"");
    removeAnswer("get_list_objects.status");
    r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r),
              std::make_pair(-2, std::u16string(u"The XML coming in as result is invalid.")));

    answer("get_list_objects.xml", "<get_list_objects_result/>");
    r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r).first, -100);
}

TEST_F(KezLibraryExecuteTest, NoSharedSessionSendsNothing) {
    // Status 1 leads to the same -3005 that status 5 gives for a private session, so this code
    // does not carry the status.
    answer("KezSessionInit.status", "1");
    ASSERT_TRUE(library_->initialize()); // loaded, but the session did not open
    // Counted after initialize, so that commands logged earlier cannot hide or fake one sent by
    // the two calls below.
    const size_t before = count(log(), "\"KezExec\"");
    auto r = library_->execute(u"get_list_objects", u" ", u"licenses", true, {}, false, nullptr);
    EXPECT_EQ(outcome(r), std::make_pair(-3005, std::u16string(u"The Kezron did not respond.")));
    EXPECT_EQ(library_->executeRaw(u" "), u"");
    EXPECT_EQ(count(log(), "\"KezExec\""), before);
}

} // namespace
