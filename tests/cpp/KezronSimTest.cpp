// Tests of the licence-manager stand-in, loaded as the module loads it: its sessions, the state
// that its commands read and change, the call log and the answers-folder controls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/KezApiExports.h"
#include "library/KezXml.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDongle = "{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}";
constexpr const char* kSoftware = "{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E02}";
constexpr const char* kFolder = "{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E03}";
// Plugin type of the "Report Designer" key, which the transfer and metadata tests address together
// with its name and serial id.
constexpr const char* kSoftwarePlugin = "{2E8B4C6D-9A1F-4B3E-8C5D-7F6A1B2C3D4E}";

// Decodes one code point per round and writes it as one or two UTF-16 units. The input must be
// well-formed UTF-8, since continuation bytes are taken without a check.
std::u16string widen(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        // The lead byte tells how many bytes follow: 0x41 none, 0xC3 one, 0xE2 two, 0xF0 three.
        size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The shifted mask strips the length bits of the lead byte. For 0xC3 0xA9 it is 0x1F and
        // leaves 3; the loop then gives (3 << 6) | 0x29 = 0xE9.
        if (extra > 0)
            cp = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000) {
            // Above 0xFFFF a surrogate pair is needed. U+1F511 less 0x10000 is 0xF511, whose upper
            // bits 0x3D give 0xD83D and whose lower ten bits 0x111 give 0xDD11.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Reverse of widen. Surrogates are expected in pairs; a high one at the very end has no partner
// and is encoded by itself as three bytes.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The increment inside the expression consumes the low half, so the loop does not encode
        // it a second time. 0xD83D 0xDD11 becomes 0x10000 + 0xF400 + 0x111 = 0x1F511.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // Two bytes carry 5 + 6 bits: 0xE9 becomes 0xC3 0xA9. The branches below add six more
            // bits for each further byte.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The values are inserted as they are, so a caller must pass them already escaped, as in "R&amp;D
// Tools". Path and computer name stay empty.
std::string licenceXml(const std::string& name, const std::string& serial,
                       const std::string& plugin) {
    return "<licensekey><name>" + name + "</name><serialid>" + serial +
           "</serialid><path></path><pcname></pcname><plugintype>" + plugin +
           "</plugintype></licensekey>";
}

// Names the container that a command works on. get_target_lists is different: its source element
// takes a NAME with a host.
std::string source(const char* guid) {
    return std::string("<source GUID=\"") + guid + "\"/>";
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // setenv copies the value, so a temporary string is enough for it; the name is kept only as a
    // pointer.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        setenv(name, value.c_str(), 1);
    }
    // Removes the variable instead of restoring an earlier value. The tests declare this object
    // after their TempFolder, so it is destroyed first and the variable is gone before the folder
    // it points to.
    ~ScopedEnv() { unsetenv(name_); }

private:
    // Not owned: it must outlive the object, which string literals do.
    const char* name_;
};

// A fresh folder below the temporary folder, removed afterwards.
class TempFolder {
public:
    // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a local
    // string.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kezron-sim-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are on file
    // before the next call into the library. An existing file is truncated, which lets a test
    // replace a control value.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    fs::path path_;
};

// Holds the two levels of a result apart: the status is what the call itself returns, while a
// refused command still returns 0 and reports its ERRORCODE inside the answer.
struct ExecResult {
    uint32_t status;
    std::string answer; // UTF-8; empty unless the status is 0
};

