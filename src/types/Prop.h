// One typed property of a result record (prop_t).
#pragma once
#include "types/JsForward.h"
#include "types/PropType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Mod::Types {

class prop_t {
public:
    // A name that several properties hold together: made once, never changed, and read as the
    // text it holds (the empty text after a move), so code reading a name as a string needs
    // no change. Copies share the text.
    class SharedName {
    public:
        SharedName() = default;
        explicit SharedName(std::u16string text)
            : text_(std::make_shared<const std::u16string>(std::move(text))) {}
        operator const std::u16string&() const { return text_ ? *text_ : empty(); }

    private:
        static const std::u16string& empty();
        std::shared_ptr<const std::u16string> text_;
    };

    // A property without value yet: the code gets the NoValue flag, the number is 0.
    prop_t(std::u16string name, PropType type);
    // The same with a name shared with other properties.
    prop_t(SharedName name, PropType type);
    // Complete properties.
    prop_t(std::u16string name, const char16_t* text);
    prop_t(std::u16string name, std::u16string text);
    prop_t(std::u16string name, int32_t value);
    prop_t(std::u16string name, uint16_t value);
    prop_t(std::u16string name, bool value);
    prop_t(std::u16string name, char value);

    prop_t(const prop_t& other);
    prop_t(prop_t&& other) noexcept;
    prop_t& operator=(const prop_t& other);
    prop_t& operator=(prop_t&& other) noexcept;
    ~prop_t() = default;

    // Sets the value from text according to the code and clears NoValue; never throws.
    void setValue(const char16_t* text);
    void setValue(const std::u16string& text) { setValue(text.c_str()); }
    // Stores a byte (Bool, Char) and clears NoValue.
    void setBool(uint8_t value);

    bool hasValue() const { return !any(type_ & PropType::NoValue); }
    PropType type() const { return type_; }
    const std::u16string& name() const { return name_; }
    uint32_t numericValue() const { return number_; }
    int32_t intValue() const { return static_cast<int32_t>(number_); }
    uint8_t byteValue() const { return byte_; }
    // The value text (empty unless the code is Text with a value).
    std::u16string textValue() const;

    // Same code, names equal ignoring case, values equal (texts ignoring case).
    bool equals(const prop_t& other) const;

    // JavaScript value and name (defined with the conversion code).
    v8::Local<v8::Value> toV8() const;
    v8::Local<v8::String> toV8Name() const;

private:
    // The value text is kept with one byte per character when every character is below 256
    // (nearly every text of an answer), else in UTF-16; short texts inside the property.
    static constexpr size_t kInlineBytes = 8;
    void setText(std::u16string_view text);
    void copyTextFrom(const prop_t& other);
    void moveTextFrom(prop_t& other) noexcept;
    size_t textBytes() const { return textWide_ ? 2 * textLength_ : textLength_; }
    const char* textData() const { return heapText_ ? heapText_.get() : inlineText_; }
    char* allocateText(size_t bytes);

    // Shared because the same names come again in every record of a long list: one string per
    // name instead of one per property.
    SharedName name_;
    PropType type_;
    uint32_t number_ = 0;
    uint32_t textLength_ = 0; // in characters
    bool textWide_ = false;   // UTF-16 (else one byte per character)
    uint8_t byte_ = 0;
    std::unique_ptr<char[]> heapText_; // a text longer than kInlineBytes
    char inlineText_[kInlineBytes] = {};
};

} // namespace Mod::Types
