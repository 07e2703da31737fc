// Tests of the manual-reset event and of the subkey-name notification of a registry key: which
// changes set the event, the key's deletion reported once, and waking a wait through the event.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/ManualResetEvent.h"
#include "platform/Registry.h"
#include "platform/SubkeyChangeNotifier.h"

namespace fs = std::filesystem;
using namespace Mod::Platform;
using namespace std::chrono_literals;

namespace {

TEST(PlatformManualResetEvent, StaysSetUntilReset) {
    std::optional<ManualResetEvent> event = ManualResetEvent::create();
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->isSet());
    EXPECT_FALSE(event->wait(10));
    event->set();
    event->set();
    EXPECT_TRUE(event->isSet());
    EXPECT_TRUE(event->isSet()); // looking does not reset it
    EXPECT_TRUE(event->wait(-1));
    event->reset();
    EXPECT_FALSE(event->isSet());
    event->reset(); // resetting an event that is not set changes nothing
    EXPECT_FALSE(event->isSet());

    // Set from another thread while one waits without time-out.
    auto waiter = std::async(std::launch::async, [&] { return event->wait(-1); });
    std::this_thread::sleep_for(20ms);
    event->set();
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
}

class PlatformSubkeyChangeNotifier : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("MOD_KEZ_REGISTRY");
        if (old != nullptr)
            old_ = old;
        std::string pattern = (fs::temp_directory_path() / "mkz-notify-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("MOD_KEZ_REGISTRY", root_.c_str(), 1);
        std::optional<RegistryKey> created = RegistryKey::create(Hive::CurrentUser, kPath);
        ASSERT_TRUE(created);
        key_.emplace(std::move(*created));
        std::optional<SubkeyChangeNotifier> opened = SubkeyChangeNotifier::open(*key_);
        ASSERT_TRUE(opened);
        notifier_.emplace(std::move(*opened));
        std::optional<ManualResetEvent> event = ManualResetEvent::create();
        ASSERT_TRUE(event);
        event_.emplace(std::move(*event));
    }
    void TearDown() override {
        notifier_.reset();
        key_.reset();
        if (old_)
            setenv("MOD_KEZ_REGISTRY", old_->c_str(), 1);
        else
            unsetenv("MOD_KEZ_REGISTRY");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs the change on another thread while this one waits; true when the wait ended with
    // the event set within the time.
    template <class Change> bool reported(Change change, std::chrono::milliseconds within = 1s) {
        event_->reset();
        std::thread changer([&] {
            std::this_thread::sleep_for(20ms);
            change();
        });
        std::thread timer([&] {
            std::this_thread::sleep_for(within);
            timedOut_ = !event_->isSet();
            event_->set(); // ends the wait in any case
        });
        const bool ok = notifier_->wait(*event_);
        changer.join();
        timer.join();
        return ok && !timedOut_;
    }

    static constexpr const char16_t* kPath = u"Software\\Corvane\\QRD\\Vintrel\\Targets";
    std::string root_;
    std::optional<std::string> old_;
    std::optional<RegistryKey> key_;
    std::optional<SubkeyChangeNotifier> notifier_;
    std::optional<ManualResetEvent> event_;
    bool timedOut_ = false;
};

TEST_F(PlatformSubkeyChangeNotifier, ReportsSubkeysCreatedDeletedOrRenamed) {
    const std::u16string sub = std::u16string(kPath) + u"\\{A}";
    EXPECT_TRUE(reported([&] { RegistryKey::create(Hive::CurrentUser, sub); }));
    EXPECT_TRUE(reported([&] { fs::rename(key_->folder() + "/{A}", key_->folder() + "/{B}"); }));
    EXPECT_TRUE(reported([&] { key_->deleteSubkey(u"{B}"); }));
    // A folder made by another program counts like a key.
    EXPECT_TRUE(reported([&] { fs::create_directory(key_->folder() + "/{C}"); }));
    EXPECT_TRUE(notifier_->request());
}

TEST_F(PlatformSubkeyChangeNotifier, IgnoresValuesAndTheSubtree) {
    std::optional<RegistryKey> entry =
        RegistryKey::create(Hive::CurrentUser, std::u16string(kPath) + u"\\{A}");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(reported([] {})); // the creation of {A}, pending since
    // Values of the key itself (written through temporary files and renames) and of a subkey,
    // and a key below a subkey.
    EXPECT_FALSE(reported([&] { key_->writeString(u"X", u"1"); }, 300ms));
    EXPECT_FALSE(reported([&] { key_->deleteValue(u"X"); }, 300ms));
    EXPECT_FALSE(reported([&] { entry->writeString(u"D", u"Lab"); }, 300ms));
    EXPECT_FALSE(reported(
        [&] { RegistryKey::create(Hive::CurrentUser, std::u16string(kPath) + u"\\{A}\\Deeper"); },
        300ms));
}

TEST_F(PlatformSubkeyChangeNotifier, ReportsTheKeysDeletionOnceAndThenNoMore) {
    RegistryKey::create(Hive::CurrentUser, std::u16string(kPath) + u"\\{A}");
    std::optional<RegistryKey> parent =
        RegistryKey::open(Hive::CurrentUser, u"Software\\Corvane\\QRD\\Vintrel");
    ASSERT_TRUE(parent);
    EXPECT_TRUE(reported([&] { parent->deleteTree(u"Targets"); }));
    // The deletion (and what went with it) may arrive in pieces; afterwards it is gone.
    while (notifier_->request() && reported([] {}, 200ms)) {
    }
    EXPECT_FALSE(notifier_->request());
    // A key created again at the same place is another key.
    RegistryKey::create(Hive::CurrentUser, std::u16string(kPath) + u"\\{B}");
    EXPECT_FALSE(notifier_->request());
}

} // namespace