// The library handle and the function pointers belong to the whole suite, the session to one test.
// The library is not unloaded at the end.
class KezronSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW binds every undefined symbol at once, so a missing dependency fails here with a
        // message and not at some later call. RTLD_LOCAL keeps the library's names from serving
        // other libraries' lookups.
        library_ = dlopen(MODKEZ_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        // dlsym returns an untyped pointer, so nothing checks that the types from KezApiExports.h
        // match the real signatures; they must be kept in step by hand.
        globalInit_ = reinterpret_cast<KezGlobalInitFn>(dlsym(library_, "KezGlobalInit"));
        globalCleanup_ = reinterpret_cast<KezGlobalCleanupFn>(dlsym(library_, "KezGlobalCleanup"));
        sessionInit_ = reinterpret_cast<KezSessionInitFn>(dlsym(library_, "KezSessionInit"));
        sessionCleanup_ =
            reinterpret_cast<KezSessionCleanupFn>(dlsym(library_, "KezSessionCleanup"));
        abortTask_ = reinterpret_cast<KezAbortTaskFn>(dlsym(library_, "KezAbortTask"));
        exec_ = reinterpret_cast<KezExecFn>(dlsym(library_, "KezExec"));
        // Only the presence of this export is tested; no pointer is kept because no test here
        // calls it.
        ASSERT_NE(dlsym(library_, "KezExecCleanup"), nullptr);
    }

    // Checks the library handle before the first call through a pointer that was looked up in it.
    void SetUp() override {
        ASSERT_NE(library_, nullptr);
        ASSERT_EQ(sessionInit_(&session_, 300000), 0u);
    }
    void TearDown() override { sessionCleanup_(session_, 0); }

    // The command is the root element, from which the library also derives the name of the
    // answer's element: get_history is answered by get_history_result.
    static std::u16string document(const std::string& command, const std::string& content) {
        return widen("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><" + command +
                     ">" + content + "</" + command + ">");
    }

    // Session 0 stands for the fixture's own session. This works because the library does not hand
    // out 0 as a handle, which the first test checks.
    ExecResult execRaw(const std::u16string& text, uint32_t session = 0) const {
        const char16_t* answer = nullptr;
        uint32_t status = exec_(session != 0 ? session : session_, text.c_str(), &answer);
        // The answer is converted into a string of our own at once, so the result does not depend
        // on how long the library keeps its buffer.
        return {status, status == 0 && answer != nullptr ? narrow(answer) : std::string()};
    }

    // Runs on the fixture's session and changes no member, so several threads may call it at once.
    // The default content, a blank, gives a command without child elements.
    ExecResult exec(const std::string& command, const std::string& content = " ") const {
        return execRaw(document(command, content));
    }

    // The number of licence keys that a container lists.
    size_t keyCount(const char* guid) const {
        ExecResult r = exec("get_list_objects", source(guid) + "<filter>0</filter><flag>1</flag>");
        // ASSERT macros need a function that returns void, so this one only records a failure. A
        // failed call has an empty answer and counts as 0 keys.
        EXPECT_EQ(r.status, 0u);
        return occurrences(r.answer, "<licensekey>");
    }

    // Null until SetUpTestSuite fills them; inline lets the static members be defined inside the
    // class.
    static inline void* library_ = nullptr;
    static inline KezGlobalInitFn globalInit_ = nullptr;
    static inline KezGlobalCleanupFn globalCleanup_ = nullptr;
    static inline KezSessionInitFn sessionInit_ = nullptr;
    static inline KezSessionCleanupFn sessionCleanup_ = nullptr;
    static inline KezAbortTaskFn abortTask_ = nullptr;
    static inline KezExecFn exec_ = nullptr;
    uint32_t session_ = 0;
};

