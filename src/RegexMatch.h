// One compiled regular expression over UTF-16 text, matched against whole texts. It runs on
// ICU's matcher, whose backtracking lives on the heap with a bound, so no input can overflow
// the stack.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include <unicode/regex.h>

namespace Mod {

// Shared read-only by all threads once built; a matcher is made per match.
class RegexMatch {
public:
    RegexMatch(std::u16string_view pattern, uint32_t flags = 0);
    ~RegexMatch();
    RegexMatch(const RegexMatch&) = delete;
    RegexMatch& operator=(const RegexMatch&) = delete;

    // True when the whole text matches; an expression that did not compile matches nothing,
    // and a matcher that runs out of its backtracking bound answers no match.
    bool matchesWhole(std::u16string_view text) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace Mod
