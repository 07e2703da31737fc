// Tests of the printf-style UTF-16 formatter: conversions, positions and refused formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FormatWString.h"

using Mod::formatWString;

namespace {

// One table row. The formatter runs while the table is being built, so actual already holds the
// result when the loop compares it, and what names the row in a failure message.
struct Case {
    const char* what;
    std::u16string actual;
    std::u16string expected;
};

} // namespace

TEST(FormatWStringTest, FormatsEveryConversion) {
    // The length is passed explicitly because construction from the bare literal would stop at the
    // NUL and lose the last two units.
    const std::u16string withNul(u"ab\0cd", 5);
    // Width counts the whole number with its sign: %05d of -42 gives the sign, two zeros and 42.
    // It is a minimum, so 0x1234 under %02X keeps its four digits. In %1$08X the 1 is the
    // argument's position, the 0 the fill and the 8 the width. Byte arguments print as numbers, so
    // 0xF under %02X is 0F.
    const Case cases[] = {
        {"empty format", formatWString(u""), u""},
        {"plain text", formatWString(u"no placeholders"), u"no placeholders"},
        {"position used twice", formatWString(u"<%1$s>%2$s</%1$s>", u"cmd", u" "), u"<cmd> </cmd>"},
        {"positions out of order", formatWString(u"%2$s %1$s", u"a", u"b"), u"b a"},
        {"in order", formatWString(u"%s:%u", u"host", 22350u), u"host:22350"},
        {"std::u16string argument", formatWString(u"[%s]", std::u16string(u"x")), u"[x]"},
        {"text ends at its NUL", formatWString(u"%s|", withNul), u"ab|"},
        {"non-ASCII text", formatWString(u"%s", u"Müller \U0001F600"), u"Müller \U0001F600"},
        {"signed", formatWString(u"%d %d", int32_t{-5}, int32_t{42}), u"-5 42"},
        {"smallest signed", formatWString(u"%d", INT32_MIN), u"-2147483648"},
        {"largest unsigned", formatWString(u"%u", UINT32_MAX), u"4294967295"},
        {"zero", formatWString(u"%u%d%X", 0u, 0, 0u), u"000"},
        {"GUID form",
         formatWString(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", 0x1A2Bu,
                       uint16_t{0xC}, uint16_t{0xBEEF}, uint8_t{0}, uint8_t{0xF}, uint8_t{1},
                       uint8_t{0x23}, uint8_t{0x45}, uint8_t{0x67}, uint8_t{0x89}, uint8_t{0xAB}),
         u"{00001A2B-000C-BEEF-000F-0123456789AB}"},
        {"lower-case hex", formatWString(u"%x", 0xABCDEFu), u"abcdef"},
        {"width pads with blanks", formatWString(u"%4u|%3s", 7u, u"a"), u"   7|  a"},
        {"zeros follow the sign", formatWString(u"%05d", int32_t{-42}), u"-0042"},
        {"width smaller than value", formatWString(u"%02X", 0x1234u), u"1234"},
        {"positional with width", formatWString(u"%1$08X", 0xFFu), u"000000FF"},
        {"percent sign", formatWString(u"100%% of %s", u"it"), u"100% of it"},
        {"unused argument", formatWString(u"%s", u"a", u"b"), u"a"},
        // Numbers are read as 32-bit values of the conversion's signedness, as printf does.
        {"negative as unsigned", formatWString(u"%u", int32_t{-1}), u"4294967295"},
        {"negative as hex", formatWString(u"%X", int32_t{-1}), u"FFFFFFFF"},
        {"unsigned as signed", formatWString(u"%d", 0xFFFFFFFFu), u"-1"},
    };
    // EXPECT lets the remaining rows run after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

// One bad placeholder discards the whole result, including text before it: "abc%" gives nothing,
// not "abc". An empty format also gives empty text, so a caller cannot tell the two apart by the
// result.
TEST(FormatWStringTest, MismatchedFormatsYieldEmptyText) {
    // Positions count from 1, and a format uses either positions or plain order, not both. Too few
    // arguments are an error, while a surplus one is accepted in the test above. The huge width is
    // refused instead of being padded out.
    const Case cases[] = {
        {"number for %s", formatWString(u"a%sb", 5), u""},
        {"text for %d", formatWString(u"a%db", u"5"), u""},
        {"text for %X", formatWString(u"%08X", u"5"), u""},
        {"missing argument", formatWString(u"%s %s", u"a"), u""},
        {"position past the arguments", formatWString(u"%3$s", u"a", u"b"), u""},
        {"position zero", formatWString(u"%0$s", u"a"), u""},
        {"positions and order mixed", formatWString(u"%1$s %s", u"a", u"b"), u""},
        {"unknown conversion", formatWString(u"%q", u"a"), u""},
        {"length modifier", formatWString(u"%ls", u"a"), u""},
        {"precision", formatWString(u"%.2d", 1), u""},
        {"unsupported flag", formatWString(u"%-5d", 1), u""},
        {"lone percent at the end", formatWString(u"abc%"), u""},
        {"absurd width", formatWString(u"%999999999d", 1), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}