TEST_F(KezronSim, SessionHandlesAreDistinctAndNonZeroAcrossThreads) {
    // One list for each thread, all created beforehand, so the threads append without a lock and
    // their references stay valid.
    std::vector<std::vector<uint32_t>> handles(4);
    std::vector<std::thread> threads;
    for (auto& mine : handles) {
        threads.emplace_back([&mine] {
            for (int i = 0; i < 50; ++i) {
                uint32_t handle = 0;
                EXPECT_EQ(sessionInit_(&handle, 0), 0u);
                mine.push_back(handle);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Sessions are closed only after all threads have finished opening them. All 200 (4 threads of
    // 50) are therefore open together, and a handle given out twice shows up as a smaller set.
    std::set<uint32_t> distinct;
    for (const auto& mine : handles) {
        for (uint32_t handle : mine) {
            EXPECT_NE(handle, 0u);
            distinct.insert(handle);
            sessionCleanup_(handle, 0);
        }
    }
    EXPECT_EQ(distinct.size(), 200u);
}

TEST_F(KezronSim, ListsTheKeysOfADemoContainerEscaped) {
    ExecResult r = exec("get_list_objects", source(kDongle) + "<filter>0</filter><flag>1</flag>");
    ASSERT_EQ(r.status, 0u);
    // A reverse search limited to position 0 is a test for a prefix: the answer must begin with
    // the XML declaration.
    EXPECT_EQ(r.answer.rfind("<?xml", 0), 0u) << r.answer;
    EXPECT_NE(r.answer.find("<get_list_objects_result><result ERRORCODE=\"0\" TEXT=\"OK\"/>"),
              std::string::npos);
    // The stored names contain &, quotes and angle brackets, which must come back as entities for
    // the answer to remain valid XML.
    EXPECT_NE(r.answer.find("<name VALUE=\"R&amp;D Tools\"/>"), std::string::npos);
    EXPECT_NE(r.answer.find("VALUE=\"Simulation Pack &quot;Beta&quot; &lt;x64&gt;\""),
              std::string::npos);
    EXPECT_GE(occurrences(r.answer, "<licensekey>"), 2u);
}

TEST_F(KezronSim, AnswersReadByTheModuleParser) {
    ExecResult r = exec("get_list_objects", source(kSoftware) + "<filter>0</filter><flag>1</flag>");
    ASSERT_EQ(r.status, 0u);
    KeptNames kept = {u"assignedto",     u"count",    u"displayname", u"name",
                      u"path",           u"pcname",   u"plugintype",  u"productfamily",
                      u"productversion", u"serialid", u"statelog",    u"statephy",
                      u"timestep",       u"timeunit", u"tkpz",        u"type",
                      u"user",           u"userpc",   u"validity",    u"validityact"};
    // The widened answer is a temporary that lives until the end of this statement, long enough
    // for the parser to read it.
    ResultMap map =
        KezXml::parseResult(widen(r.answer).c_str(), u"licenses", true, kept, nullptr, false);
    auto licences = map.find(Mod::Types::rootProp_t(u"licenses", Mod::Types::RootKind::Records));
    ASSERT_NE(licences, map.end());
    bool sawLongPath = false;
    for (const auto& record : licences->second) {
        for (const auto& prop : record) {
            // More than 300 characters exceeds the classic Windows path limit of 260, so a path
            // cut to that limit would not pass.
            if (prop.name() == u"path" && prop.textValue().size() > 300)
                sawLongPath = true;
        }
    }
    EXPECT_TRUE(sawLongPath) << "the long licence-file path reaches the result whole";
    auto result = map.find(Mod::Types::rootProp_t(u"result", Mod::Types::RootKind::Object));
    ASSERT_NE(result, map.end());
    for (const auto& prop : result->second.back()) {
        if (prop.name() == u"exitcode") {
            EXPECT_EQ(prop.intValue(), 0);
        }
    }
}

TEST_F(KezronSim, TransferMovesTheKeyAndBack) {
    std::string licence = licenceXml("Report Designer", "KZ-SOFT-0002", kSoftwarePlugin);
    // The counts are taken first and only differences are tested, so the test does not depend on
    // how many keys the demo containers hold.
    size_t inSoftware = keyCount(kSoftware);
    size_t inFolder = keyCount(kFolder);
    ExecResult r = exec("transfer_license",
                        source(kSoftware) + "<destination GUID=\"" + kFolder + "\"/>" + licence);
    ASSERT_EQ(r.status, 0u);
    EXPECT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    EXPECT_NE(r.answer.find("<value VALUE=\"1\"/>"), std::string::npos);
    EXPECT_EQ(keyCount(kSoftware), inSoftware - 1);
    EXPECT_EQ(keyCount(kFolder), inFolder + 1);

    // The key is no longer where it was.
    r = exec("transfer_license",
             source(kSoftware) + "<destination GUID=\"" + kFolder + "\"/>" + licence);
    // The same request again must fail, because the library looks for the key in the source
    // container and does not just report success.
    EXPECT_NE(r.answer.find("ERRORCODE=\"11\""), std::string::npos) << r.answer;

    // Besides testing the way back, this returns the key to the software container, where the
    // metadata test asks for it.
    r = exec("transfer_license",
             source(kFolder) + "<destination GUID=\"" + kSoftware + "\"/>" + licence);
    EXPECT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    EXPECT_EQ(keyCount(kSoftware), inSoftware);
}

TEST_F(KezronSim, ConcurrentCallsSeeAConsistentState) {
    const char* network = "{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E05}";
    std::string licence =
        licenceXml("Network Simulation", "KZ-NET-0002", "{5D4C3B2A-1F0E-4D9C-8B7A-6E5F4D3C2B1A}");
    // Measured before any thread starts. Moving a key between the two containers must leave this
    // sum unchanged.
    size_t total = keyCount(network) + keyCount(kFolder);
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int i = 0; i < 100; ++i) {
            // Even rounds move the key to the folder, odd rounds move it back. With 100 rounds the
            // last one is odd, so the key ends in the network container.
            bool there = i % 2 == 0;
            exec("transfer_license", source(there ? network : kFolder) + "<destination GUID=\"" +
                                         (there ? kFolder : network) + "\"/>" + licence);
        }
        // Set after the last transfer; it is what ends the readers' loops.
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                // A transfer may happen between these two calls, so the key can appear in both
                // lists or in neither. The readers therefore test only that each answer is
                // complete; the sum is compared once all threads have ended.
                ExecResult a = exec("get_list_objects", source(network));
                ExecResult b = exec("get_list_objects", source(kFolder));
                ASSERT_EQ(a.status, 0u);
                ASSERT_NE(a.answer.find("</get_list_objects_result>"), std::string::npos);
                ASSERT_NE(b.answer.find("</get_list_objects_result>"), std::string::npos);
            }
        });
    }
    mover.join();
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(keyCount(network) + keyCount(kFolder), total);
    EXPECT_NE(exec("get_list_objects", source(network)).answer.find("KZ-NET-0002"),
              std::string::npos);
}

