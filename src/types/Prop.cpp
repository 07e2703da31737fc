// One typed property of a result record: construction, values from text, comparison.
#include "types/Prop.h"

#include "platform/TextCompare.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace Mod::Types {

namespace {

// Reads a base-10 number the way std::stoi/std::stoul do: leading white space, an optional
// sign, then digits. `end` receives the index behind the last digit; false when no digit.
bool readNumber(std::u16string_view text, bool& negative, uint64_t& magnitude, bool& overflow,
                size_t& end) {
    // Walks the text once in three stages: white space, one optional sign, digits. The sign goes
    // out separately from the magnitude, because setValue applies a different range to each number
    // type.
    size_t i = 0;
    auto isSpace = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    size_t digitsStart = i;
    magnitude = 0;
    overflow = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The bound leaves room for magnitude * 10 + 9, so the multiplication cannot wrap. After
        // an overflow the magnitude stays as it is, but the remaining digits are still consumed so
        // that `end` lands behind the last one.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - u'0');
        ++i;
    }
    end = i;
    // A lone sign such as "-" has no digits and answers false.
    return i > digitsStart;
}

} // namespace

// One text for the whole program, so the reference stays valid and the address is the same at each
// call.
const std::u16string& prop_t::SharedName::empty() {
    static const std::u16string text;
    return text;
}

// With NoValue set, toV8 answers undefined until setValue or setBool clears the flag.
prop_t::prop_t(std::u16string name, PropType type)
    : name_(std::move(name)), type_(type | PropType::NoValue) {}

prop_t::prop_t(SharedName name, PropType type)
    : name_(std::move(name)), type_(type | PropType::NoValue) {}

prop_t::prop_t(std::u16string name, const char16_t* text)
    : name_(std::move(name)), type_(PropType::Text) {
    setValue(text);
}

// Goes to setText directly, so NUL characters inside the text are stored; the pointer constructor
// stops at the first one.
prop_t::prop_t(std::u16string name, std::u16string text)
    : name_(std::move(name)), type_(PropType::Text) {
    setText(text);
}

prop_t::prop_t(const prop_t& other)
    : name_(other.name_), type_(other.type_), number_(other.number_), byte_(other.byte_) {
    copyTextFrom(other);
}

prop_t::prop_t(prop_t&& other) noexcept
    : name_(std::move(other.name_)), type_(other.type_), number_(other.number_),
      byte_(other.byte_) {
    moveTextFrom(other);
}

prop_t& prop_t::operator=(const prop_t& other) {
    // Assigning to itself must do nothing: allocateText would release the very heap text being
    // copied.
    if (this != &other) {
        name_ = other.name_;
        type_ = other.type_;
        number_ = other.number_;
        byte_ = other.byte_;
        copyTextFrom(other);
    }
    return *this;
}

prop_t& prop_t::operator=(prop_t&& other) noexcept {
    if (this != &other) {
        name_ = std::move(other.name_);
        type_ = other.type_;
        number_ = other.number_;
        byte_ = other.byte_;
        moveTextFrom(other);
    }
    return *this;
}

// Discards the previous long text and hands out uninitialised room, so the caller must fill it and
// must not read its source from this property's own text.
char* prop_t::allocateText(size_t bytes) {
    if (bytes <= kInlineBytes) {
        heapText_.reset();
        return inlineText_;
    }
    heapText_ = std::make_unique<char[]>(bytes);
    return heapText_.get();
}

void prop_t::setText(std::u16string_view text) {
    // One character above 0xFF makes the whole text two bytes per character: "é" (0xE9) is stored
    // in one byte, "€" (0x20AC) in two.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    textWide_ = wide;
    textLength_ = static_cast<uint32_t>(text.size());
    char* out = allocateText(textBytes());
    if (wide)
        std::memcpy(out, text.data(), 2 * text.size());
    else
        std::transform(text.begin(), text.end(), out,
                       [](char16_t c) { return static_cast<char>(static_cast<uint8_t>(c)); });
}

void prop_t::copyTextFrom(const prop_t& other) {
    // Width and length come first, because textBytes() sizes the buffer from them.
    textWide_ = other.textWide_;
    textLength_ = other.textLength_;
    std::memcpy(allocateText(textBytes()), other.textData(), textBytes());
}

