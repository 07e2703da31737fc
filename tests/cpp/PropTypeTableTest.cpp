// Tests of the element-name type table.
#include "library/PropTypeTable.h"

#include <gtest/gtest.h>

using Mod::Library::propTypeOf;
using Mod::Types::PropType;

// The spelling decides, down to one letter and its case: "read_logblook" is Bool and
// "read_logbook" is Text. The empty name gives Text as well, so a caller gets a type for it too.
TEST(PropTypeTableTest, TypesByExactName) {
    EXPECT_EQ(propTypeOf(u"statelog"), PropType::Int32);
    EXPECT_EQ(propTypeOf(u"validityact"), PropType::Int32);
    EXPECT_EQ(propTypeOf(u"timeunit"), PropType::UInt32);
    EXPECT_EQ(propTypeOf(u"read_logblook"), PropType::Bool);
    EXPECT_EQ(propTypeOf(u"upgrade_lk"), PropType::Bool);
    EXPECT_EQ(propTypeOf(u"read_logbook"), PropType::Text);
    EXPECT_EQ(propTypeOf(u"Type"), PropType::Text);
    EXPECT_EQ(propTypeOf(u"name"), PropType::Text);
    EXPECT_EQ(propTypeOf(u""), PropType::Text);
}