TEST_F(KezronSim, UpgradeReplacesTheKeyByItsOffer) {
    const std::string plugin = "{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}";
    // The ampersand is escaped here because licenceXml inserts the text unchanged.
    std::string oldKey = licenceXml("R&amp;D Tools", "KZ-10001-0001", plugin);
    std::string newKey = licenceXml("R&amp;D Tools 4", "KZ-10001-0101", plugin);
    ExecResult r = exec("upgrade_licensekey", source(kDongle) + "<old>" + oldKey +
                                                  "</old><upgrade>" + newKey + "</upgrade>");
    ASSERT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    std::string list =
        exec("get_list_objects", source(kDongle) + "<filter>0</filter><flag>1</flag>").answer;
    EXPECT_NE(list.find("<name VALUE=\"R&amp;D Tools 4\"/>"), std::string::npos);
    // The request carries no display name, so this one must come from the library's own data about
    // the offer.
    EXPECT_NE(list.find("<displayname VALUE=\"R&amp;D Tools 2025\"/>"), std::string::npos);
    // The closing quote is part of the search text; without it the new name "R&amp;D Tools 4"
    // would match as well.
    EXPECT_EQ(list.find("<name VALUE=\"R&amp;D Tools\"/>"), std::string::npos);

    // Downgrading brings the old key back.
    r = exec("downgrade_licensekey", source(kDongle) + newKey + oldKey);
    // A downgrade names the newer key first and the old one second, without the wrapping elements
    // of the upgrade. Its success also restores the dongle's list for the other tests.
    ASSERT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    list = exec("get_list_objects", source(kDongle) + "<filter>0</filter><flag>1</flag>").answer;
    EXPECT_NE(list.find("<name VALUE=\"R&amp;D Tools\"/>"), std::string::npos);
}

TEST_F(KezronSim, MetadataIsBase64OfUtf16Text) {
    ExecResult r =
        exec("get_license_metadata",
             source(kSoftware) + licenceXml("Report Designer", "KZ-SOFT-0002", kSoftwarePlugin));
    ASSERT_EQ(r.status, 0u);
    size_t open = r.answer.find("<metadata>");
    size_t close = r.answer.find("</metadata>");
    ASSERT_NE(open, std::string::npos) << r.answer;
    // "<metadata>" is 10 characters long, so the text starts at open + 10 and runs for close -
    // open - 10 characters.
    std::optional<std::u16string> text =
        KezXml::decodeMetadata(widen(r.answer.substr(open + 10, close - open - 10)));
    // Must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(u"name=Report Designer"), std::u16string::npos);
}

