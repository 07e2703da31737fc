// Whole-text matching of one compiled ICU expression.
#include "RegexMatch.h"

#include <climits>

#include <unicode/unistr.h>

namespace Mod {

RegexMatch::RegexMatch(std::u16string_view pattern, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    // False means the text needs no terminating NUL; the string aliases the caller's characters
    // without copying them.
    const icu::UnicodeString source(false, pattern.data(), static_cast<int32_t>(pattern.size()));
    pattern_.reset(icu::RegexPattern::compile(source, flags, status));
    if (U_FAILURE(status))
        pattern_.reset();
}

RegexMatch::~RegexMatch() = default;

bool RegexMatch::matchesWhole(std::u16string_view text) const {
    // ICU counts in int32_t, so a longer text is refused before the cast below could change its
    // length.
    if (!pattern_ || text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string, so it is declared first and destroyed last.
    const icu::UnicodeString input(false, text.data(), static_cast<int32_t>(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

} // namespace Mod
