// The search-filter expression writer and the backslash doubling of the text filter.
#include "params/FilterExpression.h"

#include "xml/Transcode.h"

namespace Mod::Params {

namespace {

constexpr size_t npos = std::u16string_view::npos;

// A value is text up to its first NUL, as everywhere a text enters a command.
std::u16string upToNul(std::u16string_view text) {
    return std::u16string(text.substr(0, text.find(u'\0')));
}

} // namespace

std::u16string escapeBackslashes(const std::u16string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        result += c;
        if (c == u'\\')
            result += c;
    }
    return result;
}

std::u16string escapeBackslashesUnlessDoubled(const std::u16string& text) {
    const size_t first = text.find(u'\\');
    if (first == npos)
        return text;
    if (first + 1 < text.size() && text[first + 1] == u'\\')
        return text;
    return escapeBackslashes(text);
}

std::u16string writeFilterExpression(const std::u16string& text,
                                     std::u16string_view clauseOpening) {
    const std::u16string_view whole(text);
    const Mod::Xml::Transcode escaper;
    std::u16string out;
    size_t openGroups = 0;

    auto startsWith = [&](size_t pos, std::u16string_view token) {
        return whole.substr(pos, token.size()) == token;
    };
    auto openGroup = [&](std::u16string_view op) {
        out += u"<group operator=\"";
        out += op;
        out += u"\">";
        ++openGroups;
    };
    auto closeGroup = [&] {
        // A closing token without an open group would end an element the caller does not own.
        if (openGroups == 0)
            return;
        out += u"</group>";
        --openGroups;
    };
    auto appendClause = [&](std::u16string_view value) {
        out += clauseOpening;
        out += escaper.escapeAttribute(upToNul(value));
        out += u"\"/>";
    };

    // The first comma and the first slash at or after pos, found again only once passed, so
    // that long texts are read once.
    size_t pos = 0;
    size_t comma = whole.find(u',');
    size_t slash = whole.find(u'/');
    while (pos < whole.size()) {
        if (comma != npos && comma < pos)
            comma = whole.find(u',', pos);
        if (slash != npos && slash < pos)
            slash = whole.find(u'/', pos);

        if (startsWith(pos, u"OR")) {
            openGroup(u"OR");
            pos += 2;
        } else if (startsWith(pos, u"AND")) {
            openGroup(u"AND");
            pos += 3;
        } else if (startsWith(pos, u"/OR")) {
            closeGroup();
            pos += 3;
        } else if (startsWith(pos, u"/AND")) {
            closeGroup();
            pos += 4;
        } else if (comma != npos && slash != npos && slash > comma) {
            // A comma separates values only while a slash (a closing token) follows it.
            appendClause(whole.substr(pos, comma - pos));
            pos = comma + 1;
        } else if (slash != npos && slash != pos) {
            // The slash stays: the next pass reads the closing token.
            appendClause(whole.substr(pos, slash - pos));
            pos = slash;
        } else {
            appendClause(whole.substr(pos));
            break;
        }
    }
    while (openGroups > 0) {
        out += u"</group>";
        --openGroups;
    }
    return out;
}

} // namespace Mod::Params
