// Result properties: values from text, comparison, and the result map's keys.
#include "types/ResultMap.h"

#include <gtest/gtest.h>

using namespace Mod::Types;

namespace {

// One row of the number table. The expected value is unsigned for both types, so a negative Int32
// appears as its two's complement bits: -2147483648 is written 0x80000000.
struct NumberCase {
    PropType type;
    const char16_t* text;
    uint32_t expected; // the 32-bit storage after setValue on a new property
};

// Each row starts from a new property, so an expected 0 cannot tell a reset from an untouched
// start value; TrailingTextKeepsAnEarlierValue separates the two. The rows sit on the range
// limits: 2147483647 is taken and 2147483648 gives 0, while "-1" as UInt32 wraps to 4294967295.
TEST(PropTest, NumbersFromText) {
    const NumberCase cases[] = {
        {PropType::Int32, u"42", 42},
        {PropType::Int32, u"-2147483648", 0x80000000u},
        {PropType::Int32, u"2147483647", 2147483647u},
        {PropType::Int32, u"2147483648", 0},
        {PropType::Int32, u"abc", 0},
        {PropType::Int32, u"", 0},
        {PropType::Int32, u"42abc", 0}, // trailing text keeps the previous value
        {PropType::Int32, u"42 ", 0},   // trailing blank too
        {PropType::Int32, u"  42", 42},
        {PropType::Int32, u"+7", 7},
        {PropType::Int32, u"-", 0},
        {PropType::Int32, u"99999999999999999999999", 0},
        {PropType::UInt32, u"4294967295", 4294967295u},
        {PropType::UInt32, u"4294967296", 0},
        {PropType::UInt32, u"-1", 4294967295u},
        {PropType::UInt32, u"17", 17},
    };
    for (const auto& c : cases) {
        prop_t p(u"n", c.type);
        EXPECT_FALSE(p.hasValue());
        p.setValue(c.text);
        // Setting a text counts as having a value even when no number came out of it, as with
        // "abc" or the empty text.
        EXPECT_TRUE(p.hasValue());
        EXPECT_EQ(p.type(), c.type);
        EXPECT_EQ(p.numericValue(), c.expected)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

// Two kinds of bad text behave differently: "6x" starts with a number but has a rest, so the 5
// stays; "x" has no number at all and sets 0.
TEST(PropTest, TrailingTextKeepsAnEarlierValue) {
    prop_t p(u"n", PropType::Int32);
    p.setValue(u"5");
    p.setValue(u"6x");
    EXPECT_EQ(p.intValue(), 5);
    p.setValue(u"x");
    EXPECT_EQ(p.intValue(), 0);
}

// Only the word "true", in any case, gives 1. "1", "yes" and a "true" followed by a blank give 0.
TEST(PropTest, BooleansAndCharactersFromText) {
    const std::pair<const char16_t*, uint8_t> cases[] = {
        {u"true", 1}, {u"TRUE", 1}, {u"True", 1}, {u"1", 0}, {u"yes", 0}, {u"true ", 0}, {u"", 0},
    };
    // Both types go through the same rows because they must read text alike and are read back
    // through the same byte.
    for (PropType type : {PropType::Bool, PropType::Char})
        for (const auto& [text, expected] : cases) {
            prop_t p(u"b", type);
            p.setValue(text);
            EXPECT_EQ(p.byteValue(), expected);
        }
}

// Case is ignored in names and in text values, but the type code has to match: 5 as int32_t does
// not equal 5 as uint16_t.
TEST(PropTest, EqualsComparesCodeNameAndValueIgnoringCase) {
    EXPECT_TRUE(prop_t(u"Name", u"abc").equals(prop_t(u"NAME", u"ABC")));
    EXPECT_FALSE(prop_t(u"Name", u"abc").equals(prop_t(u"Name", u"abd")));
    EXPECT_FALSE(prop_t(u"n", int32_t(5)).equals(prop_t(u"n", uint16_t(5))));
    EXPECT_TRUE(prop_t(u"n", int32_t(5)).equals(prop_t(u"N", int32_t(5))));
    EXPECT_FALSE(prop_t(u"n", true).equals(prop_t(u"n", false)));
    EXPECT_FALSE(prop_t(u"n", 'E').equals(prop_t(u"n", true))); // Char and Bool differ in code
    prop_t copy = prop_t(u"s", u"x");
    EXPECT_TRUE(copy.equals(prop_t(u"s", u"X")));
}

// Texts are kept with one byte per character when they allow it, inside the property when
// short: every kind and length must come back as it went in, through copies and moves too.
TEST(PropTest, TextsComeBackWhateverTheirCharactersAndLength) {
    // The rows cross the storage borders: 8 and 9 characters, U+00FF as the last character that
    // fits in one byte and U+0100 as the first that does not. The explicit length 3 keeps the NUL
    // inside "a\0b", and the last row ends in a surrogate pair.
    const std::u16string texts[] = {
        u"",
        u"abcdefgh",
        u"abcdefghi",
        u"Zo\u00EB \u00FF\u0080",
        u"\u20AC",
        u"\u6771\u4EAC\u652F",
        u"\u6771\u4EAC\u652F\u5E97\u00E9",
        u"a\u0100",
        std::u16string(u"a\0b", 3),
        std::u16string(300, u'\u00E9') + u"\U0001F600",
    };
    for (const std::u16string& text : texts) {
        prop_t made(u"t", text);
        prop_t set(u"t", PropType::Text);
        // A long text with a wide character goes in first, so the next setValue has to replace a
        // text of another size and kind.
        set.setValue(u"a text long enough to need its own storage \u4E00");
        set.setValue(text.c_str()); // (up to a NUL)
        // A plain pointer carries no length, so "a\0b" arrives as "a". Without a NUL, find returns
        // npos and substr yields the whole text.
        const std::u16string toNul = text.substr(0, text.find(u'\0'));
        prop_t copied(made);
        prop_t assigned(u"x", u"\u4E00 something else entirely");
        assigned = made;
        prop_t moved(std::move(copied));
        EXPECT_EQ(made.textValue(), text);
        EXPECT_EQ(set.textValue(), toNul);
        EXPECT_EQ(assigned.textValue(), text);
        EXPECT_EQ(moved.textValue(), text);
        EXPECT_TRUE(moved.equals(made));
        assigned = std::move(moved);
        EXPECT_EQ(assigned.textValue(), text);
    }
    // Ignoring case goes beyond ASCII: U+00E9 and U+00C9 are equal.
    EXPECT_TRUE(prop_t(u"n", u"\u00E9t\u00E9").equals(prop_t(u"n", u"\u00C9T\u00C9")));
    EXPECT_FALSE(prop_t(u"n", u"\u00E9").equals(prop_t(u"n", u"\u0100")));
}

// The kind is no part of the key. The second access finds the entry of the first, so the kind
// stays Object and both records land in one list.
TEST(PropTest, RootKeysAreTheirNames) {
    ResultMap map;
    map[rootProp_t(u"result", RootKind::Object)].emplace_back();
    map[rootProp_t(u"result", RootKind::Records)].emplace_back();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first.kind(), RootKind::Object);
    EXPECT_EQ(map.begin()->second.size(), 2u);
}

TEST(PropTest, ErrorResultAndMapComparison) {
    ResultMap error = makeErrorResult(-1, u"The incoming parameters are invalid.");
    const Records& records = error.at(rootProp_t(u"result", RootKind::Object));
    // This has to stop the test on failure, because front() of an empty list is undefined.
    ASSERT_EQ(records.size(), 1u);
    // Stepping through the record also fixes the order of its properties: exitcode first, then
    // errortext.
    auto it = records.front().begin();
    EXPECT_EQ(it->name(), u"exitcode");
    EXPECT_EQ(it->intValue(), -1);
    ++it;
    EXPECT_EQ(it->name(), u"errortext");
    EXPECT_EQ(it->textValue(), u"The incoming parameters are invalid.");

    EXPECT_TRUE(
        resultMapsEqual(error, makeErrorResult(-1, u"THE INCOMING PARAMETERS ARE INVALID.")));
    EXPECT_FALSE(
        resultMapsEqual(error, makeErrorResult(-2, u"The incoming parameters are invalid.")));
    EXPECT_FALSE(resultMapsEqual(error, ResultMap()));
    EXPECT_TRUE(resultMapsEqual(ResultMap(), ResultMap()));

    extResult_t finished(Mod::Enums::NotifyState::Finished);
    EXPECT_TRUE(finished.map.empty());
    EXPECT_EQ(finished.state(), Mod::Enums::NotifyState::Finished);
    extResult_t moved;
    finished.map = error;
    moved = std::move(finished);
    // The source is read after the move on purpose: it must be left without results.
    EXPECT_TRUE(finished.map.empty());
    EXPECT_EQ(moved.map.size(), 1u);
}

} // namespace
