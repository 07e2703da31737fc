// Tests of the GUID parse, format and random creation.
#include <gtest/gtest.h>

#include <set>

#include "platform/Guid.h"

using Mod::Platform::createGuid;
using Mod::Platform::formatGuid;
using Mod::Platform::Guid;
using Mod::Platform::parseGuid;

// The first three groups are read as numbers. The last two are read as bytes in text order: the
// fourth group fills data4[0] and data4[1], and the fifth fills the other six. Letter case makes
// no difference.
TEST(PlatformGuid, ParsesTheBracedForm) {
    Guid g;
    ASSERT_TRUE(parseGuid(u"{01234567-89AB-CDEF-0123-456789ABCDEF}", g));
    EXPECT_EQ(g.data1, 0x01234567u);
    EXPECT_EQ(g.data2, 0x89AB);
    EXPECT_EQ(g.data3, 0xCDEF);
    const std::array<uint8_t, 8> data4 = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(g.data4, data4);
    Guid lower;
    ASSERT_TRUE(parseGuid(u"{01234567-89ab-cdef-0123-456789abcdef}", lower));
    EXPECT_EQ(lower, g);
    Guid mixed;
    ASSERT_TRUE(parseGuid(u"{01234567-89aB-cDeF-0123-456789AbCdEf}", mixed));
    EXPECT_EQ(mixed, g);
}

TEST(PlatformGuid, RefusesEverythingElseAndKeepsTheTarget) {
    // Most rows differ from a valid text in one place. The row starting with twelve digits has the
    // right total length of 38 but misplaced dashes, and U+FF26 is a full-width F that only looks
    // like a hex digit.
    const char16_t* bad[] = {
        u"",
        u"01234567-89AB-CDEF-0123-456789ABCDEF",
        u"{01234567-89AB-CDEF-0123-456789ABCDEF",
        u"{01234567-89AB-CDEF-0123-456789ABCDEF}}",
        u"{01234567-89AB-CDEF-0123-456789ABCDE}",
        u"{0123456789AB-CDEF-0123-456789ABCDEF0}",
        u"{01234567-89AB-CDEF-0123-456789ABCDEG}",
        u"{01234567+89AB-CDEF-0123-456789ABCDEF}",
        u"{01234567-89AB-CDEF-0123_456789ABCDEF}",
        u"(01234567-89AB-CDEF-0123-456789ABCDEF)",
        u"{ 1234567-89AB-CDEF-0123-456789ABCDEF}",
        u"{0x234567-89AB-CDEF-0123-456789ABCDEF}",
        u"{01234567-89AB-CDEF-0123-456789ABCDEF} ",
        u"{01234567-89AB-CDEF-0123-456789ABCD\uFF26F}",
    };
    for (const char16_t* text : bad) {
        Guid g;
        // The marker shows that a failed parse writes nothing. Rows whose fault is near the end
        // would expose a parser that stores fields as it goes.
        g.data1 = 0xDEADBEEF;
        EXPECT_FALSE(parseGuid(text, g)) << static_cast<int>(std::u16string(text).size());
        EXPECT_EQ(g.data1, 0xDEADBEEFu);
        EXPECT_EQ(g.data2, 0);
    }
    Guid g;
    std::u16string withNul = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";
    // Replaces the digit 4 inside the first group and keeps the length, so only a check of that
    // character can refuse it.
    withNul[5] = u'\0';
    EXPECT_FALSE(parseGuid(withNul, g));
}

TEST(PlatformGuid, FormatsBracedUpperCase) {
    Guid g;
    g.data1 = 0xABCDEF01;
    g.data2 = 0x2345;
    g.data3 = 0x6789;
    g.data4 = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    EXPECT_EQ(formatGuid(g), u"{ABCDEF01-2345-6789-ABCD-EF0123456789}");
    EXPECT_EQ(formatGuid(Guid{}), u"{00000000-0000-0000-0000-000000000000}");
    Guid local;
    // A byte keeps its leading zero, so the fourth group reads 0100 and not 1000.
    local.data4[0] = 1;
    EXPECT_EQ(formatGuid(local), u"{00000000-0000-0000-0100-000000000000}");
    Guid back;
    ASSERT_TRUE(parseGuid(formatGuid(g), back));
    EXPECT_EQ(back, g);
}

TEST(PlatformGuid, NilAndEquality) {
    Guid a;
    EXPECT_TRUE(a.isNil());
    Guid b;
    // The last byte is set so that a nil check or comparison that stops early would be noticed.
    b.data4[7] = 1;
    EXPECT_FALSE(b.isNil());
    EXPECT_NE(a, b);
    b.data4[7] = 0;
    EXPECT_EQ(a, b);
    b.data3 = 1;
    EXPECT_NE(a, b);
}

TEST(PlatformGuid, CreatesRandomVersion4Guids) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 1000; ++i) {
        Guid g = createGuid();
        // The top four bits of data3 hold the version, 4 for random GUIDs. The top two bits of
        // data4[0] must be 10, which limits that byte to 0x80 through 0xBF.
        EXPECT_EQ(g.data3 >> 12, 4);
        EXPECT_EQ(g.data4[0] & 0xC0, 0x80);
        EXPECT_FALSE(g.isNil());
        std::u16string text = formatGuid(g);
        // Counting the brace and dashes, index 15 is the first digit of data3 and index 20 the
        // first of data4[0], so the text must show the same two marks.
        EXPECT_EQ(text[15], u'4');
        EXPECT_TRUE(text[20] == u'8' || text[20] == u'9' || text[20] == u'A' || text[20] == u'B');
        seen.insert(text);
    }
    // The set drops duplicates, so a size of 1000 means that no GUID came twice.
    EXPECT_EQ(seen.size(), 1000u);
}
