// GUID values: parse and format of the braced text form, and random version-4 GUIDs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace Mod::Platform {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    bool isNil() const;
    bool operator==(const Guid& other) const;
    bool operator!=(const Guid& other) const { return !(*this == other); }
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case); false leaves the target as it was.
bool parseGuid(const std::u16string& text, Guid& target);
// The braced, upper-case text of 38 characters.
std::u16string formatGuid(const Guid& guid);
// A random version-4 GUID.
Guid createGuid();

} // namespace Mod::Platform
