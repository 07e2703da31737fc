// The history commands: read and replace the list of computers that the licence manager
// keeps, and add or remove one computer.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"
#include "xml/Transcode.h"

#include <string_view>

namespace {

const KeptNames& sourceOnly() {
    static const KeptNames names = {u"source"};
    return names;
}

// True for a text of blanks, tabs and line ends only (or none).
bool isBlank(std::u16string_view text) {
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

// The history list text: items separated by ";", and ":0" alone stands for an empty list. A
// text after the last ";" is one more item unless it is blank, so "A;B" and "A;B;" are both
// A and B, and a single host needs no ";".
std::u16string historyElements(const std::u16string& list) {
    std::u16string elements;
    if (list == u":0")
        return elements;
    const Mod::Xml::Transcode transcode;
    size_t start = 0;
    for (size_t end = list.find(u';'); end != std::u16string::npos;
         start = end + 1, end = list.find(u';', start))
        elements +=
            KezLibrary::sourceElement(transcode.escapeAttribute(list.substr(start, end - start)));
    const std::u16string_view rest = std::u16string_view(list).substr(start);
    if (!isBlank(rest))
        elements += KezLibrary::sourceElement(transcode.escapeAttribute(std::u16string(rest)));
    return elements;
}

} // namespace

ResultMap KezLibrary::getHistory(CallInfo) const {
    return executeInOwnSession(u"get_history", u" ", u"pclist", true, sourceOnly(), false, nullptr);
}

ResultMap KezLibrary::putHistory(CallInfo, const Entry& targetComputerName) const {
    if (!targetComputerName.hasValue() || !targetComputerName.isUsable())
        return invalidParameters();
    return executeInOwnSession(u"put_history", u" " + historyElements(targetComputerName.text()),
                               u"result", false, nothingKept(), false, nullptr);
}

ResultMap KezLibrary::addToHistory(CallInfo, const Computer& computer) const {
    if (!computer.isResolved())
        return invalidParameters();
    return execute(u"addto_history", KezLibrary::sourceElement(computer.xmlHostPortText()),
                   u"result", false, nothingKept(), false, nullptr);
}

ResultMap KezLibrary::removeFromHistory(CallInfo, const Computer& computer) const {
    if (!computer.isResolved())
        return invalidParameters();
    return execute(u"removefrom_history", KezLibrary::sourceElement(computer.xmlHostPortText()),
                   u"result", false, nothingKept(), false, nullptr);
}
