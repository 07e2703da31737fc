// printf-style formatting of UTF-16 text: our own parser of the conversions, so that every
// placeholder is checked against the argument it takes.
#include "FormatWString.h"

#include <optional>

namespace Mod {

namespace {

// Widths beyond this are no formatting anyone means; they are refused instead of allocated.
constexpr size_t kMaxWidth = 4096;

struct Conversion {
    size_t position = 0; // 1-based when the placeholder named one, else 0
    bool zeroPad = false;
    size_t width = 0;
    char16_t type = 0;
};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads a decimal number starting at `at`; empty when there is none or it is too large.
std::optional<size_t> readNumber(std::u16string_view format, size_t& at) {
    if (at >= format.size() || !isDigit(format[at]))
        return std::nullopt;
    size_t value = 0;
    while (at < format.size() && isDigit(format[at])) {
        value = value * 10 + static_cast<size_t>(format[at] - u'0');
        if (value > kMaxWidth)
            return std::nullopt;
        ++at;
    }
    return value;
}

// Parses the placeholder whose '%' stands just before `at`; leaves `at` behind it.
std::optional<Conversion> parseConversion(std::u16string_view format, size_t& at) {
    Conversion conversion;
    // A leading number followed by '$' is a position; otherwise it is the width.
    size_t probe = at;
    if (probe < format.size() && isDigit(format[probe]) && format[probe] != u'0') {
        auto number = readNumber(format, probe);
        if (!number)
            return std::nullopt;
        if (probe < format.size() && format[probe] == u'$') {
            if (*number == 0)
                return std::nullopt;
            conversion.position = *number;
            at = probe + 1;
        }
    }
    if (at < format.size() && format[at] == u'0') {
        conversion.zeroPad = true;
        ++at;
    }
    if (at < format.size() && isDigit(format[at])) {
        auto width = readNumber(format, at);
        if (!width)
            return std::nullopt;
        conversion.width = *width;
    }
    if (at >= format.size())
        return std::nullopt;
    conversion.type = format[at++];
    switch (conversion.type) {
    case u's':
    case u'u':
    case u'd':
    case u'X':
    case u'x':
        return conversion;
    default:
        return std::nullopt;
    }
}

void appendPadded(std::u16string& out, const std::u16string& body, const Conversion& conversion,
                  bool numeric) {
    if (body.size() >= conversion.width) {
        out += body;
        return;
    }
    size_t fill = conversion.width - body.size();
    if (numeric && conversion.zeroPad) {
        // Zeros go between a sign and the digits.
        size_t sign = (!body.empty() && body[0] == u'-') ? 1 : 0;
        out.append(body, 0, sign);
        out.append(fill, u'0');
        out.append(body, sign, std::u16string::npos);
    } else {
        out.append(fill, u' ');
        out += body;
    }
}

std::u16string digits(uint64_t value, unsigned base, bool upper) {
    const char16_t* symbols = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

// Formats one argument; empty when the argument does not fit the conversion.
std::optional<std::u16string> render(const Conversion& conversion, const FormatArg& arg) {
    if (conversion.type == u's') {
        if (arg.kind() != FormatArg::Kind::Text)
            return std::nullopt;
        return std::u16string(arg.text());
    }
    if (arg.kind() == FormatArg::Kind::Text)
        return std::nullopt;
    // Numbers are 32 bits wide, as the C formatter reads them.
    const uint32_t bits = static_cast<uint32_t>(arg.number());
    switch (conversion.type) {
    case u'd': {
        const int64_t value = static_cast<int32_t>(bits);
        if (value < 0)
            return u"-" + digits(static_cast<uint64_t>(-value), 10, false);
        return digits(static_cast<uint64_t>(value), 10, false);
    }
    case u'u':
        return digits(bits, 10, false);
    case u'X':
        return digits(bits, 16, true);
    default:
        return digits(bits, 16, false);
    }
}

} // namespace

std::u16string formatWStringList(std::u16string_view format,
                                 std::initializer_list<FormatArg> args) {
    std::u16string out;
    size_t nextInOrder = 0;
    bool usedPositions = false;
    bool usedOrder = false;
    size_t at = 0;
    while (at < format.size()) {
        const char16_t c = format[at++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (at < format.size() && format[at] == u'%') {
            out += u'%';
            ++at;
            continue;
        }
        const auto conversion = parseConversion(format, at);
        if (!conversion)
            return {};
        size_t index;
        if (conversion->position != 0) {
            usedPositions = true;
            index = conversion->position - 1;
        } else {
            usedOrder = true;
            index = nextInOrder++;
        }
        if (usedPositions && usedOrder)
            return {};
        if (index >= args.size())
            return {};
        const auto body = render(*conversion, args.begin()[index]);
        if (!body)
            return {};
        appendPadded(out, *body, *conversion, conversion->type != u's');
    }
    return out;
}

} // namespace Mod
