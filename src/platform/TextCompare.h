// Case-insensitive comparison under the invariant locale, and UTF-8/UTF-16 conversion.
#pragma once
#include <string>
#include <string_view>

namespace Mod::Platform {

// True when both texts are equal under full case folding (ICU u_strCaseCompare with
// U_FOLD_CASE_DEFAULT: "Stra\u00DFe" equals "STRASSE"); NULs inside the texts take part.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);
// The full case folding of a text: two texts are equal ignoring case (equalsIgnoreCase)
// exactly when their foldings are the same units.
std::u16string foldCase(std::u16string_view text);

// UTF-8 to UTF-16 and back; ill-formed sequences become U+FFFD (each maximal ill-formed
// subpart of UTF-8 one U+FFFD, as ICU does; each lone surrogate of UTF-16 one U+FFFD).
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

} // namespace Mod::Platform
