// Builds the XML text of an answer.
#include "AnswerWriter.h"

#include "TextConvert.h"

namespace KezronSim {

// Works on single UTF-16 units, so surrogate pairs pass through unchanged. For example, a<b&c
// becomes a&lt;b&amp;c. The apostrophe needs no escape because attribute() puts values in double
// quotes.
std::u16string escapeXml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + 8);
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        // Tab, line feed and carriage return are written as character references because an XML
        // parser would otherwise turn them into spaces in an attribute value.
        case u'\t':
            out += u"&#x9;";
            break;
        case u'\n':
            out += u"&#xA;";
            break;
        case u'\r':
            out += u"&#xD;";
            break;
        default:
            // Other control characters cannot stand in an XML 1.0 document at all.
            out += c < 0x20 || c == 0xFFFE || c == 0xFFFF ? u'\uFFFD' : c;
        }
    }
    return out;
}

// Leaves the tag open, and no call checks the order: attributes must come next, then
// startContent() or endEmpty(). Names are written unescaped, so they must be valid XML names.
AnswerWriter& AnswerWriter::start(std::u16string_view name) {
    body_ += u'<';
    body_ += name;
    return *this;
}

AnswerWriter& AnswerWriter::attribute(std::u16string_view name, std::u16string_view value) {
    body_ += u' ';
    body_ += name;
    body_ += u"=\"";
    body_ += escapeXml(value);
    body_ += u'"';
    return *this;
}

AnswerWriter& AnswerWriter::startContent() {
    body_ += u'>';
    return *this;
}

AnswerWriter& AnswerWriter::endEmpty() {
    body_ += u"/>";
    return *this;
}

AnswerWriter& AnswerWriter::end(std::u16string_view name) {
    body_ += u"</";
    body_ += name;
    body_ += u'>';
    return *this;
}

AnswerWriter& AnswerWriter::text(std::u16string_view value) {
    body_ += escapeXml(value);
    return *this;
}

AnswerWriter& AnswerWriter::field(std::u16string_view name, std::u16string_view value) {
    return start(name).attribute(u"VALUE", value).endEmpty();
}

// For get_history with code 0 and text OK the answer opens with <get_history_result><result
// ERRORCODE="0" TEXT="OK"/>, then come the records and the closing root tag. The body is inserted
// as it stands, so it must already be escaped markup.
std::u16string composeAnswer(std::u16string_view command, int32_t code, std::u16string_view text,
                             std::u16string_view body) {
    std::u16string root(command);
    root += u"_result";
    AnswerWriter head;
    head.start(root).startContent().start(u"result").attribute(u"ERRORCODE", decimal(code));
    head.attribute(u"TEXT", text).endEmpty();
    std::u16string answer = u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>";
    // The 3 covers the characters of "</" and ">" around the closing root name.
    answer.reserve(answer.size() + head.body().size() + body.size() + root.size() + 3);
    answer += head.body();
    answer += body;
    answer += u"</";
    answer += root;
    answer += u'>';
    return answer;
}

} // namespace KezronSim
