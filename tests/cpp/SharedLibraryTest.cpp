// Tests of the loading of shared libraries.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/LastError.h"
#include "platform/SharedLibrary.h"
#include "platform/TextCompare.h"

using namespace Mod::Platform;

TEST(PlatformSharedLibrary, LoadsFindsAndFrees) {
    SharedLibrary library;
    EXPECT_FALSE(library.isLoaded());
    // Looking up a symbol before anything is loaded gives null and does not search the program
    // itself.
    EXPECT_EQ(library.symbol("cos"), nullptr);
    ASSERT_TRUE(library.load(u"libm.so.6"));
    EXPECT_TRUE(library.isLoaded());
    EXPECT_NE(library.symbol("cos"), nullptr);
    // Cleared first, so the 127 below can only come from the failed lookup.
    setLastError(0);
    EXPECT_EQ(library.symbol("no_such_function_here"), nullptr);
    EXPECT_EQ(lastError(), 127u); // ERROR_PROC_NOT_FOUND
    SharedLibrary moved(std::move(library));
    EXPECT_TRUE(moved.isLoaded());
    EXPECT_FALSE(library.isLoaded()); // NOLINT(bugprone-use-after-move)
    moved.free();
    EXPECT_FALSE(moved.isLoaded());
    // Freeing an object that holds nothing must be harmless, so a second call is made on purpose.
    moved.free();
}

TEST(PlatformSharedLibrary, FailsOnMissingFiles) {
    SharedLibrary library;
    setLastError(0);
    EXPECT_FALSE(library.load(u"/no/such/folder/QRD/libkezapi64x.so"));
    EXPECT_EQ(lastError(), 126u);    // ERROR_MOD_NOT_FOUND
    EXPECT_FALSE(library.load(u"")); // would be the main program
    // The count of 11 keeps the embedded null and the x after it. Read as a C string, the name
    // would end after nine characters and load the real library, so the whole name has to be
    // refused.
    EXPECT_FALSE(library.load(std::u16string(u"libm.so.6\0x", 11)));
    EXPECT_FALSE(library.isLoaded());
    // This case is about a file that is no library, in contrast to the missing path above.
    EXPECT_FALSE(library.load(u"/etc/hostname")); // not a library
}

TEST(PlatformSharedLibrary, LoadsTheStandInWithItsSevenEntryPoints) {
#ifdef MODKEZ_SIM_LIBRARY
    if (!std::filesystem::exists(MODKEZ_SIM_LIBRARY)) {
        GTEST_SKIP() << "the stand-in is not built";
    }
    SharedLibrary library;
    ASSERT_TRUE(library.load(utf8ToUtf16(MODKEZ_SIM_LIBRARY)));
    for (const char* name : {"KezGlobalInit", "KezGlobalCleanup", "KezSessionInit",
                             "KezSessionCleanup", "KezAbortTask", "KezExec", "KezExecCleanup"}) {
        EXPECT_NE(library.symbol(name), nullptr) << name;
    }
    // A second load replaces the first.
    ASSERT_TRUE(library.load(u"libm.so.6"));
    // The old entry point must be gone and the new one found, which shows that lookups go to the
    // replacement alone.
    EXPECT_EQ(library.symbol("KezExec"), nullptr);
    EXPECT_NE(library.symbol("cos"), nullptr);
#else
    GTEST_SKIP() << "MODKEZ_SIM_LIBRARY is not defined";
#endif
}