TEST_F(KezronSim, CreatedFolderIsListedThenRenamedAndDeleted) {
    const std::string plugin = "<plugin GUID=\"{CE47C258-A2B3-4008-A7B7-15D6EE1DF515}\"/>";
    ExecResult r =
        exec("create_licensekey_folder",
             plugin + "<license_key_folder name=\"C:\\Licenses\\New &amp; Old\" parent=\"" +
                 kFolder + "\"/>");
    ASSERT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    size_t at = r.answer.find("<guid VALUE=\"");
    ASSERT_NE(at, std::string::npos);
    // The opening text up to the quote has 13 characters, and a GUID in braces has 36 + 2 = 38.
    // The later requests address the folder by this value.
    std::string guid = r.answer.substr(at + 13, 38);

    std::string lists = exec("get_target_lists", "<source NAME=\"localhost\"/>").answer;
    EXPECT_NE(lists.find("<name VALUE=\"C:\\Licenses\\New &amp; Old\"/>"), std::string::npos);

    r = exec(
        "rename_licensekey_folder",
        plugin + "<license_key_folder guid=\"" + guid +
            "\" old_name=\"C:\\Licenses\\New &amp; Old\" new_name=\"C:\\Licenses\\Renamed\"/>");
    EXPECT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    // Uses the new name, so it relies on the rename before it.
    r = exec("delete_licensekey_folder",
             plugin + "<license_key_folder name=\"C:\\Licenses\\Renamed\" guid=\"" + guid + "\"/>");
    EXPECT_NE(r.answer.find("ERRORCODE=\"0\""), std::string::npos) << r.answer;
    lists = exec("get_target_lists", "<source NAME=\"localhost\"/>").answer;
    // The search is for the GUID, which the rename left alone, so the folder is found missing
    // under either name.
    EXPECT_EQ(lists.find(guid), std::string::npos);
}

TEST_F(KezronSim, BadRequestsGetAnErrorAnswer) {
    // Pairs a request with text that its answer must contain. A broken body still gets an answer
    // named after its command, while text without any element falls back to kezron_result.
    struct Case {
        std::u16string document;
        std::string expected;
    } cases[] = {
        {document("get_list_objects", "<source GUID=\"{00000000-1111-2222-3333-444444444444}\"/>"),
         "<get_list_objects_result><result ERRORCODE=\"10\""},
        {document("get_list_objects", " "), "ERRORCODE=\"3\""},
        {document("no_such_command", " "), "<no_such_command_result><result ERRORCODE=\"1\""},
        {widen("<?xml version=\"1.0\" encoding=\"UTF-16\"?><get_history><oops></get_history>"),
         "<get_history_result><result ERRORCODE=\"2\""},
        {widen("not xml at all"), "<kezron_result><result ERRORCODE=\"2\""},
        {document("get_target_lists", "<source NAME=\"nosuchpc\"/>"), "ERRORCODE=\"20\""},
    };
    for (const auto& c : cases) {
        ExecResult r = execRaw(c.document);
        EXPECT_EQ(r.status, 0u) << narrow(c.document);
        EXPECT_NE(r.answer.find(c.expected), std::string::npos) << r.answer;
    }
    // A non-zero status is left for calls that cannot be answered at all: no document, or a
    // session that is not open.
    EXPECT_NE(exec_(session_, nullptr, nullptr), 0u);
    const char16_t* answer = nullptr;
    EXPECT_NE(exec_(0xFFFFFFF0u, document("get_history", " ").c_str(), &answer), 0u);
}

TEST_F(KezronSim, AnswerStaysReadableWhileOtherThreadsExecute) {
    const char16_t* first = nullptr;
    std::u16string doc = document("get_history", " ");
    // Calls the library directly because execRaw would copy the answer, and the test needs the
    // library's own pointer.
    ASSERT_EQ(exec_(session_, doc.c_str(), &first), 0u);
    std::u16string copy = first;
    // The other thread uses the same session, so the answer buffer must not be shared by session.
    // Joining first makes sure that its call is complete before the comparison.
    std::thread other([this] { exec("get_statistic_data"); });
    other.join();
    EXPECT_EQ(std::u16string(first), copy);
}