void prop_t::moveTextFrom(prop_t& other) noexcept {
    textWide_ = other.textWide_;
    textLength_ = other.textLength_;
    heapText_ = std::move(other.heapText_);
    std::memcpy(inlineText_, other.inlineText_, kInlineBytes);
    // The heap buffer now belongs to this property, so the source must become an empty text.
    other.textLength_ = 0;
    other.textWide_ = false;
}

std::u16string prop_t::textValue() const {
    const char* data = textData();
    if (textWide_) {
        std::u16string text(textLength_, u'\0');
        std::memcpy(text.data(), data, textBytes());
        return text;
    }
    std::u16string text;
    text.reserve(textLength_);
    // Going through uint8_t keeps 0xE9 as U+00E9; a signed char would widen to U+FFE9.
    for (size_t i = 0; i < textLength_; ++i)
        text += static_cast<char16_t>(static_cast<uint8_t>(data[i]));
    return text;
}

// A negative number is kept as its unsigned bit pattern, which toV8 casts back.
prop_t::prop_t(std::u16string name, int32_t value)
    : name_(std::move(name)), type_(PropType::Int32), number_(static_cast<uint32_t>(value)) {}

prop_t::prop_t(std::u16string name, uint16_t value)
    : name_(std::move(name)), type_(PropType::UInt32), number_(value) {}

prop_t::prop_t(std::u16string name, bool value)
    : name_(std::move(name)), type_(PropType::Bool), byte_(value ? 1 : 0) {}

prop_t::prop_t(std::u16string name, char value)
    : name_(std::move(name)), type_(PropType::Char), byte_(static_cast<uint8_t>(value)) {}

void prop_t::setValue(const char16_t* text) {
    // Cleared first, so the comparisons below see the plain type, and text that is no number still
    // counts as a value.
    type_ &= ~PropType::NoValue;
    // Read where it lies: an answer sets hundreds of thousands of values, and a copy of each
    // would cost an allocation more.
    const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
    if (type_ == PropType::Text) {
        setText(value);
        return;
    }
    if (type_ == PropType::Int32 || type_ == PropType::UInt32) {
        bool negative = false;
        bool overflow = false;
        uint64_t magnitude = 0;
        size_t end = 0;
        if (!readNumber(value, negative, magnitude, overflow, end)) {
            number_ = 0;
            return;
        }
        uint32_t parsed = 0;
        if (type_ == PropType::Int32) {
            // The negative side reaches one further: "-2147483648" is accepted, "2147483648" gives
            // 0. This test precedes the one for trailing characters, so "99999999999x" gives 0
            // while "12x" keeps the old number.
            const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
            if (overflow || magnitude > limit) {
                number_ = 0;
                return;
            }
            // Negated in 64 bits, since 2147483648 does not fit an int32_t.
            const int64_t signedValue =
                negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
            parsed = static_cast<uint32_t>(static_cast<int32_t>(signedValue));
        } else {
            if (overflow || magnitude > 4294967295ull) {
                number_ = 0;
                return;
            }
            const uint32_t m = static_cast<uint32_t>(magnitude);
            // A minus sign wraps modulo 2^32 as with stoul: "-1" gives 4294967295.
            parsed = negative ? static_cast<uint32_t>(0u - m) : m;
        }
        // A number followed by anything else leaves the value as it was.
        if (end != value.size())
            return;
        number_ = parsed;
        return;
    }
    // Only "true" in any letter case gives 1; "1", an empty text and null give 0.
    byte_ = Mod::Platform::equalsIgnoreCase(value, u"true") ? 1 : 0;
}

void prop_t::setBool(uint8_t value) {
    type_ &= ~PropType::NoValue;
    byte_ = value;
}

bool prop_t::equals(const prop_t& other) const {
    // The NoValue flag is part of type_, so a property with a value never equals one without.
    if (type_ != other.type_)
        return false;
    if (!Mod::Platform::equalsIgnoreCase(name(), other.name()))
        return false;
    // Compared as UTF-16 copies, because the two texts may be stored in different widths.
    if (type_ == PropType::Text)
        return Mod::Platform::equalsIgnoreCase(textValue(), other.textValue());
    if (type_ == PropType::Int32 || type_ == PropType::UInt32)
        return number_ == other.number_;
    return byte_ == other.byte_;
}

} // namespace Mod::Types
