// Tests of the answer parser: each answer is parsed and its result map compared, as one line
// of canonical text, with what the command must see.
#include "library/KezXml.h"
#include "library/Base64.h"
#include "platform/TextCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Mod::Types::prop_t;
using Mod::Types::PropType;
using Mod::Types::RootKind;

namespace {

// A property as name=value: texts in single quotes (non-ASCII as \uXXXX), Int32 bare, UInt32
// with the suffix u, Bool as true/false, Char as c:X, a property without value as name=?.
std::string canonical(const prop_t& prop) {
    std::string out = Mod::Platform::utf16ToUtf8(prop.name()) + "=";
    // Tested before the type, because a property can exist without a value, for example after text
    // that could not be converted.
    if (!prop.hasValue())
        return out + "?";
    switch (prop.type()) {
    case PropType::Text:
        out += "'";
        for (const char16_t c : prop.textValue()) {
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                // The longest output is a backslash, u and four digits: six characters plus the
                // terminating NUL, so eight bytes are enough.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                out += escaped;
            }
        }
        return out + "'";
    case PropType::Int32:
        return out + std::to_string(prop.intValue());
    case PropType::UInt32:
        // The suffix makes a wrong type visible: 3 and 3u would otherwise compare equal as text.
        return out + std::to_string(prop.numericValue()) + "u";
    case PropType::Bool:
        return out + (prop.byteValue() != 0 ? "true" : "false");
    case PropType::Char:
        return out + "c:" + static_cast<char>(prop.byteValue());
    default:
        // An unexpected type prints its number, so it shows up as a mismatch and cannot pass for
        // one of the types above.
        return out + "<code " + std::to_string(static_cast<uint32_t>(prop.type())) + ">";
    }
}

// The map as one line: entries sorted by name, a list of records as name[{..},{..}], an
// object entry as name({..}), records and properties in stored order.
std::string canonical(const ResultMap& map) {
    // Pointers into the map avoid copying the records; they hold because the map is const and
    // outlives this call.
    std::vector<const ResultMap::value_type*> entries;
    for (const auto& entry : map)
        entries.push_back(&entry);
    // Sorting makes the line independent of the map's iteration order. Names alone are compared,
    // so two entries with the same name but different kinds would have no fixed order.
    std::sort(entries.begin(), entries.end(),
              [](auto* a, auto* b) { return a->first.name() < b->first.name(); });
    std::string out;
    for (const auto* entry : entries) {
        // The bracket shows the entry's kind even when it has no records: licenses[] is an empty
        // list, license() an empty object entry.
        const bool list = entry->first.kind() == RootKind::Records;
        if (!out.empty())
            out += " ";
        out += Mod::Platform::utf16ToUtf8(entry->first.name()) + (list ? "[" : "(");
        bool firstRecord = true;
        for (const auto& record : entry->second) {
            out += firstRecord ? "{" : ",{";
            firstRecord = false;
            bool firstProp = true;
            for (const auto& prop : record) {
                out += (firstProp ? "" : ",") + canonical(prop);
                firstProp = false;
            }
            out += "}";
        }
        out += list ? "]" : ")";
    }
    return out;
}

// The body is inserted as markup without escaping, so a case can put entities, CDATA or broken XML
// into it.
std::u16string answer(const std::u16string& root, const std::u16string& body) {
    return u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><" + root + u">" +
           body + u"</" + root + u">";
}
// This root name is not one of those that trigger the &gt; rewrite, so cases built with it see
// their text as plain XML parsing leaves it.
std::u16string answer(const std::u16string& body) {
    return answer(u"get_x_result", body);
}

// kOk is the element put into an answer and kResultOk the text it must print as; change both
// together.
const std::u16string kOk = u"<result ERRORCODE=\"0\" TEXT=\"OK\"/>";
const std::string kResultOk = "result({exitcode=0,errortext='OK'})";
const std::string kDefaultResult =
    "result({exitcode=-100,errortext='The third-party component called has not returned any "
    "exit code.'})";
// Stands alone as a whole expected map: a malformed answer yields this result entry and no entry
// for the command's own key.
const std::string kInvalid =
    "result({exitcode=-2,errortext='The XML coming in as result is invalid.'})";

// What a command passes to the parser.
struct Command {
    std::u16string resultKey;
    bool isList;
    // Sorted on construction, so the lists below may be written in whatever order reads best;
    // kLicenses has delete_lk last.
    KeptNames keptNames; // sorted by the constructor below
    std::optional<Renames> renames;
    // When true, a child of the root is itself a value and gets its own record; otherwise such a
    // child opens a record and the elements inside it are the values.
    bool valuesAtLevel2;

