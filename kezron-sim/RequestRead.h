// Reads what the command documents carry: the container GUIDs of source and destination
// elements, computer names and licence-key fragments.
#pragma once
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "SimState.h"

namespace KezronSim {

// The GUID attribute of the command's first element of that name; empty when missing.
std::u16string guidOf(const xercesc::DOMElement* command, std::u16string_view element);
// The NAME attribute of the command's first source element; empty when missing.
std::u16string sourceName(const xercesc::DOMElement* command);
// A <licensekey> element with name, serialid, path, pcname and plugintype children.
LicenceRef readLicence(const xercesc::DOMElement* licensekey);

} // namespace KezronSim
