// Base64 decoding of UTF-16 text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Mod::Library {

// Decodes Base64 (the RFC 4648 alphabet) into output[0, capacity). Every character outside the
// alphabet, padding and white space included, is skipped; a final group of two or three
// characters gives one or two bytes. False when the output would not fit or a single character
// is left over (it holds no whole byte); `written` is the number of bytes stored either way.
bool base64DecodeWide(std::u16string_view text, uint8_t* output, size_t capacity, size_t& written);

// The same into a buffer of its own; nothing when the text does not decode.
std::optional<std::vector<uint8_t>> base64DecodeWide(std::u16string_view text);

} // namespace Mod::Library
