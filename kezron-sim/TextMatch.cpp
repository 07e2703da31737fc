// Comparisons of names, GUID texts and search values; letter case is folded for ASCII only.
#include "TextMatch.h"

#include <algorithm>

namespace KezronSim {

namespace {

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

std::u16string toUpperAscii(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

bool containsText(std::u16string_view haystack, std::u16string_view needle, bool ignoreCase) {
    if (!ignoreCase)
        return haystack.find(needle) != std::u16string_view::npos;
    auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                             [](char16_t x, char16_t y) { return upper(x) == upper(y); });
    return found != haystack.end() || needle.empty();
}

} // namespace KezronSim
