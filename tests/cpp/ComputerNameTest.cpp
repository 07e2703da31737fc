// Tests of the local computer's short name.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "platform/ComputerName.h"
#include "platform/TextCompare.h"

using namespace Mod::Platform;

TEST(PlatformComputerName, IsTheHostNameUpToItsFirstDot) {
    char host[HOST_NAME_MAX + 1] = {};
    // The size passed is one less than the array, so the zero-filled last byte still ends the text
    // when a long name is cut.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Without a dot, find returns npos and the whole name stays; "build-server-number7.lab" would
    // become "build-server-nu".
    expected = expected.substr(0, expected.find('.')).substr(0, 15);
    std::u16string name = u"unchanged";
    ASSERT_TRUE(computerName(name));
    EXPECT_EQ(utf16ToUtf8(name), expected);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find(u'.'), std::u16string::npos);
}
