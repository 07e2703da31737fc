// Tests of the case-insensitive comparison and of the UTF-8/UTF-16 conversion.
#include <gtest/gtest.h>

#include <random>

#include <unicode/ustring.h>

#include "platform/TextCompare.h"

using Mod::Platform::equalsIgnoreCase;
using Mod::Platform::foldCase;
using Mod::Platform::utf16ToUtf8;
using Mod::Platform::utf8ToUtf16;

// Checks how UTF-16 text is compared without regard to case, folded, and converted to and from
// UTF-8. The comparison uses full, locale-independent folding over counted views, and the next
// test requires foldCase to agree with it, so that folded text can serve as an index key. The
// conversion tests go from well-formed text through hand-picked broken sequences to random bytes,
// for which ICU gives the expected result. No test depends on another.
TEST(PlatformTextCompare, EqualsIgnoreCase) {
    EXPECT_TRUE(equalsIgnoreCase(u"", u""));
    EXPECT_TRUE(equalsIgnoreCase(std::u16string_view(), u"")); // a null data pointer
    EXPECT_TRUE(equalsIgnoreCase(std::u16string_view(), std::u16string_view()));
    EXPECT_FALSE(equalsIgnoreCase(std::u16string_view(), u"a"));
    EXPECT_TRUE(equalsIgnoreCase(u"true", u"TRUE"));
    EXPECT_TRUE(equalsIgnoreCase(u"True", u"tRUE"));
    EXPECT_FALSE(equalsIgnoreCase(u"true ", u"true"));
    EXPECT_FALSE(equalsIgnoreCase(u"1", u"true"));
    EXPECT_FALSE(equalsIgnoreCase(u"", u"true"));
    EXPECT_TRUE(equalsIgnoreCase(u"Stra\u00DFe", u"STRASSE"));       // full folding: ß is ss
    EXPECT_TRUE(equalsIgnoreCase(u"\u03C3\u03C2", u"\u03A3\u03A3")); // final sigma
    EXPECT_TRUE(equalsIgnoreCase(u"\u00C4\u00D6\u00DC", u"\u00E4\u00F6\u00FC"));
    EXPECT_TRUE(equalsIgnoreCase(u"\U00010400", u"\U00010428")); // Deseret, beyond the BMP
    EXPECT_FALSE(equalsIgnoreCase(u"i", u"\u0131"));             // no Turkish rules (invariant)
    EXPECT_FALSE(equalsIgnoreCase(u"a", u"b"));
    // Embedded NULs are part of the text.
    EXPECT_FALSE(equalsIgnoreCase(std::u16string_view(u"a\0b", 3), u"a"));
    EXPECT_TRUE(equalsIgnoreCase(std::u16string_view(u"a\0b", 3), std::u16string_view(u"A\0B", 3)));
    // Lone surrogates compare as themselves.
    EXPECT_TRUE(
        equalsIgnoreCase(std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xD800))));
}

// Keys of a folded index must match exactly where the comparison does.
TEST(PlatformTextCompare, FoldingsAreEqualWhereTheComparisonIs) {
    // Equal and unequal pairs are both needed: a folding that merges too much must fail just as
    // one that merges too little does.
    const std::u16string_view pairs[][2] = {
        {u"", u""},
        {u"{ABCDEF01-1111-4111-8111-111111111111}", u"{abcdef01-1111-4111-8111-111111111111}"},
        {u"Stra\u00DFe", u"STRASSE"},
        {u"\u03C3\u03C2", u"\u03A3\u03A3"},
        {u"\U00010400", u"\U00010428"},
        {u"\u0390", u"\u03B9\u0308\u0301"}, // one unit folds to three
        {u"i", u"\u0131"},
        {u"true ", u"true"},
        {std::u16string_view(u"a\0b", 3), std::u16string_view(u"A\0B", 3)},
    };
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(foldCase(a) == foldCase(b), equalsIgnoreCase(a, b)) << utf16ToUtf8(a);
        // Folding may change the length, as with U+0390, yet the result must still compare equal
        // to its source.
        EXPECT_TRUE(equalsIgnoreCase(foldCase(a), a)) << utf16ToUtf8(a);
    }
}

