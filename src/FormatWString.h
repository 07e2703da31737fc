// printf-style formatting of UTF-16 text with positional arguments ("%1$s"), type-checked.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Mod {

// One formatting argument: a UTF-16 text (for %s) or a number (for %u, %d, %X forms).
class FormatArg {
public:
    FormatArg(const char16_t* text) : kind_(Kind::Text), text_(text ? text : u"") {}
    FormatArg(const std::u16string& text) : kind_(Kind::Text), text_(text.c_str()) {}
    FormatArg(int32_t value) : kind_(Kind::Signed), number_(value) {}
    FormatArg(uint32_t value) : kind_(Kind::Unsigned), number_(value) {}
    FormatArg(uint16_t value) : kind_(Kind::Unsigned), number_(value) {}
    FormatArg(uint8_t value) : kind_(Kind::Unsigned), number_(value) {}

    enum class Kind { Text, Signed, Unsigned };
    Kind kind() const { return kind_; }
    const char16_t* text() const { return text_; }
    int64_t number() const { return number_; }

private:
    Kind kind_;
    const char16_t* text_ = u"";
    int64_t number_ = 0;
};

// Formats with the conversions %s (text up to its NUL), %u, %d, %X and %x with optional zero
// padding and width (%08X), and %% ; arguments by position ("%2$s") or in order. A format
// that does not match its arguments (a wrong type, a missing argument, an unknown
// conversion) yields the empty text.
std::u16string formatWStringList(std::u16string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::u16string formatWString(std::u16string_view format, const Args&... args) {
    return formatWStringList(format, {FormatArg(args)...});
}

} // namespace Mod
