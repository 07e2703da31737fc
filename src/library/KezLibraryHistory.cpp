// The history commands: read and replace the list of computers that the licence manager
// keeps, and add or remove one computer.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"
#include "xml/Transcode.h"

namespace {

const KeptNames& sourceOnly() {
    static const KeptNames names = {u"source"};
    return names;
}

// The history list text: every item ends with ";", and ":0" alone stands for an empty list.
// Text after the last ";" is no item.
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
    return elements;
}

} // namespace

ResultMap KezLibrary::getHistory(CallInfo) const {
    return executeInOwnSession(u"get_history", u" ", u"pclist", true, sourceOnly(), false, nullptr);
}

ResultMap KezLibrary::putHistory(CallInfo, const Entry& targetComputerName) const {
    if (!targetComputerName.hasValue())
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
