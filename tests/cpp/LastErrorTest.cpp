// Tests of the thread's last error number.
#include <gtest/gtest.h>

#include <thread>

#include "platform/LastError.h"

using namespace Mod::Platform;

// Sets 42 here; a new thread must start at 0, and its own 7 must leave the 42 untouched.
TEST(PlatformLastError, IsPerThread) {
    setLastError(42);
    uint32_t seen = 1;
    std::thread other([&] {
        seen = lastError();
        setLastError(7);
    });
    other.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(lastError(), 42u);
}