TEST_F(KezronSim, LogsEveryCallAsOneJsonLine) {
    TempFolder folder;
    fs::path log = folder.path() / "calls.log";
    // The fixture's session was opened before this point and is closed after the variable is gone,
    // so neither call appears among the expected lines.
    ScopedEnv env("KEZRON_SIM_LOG", log.string());
    globalInit_();
    uint32_t handle = 0;
    sessionInit_(&handle, 300000);
    const char16_t* answer = nullptr;
    // The quotes, the tab, the backslash and the non-ASCII letter each test how the log writes a
    // character in JSON.
    std::u16string doc = widen("<get_history a=\"\xC3\xA9\">\t\\</get_history>");
    exec_(handle, doc.c_str(), &answer);
    abortTask_(handle);
    sessionCleanup_(handle, 0);
    globalCleanup_(100);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string h = std::to_string(handle);
    std::vector<std::string> expected = {
        R"({"call":"KezGlobalInit"})",
        R"({"call":"KezSessionInit","timeout":300000,"session":)" + h + "}",
        R"({"call":"KezExec","session":)" + h +
            R"(,"document":"<get_history a=\"\u00e9\">\t\\</get_history>"})",
        R"({"call":"KezAbortTask","session":)" + h + "}",
        R"({"call":"KezSessionCleanup","session":)" + h + R"(,"arg":0})",
        R"({"call":"KezGlobalCleanup","arg":100})",
    };
    // The JSON text carries the non-ASCII letter as UTF-8 itself.
    expected[2].replace(expected[2].find("\\u00e9"), 6, "\xC3\xA9");
    // Comparing the whole list also catches extra lines and a wrong order.
    EXPECT_EQ(lines, expected);
}

TEST_F(KezronSim, AnswersFolderOverridesAnswerAndStatus) {
    TempFolder folder;
    ScopedEnv env("KEZRON_SIM_ANSWERS", folder.path().string());
    // A file is tied to a command by its name: .xml replaces the answer, .status the return value.
    // The library is already loaded, so it must look at the variable after loading.
    folder.write("get_history.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_history_result><result "
                 "ERRORCODE=\"7\" TEXT=\"caf\xC3\xA9\"/></get_history_result>");
    // The number is read with or without a line break after it, as this file and the next show.
    folder.write("get_used_files.status", "5\n");
    // A document without a command element is named by its own element.
    folder.write("report_manual.status", "9");

    ExecResult r = exec("get_history");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.answer, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_history_result><result "
                        "ERRORCODE=\"7\" TEXT=\"caf\xC3\xA9\"/></get_history_result>");
    EXPECT_EQ(exec("get_used_files").status, 5u);
    EXPECT_EQ(execRaw(widen("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" "
                            "?><report_manual  server=\"s\" />"))
                  .status,
              9u);
    // Commands without files are answered as usual.
    EXPECT_NE(exec("get_statistic_data").answer.find("ERRORCODE=\"0\""), std::string::npos);
}

TEST_F(KezronSim, DelayIsEndedByAbortOnItsSession) {
    TempFolder folder;
    ScopedEnv env("KEZRON_SIM_ANSWERS", folder.path().string());
    // In milliseconds: without the abort, the call would take 20 seconds.
    folder.write("get_history.delay", "20000");
    std::atomic<bool> done{false};
    auto start = std::chrono::steady_clock::now();
    std::thread waiting([&] {
        ExecResult r = exec("get_history");
        EXPECT_EQ(r.status, 0u);
        done = true;
    });
    // Gives the other thread time to enter its call, so that the abort meets a call that is really
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(abortTask_(session_), 0u);
    waiting.join();
    // Half of the full delay: low enough to prove that the wait was cut short, with ample room for
    // a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A short delay on another session runs its course.
    folder.write("get_history.delay", "150");
    uint32_t other = 0;
    sessionInit_(&other, 0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(execRaw(document("get_history", " "), other).status, 0u);
    // Only a lower bound is tested, since a busy machine can make the call longer but not shorter.
    // It also shows that the earlier abort does not affect this session.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    sessionCleanup_(other, 0);
}

TEST_F(KezronSim, SessionInitStatusMakesOpeningFail) {
    TempFolder folder;
    ScopedEnv env("KEZRON_SIM_ANSWERS", folder.path().string());
    folder.write("KezSessionInit.status", "12");
    // A value other than 0, so that the test sees the failed call reset the handle.
    uint32_t handle = 77;
    EXPECT_EQ(sessionInit_(&handle, 300000), 12u);
    EXPECT_EQ(handle, 0u);
    // The next call succeeds without a reload, so the control file is looked up at each opening.
    fs::remove(folder.path() / "KezSessionInit.status");
    EXPECT_EQ(sessionInit_(&handle, 300000), 0u);
    EXPECT_NE(handle, 0u);
    sessionCleanup_(handle, 0);
}

} // namespace
