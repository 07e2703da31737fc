// Reading the text form of device-change broadcasts.
#include "platform/DeviceBroadcastText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Mod::Platform {

namespace {

// A whole token as an unsigned 32-bit number (decimal or 0x hexadecimal).
std::optional<uint32_t> parseNumber(std::string_view token) {
    int base = 10;
    // A bare "0x" is too short to count as a prefix, so it stays decimal and fails on its "x".
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        token.remove_prefix(2);
    }
    // Ten digits are enough for 4294967295, the largest value; the limit applies after the prefix
    // is removed, so longer zero padding is refused too.
    if (token.empty() || token.size() > 10)
        return std::nullopt;
    // Checked by hand because strtoull would also accept leading blanks and a sign.
    for (char c : token) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hex))
            return std::nullopt;
    }
    // strtoull needs a terminating NUL, which a string_view does not promise.
    const std::string text(token);
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, base);
    // The length check still lets 4294967296 through; it is refused here instead of being cut to
    // 0.
    if (errno != 0 || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The next blank-separated token, taken off the front of the line; empty at the end.
std::string_view nextToken(std::string_view& line) {
    // A carriage return counts as blank, so lines ending in CR LF parse too.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    std::string_view token = line.substr(start, end - start);
    // Views into the same text are returned, so tokens live only as long as the caller's line.
    line.remove_prefix(end);
    return token;
}

// The number after "<name>=" when the token starts so.
std::optional<uint32_t> valueOf(std::string_view token, std::string_view name) {
    // At least one character must follow the equals sign: "mask=" has length 5, which is not above
    // 4 + 1, and is refused.
    if (token.size() <= name.size() + 1 || token.substr(0, name.size()) != name ||
        token[name.size()] != '=')
        return std::nullopt;
    return parseNumber(token.substr(name.size() + 1));
}

} // namespace

std::optional<DeviceBroadcast> parseDeviceBroadcast(std::string_view line) {
    DeviceBroadcast broadcast;
    const std::string_view event = nextToken(line);
    if (event == "arrival") {
        broadcast.event = DBT_DEVICEARRIVAL;
    } else if (event == "removal") {
        broadcast.event = DBT_DEVICEREMOVECOMPLETE;
    } else if (std::optional<uint32_t> code = parseNumber(event)) {
        broadcast.event = *code;
    } else {
        return std::nullopt;
    }
    const std::string_view unit = nextToken(line);
    // "E" gives bit 4, so 0x10; a lone digit gives 0 and falls through to the mask form, which
    // refuses it.
    if (unit.size() == 1 && unitMaskOf(unit[0]) != 0) {
        broadcast.volume.unitMask = unitMaskOf(unit[0]);
    } else if (std::optional<uint32_t> mask = valueOf(unit, "mask")) {
        broadcast.volume.unitMask = *mask;
    } else {
        return std::nullopt;
    }
    for (std::string_view token = nextToken(line); !token.empty(); token = nextToken(line)) {
        // Flags above 0xFFFF fail here, do not match devtype either, and so discard the whole
        // line; a repeated option overwrites the earlier one.
        if (std::optional<uint32_t> flags = valueOf(token, "flags"); flags && *flags <= 0xFFFF)
            broadcast.volume.flags = static_cast<uint16_t>(*flags);
        else if (std::optional<uint32_t> type = valueOf(token, "devtype"))
            broadcast.volume.deviceType = *type;
        else
            return std::nullopt;
    }
    return broadcast;
}

} // namespace Mod::Platform
