// Tests of the request parameter Entry: what each kind reads and writes, values and rights.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "params/Entry.h"

using Mod::Params::Entry;
using Mod::Params::EntryFields;
using Mod::Params::EntryKind;

namespace {

// An Entry of the kind whose properties (as the kind reads them) hold these values, the way
// fromJs fills them.
Entry withText(EntryKind kind, const std::u16string& value) {
    // Goes through readsOf instead of naming fields, so the tests use the same table that tells
    // which property fills which field.
    EntryFields fields;
    // Each read has a pointer to either a text or a number member; the other one is null. Number
    // reads are skipped here and keep their default.
    for (const auto& read : Entry::readsOf(kind))
        if (read.text != nullptr)
            fields.*read.text = value;
    return Entry::fromFields(kind, fields);
}

// Hands out the values in the order of the kind's number reads. With fewer values than reads, the
// remaining fields keep their default of -1, so {1} for Rights sets only the first right.
Entry withNumbers(EntryKind kind, std::vector<int32_t> values) {
    EntryFields fields;
    size_t i = 0;
    // The index moves on only when a value is used, so a text read in between would not consume
    // one.
    for (const auto& read : Entry::readsOf(kind))
        if (read.number != nullptr && i < values.size())
            fields.*read.number = values[i++];
    return Entry::fromFields(kind, fields);
}

// One row of the table below: a kind, the single property it reads and the exact XML it must
// write.
struct TextKind {
    EntryKind kind;
    const char* property;
    std::u16string fragment; // with the value a&b<c"d
};

} // namespace

// Runs one value with an ampersand, a less-than sign and a quote through each kind in the table,
// and checks the property read, the raw text and the escaped XML.
TEST(EntryTest, EachTextKindReadsItsPropertyAndWritesItsFragmentEscaped) {
    const std::u16string v = u"a&b<c\"d";
    const std::u16string e = u"a&amp;b&lt;c&quot;d";
    // Leading spaces belong to the fragments and are compared too. The group, plugin and subplugin
    // fragments are start tags only, so whoever joins the fragments has to add the end tags. Both
    // server kinds read the same property but write different XML.
    const TextKind cases[] = {
        {EntryKind::Count, "count", u" COUNT=\"" + e + u"\""},
        {EntryKind::DateFrom, "datefrom", u" DATE_FROM=\"" + e + u"\""},
        {EntryKind::DateTo, "dateto", u" DATE_TO=\"" + e + u"\""},
        {EntryKind::Filter, "filter", u" FILTER=\"" + e + u"\""},
        {EntryKind::FilterProduct, "filterproduct", u"<clause product=\"" + e + u"\"/>"},
        {EntryKind::FilterOperator, "filteroperator", u"operator=\"" + e + u"\""},
        {EntryKind::GroupOperator, "groupoperator", u"<group operator=\"" + e + u"\">"},
        {EntryKind::FilterType, "filtertype", u"<clause type=\"" + e + u"\"/>"},
        {EntryKind::FilterState, "filterstate", u"<clause state=\"" + e + u"\"/>"},
        {EntryKind::FilterText, "filtertext", u"<clause text=\"" + e + u"\"/>"},
        {EntryKind::FilterUser, "filteruser", u"<clause user=\"" + e + u"\"/>"},
        {EntryKind::FilterICase, "filtericase", u" icase=\"" + e + u"\""},
        {EntryKind::FilterMinVersion, "filterminversion", u"<clause version_min=\"" + e + u"\"/>"},
        {EntryKind::FilterMaxVersion, "filtermaxversion", u"<clause version_max=\"" + e + u"\"/>"},
        {EntryKind::FilterVersionLess, "filterversionless",
         u"<clause version_less=\"" + e + u"\"/>"},
        {EntryKind::ModulId, "modulid", u" MODUL_ID=\"" + e + u"\""},
        {EntryKind::Version, "version", u" VERSION=\"" + e + u"\""},
        {EntryKind::Plugin, "plugin", u"<plugin GUID=\"" + e + u"\">"},
        {EntryKind::SubPlugin, "subplugin", u"<subplugin NAME=\"" + e + u"\">"},
        {EntryKind::Command, "command", u"<command>" + e + u"</command>"},
        {EntryKind::VersionForReport, "versionforreport", u" <version>" + e + u"</version>"},
        {EntryKind::ServerElement, "server", u" <server>" + e + u"</server>"},
        {EntryKind::ServerAttribute, "server", u" server=\"" + e + u"\""},
        {EntryKind::DaysToReport, "daystoreport", u" <days_to_report>" + e + u"</days_to_report>"},
        {EntryKind::DayToReport, "daytoreport", u" <day_to_report>" + e + u"</day_to_report>"},
        {EntryKind::ReportTime, "reporttime", u" <report_time>" + e + u"</report_time>"},
        {EntryKind::LanguageId, "languageid", u"<language ID=\"" + e + u"\"/>"},
    };
    for (const TextKind& c : cases) {
        SCOPED_TRACE(c.property);
        const auto reads = Entry::readsOf(c.kind);
        // Must stop the test on failure, because the lines below index the first read.
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_STREQ(reads[0].property, c.property);
        EXPECT_NE(reads[0].text, nullptr);

        const Entry entry = withText(c.kind, v);
        EXPECT_EQ(entry.kind(), c.kind);
        EXPECT_TRUE(entry.hasValue());
        EXPECT_EQ(entry.text(), v);
        EXPECT_EQ(entry.toXml(), c.fragment);
    }
}

