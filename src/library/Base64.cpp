// Base64 decoding of UTF-16 text: four alphabet characters give three bytes; anything outside
// the alphabet is skipped.
#include "library/Base64.h"

namespace Mod::Library {

namespace {

// The six-bit value of an alphabet character, or -1.
int sextet(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

bool base64DecodeWide(std::u16string_view text, uint8_t* output, size_t capacity, size_t& written) {
    written = 0;
    uint32_t bits = 0; // the sextets of the current group, oldest highest
    int count = 0;     // sextets in the current group
    auto put = [&](uint32_t byte) {
        if (written == capacity)
            return false;
        output[written++] = static_cast<uint8_t>(byte);
        return true;
    };
    for (const char16_t c : text) {
        const int value = sextet(c);
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            if (!put(bits >> 16) || !put(bits >> 8) || !put(bits))
                return false;
            bits = 0;
            count = 0;
        }
    }
    switch (count) {
    case 2: // 12 bits: one byte
        return put(bits >> 4);
    case 3: // 18 bits: two bytes
        return put(bits >> 10) && put(bits >> 2);
    case 1: // 6 bits hold no byte
        return false;
    default:
        return true;
    }
}

std::optional<std::vector<uint8_t>> base64DecodeWide(std::u16string_view text) {
    size_t sextets = 0;
    for (const char16_t c : text)
        if (sextet(c) >= 0)
            ++sextets;
    std::vector<uint8_t> bytes(sextets * 3 / 4);
    size_t written = 0;
    if (!base64DecodeWide(text, bytes.data(), bytes.size(), written))
        return std::nullopt;
    bytes.resize(written);
    return bytes;
}

} // namespace Mod::Library