    Command(std::u16string key, bool list, KeptNames kept, bool level2 = false,
            std::optional<Renames> names = std::nullopt)
        : resultKey(std::move(key)), isList(list), keptNames(std::move(kept)),
          renames(std::move(names)), valuesAtLevel2(level2) {
        // Sorts the member and not the parameter kept, which has been moved from by now.
        std::sort(keptNames.begin(), keptNames.end());
    }

    // Goes through c_str(), so the parser sees the text up to its first NUL. The pointer overload
    // exists so that a test can also pass null.
    ResultMap parse(const std::u16string& text) const { return parse(text.c_str()); }
    ResultMap parse(const char16_t* text) const {
        // A missing rename table becomes a null pointer; a present one is passed by address and
        // belongs to this Command.
        return KezXml::parseResult(text, resultKey, isList, keptNames,
                                   renames ? &*renames : nullptr, valuesAtLevel2);
    }
};

// With no kept names there are no value records, which leaves the outcome as the single entry to
// compare.
const Command kResultOnly(u"result", false, {});
const Command kLicenses(u"licenses", true,
                        {u"client", u"count", u"license", u"name", u"path", u"result", u"serialid",
                         u"statelog", u"delete_lk"});
// The rename changes the name alone: statelog is still typed as Int32 by its element name and
// comes out as state=4.
const Command kRenamed(u"licenses", true, {u"name", u"statelog"}, false,
                       Renames{{u"name", u"title"}, {u"statelog", u"state"}});
const Command kRights(u"rights", false,
                      {u"delete_lk", u"display_lk", u"read_logblook", u"transfer_lk_toclient",
                       u"upgrade_lk"},
                      true);
// The value shares the key result with the outcome, so both land in one entry, the value's record
// in front of the outcome's.
const Command kValue(u"result", false, {u"value"}, true);
const Command kMetadata(u"license", false, {u"metadata"}, true);

struct Case {
    const char* title;
    // A reference, so the Command must outlive the case; the namespace-scope constants above do.
    const Command& command;
    std::u16string answer;
    std::string expected;
};

void runCases(const std::vector<Case>& cases) {
    // The title is streamed because all cases fail at this same line. A non-fatal check lets the
    // remaining cases run.
    for (const Case& c : cases)
        EXPECT_EQ(canonical(c.command.parse(c.answer)), c.expected) << c.title;
}

