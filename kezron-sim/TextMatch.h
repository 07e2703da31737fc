// Comparisons of names, GUID texts and search values; letter case is folded for ASCII only.
#pragma once
#include <string>
#include <string_view>

namespace KezronSim {

std::u16string toUpperAscii(std::u16string_view text);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);
bool containsText(std::u16string_view haystack, std::u16string_view needle, bool ignoreCase);

} // namespace KezronSim
