// Tests of the module file name.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ModuleFile.h"
#include "platform/TextCompare.h"

using namespace Mod::Platform;

TEST(PlatformModuleFile, IsTheAbsolutePathOfThisBinary) {
    // The platform layer is linked into this test binary, so that is the module.
    std::u16string file = moduleFileName();
    ASSERT_FALSE(file.empty());
    std::filesystem::path path(utf16ToUtf8(file));
    EXPECT_TRUE(path.is_absolute());
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}