TEST(PlatformTextCompare, Utf8RoundTrip) {
    // One character for each UTF-8 length: 1 + 2 + 3 + 4 + 1 = 11 bytes from six UTF-16 units,
    // since the emoji is a surrogate pair.
    std::u16string text = u"A\u00E9\u20AC\U0001F600z";
    std::string utf8 = utf16ToUtf8(text);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(utf8ToUtf16(utf8), text);
    EXPECT_EQ(utf8ToUtf16(""), u"");
    EXPECT_EQ(utf16ToUtf8(u""), "");
    EXPECT_EQ(utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(utf8ToUtf16("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
    // U+FFFF is a noncharacter but well-formed in UTF-8, so it is not replaced.
    EXPECT_EQ(utf8ToUtf16("\xEF\xBF\xBF"), u"\uFFFF");
}

TEST(PlatformTextCompare, IllFormedUtf8BecomesReplacementCharacters) {
    const std::u16string r(1, char16_t(0xFFFD));
    EXPECT_EQ(utf8ToUtf16("\x80"), r);
    EXPECT_EQ(utf8ToUtf16("\xC0\x80"), r + r);                 // overlong
    EXPECT_EQ(utf8ToUtf16("\xC1\xBF"), r + r);                 // overlong
    // E0 must be followed by A0 to BF, so the first 80 already breaks the sequence: E0 gives one
    // replacement and each stray 80 another, three in all.
    EXPECT_EQ(utf8ToUtf16("\xE0\x80\x80"), r + r + r);         // overlong
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), r + r + r);         // a surrogate
    EXPECT_EQ(utf8ToUtf16("\xF4\x90\x80\x80"), r + r + r + r); // above U+10FFFF
    EXPECT_EQ(utf8ToUtf16("\xF5\x80"), r + r);
    EXPECT_EQ(utf8ToUtf16("\xFF"), r);
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98"), r); // cut short: one maximal subpart
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // a would be read as part of it.
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98"
                          "a"),
              r + u"a"); // the next character is kept
    EXPECT_EQ(utf8ToUtf16("\xE2\x82"), r);
    EXPECT_EQ(utf8ToUtf16("a\xC3"), u"a" + r);
}

TEST(PlatformTextCompare, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    // A low half before a high half forms no pair, so each is replaced on its own.
    std::u16string reversed = {char16_t(0xDE00), char16_t(0xD83D), u'x'};
    EXPECT_EQ(utf16ToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

// The hand-written decoder replaces ill-formed input exactly as ICU does.
TEST(PlatformTextCompare, Utf8DecoderAgreesWithIcu) {
    // The fixed seed repeats the same inputs in each run, so a reported round number can be
    // reproduced.
    std::mt19937 random(42);
    const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                  0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& c : bytes) {
            // Even rounds draw from the pool, which makes multi-byte sequences and near misses
            // frequent; odd rounds take any byte value.
            c = static_cast<char>(round % 2 == 0 ? pool[random() % sizeof pool] : random());
        }
        // A byte yields at most one UTF-16 unit, so this buffer cannot overflow, and it is not
        // empty even for empty input.
        std::u16string icu(bytes.size() * 2 + 2, u'\0');
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        u_strFromUTF8WithSub(icu.data(), static_cast<int32_t>(icu.size()), &length, bytes.data(),
                             static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &error);
        ASSERT_TRUE(U_SUCCESS(error));
        // Cut to ICU's length instead of at the first NUL, because NUL bytes are valid input here.
        icu.resize(static_cast<size_t>(length));
        ASSERT_EQ(utf8ToUtf16(bytes), icu) << "round " << round;
    }
}
