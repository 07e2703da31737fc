// Reads what the command documents carry.
#include "RequestRead.h"

#include "DomRead.h"
#include "TextMatch.h"

namespace KezronSim {

std::u16string guidOf(const xercesc::DOMElement* command, std::u16string_view element) {
    return toUpperAscii(attributeOf(childElement(command, element), u"GUID"));
}

std::u16string sourceName(const xercesc::DOMElement* command) {
    return attributeOf(childElement(command, u"source"), u"NAME");
}

LicenceRef readLicence(const xercesc::DOMElement* licensekey) {
    LicenceRef ref;
    ref.name = textOf(childElement(licensekey, u"name"));
    ref.serialid = textOf(childElement(licensekey, u"serialid"));
    ref.path = textOf(childElement(licensekey, u"path"));
    ref.pcname = textOf(childElement(licensekey, u"pcname"));
    ref.plugintype = toUpperAscii(textOf(childElement(licensekey, u"plugintype")));
    return ref;
}

} // namespace KezronSim
