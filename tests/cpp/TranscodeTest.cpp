// Tests of the attribute-value escaper and the parser-text copy.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "xml/SaxParse.h"
#include "xml/Transcode.h"

using Mod::Xml::Transcode;

TEST(TranscodeTest, EscapesForAnAttributeValue) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"&<\"", u"&amp;&lt;&quot;"},
        // What is written for each character that might need care: '>' is escaped so that
        // "]]>" never stands in element text; the apostrophe stays, inside double quotes it
        // needs no escaping.
        {u"&", u"&amp;"},
        {u"<", u"&lt;"},
        {u">", u"&gt;"},
        {u"]]>", u"]]&gt;"},
        {u"\"", u"&quot;"},
        {u"'", u"'"},
        {u"\n", u"&#xA;"},
        {u"\r", u"&#xD;"},
        {u"\t", u"&#x9;"},
        {u"C:\\Keys\\A&B", u"C:\\Keys\\A&amp;B"},
        {u"M\u00fcller \u6771\u4eac \U0001F600", u"M\u00fcller \u6771\u4eac \U0001F600"},
    };
    Transcode escaper;
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(escaper.escapeAttribute(text), expected);
}

TEST(TranscodeTest, LongTextsAndLaterCallsAreIndependent) {
    std::u16string text, expected;
    for (int i = 0; i < 5000; ++i) {
        text += u"a<b\n";
        expected += u"a&lt;b&#xA;";
    }
    Transcode escaper;
    EXPECT_EQ(escaper.escapeAttribute(text), expected);
    EXPECT_EQ(escaper.escapeAttribute(u"x"), u"x");
    EXPECT_EQ(escaper.escapeAttribute(u""), u"");
    EXPECT_EQ(escaper.escapeAttribute(u"\"y\""), u"&quot;y&quot;");

    Transcode moved(std::move(escaper));
    EXPECT_EQ(moved.escapeAttribute(u"&"), u"&amp;");
    EXPECT_EQ(escaper.escapeAttribute(u"&"), u"&amp;"); // moved from, still usable
}

TEST(TranscodeTest, EscapedValueReadsBackUnchanged) {
    const std::u16string original = u"a&b<c>d\"e'f\ng\rh\ti \u00fc\U0001F600 &amp;";
    Transcode escaper;
    const std::u16string document = u"<r v=\"" + escaper.escapeAttribute(original) + u"\"/>";

    // Read the value back as the parser sees it.
    class ValueReader : public xercesc::HandlerBase {
    public:
        std::u16string value;
        void startElement(const XMLCh* const, xercesc::AttributeList& attributes) override {
            value = attributes.getValue(u"v");
        }
        void fatalError(const xercesc::SAXParseException&) override {}
    } reader;
    EXPECT_TRUE(parseXmlWithHandler(document.c_str(), &reader));
    EXPECT_EQ(reader.value, original);
}

TEST(TranscodeTest, TranscodeCopiesParserText) {
    EXPECT_EQ(Transcode::transcode(u"Gr\u00fc\u00dfe"), u"Gr\u00fc\u00dfe");
    EXPECT_EQ(Transcode::transcode(u""), u"");
    EXPECT_EQ(Transcode::transcode(nullptr), u"");
}
