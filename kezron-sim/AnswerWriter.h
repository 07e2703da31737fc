// Builds the XML text of an answer: the declaration, the root element "<command>_result", the
// result element with ERRORCODE and TEXT, and the records that a command handler writes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace KezronSim {

// The text escaped for an attribute value or element text.
std::u16string escapeXml(std::u16string_view text);

class AnswerWriter {
public:
    // "<name" - attributes may follow, then startContent() or endEmpty().
    AnswerWriter& start(std::u16string_view name);
    AnswerWriter& attribute(std::u16string_view name, std::u16string_view value);
    AnswerWriter& startContent();
    AnswerWriter& endEmpty();
    AnswerWriter& end(std::u16string_view name);
    AnswerWriter& text(std::u16string_view value);
    // One field of a record: <name VALUE="value"/>.
    AnswerWriter& field(std::u16string_view name, std::u16string_view value);

    const std::u16string& body() const { return body_; }

private:
    std::u16string body_;
};

// The whole answer text of a command.
std::u16string composeAnswer(std::u16string_view command, int32_t code, std::u16string_view text,
                             std::u16string_view body);

} // namespace KezronSim