// Both kinds read the property "server", so the field that is filled is what tells them apart.
// Sharing one field would let an element's value turn up as an attribute.
TEST(EntryTest, TheTwoServerKindsKeepSeparateFields) {
    const Entry element = withText(EntryKind::ServerElement, u"s");
    const Entry attribute = withText(EntryKind::ServerAttribute, u"s");
    EXPECT_EQ(element.fields().serverElement, u"s");
    EXPECT_TRUE(element.fields().serverAttribute.empty());
    EXPECT_EQ(attribute.fields().serverAttribute, u"s");
    EXPECT_TRUE(attribute.fields().serverElement.empty());
}

// For a file path and a list of target computers toXml returns the text as it came, so it must not
// be put into a document as it stands.
TEST(EntryTest, RawKindsReturnTheTextUnescaped) {
    const std::u16string path = u"/opt/keys/a&b <\"x\">.dll";
    const Entry file = withText(EntryKind::FilePath, path);
    EXPECT_EQ(Entry::readsOf(EntryKind::FilePath)[0].property, std::string("filepath"));
    EXPECT_TRUE(file.hasValue());
    EXPECT_EQ(file.toXml(), path);
    EXPECT_EQ(file.text(), path);
    EXPECT_EQ(file.fields().filepath, path);

    const Entry names = withText(EntryKind::TargetComputerName, u"pc1:22350;pc&2;");
    EXPECT_EQ(Entry::readsOf(EntryKind::TargetComputerName)[0].property,
              std::string("targetComputerName"));
    EXPECT_EQ(names.toXml(), u"pc1:22350;pc&2;");

    const Entry none = Entry::fromFields(EntryKind::FilePath, EntryFields{});
    EXPECT_FALSE(none.hasValue());
    EXPECT_EQ(none.toXml(), u"");
}

// Having no value does not suppress the output: texts are written as empty attributes and numbers
// as -1. FilterType is the exception here and writes nothing. Code that wants to leave out an
// unset attribute has to ask hasValue first.
TEST(EntryTest, WithoutValueTheFragmentIsStillWritten) {
    const std::pair<EntryKind, std::u16string> cases[] = {
        {EntryKind::Count, u" COUNT=\"\""},
        {EntryKind::Begin, u" BEGIN=\"-1\""},
        {EntryKind::End, u" END=\"-1\""},
        {EntryKind::FilterType, u""},
        {EntryKind::Rights,
         u" <transfer_lk_toclient ALLOWED=\"-1\"/> <transfer_lk_fromclient ALLOWED=\"-1\"/>"},
    };
    for (const auto& [kind, fragment] : cases) {
        const Entry entry = Entry::fromFields(kind, EntryFields{});
        EXPECT_FALSE(entry.hasValue());
        EXPECT_EQ(entry.toXml(), fragment);
    }
}

