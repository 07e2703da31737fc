// Entry of the unit-test binary: starts the XML library once around all tests.
#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    xercesc::XMLPlatformUtils::Initialize("en_US");
    int rc = RUN_ALL_TESTS();
    xercesc::XMLPlatformUtils::Terminate();
    return rc;
}
