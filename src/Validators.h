// Validators of GUID texts, IP addresses, DNS domains, short computer names and texts for
// XML documents, and the local computer name.
#pragma once
#include <string>
#include <string_view>

namespace Mod {

// A braced 8-4-4-4-12 hexadecimal GUID text that is not the nil GUID (first 38 characters).
bool isGuidString(const char16_t* text);
// A dotted IPv4 quad or an IPv6 text.
bool isIpAddress(const std::u16string& text);
// A DNS domain (the empty text passes).
bool isHostName(const std::u16string& text);
// 1 to 15 characters, none of < > \ / : ? * " |
bool isValidShortName(const std::u16string& text);
// True when an XML 1.0 document can carry every character of the text: tab, LF, CR, U+0020 to
// U+D7FF, U+E000 to U+FFFD and paired surrogates. A NUL anywhere in the text counts.
bool isXmlText(std::u16string_view text);
// The local computer's name; "localhost" when it cannot be read.
void getLocalComputerName(std::u16string& name);

} // namespace Mod
