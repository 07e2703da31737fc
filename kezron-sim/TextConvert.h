// Conversions of the stand-in's UTF-16 texts: UTF-8 for files and the call log, JSON strings,
// decimal numbers and Base64.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KezronSim {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string fromUtf8(std::string_view bytes);
// The same for a text that arrives in pieces: appends the piece's text and answers how many
// bytes it used. Unless `final`, a sequence that reaches the piece's end is left for the next
// piece (the unused bytes go before it), so the pieces give the text of the whole.
size_t appendFromUtf8(std::string_view bytes, std::u16string& out, bool final);
// The text as the content of a JSON string (without the quotes), UTF-8.
std::string jsonEscape(std::u16string_view text);
// A whole text of decimal digits with an optional sign; nothing for anything else or overflow.
std::optional<int64_t> parseInteger(std::u16string_view text);
std::u16string decimal(int64_t value);
// Base64 (RFC 4648, with padding) of the text's UTF-16LE bytes.
std::u16string base64Utf16Le(std::u16string_view text);

} // namespace KezronSim
