// Tests of the search-filter expression writer and the backslash doubling.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "params/FilterExpression.h"
#include "xml/SaxParse.h"

using Mod::Params::escapeBackslashes;
using Mod::Params::escapeBackslashesUnlessDoubled;
using Mod::Params::writeFilterExpression;

namespace {

const std::u16string kType = u"<clause type=\"";

std::u16string clause(const std::u16string& value) {
    return kType + value + u"\"/>";
}
std::u16string group(const std::u16string& op) {
    return u"<group operator=\"" + op + u"\">";
}
const std::u16string kEnd = u"</group>";

// The fragment inside an element the caller owns is well-formed and leaves it intact.
bool wellFormedInside(const std::u16string& fragment) {
    const std::u16string document =
        u"<filter><group operator=\"OR\">" + fragment + u"</group></filter>";
    return parseXmlWithHandler(document.c_str(), nullptr);
}

} // namespace

TEST(FilterExpressionTest, SplitsIntoGroupsAndClauses) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"a", clause(u"a")},
        // A comma splits only when a slash follows it.
        {u"a,b", clause(u"a,b")},
        {u"ORa,b,c/OR", group(u"OR") + clause(u"a") + clause(u"b") + clause(u"c") + kEnd},
        {u"ANDx/AND", group(u"AND") + clause(u"x") + kEnd},
        {u"ORa,,b/OR", group(u"OR") + clause(u"a") + clause(u"") + clause(u"b") + kEnd},
        {u"ORa,ANDb,c/AND/OR",
         group(u"OR") + clause(u"a") + group(u"AND") + clause(u"b") + clause(u"c") + kEnd + kEnd},
        // Upper-case OR/AND at a value's start opens a group; lower case does not.
        {u"ORANGE", group(u"OR") + clause(u"ANGE") + kEnd},
        {u"orange", clause(u"orange")},
        // A slash that starts no closing token ends the splitting.
        {u"ORa/b,c", group(u"OR") + clause(u"a") + clause(u"/b,c") + kEnd},
        {u"/x,y/OR", clause(u"/x,y/OR")},
        // Groups balance: stray closings write nothing, open groups are closed at the end.
        {u"/OR", u""},
        {u"a/AND/OR", clause(u"a")},
        {u"ORa,b/OR/OR", group(u"OR") + clause(u"a") + clause(u"b") + kEnd},
        {u"ANDORa", group(u"AND") + group(u"OR") + clause(u"a") + kEnd + kEnd},
    };
    for (const auto& [text, expected] : cases) {
        const std::u16string written = writeFilterExpression(text, kType);
        EXPECT_EQ(written, expected) << std::string(text.begin(), text.end());
        EXPECT_TRUE(wellFormedInside(written)) << std::string(text.begin(), text.end());
    }
}

TEST(FilterExpressionTest, CallerTextCannotChangeTheStructure) {
    ASSERT_FALSE(wellFormedInside(u"</group>")); // the check itself sees a stray end tag
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a&b<c\"d", clause(u"a&amp;b&lt;c&quot;d")},
        // A slash that starts no closing token keeps the rest together, escaped.
        {u"x\"/></group></filter><evil a=\"",
         clause(u"x&quot;") + clause(u"/&gt;&lt;/group&gt;&lt;/filter&gt;&lt;evil a=&quot;")},
        {u"OR\"/>,b/OR", group(u"OR") + clause(u"&quot;") + clause(u"/&gt;,b/OR") + kEnd},
        {u"/AND/OR/AND", u""},
        {u"ORAND", group(u"OR") + group(u"AND") + kEnd + kEnd},
    };
    for (const auto& [text, expected] : cases) {
        const std::u16string written = writeFilterExpression(text, kType);
        EXPECT_EQ(written, expected) << std::string(text.begin(), text.end());
        EXPECT_TRUE(wellFormedInside(written)) << std::string(text.begin(), text.end());
    }
}

TEST(FilterExpressionTest, LongTextIsWrittenInOnePass) {
    std::u16string text = u"OR";
    std::u16string expected = group(u"OR");
    for (int i = 0; i < 100000; ++i) {
        text += u"v,";
        expected += clause(u"v");
    }
    text += u"w/OR";
    expected += clause(u"w") + kEnd;
    EXPECT_EQ(writeFilterExpression(text, kType), expected);
}

TEST(FilterExpressionTest, BackslashDoubling) {
    EXPECT_EQ(escapeBackslashes(u"a\\b\\\\c\\"), u"a\\\\b\\\\\\\\c\\\\");
    EXPECT_EQ(escapeBackslashes(u""), u"");

    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"plain", u"plain"},
        {u"C:\\Keys\\A", u"C:\\\\Keys\\\\A"},
        // The first backslash already doubled: taken as it stands, later single ones too.
        {u"C:\\\\Keys\\A", u"C:\\\\Keys\\A"},
        {u"end\\", u"end\\\\"},
        {u"\\", u"\\\\"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(escapeBackslashesUnlessDoubled(text), expected);
}