// The outcome starts as -100 with a default text, and result elements directly below the root
// update it in order. A code that does not parse leaves the previous one, while a missing TEXT
// removes errortext: ERRORCODE 5 without text, then 7 with "again", ends as 7 and "again". Unlike
// a command's status, 4294967295 is not wrapped to -1 here but rejected.
TEST(KezXmlTest, ResultRecord) {
    runCases({
        {"code and text", kResultOnly, answer(kOk), kResultOk},
        {"no TEXT removes errortext", kResultOnly, answer(u"<result ERRORCODE=\"0\"/>"),
         "result({exitcode=0})"},
        {"no result element", kResultOnly, answer(u"<other/>"), kDefaultResult},
        {"no ERRORCODE keeps -100", kResultOnly, answer(u"<result TEXT=\"busy\"/>"),
         "result({exitcode=-100,errortext='busy'})"},
        // A code that is no signed 32-bit decimal number leaves the exit code as it was.
        {"code not a number", kResultOnly, answer(u"<result ERRORCODE=\"abc\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"empty code", kResultOnly, answer(u"<result ERRORCODE=\"\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"code above the range", kResultOnly,
         answer(u"<result ERRORCODE=\"2147483648\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"code below the range", kResultOnly,
         answer(u"<result ERRORCODE=\"-2147483649\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"unsigned code", kResultOnly, answer(u"<result ERRORCODE=\"4294967295\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"bad code keeps an earlier one", kResultOnly,
         answer(u"<result ERRORCODE=\"5\"/><result ERRORCODE=\"x\" TEXT=\"t\"/>"),
         "result({exitcode=5,errortext='t'})"},
        {"smallest code", kResultOnly, answer(u"<result ERRORCODE=\"-2147483648\" TEXT=\"t\"/>"),
         "result({exitcode=-2147483648,errortext='t'})"},
        {"code with trailing characters", kResultOnly,
         answer(u"<result ERRORCODE=\"12x\" TEXT=\"t\"/>"),
         "result({exitcode=-100,errortext='t'})"},
        {"later result element brings errortext back", kResultOnly,
         answer(u"<result ERRORCODE=\"5\"/><result ERRORCODE=\"7\" TEXT=\"again\"/>"),
         "result({exitcode=7,errortext='again'})"},
        {"nested result is a kept value, not the outcome", kLicenses,
         answer(kOk + u"<lk><result ERRORCODE=\"3\" TEXT=\"no\"/></lk>"),
         "licenses[{resulttext='no',result='3, no'}] " + kResultOk},
        {"kept element before any record", kLicenses,
         answer(u"<result ERRORCODE=\"0\" TEXT=\"OK\"><name>x</name></result>"),
         "licenses[] " + kResultOk},
    });
}

// New records and new properties go to the front, so the printed order is the reverse of the
// answer's. Several attributes are joined with ", " in their own order. From license and client
// elements some attributes also become properties of their own: TYPEU="3" gives type=3, whereas
// port appears in the joined text alone. With a single attribute there is just the plain value.
TEST(KezXmlTest, RecordsAndAttributes) {
    runCases({
        {"records and properties in reverse order", kLicenses,
         answer(kOk + u"<lk><name>A</name><serialid>1</serialid></lk>"
                      u"<lk><name>B</name><serialid>2</serialid></lk>"),
         "licenses[{serialid='2',name='B'},{serialid='1',name='A'}] " + kResultOk},
        {"one attribute", kLicenses, answer(kOk + u"<lk><name v=\"x\"/></lk>"),
         "licenses[{name='x'}] " + kResultOk},
        {"attributes joined", kLicenses, answer(kOk + u"<lk><name a=\"x\" b=\"y\"/></lk>"),
         "licenses[{name='x, y'}] " + kResultOk},
        {"license attributes", kLicenses,
         answer(kOk + u"<lk><license DISPLAYNAME=\"Pro\" VERSION=\"2.1\" TYPEU=\"3\" "
                      u"SERIALID=\"S9\"/></lk>"),
         "licenses[{serialid='S9',type=3,version='2.1',displayname='Pro',"
         "license='Pro, 2.1, 3, S9'}] " +
             kResultOk},
        {"client attributes", kLicenses,
         answer(kOk + u"<lk><client ipv4=\"10.0.0.1\" port=\"22\" fqdn=\"h.example.com\"/></lk>"),
         "licenses[{fqdn='h.example.com',ipv4='10.0.0.1',client='10.0.0.1, 22, h.example.com'}] " +
             kResultOk},
        {"one license attribute gives no further property", kLicenses,
         answer(kOk + u"<lk><license DISPLAYNAME=\"Pro\"/></lk>"),
         "licenses[{license='Pro'}] " + kResultOk},
        {"no text, no attribute, not kept", kLicenses,
         answer(kOk + u"<lk><name/><name></name><other>o</other></lk>"),
         "licenses[{}] " + kResultOk},
        {"renamed, typed by the element name", kRenamed,
         answer(kOk + u"<lk><name>A</name><statelog>4</statelog></lk>"),
         "licenses[{state=4,title='A'}] " + kResultOk},
        {"records need kept names", kResultOnly, answer(kOk + u"<lk><name>A</name></lk>"),
         kResultOk},
    });
}

// The element name decides the type, not the look of the text. A non-number becomes 0 here,
// whereas a bad ERRORCODE is ignored. In 1&#50; the reference stands for the digit 2, and the
// pieces must be joined before conversion to give 12. For Bool, "1", "true" and "True" count as
// true; "0", "2" and "yes" as false.
TEST(KezXmlTest, TypedValues) {
    runCases({
        {"Int32 from text", kLicenses, answer(kOk + u"<lk><statelog>3</statelog></lk>"),
         "licenses[{statelog=3}] " + kResultOk},
        {"Int32 from a non-number", kLicenses, answer(kOk + u"<lk><statelog>abc</statelog></lk>"),
         "licenses[{statelog=0}] " + kResultOk},
        {"Int32 from several pieces", kLicenses,
         answer(kOk + u"<lk><statelog>1&#50;</statelog></lk>"),
         "licenses[{statelog=12}] " + kResultOk},
        {"UInt32", kLicenses, answer(kOk + u"<lk><count>4294967295</count></lk>"),
         "licenses[{count=4294967295u}] " + kResultOk},
        {"Bool from text", kLicenses, answer(kOk + u"<lk><delete_lk>True</delete_lk></lk>"),
         "licenses[{delete_lk=true}] " + kResultOk},
        {"Bool from one attribute at depth 2", kRights,
         answer(kOk + u"<delete_lk v=\"1\"/><display_lk v=\"0\"/><read_logblook v=\"yes\"/>"
                      u"<upgrade_lk v=\"true\"/><transfer_lk_toclient v=\"2\"/>"),
         "result({exitcode=0,errortext='OK'}) rights({transfer_lk_toclient=false},"
         "{upgrade_lk=true},{read_logblook=false},{display_lk=false},{delete_lk=true})"},
    });
}

// A child of the root normally opens a record and the elements inside it supply values. setup
// opens none: its values go to the latest record, or are dropped if there is none. loggingbase and
// reportingbase count as children of the root however deep they stand, so they open a record of
// their own and leave the enclosing one as {}. addparams suppresses the values inside it until the
// next licensekey.
TEST(KezXmlTest, DepthRules) {
    runCases({
        {"setup opens no record", kLicenses,
         answer(kOk + u"<lk><name>A</name></lk><setup><name>S</name></setup>"),
         "licenses[{name='S',name='A'}] " + kResultOk},
        {"setup before any record", kLicenses, answer(kOk + u"<setup><name>S</name></setup>"),
         "licenses[] " + kResultOk},
        {"source gives its first attribute", kLicenses,
         answer(kOk + u"<source NAME=\"Server1\" ID=\"7\"><name>A</name></source>"),
         "licenses[{name='A',source='Server1'}] " + kResultOk},
        {"source without attributes", kLicenses, answer(kOk + u"<source><name>A</name></source>"),
         "licenses[{name='A'}] " + kResultOk},
        {"source without kept names", kResultOnly, answer(kOk + u"<source NAME=\"S\"/>"),
         kResultOk},
        {"loggingbase moves to depth 2", kLicenses,
         answer(kOk + u"<lk><loggingbase NAME=\"LB\"><name>X</name></loggingbase></lk>"),
         "licenses[{name='X',loggingbase='LB'},{}] " + kResultOk},
        {"reportingbase moves to depth 2", kLicenses,
         answer(kOk + u"<wrap><inner><reportingbase><name>R</name></reportingbase></inner></wrap>"),
         "licenses[{name='R'},{}] " + kResultOk},
        {"addparams hides its content, licensekey resumes", kLicenses,
         answer(kOk + u"<licensekey><name>A</name><addparams><name>P</name></addparams>"
                      u"</licensekey><licensekey><name>B</name></licensekey>"),
         "licenses[{name='B'},{name='A'}] " + kResultOk},
        {"value at depth 2 after the result", kValue, answer(kOk + u"<value>5</value>"),
         "result({value=5},{exitcode=0,errortext='OK'})"},
        {"value at depth 2 before the result", kValue, answer(u"<value>5</value>" + kOk),
         "result({value=5},{exitcode=0,errortext='OK'})"},
        // The text that was waiting when addparams moved the depth gets no value: no property.
        {"a value broken off by addparams", kValue, answer(kOk + u"<value>7<addparams/></value>"),
         "result({},{exitcode=0,errortext='OK'})"},
    });
}

TEST(KezXmlTest, GreaterThanRewrite) {
    // CDATA is essential here: in ordinary text the XML parser decodes &gt; by itself, and the
    // case would pass without the rewrite.
    const std::u16string body = kOk + u"<lk><name><![CDATA[a &gt; b]]></name></lk>";
    runCases({
        {"upgrade info", kLicenses, answer(u"get_upgrade_info_result", body),
         "licenses[{name='a > b'}] " + kResultOk},
        {"object list", kLicenses, answer(u"get_list_objects_result", body),
         "licenses[{name='a > b'}] " + kResultOk},
        {"other answers unchanged", kLicenses, answer(body),
         "licenses[{name='a &gt; b'}] " + kResultOk},
    });

    // The marks are found wherever they stand, also in the last characters of the answer.
    for (size_t pad = 0; pad < 8; ++pad) {
        // Each round moves everything after the comment by one more character, so the searched
        // marks start at eight successive offsets. The text has no XML declaration, as nothing may
        // precede one.
        const std::u16string comment = u"<!--" + std::u16string(pad, u'x') + u"-->";
        runCases({
            {"object list after a comment", kLicenses,
             comment + u"<get_list_objects_result>" + body + u"</get_list_objects_result>",
             "licenses[{name='a > b'}] " + kResultOk},
            {"metadata last", kMetadata,
             comment + u"<get_license_metadata_result>" + kOk + std::u16string(pad, u' ') +
                 u"<metadata>QQAAAA==</metadata></get_license_metadata_result>",
             "license({metadata='A'}) " + kResultOk},
        });
    }

    // The rewrite is a plain replacement of the four characters &gt; and nothing else. In
    // &&gt;gt;; the first & stays, &gt; becomes > and the rest is copied, giving &>gt;;. &amp;gt;
    // holds no such sequence, and a final &gt without its semicolon is left alone.
    const std::pair<std::u16string, std::u16string> rewrites[] = {
        {u"", u""},
        {u"&gt;&gt;", u">>"},
        {u"&gt;gt;", u">gt;"},
        {u"&&gt;gt;;", u"&>gt;;"},
        {u"&amp;gt; &lt; &gt", u"&amp;gt; &lt; &gt"},
    };
    for (const auto& [text, expected] : rewrites)
        EXPECT_TRUE(KezXml::unescapeGreaterThan(text) == expected)
            << Mod::Platform::utf16ToUtf8(text);
}

TEST(KezXmlTest, WholeText) {
    std::u16string path300 = u"C:\\Data\\";
    // Starts at 8 characters and grows by 6, so it ends at 302, the first length not below 300.
    while (path300.size() < 300)
        path300 += u"folder";
    std::u16string path5000 = u"D:\\";
    // Starts at 3 characters and grows by 12, ending at 5007 with 417 entities, so the value has
    // to be collected across many interruptions of the text.
    while (path5000.size() < 5000)
        path5000 += u"abc&amp;def\\";
    std::u16string decoded5000 = path5000;
    // The expected text is built without the parser. Stepping past the new & keeps it from being
    // read as the start of another entity. With 4 characters fewer per entity, 5007 become 3339.
    for (size_t at = 0; (at = decoded5000.find(u"&amp;", at)) != std::u16string::npos; ++at)
        decoded5000.replace(at, 5, u"&");
    const auto utf8 = Mod::Platform::utf16ToUtf8;

    runCases({
        {"entity inside a name", kLicenses, answer(kOk + u"<lk><name>R&amp;D Tools</name></lk>"),
         "licenses[{name='R&D Tools'}] " + kResultOk},
        {"300 characters", kLicenses, answer(kOk + u"<lk><path>" + path300 + u"</path></lk>"),
         "licenses[{path='" + utf8(path300) + "'}] " + kResultOk},
        {"5000 characters with entities", kLicenses,
         answer(kOk + u"<lk><path>" + path5000 + u"</path><name>n</name></lk>"),
         "licenses[{name='n',path='" + utf8(decoded5000) + "'}] " + kResultOk},
    });
}

// The span is Base64 of UTF-16 text. Blanks and line breaks in it are skipped, and one terminating
// NUL is dropped. Input that fails a check, such as an odd byte count or a NUL inside, still
// leaves a record without the property, printed as {}. The last case has no metadata element, just
// that word in an attribute, so the entry has no record at all.
TEST(KezXmlTest, Metadata) {
    auto metadata = [](const std::u16string& span) {
        return answer(u"get_license_metadata_result", kOk + u"<metadata>" + span + u"</metadata>");
    };
    const std::string ok = " " + kResultOk;
    runCases({
        {"decoded text", kMetadata, metadata(u"RwByAPYA3wBl\r\n ACAArCAgAD3YAN4="),
         "license({metadata='Gr\\u00F6\\u00DFe \\u20AC \\uD83D\\uDE00'})" + ok},
        {"markup in the decoded text", kMetadata, metadata(u"YQA8AGIAIAAmACAAYwA+AF0AXQA+AA=="),
         "license({metadata='a<b & c>]]>'})" + ok},
        {"terminating NUL dropped", kMetadata, metadata(u"QQAAAA=="),
         "license({metadata='A'})" + ok},
        {"not Base64", kMetadata, metadata(u"!!! ???"), "license({})" + ok},
        {"odd byte count", kMetadata, metadata(u"QQ=="), "license({})" + ok},
        {"unpaired surrogate", kMetadata, metadata(u"ANhBAA=="), "license({})" + ok},
        {"NUL inside", kMetadata, metadata(u"QQAAAEIA"), "license({})" + ok},
        {"single character left over", kMetadata, metadata(u"QQAAAEIAQ"), "license({})" + ok},
        {"empty span", kMetadata, metadata(u""), "license({})" + ok},
        {"no closing tag: parsed as it came", kMetadata,
         answer(u"<result ERRORCODE=\"1\" TEXT=\"no metadata> here\"/>"),
         "license() result({exitcode=1,errortext='no metadata> here'})"},
    });
}

TEST(KezXmlTest, MalformedAnswers) {
    // An error discards everything read before it: the answer closed by the wrong tag holds a good
    // result and a record, yet yields kInvalid alone. The cut at 80 falls inside the first result
    // element, because the declaration takes 57 characters and the root tag 14.
    const std::u16string bad[] = {
        u"",
        u"not xml",
        answer(kOk + u"<lk><name>A</name></lk><lk>").substr(0, 80),
        u"<get_x_result><result ERRORCODE=\"0\"/><lk><name>A</name></lk></other>",
        u"<a/><b/>",
        u"<r><lk><name>R&D</name></lk></r>",
    };
    for (const auto& text : bad)
        EXPECT_EQ(canonical(kLicenses.parse(text)), kInvalid) << Mod::Platform::utf16ToUtf8(text);
    // Null has to be tested through the pointer overload, since c_str() never returns null. It
    // counts as an invalid answer, like the empty text.
    EXPECT_EQ(canonical(kLicenses.parse(static_cast<const char16_t*>(nullptr))), kInvalid);
}

TEST(KezXmlTest, ParsesOnSeveralThreadsAtOnce) {
    // The threads share this text, the expected line and kLicenses, and read them without a lock;
    // what they write is separate.
    const std::u16string text =
        answer(kOk + u"<lk><name>A</name><statelog>1</statelog></lk><lk><name>B</name></lk>");
    const std::string expected = "licenses[{name='B'},{statelog=1,name='A'}] " + kResultOk;
    // Sized before the threads start and not resized later, so the references they hold stay valid
    // and no two threads write the same string.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (auto& result : seen)
        threads.emplace_back([&] {
            // Stops at the first wrong result and leaves it in its slot for the check at the end;
            // the empty test admits the first round.
            for (int i = 0; i < 50 && (result.empty() || result == expected); ++i)
                result = canonical(kLicenses.parse(text));
        });
    // Joining comes before seen is read, and is required anyway: destroying a joinable std::thread
    // ends the program.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : seen)
        EXPECT_EQ(result, expected);
}

TEST(KezXmlTest, Base64Decoding) {
    using Bytes = std::vector<uint8_t>;
    // An empty input is a success with no bytes, distinct from nullopt. Each character carries 6
    // bits, so three give two bytes, but a single one left after groups of four cannot fill a
    // byte: QUJDR fails while QUJDRA gives four. Padding is optional, and characters outside the
    // alphabet are skipped, among them - and _, which are not read as the URL variant.
    const std::pair<std::u16string, std::optional<Bytes>> cases[] = {
        {u"", Bytes{}},
        {u"QQ", Bytes{0x41}},
        {u"QUI", Bytes{0x41, 0x42}},
        {u"QUJD", Bytes{0x41, 0x42, 0x43}},
        {u"Q U\r\nJ\tD", Bytes{0x41, 0x42, 0x43}},
        {u"QQ==", Bytes{0x41}},
        {u"QU-JD_", Bytes{0x41, 0x42, 0x43}},
        {u"+/+/", Bytes{0xFB, 0xFF, 0xBF}},
        {u"QUJDRA", Bytes{0x41, 0x42, 0x43, 0x44}},
        {u"Q", std::nullopt},
        {u"QUJDR", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Mod::Library::base64DecodeWide(text), expected)
            << Mod::Platform::utf16ToUtf8(text);

    // The overload with a caller's buffer must not write past the given capacity. Three bytes into
    // room for two fail with written at 2; a capacity of exactly three succeeds, so the limit
    // itself is allowed.
    uint8_t out[3] = {};
    size_t written = 0;
    EXPECT_FALSE(Mod::Library::base64DecodeWide(u"QUJD", out, 2, written));
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(Mod::Library::base64DecodeWide(u"QUI", out, 1, written));
    EXPECT_TRUE(Mod::Library::base64DecodeWide(u"QUJD", out, 3, written));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(out[2], 0x43);
}

} // namespace
