// Tests of the request parameter License: kinds, fragment, name and serial-id formats.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "params/License.h"
#include "platform/Guid.h"

using Mod::Params::License;
using Mod::Params::LicenseData;
using Mod::Params::LicenseKind;

namespace {

// Builds License objects from plain field data and checks what each kind keeps, the XML fragment
// they produce and the rules that make them valid. The validity cases start from one sample that
// passes every rule and spoil a single field, so a failure points to one rule. The name and
// serial-id formats are also tested directly, through static functions that need no object. The
// last tests cover a moved-from object and use from several threads.
Mod::Platform::Guid guidOf(const std::u16string& text) {
    Mod::Platform::Guid guid;
    EXPECT_TRUE(Mod::Platform::parseGuid(text, guid));
    return guid;
}

// Valid in every field. The GUID is in lower case on purpose useful for the fragment test, which
// expects it in upper case.
LicenseData sample() {
    LicenseData d;
    d.name = u"Product A";
    d.serialid = u"SN-0001";
    d.path = u"C:\\Keys";
    d.pcname = u"PC1";
    d.plugintype = guidOf(u"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    return d;
}

} // namespace

TEST(LicenseTest, KindsChooseTheObjectAndWhatIsRead) {
    EXPECT_STREQ(License::objectNameOf(LicenseKind::License), "license");
    EXPECT_STREQ(License::objectNameOf(LicenseKind::OldLicense), "oldlicense");
    EXPECT_STREQ(License::objectNameOf(LicenseKind::NewLicense), "newlicense");
    // A number outside the named kinds is treated like a new licence, here for the object name and
    // below, with 9, for the fields that are kept.
    EXPECT_STREQ(License::objectNameOf(static_cast<LicenseKind>(7)), "newlicense");

    // Kind 0 has no path and no computer name, even when given.
    const License plain = License::fromFields(LicenseKind::License, sample());
    EXPECT_TRUE(plain.data().path.empty());
    EXPECT_TRUE(plain.data().pcname.empty());
    EXPECT_EQ(plain.data().name, u"Product A");
    for (auto kind : {LicenseKind::OldLicense, LicenseKind::NewLicense, LicenseKind{9}}) {
        const License full = License::fromFields(kind, sample());
        EXPECT_EQ(full.data().path, u"C:\\Keys");
        EXPECT_EQ(full.data().pcname, u"PC1");
    }
}

TEST(LicenseTest, FragmentHoldsEveryElementEscapedAndTheGuidUpperCase) {
    LicenseData d = sample();
    d.name = u"A&B <\"x\">";
    d.path = u"C:\\K&<\"";
    d.pcname = u"p\"c";
    // The old-licence kind is used because it keeps path and computer name, so the escaping of all
    // four text fields shows in one fragment.
    EXPECT_EQ(License::fromFields(LicenseKind::OldLicense, d).toXml(),
              u"<licensekey><name>A&amp;B &lt;&quot;x&quot;&gt;</name><serialid>SN-0001</serialid>"
              u"<path>C:\\K&amp;&lt;&quot;</path><pcname>p&quot;c</pcname>"
              u"<plugintype>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</plugintype></licensekey>");

    // Empty fields still give their elements, in the same order, and an unset GUID is written as
    // zeros.
    EXPECT_EQ(License::fromFields(LicenseKind::License, LicenseData{}).toXml(),
              u"<licensekey><name></name><serialid></serialid><path></path><pcname></pcname>"
              u"<plugintype>{00000000-0000-0000-0000-000000000000}</plugintype></licensekey>");
}

TEST(LicenseTest, NameFormat) {
    // The limits are tested on both sides: 260 units pass, 261 do not. Blanks at the ends and
    // characters outside the basic plane are allowed, while control characters are refused,
    // including DEL and U+0085.
    const std::pair<std::u16string, bool> cases[] = {
        {u"Product A", true},
        {u"R&D Tools 4", true},
        {u"Bulk Licence 00001", true},
        {u"x", true},
        {u"CodeMeter-Lizenz \u00c4\u00df 1.0 (Demo) #2/3 & more", true},
        {u"\u6771\u4eac \U0001F511", true},
        {u" padded ", true},
        {std::u16string(260, u'n'), true},
        {u"", false},
        {std::u16string(261, u'n'), false},
        {u"tab\there", false},
        {u"line\nbreak", false},
        {u"trailing\r", false},
        {u"del\u007f", false},
        {u"c1\u0085", false},
    };
    // Prints the length, as the names are UTF-16 and some hold control characters.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(License::isLicenseName(name), expected) << name.size();
}

TEST(LicenseTest, SerialIdFormat) {
    // Here the limit is 64 characters. Unlike a name, a serial id may hold neither an ampersand
    // nor a letter outside ASCII such as U+00E4.
    const std::pair<std::u16string, bool> cases[] = {
        {u"SN-0001", true},
        {u"KZ-10001-0001", true},
        {u"BULK-7C1D5E3A-00001", true},
        {u"130-4711", true},
        {u"ab_CD.12:3/4#5+6 7", true},
        {std::u16string(64, u'9'), true},
        {u"", false}, // the empty serial id is handled before the format
        {std::u16string(65, u'9'), false},
        {u"SN<1>", false},
        {u"SN&1", false},
        {u"SN\"1", false},
        {u"SN\t1", false},
        {u"SN\u00e41", false},
        {u"SN;1", false},
    };
    for (const auto& [serial, expected] : cases)
        EXPECT_EQ(License::isSerialId(serial), expected)
            << std::string(serial.begin(), serial.end());
}

TEST(LicenseTest, ValidityTestsNameThenSerialThenPluginType) {
    EXPECT_TRUE(License::fromFields(LicenseKind::License, sample()).isValid());

    // An empty serial id counts as valid for a licence although isSerialId refuses it, so the
    // licence must handle this case before it applies the format.
    LicenseData noSerial = sample();
    noSerial.serialid.clear();
    const License empty = License::fromFields(LicenseKind::License, noSerial);
    EXPECT_TRUE(empty.hasValidSerialId());
    EXPECT_TRUE(empty.isValid());

    LicenseData badName = sample();
    badName.name.clear();
    const License noName = License::fromFields(LicenseKind::License, badName);
    EXPECT_FALSE(noName.hasValidName());
    EXPECT_FALSE(noName.isValid());

    // The name is still valid, so the failure can come only from the serial id.
    LicenseData badSerial = sample();
    badSerial.serialid = u"SN<1";
    const License wrongSerial = License::fromFields(LicenseKind::License, badSerial);
    EXPECT_TRUE(wrongSerial.hasValidName());
    EXPECT_FALSE(wrongSerial.hasValidSerialId());
    EXPECT_FALSE(wrongSerial.isValid());

    // The all-zero GUID means that no plugin type is set; the two text checks pass, yet the
    // licence as a whole is invalid.
    LicenseData nilType = sample();
    nilType.plugintype = Mod::Platform::Guid{};
    const License noType = License::fromFields(LicenseKind::License, nilType);
    EXPECT_TRUE(noType.hasValidName());
    EXPECT_TRUE(noType.hasValidSerialId());
    EXPECT_FALSE(noType.isValid());
}

TEST(LicenseTest, MovedFromHandleIsEmptyAndInvalid) {
    License source = License::fromFields(LicenseKind::License, sample());
    // The move takes the content away from the source, whose methods must still be callable: the
    // checks return false, the fragment is empty and data() gives empty fields.
    License target = std::move(source);
    EXPECT_TRUE(target.isValid());
    EXPECT_FALSE(source.isValid()); // NOLINT(bugprone-use-after-move): an empty handle
    EXPECT_FALSE(source.hasValidName());
    EXPECT_FALSE(source.hasValidSerialId());
    EXPECT_EQ(source.toXml(), u"");
    EXPECT_TRUE(source.data().name.empty());
}

TEST(LicenseTest, FormatsCanBeTestedFromManyThreadsAtOnce) {
    // The first use compiles the expressions; every thread must see them ready.
    std::vector<std::thread> threads;
    // One int for each thread, sized before any starts, so they write to separate memory without a
    // lock. A vector of bool packs its elements into shared bytes and would not allow this.
    std::vector<int> ok(8, 0);
    for (size_t t = 0; t < ok.size(); ++t)
        threads.emplace_back([&ok, t] {
            // Each thread builds its own object, so only what the format checks share is used by
            // all of them at once.
            const License license = License::fromFields(LicenseKind::License, sample());
            for (int i = 0; i < 200; ++i)
                ok[t] += license.isValid() ? 1 : 0;
        });
    for (auto& thread : threads)
        thread.join();
    // Every one of the 200 checks in each thread must have succeeded; a single wrong result lowers
    // the count.
    for (int count : ok)
        EXPECT_EQ(count, 200);
}
