// The name under which a command document is answered and looked up in the answers folder:
// the name of its first element (the command element, or the document's only element when the
// document has no command element). Read from the text alone, so it is known for documents
// that are not well-formed too.
#pragma once
#include <string>
#include <string_view>

namespace KezronSim {

// Empty when the text holds no element start.
std::u16string commandNameOf(std::u16string_view document);
// Whether the name may stand as an XML element name (and so as the answer's root name).
bool isXmlName(std::u16string_view name);

} // namespace KezronSim
