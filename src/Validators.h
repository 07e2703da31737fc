// Validators of GUID texts, IP addresses, DNS domains and short computer names, and the
// local computer name.
#pragma once
#include <string>

namespace Mod {

// A braced 8-4-4-4-12 hexadecimal GUID text that is not the nil GUID (first 38 characters).
bool isGuidString(const char16_t* text);
// A dotted IPv4 quad or an IPv6 text.
bool isIpAddress(const std::u16string& text);
// A DNS domain (the empty text passes).
bool isHostName(const std::u16string& text);
// 1 to 15 characters, none of < > \ / : ? * " |
bool isValidShortName(const std::u16string& text);
// The local computer's name; "localhost" when it cannot be read.
void getLocalComputerName(std::u16string& name);

} // namespace Mod
