// Tests of the GUID, IP-address, host-name and short-name validators and the local name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "Validators.h"

using namespace Mod;

namespace {

using Case = std::pair<std::u16string, bool>;

// Runs the validators over tables of texts with their expected answers, many rows standing just
// inside or just outside a limit, so a changed rule shows up as a particular row. A separate test
// then gives four of them texts of a million characters and more under a common time limit, built
// with repeat and kMegabyte. The last test reads the real name of the computer and checks its
// form. The tests share only these constant helpers and can run in any order.
std::u16string repeat(const std::u16string& part, size_t times) {
    std::u16string text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// Counts UTF-16 units, not bytes. Half as many repeats of a two-character part give a text of the
// same length.
const size_t kMegabyte = 1024 * 1024;

} // namespace

// The function gets a bare pointer and no length, so its answer rests on the first 38 characters
// or on an earlier NUL. The all-zero GUID is refused although its form is right, with or without
// trailing text.
TEST(ValidatorsTest, GuidString) {
    const Case cases[] = {
        {u"{00000000-0000-0000-0000-000000000000}", false},
        {u"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}", true},
        {u"{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", true},
        {u"{00000000-0000-0000-0000-000000000001}", true},
        {u"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D", false},   // 36, no braces
        {u"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5}", false},  // 37
        {u"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5G}", false}, // not hexadecimal
        {u"{0A1B2C3D-4E5F-6A7B-8C9D0-E1F2A3B4C5D}", false}, // dash misplaced
        {u"(0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D)", false},
        // Only the first 38 characters count.
        {u"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}trailing", true},
        {u"{00000000-0000-0000-0000-000000000000}trailing", false},
        {u"", false},
    };
    // Narrowing each unit to char serves the failure message only; the validator itself gets the
    // full UTF-16 text.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isGuidString(text.c_str()), expected) << std::string(text.begin(), text.end());
    EXPECT_FALSE(isGuidString(nullptr));

    // A text that ends early is not read past its NUL.
    const std::u16string cut(u"{0A1B2C3D-4E5F\0-6A7B-8C9D-0E1F2A3B4C5D}", 39);
    // The string object holds 39 units, but through the pointer the text ends after 14, at the
    // NUL. The rest that would complete the shape must not count.
    EXPECT_FALSE(isGuidString(cut.c_str()));
}

// An IPv4 part has one to three digits and a value up to 255, so 001 passes while 0001 and 256
// fail. An IPv6 zone after the percent sign must not be empty, and the whole text may have 64
// characters: the prefix up to the percent sign has 26, so 38 more pass and 39 fail. Unicode case
// folding turns the Kelvin sign into k, so a zone check that folds this way would wrongly accept
// it.
TEST(ValidatorsTest, IpAddress) {
    const Case cases[] = {
        {u"192.168.0.1", true},
        {u"001.002.003.004", true},
        {u"255.255.255.255", true},
        {u"0001.1.1.1", false},
        {u"256.1.1.1", false},
        {u"1.2.3.256", false},
        {u"1.2.3", false},
        {u"1.2.3.4.", false},
        {u"::1", true},
        {u"::", true},
        {u"2001:db8::1", true},
        {u"2001:0DB8:0000:0000:0000:FF00:0042:8329", true},
        {u"1:2:3:4:5:6:7:8:9", false},
        {u"12345::1", false},
        {u"fe80::1%eth0", true},
        {u"FE80::1%ETH0", true},
        {u"fe80::1%", false},
        {u"fe80::0000:0000:0000:0000%" + std::u16string(38, u'z'), true}, // 64 characters
        {u"fe80::0000:0000:0000:0000%" + std::u16string(39, u'z'), false},
        {u"::ffff:192.168.0.1", true},
        {u"::FFFF:192.168.0.1", true},
        {u"example.com", false},
        {u"server", false},
        {u"", false},
        {u" 1.2.3.4", false},
        {u"fe80::1%\u212A", false}, // the Kelvin sign is no letter k here
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isIpAddress(text), expected) << std::string(text.begin(), text.end());
}

// An empty host name is accepted, unlike an empty IP address. Any other name needs at least two
// labels, and its last label must have more than one character and not be made of digits.
TEST(ValidatorsTest, HostName) {
    const std::u16string label63(63, u'a');
    // 5 x 64 + 15 + 2 = 337 characters.
    const std::u16string longest = repeat(label63 + u".", 5) + std::u16string(14, u'b') + u".cc";
    // The rows for 337 and 338 characters test the limit only while this length is exact, so the
    // test stops here if the construction changes.
    ASSERT_EQ(longest.size(), 337u);
    const Case cases[] = {
        {u"", true},
        {u"example.com", true},
        {u"a.b.example.com", true},
        {u"my-host.example.com", true},
        {u"a-b-c.example", true},
        {u"123.example.de", true},
        {label63 + u".com", true},
        {longest, true},
        {longest + u"c", false}, // 338 characters
        {u"localhost", false},
        {u"-host.example.com", false},
        {u"host-.example.com", false},
        {u"a..example.com", false},
        {u"example.c", false},
        {u"example.123", false},
        {u"example.com.", false},
        {u".example.com", false},
        {u"exa mple.com", false},
        {u"ex_ample.com", false},
        {u"xn--bcher-kva.example", false}, // hyphens stand alone between letters or digits
        {u"m\u00fcller.de", false},        // DNS names are ASCII; IDNs come in their xn-- form
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isHostName(text), expected) << std::string(text.begin(), text.end());
}

TEST(ValidatorsTest, ValidShortName) {
    const Case cases[] = {
        {u"", false},
        {u"a", true},
        {u"ABCDEFGHIJ-1234", true},   // 15
        {u"ABCDEFGHIJ-12345", false}, // 16
        {u"[server]", true},
        {u"my server", true},
        {u"M\u00fcller", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isValidShortName(text), expected) << std::string(text.begin(), text.end());
    // Each forbidden character stands inside a name that is otherwise valid and short, so only
    // that character can cause the refusal.
    for (char16_t forbidden : std::u16string(u"<>\\/:?*\"|"))
        EXPECT_FALSE(isValidShortName(std::u16string(u"ab") + forbidden + u"c"))
            << static_cast<char>(forbidden);
}

TEST(ValidatorsTest, XmlText) {
    // Joined in as a string of its own, because a literal converted to a string without a length
    // would end at the NUL.
    const std::u16string nul(1, u'\0');
    // The rows follow the character range of XML 1.0: below U+0020 only tab, line feed and
    // carriage return are allowed, while DEL and the C1 controls pass.
    const Case cases[] = {
        {u"", true},
        {u"plain text", true},
        {u"tab\t lf\n cr\r", true},
        {u"\u0020\uD7FF\uE000\uFFFD", true},
        {u"pair \U0001F600 \U0010FFFF", true},
        {u"C1 \u0085 and DEL \u007F", true},
        {u"a" + nul + u"b", false},
        {nul, false},
        {u"\u0001", false},
        {u"x\u0008", false},
        {u"\u000B", false},
        {u"\u000C", false},
        {u"\u000E", false},
        {u"\u001F", false},
        {u"\uFFFE", false},
        {u"\uFFFF", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isXmlText(text), expected) << std::string(text.begin(), text.end());
    // Unpaired surrogates: a high half at the end or before anything but a low half, a low
    // half alone or first.
    const char16_t high = 0xD800, low = 0xDC00;
    // In the last text the second and third units form a pair, but the first high half is still
    // alone. The message shows the size because such halves cannot be printed sensibly.
    for (const std::u16string& text :
         {std::u16string{high}, std::u16string{u'a', high}, std::u16string{high, u'a'},
          std::u16string{low}, std::u16string{low, high}, std::u16string{high, high, low}})
        EXPECT_FALSE(isXmlText(text)) << text.size();
    // Two pairs in a row: after a complete pair the check must begin afresh.
    EXPECT_TRUE(isXmlText(std::u16string{high, low, high, low}));
}

// Many of these texts begin like valid ones, so a matcher that recurses or backtracks for each
// character would run out of stack or time here.
TEST(ValidatorsTest, MegabyteTextsGetAnAnswerQuickly) {
    const auto started = std::chrono::steady_clock::now();
    const std::u16string letters(kMegabyte, u'a');
    const std::u16string guid = u"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}" + letters;
    EXPECT_TRUE(isGuidString(guid.c_str()));
    EXPECT_FALSE(isGuidString(letters.c_str()));

    EXPECT_FALSE(isIpAddress(letters));
    EXPECT_FALSE(isIpAddress(repeat(u"1.", kMegabyte / 2)));
    EXPECT_FALSE(isIpAddress(repeat(u"1:", kMegabyte / 2)));
    EXPECT_FALSE(isIpAddress(u"fe80::1%" + letters));

    EXPECT_FALSE(isHostName(repeat(u"a.", kMegabyte / 2) + u"com"));
    EXPECT_FALSE(isHostName(letters));

    EXPECT_FALSE(isValidShortName(letters));
    // The limit covers the whole batch, including building the texts. The steady clock is not
    // moved by changes of the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// The limit of 15 is the one ValidShortName checks, and the absence of a dot means that no domain
// part is left in the name.
TEST(ValidatorsTest, LocalComputerNameIsAShortName) {
    std::u16string name = u"previous";
    getLocalComputerName(name);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find(u'.'), std::u16string::npos);
}
