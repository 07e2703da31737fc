// The search-filter expression writer: one flat text of groups and comma-separated values
// becomes `group` and `clause` elements.
#pragma once
#include <string>
#include <string_view>

namespace Mod::Params {

// The text with every backslash doubled.
std::u16string escapeBackslashes(const std::u16string& text);

// The text filter's backslashes: doubled everywhere unless the first backslash of the text is
// already doubled, in which case the text is taken as it stands.
std::u16string escapeBackslashesUnlessDoubled(const std::u16string& text);

// Writes `text` as groups and clauses. "OR" and "AND" at the start open a group with that
// operator, "/OR" and "/AND" close one; a value ends at a comma that a slash follows later, or
// at a slash. Each clause is `clauseOpening` (e.g. `<clause type="`), the value escaped for an
// attribute and `"/>`. Groups always balance: a closing token without an open group writes
// nothing and groups still open at the end are closed there. An empty text gives "".
std::u16string writeFilterExpression(const std::u16string& text, std::u16string_view clauseOpening);

} // namespace Mod::Params