// fromFields copies only the fields its kind reads and leaves the rest at their defaults. The same
// filled struct gives DateTo no value, and Count keeps "10" while begin goes back from 3 to -1.
TEST(EntryTest, KeepsOnlyTheFieldsOfItsKind) {
    EntryFields fields;
    fields.count = u"10";
    fields.filter = u"x";
    fields.begin = 3;
    fields.transfer_lk_toclient = 1;
    fields.transfer_lk_fromclient = 1;

    const Entry dateTo = Entry::fromFields(EntryKind::DateTo, fields);
    EXPECT_FALSE(dateTo.hasValue());
    // Both rights were set to 1 in the input, but they do not belong to this kind and are dropped.
    EXPECT_FALSE(dateTo.hasAllRights());
    EXPECT_EQ(dateTo.toXml(), u" DATE_TO=\"\"");

    const Entry count = Entry::fromFields(EntryKind::Count, fields);
    EXPECT_TRUE(count.hasValue());
    EXPECT_TRUE(count.fields().filter.empty());
    EXPECT_EQ(count.fields().begin, -1);
    EXPECT_EQ(count.toXml(), u" COUNT=\"10\"");
}

TEST(EntryTest, IntegerKinds) {
    EXPECT_STREQ(Entry::readsOf(EntryKind::Begin)[0].property, "begin");
    EXPECT_STREQ(Entry::readsOf(EntryKind::End)[0].property, "end");
    EXPECT_EQ(Entry::readsOf(EntryKind::Begin)[0].text, nullptr);

    // Zero is a real value; only -1 means that none was given.
    const Entry zero = withNumbers(EntryKind::Begin, {0});
    EXPECT_TRUE(zero.hasValue());
    EXPECT_EQ(zero.toXml(), u" BEGIN=\"0\"");
    EXPECT_EQ(zero.text(), u"");

    // -1 is the same as not given.
    EXPECT_FALSE(withNumbers(EntryKind::Begin, {-1}).hasValue());

    // The smallest 32-bit number is written as a subtraction because 2147483648 alone does not fit
    // an int. It also shows that negative numbers other than -1 count as values.
    const Entry negative = withNumbers(EntryKind::End, {-2147483647 - 1});
    EXPECT_TRUE(negative.hasValue());
    EXPECT_EQ(negative.toXml(), u" END=\"-2147483648\"");
    EXPECT_EQ(withNumbers(EntryKind::End, {2147483647}).toXml(), u" END=\"2147483647\"");
}

// XML 1.0 allows tab and line feed but has no way to write NUL, U+0001 or U+FFFF, not even
// escaped. An entry with such a character is therefore refused as a whole. An empty text is
// usable, since a missing value is no error.
TEST(EntryTest, UsableUnlessATextXmlCannotCarryOrAMistypedNumber) {
    // Built by count, because a literal holding just a NUL would be taken as an empty string.
    const std::u16string nul(1, u'\0');
    EXPECT_TRUE(withText(EntryKind::Count, u"").isUsable());
    EXPECT_TRUE(withText(EntryKind::Filter, u"a\tb\nc").isUsable());
    EXPECT_FALSE(withText(EntryKind::Filter, u"a" + nul + u"b").isUsable());
    EXPECT_FALSE(withText(EntryKind::TargetComputerName, u"pc\u0001;").isUsable());
    EXPECT_FALSE(withText(EntryKind::ServerElement, u"\uFFFF").isUsable());
    // The file path enters no document.
    EXPECT_TRUE(withText(EntryKind::FilePath, u"\u0001").isUsable());

    EXPECT_TRUE(withNumbers(EntryKind::Begin, {3}).isUsable());
    // The flag records that a property held something other than a number. The number itself stays
    // -1, so hasValue alone could not tell a mistyped entry from an absent one.
    EntryFields mistyped;
    mistyped.numberMistyped = true;
    const Entry end = Entry::fromFields(EntryKind::End, mistyped);
    EXPECT_FALSE(end.isUsable());
    EXPECT_FALSE(end.hasValue());
    EXPECT_TRUE(
        Entry::allUsable(withNumbers(EntryKind::Begin, {1}), withText(EntryKind::Count, u"5")));
    // One unusable entry is enough to fail the whole group, whatever its position.
    EXPECT_FALSE(Entry::allUsable(withNumbers(EntryKind::Begin, {1}), end));
}

