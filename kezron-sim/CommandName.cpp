// The name of a command document's first element, read from the text alone.
#include "CommandName.h"

#include <xercesc/util/XMLChar.hpp>

namespace KezronSim {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\uFEFF';
}

bool startsWith(std::u16string_view text, size_t at, std::u16string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

} // namespace

std::u16string commandNameOf(std::u16string_view document) {
    size_t i = 0;
    while (i < document.size()) {
        if (isBlank(document[i])) {
            ++i;
            continue;
        }
        if (document[i] != u'<')
            return {};
        // Skip the declaration, processing instructions, comments and a document type.
        std::u16string_view closing;
        if (startsWith(document, i, u"<?"))
            closing = u"?>";
        else if (startsWith(document, i, u"<!--"))
            closing = u"-->";
        else if (startsWith(document, i, u"<!"))
            closing = u">";
        if (closing.empty())
            break;
        size_t end = document.find(closing, i + 2);
        if (end == std::u16string_view::npos)
            return {};
        i = end + closing.size();
    }
    if (i >= document.size())
        return {};
    size_t start = i + 1;
    size_t end = start;
    while (end < document.size() && !isBlank(document[end]) && document[end] != u'>' &&
           document[end] != u'/' && document[end] != u'<')
        ++end;
    return std::u16string(document.substr(start, end - start));
}

bool isXmlName(std::u16string_view name) {
    if (name.empty())
        return false;
    std::u16string copy(name);
    return xercesc::XMLChar1_0::isValidName(copy.c_str());
}

} // namespace KezronSim