// A right counts as given when it is not -1, so 0 is a valid answer that means not allowed. Both
// must be given: {0, 0} passes, while {1} and {-1, 1} do not.
TEST(EntryTest, RightsNeedBothValues) {
    const auto reads = Entry::readsOf(EntryKind::Rights);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_STREQ(reads[0].property, "transfer_lk_toclient");
    EXPECT_STREQ(reads[1].property, "transfer_lk_fromclient");

    const Entry onlyTo = withNumbers(EntryKind::Rights, {1});
    EXPECT_FALSE(onlyTo.hasAllRights());
    EXPECT_FALSE(onlyTo.hasValue()); // rights never count as a value

    const Entry both = withNumbers(EntryKind::Rights, {1, 0});
    EXPECT_TRUE(both.hasAllRights());
    // Even complete rights leave hasValue false, so code must ask hasAllRights for this kind.
    EXPECT_FALSE(both.hasValue());
    EXPECT_EQ(both.toXml(),
              u" <transfer_lk_toclient ALLOWED=\"1\"/> <transfer_lk_fromclient ALLOWED=\"0\"/>");

    EXPECT_FALSE(withNumbers(EntryKind::Rights, {-1, 1}).hasAllRights());
    EXPECT_TRUE(withNumbers(EntryKind::Rights, {0, 0}).hasAllRights());
}

// A filter text may hold a small expression: "OR1,2/OR" becomes a group with one clause for each
// item between the commas. Without the operator around it, "a,b" stays a single clause, comma
// included.
TEST(EntryTest, FilterKindsWriteExpressions) {
    EXPECT_EQ(withText(EntryKind::FilterState, u"OR1,2/OR").toXml(),
              u"<group operator=\"OR\"><clause state=\"1\"/><clause state=\"2\"/></group>");
    EXPECT_EQ(withText(EntryKind::FilterUser, u"a,b").toXml(), u"<clause user=\"a,b\"/>");
    // Only the text filter doubles backslashes.
    EXPECT_EQ(withText(EntryKind::FilterText, u"C:\\Keys\\A&B").toXml(),
              u"<clause text=\"C:\\\\Keys\\\\A&amp;B\"/>");
    // The input already has two backslashes, and they stay two; only a single one is doubled.
    EXPECT_EQ(withText(EntryKind::FilterText, u"C:\\\\Keys").toXml(),
              u"<clause text=\"C:\\\\Keys\"/>");
    EXPECT_EQ(withText(EntryKind::FilterType, u"C:\\Keys").toXml(), u"<clause type=\"C:\\Keys\"/>");
}

// A moved-from entry is an empty handle and writes nothing at all, unlike a Count entry without a
// value, which still writes an empty COUNT attribute. Calls on it must give empty results and not
// fail.
TEST(EntryTest, MovedFromAndUnknownKindsAreEmpty) {
    Entry source = withText(EntryKind::Count, u"10");
    Entry target = std::move(source);
    EXPECT_EQ(target.toXml(), u" COUNT=\"10\"");
    EXPECT_FALSE(source.hasValue()); // NOLINT(bugprone-use-after-move): an empty handle
    EXPECT_FALSE(source.hasAllRights());
    EXPECT_EQ(source.toXml(), u"");
    EXPECT_EQ(source.text(), u"");

    // An emptied entry can be assigned to again and then works as before.
    source = std::move(target);
    EXPECT_EQ(source.toXml(), u" COUNT=\"10\"");

    // Numbers that match no kind have no reads, so nothing is copied from the fields, not even the
    // filled count.
    for (uint32_t kind : {0u, 3u, 23u, 40u, 43u, 0xFFFFFFFFu}) {
        const auto unknown = static_cast<EntryKind>(kind);
        EXPECT_TRUE(Entry::readsOf(unknown).empty());
        EntryFields fields;
        fields.count = u"10";
        const Entry entry = Entry::fromFields(unknown, fields);
        EXPECT_FALSE(entry.hasValue());
        EXPECT_EQ(entry.toXml(), u"");
    }
}
