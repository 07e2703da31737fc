// Tests of the two in-memory SAX parse helpers: results, partial documents, hostile documents
// (external entities, entity expansion) and failures inside handlers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>

#include "xml/SaxParse.h"

namespace {

// Records what a parse with parseXmlWithHandler delivers; errors are only counted.
class RecordingHandler : public xercesc::HandlerBase {
public:
    std::vector<std::u16string> elements;
    std::vector<size_t> pieceSizes;
    // Joined from every characters call, so tests compare whole text without depending on where
    // the parser cut it.
    std::u16string text;
    size_t characterCount = 0;
    // When false, characters still records lengths and the count but stores no text, which keeps
    // the recorder's own memory out of a measurement.
    bool keepText = true;

    // The name is copied into a string, because the parser's buffer is only good for the duration
    // of the call.
    void startElement(const XMLCh* const name, xercesc::AttributeList&) override {
        elements.emplace_back(name);
    }
    // One run of text may come in several calls, and chars is read by its length rather than up to
    // a terminator.
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        pieceSizes.push_back(length);
        characterCount += length;
        if (keepText)
            text.append(chars, length);
    }
    // The base class version throws. Doing nothing here means a malformed document shows up only
    // as the helper's false result.
    void fatalError(const xercesc::SAXParseException&) override {}
};

// Each byte becomes one UTF-16 unit, so the input must be pure ASCII. Where char is signed, a byte
// such as 0xC3 would turn into 0xFFC3 instead of being decoded as UTF-8.
std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

struct Outcome {
    bool ok = false;
    std::vector<std::u16string> elements;
    std::u16string text; // character data; only parseXmlWithHandler sees it
};

// Elements and text are copied out whether or not the parse succeeded, so tests can look at what
// arrived before a failure.
Outcome runWithHandler(const std::string& document) {
    RecordingHandler handler;
    Outcome outcome;
    outcome.ok = parseXmlWithHandler(widen(document).c_str(), &handler);
    outcome.elements = handler.elements;
    outcome.text = handler.text;
    return outcome;
}

// The callback gets element starts and nothing else, so text stays empty here and a check on text
// says something only about the other runner.
Outcome runXmlString(const std::string& document) {
    Outcome outcome;
    outcome.ok =
        Mod::Xml::Sax::parseXmlString(document, [&](const char16_t* name, xercesc::AttributeList&) {
            outcome.elements.emplace_back(name);
        });
    return outcome;
}

using Runner = Outcome (*)(const std::string&);
// Both runners share one signature, so a test can loop over the two helpers with the same
// document. The string labels a failed expectation with the helper it came from.
const std::pair<const char*, Runner> kRunners[] = {{"parseXmlWithHandler", runWithHandler},
                                                   {"parseXmlString", runXmlString}};

bool contains(const std::vector<std::u16string>& names, const std::u16string& name) {
    for (const auto& n : names)
        if (n == name)
            return true;
    return false;
}

// A file in a fresh temporary folder, removed with the fixture.
class TempFiles {
public:
    TempFiles() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/saxparse-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~TempFiles() {
        // rmdir removes only an empty folder, so the files go first. Only files made through write
        // are known here; any other file would keep the folder alive.
        for (const auto& path : files_)
            unlink(path.c_str());
        rmdir(folder_.c_str());
    }
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = folder_ + "/" + name;
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before a parser is given the path.
        std::ofstream(path) << content;
        files_.push_back(path);
        return path;
    }

private:
    std::string folder_;
    std::vector<std::string> files_;
};

// ru_maxrss is in KiB on Linux and is a high-water mark for the whole process: it never falls, so
// a difference of two readings shows only growth beyond the earlier peak.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(SaxParseTest, WithHandlerDeliversElementsAndText) {
    RecordingHandler handler;
    const std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a_result><result ERRORCODE=\"0\"/>"
        u"<item>Gr\u00fc\u00dfe &amp; &#x263A;</item></a_result>";
    EXPECT_TRUE(parseXmlWithHandler(document.c_str(), &handler));
    EXPECT_EQ(handler.elements, (std::vector<std::u16string>{u"a_result", u"result", u"item"}));
    EXPECT_EQ(handler.text, u"Gr\u00fc\u00dfe & \u263A");

    // A null handler is allowed; the parse then only reports whether the document is well formed.
    // A null document, further down, gives false.
    EXPECT_TRUE(parseXmlWithHandler(document.c_str(), nullptr));
    // The text is read as UTF-16 whatever its declaration names, with or without one.
    EXPECT_TRUE(parseXmlWithHandler(u"<r><a/></r>", nullptr));
    EXPECT_TRUE(parseXmlWithHandler(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", nullptr));
    EXPECT_TRUE(
        parseXmlWithHandler(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", nullptr));
    EXPECT_FALSE(parseXmlWithHandler(u"<a><b></a>", nullptr));
    EXPECT_FALSE(parseXmlWithHandler(u"", nullptr));
    EXPECT_FALSE(parseXmlWithHandler(nullptr, &handler));
}

TEST(SaxParseTest, LongTextsParseAndArriveInPiecesOf260AtMost) {
    std::u16string body;
    // Every seventh character lies outside the BMP and takes two units: 143 pairs and 857 single
    // letters make 1143 units. The pairs fall at shifting offsets, so some are likely to meet a
    // piece boundary.
    for (int i = 0; i < 1000; ++i)
        body += (i % 7 == 0) ? std::u16string(u"\U0001F600") : std::u16string(1, u'a' + i % 26);
    for (const std::u16string& text : {body, std::u16string(100000, u'x')}) {
        RecordingHandler handler;
        EXPECT_TRUE(parseXmlWithHandler((u"<r>" + text + u"</r>").c_str(), &handler));
        EXPECT_EQ(handler.text, text);
        // With at most 260 units a piece, 100000 units need at least 384 full pieces, and the 1143
        // units of the mixed text at least 4.
        EXPECT_GE(handler.pieceSizes.size(), text.size() / 260);
        size_t at = 0;
        // at is the offset where the next piece starts. A low surrogate there would mean that its
        // high half ended the piece before; after the last piece at equals the size and nothing is
        // looked up.
        for (size_t size : handler.pieceSizes) {
            EXPECT_LE(size, 260u);
            at += size;
            // A piece never ends between the two halves of a surrogate pair.
            EXPECT_FALSE(at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF);
        }
    }

    // Element b comes after the long text, so seeing it shows that the parse went on past the text
    // to the end.
    const auto outcome = runXmlString("<r><a>" + std::string(100000, 'x') + "</a><b/></r>");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.elements, (std::vector<std::u16string>{u"r", u"a", u"b"}));
}

TEST(SaxParseTest, FailuresInsideHandlersEndTheParseWithFalse) {
    // The library's own fatalError throws; it must not get out.
    xercesc::HandlerBase throwingOnFatal;
    EXPECT_NO_THROW(EXPECT_FALSE(parseXmlWithHandler(u"<a><b></a>", &throwingOnFatal)));

    // This exception is not one of the XML library's types, so the helper has to stop foreign
    // exceptions from a callback too.
    EXPECT_NO_THROW(EXPECT_FALSE(
        Mod::Xml::Sax::parseXmlString("<a><b/></a>", [](const char16_t*, xercesc::AttributeList&) {
            throw std::runtime_error("handler failed");
        })));
}

TEST(SaxParseTest, XmlStringReadsUtf8WithAttributes) {
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<computers><computer name=\"M\xC3\xBCller-PC\" port=\"22350\"/>"
                                 "<computer name=\"\xE6\x9D\xB1\xE4\xBA\xAC\"/></computers>";
    // The expected names follow from decoding UTF-8: C3 BC becomes U+00FC, E6 9D B1 becomes U+6771
    // and E4 BA AC becomes U+4EAC.
    std::vector<std::u16string> names;
    EXPECT_TRUE(Mod::Xml::Sax::parseXmlString(
        document, [&](const char16_t* element, xercesc::AttributeList& attributes) {
            // getValue returns null for an attribute that is absent, and a string must not be
            // built from null. The root element has no name attribute, so it is passed over.
            if (std::u16string(element) == u"computer")
                names.emplace_back(attributes.getValue(u"name"));
        }));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"M\u00fcller-PC", u"\u6771\u4eac"}));
}

TEST(SaxParseTest, XmlStringRefusesWithoutFunctionAndNonXml) {
    EXPECT_FALSE(Mod::Xml::Sax::parseXmlString("<a/>", nullptr));
    const auto outcome = runXmlString("this is no XML at all");
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.elements.empty());
    EXPECT_FALSE(runXmlString("").ok);
}

TEST(SaxParseTest, DocumentThatBreaksOffPassesElementsBeforeTheBreak) {
    for (const auto& [name, run] : kRunners) {
        // The last tag is cut before its closing bracket and is never reported, while the two
        // complete ones are. Callers may therefore already have acted on elements when false comes
        // back.
        const auto outcome = run("<known><computer name=\"a\"/><computer name=\"b\"/><comp");
        EXPECT_FALSE(outcome.ok) << name;
        EXPECT_EQ(outcome.elements,
                  (std::vector<std::u16string>{u"known", u"computer", u"computer"}))
            << name;
    }
}

TEST(SaxParseTest, ExternalEntitiesAndDtdsAreNeverRead) {
    TempFiles files;
    // The marker is both an element and text, so a leak can be noticed by either helper: one
    // reports elements only, the other also character data.
    const std::string content = files.write("content.xml", "<leaked>MARKER</leaked>");
    const std::string dtd = files.write("outside.dtd", "<!ENTITY e \"<leaked>MARKER</leaked>\">");
    const std::string parameter =
        files.write("parameter.ent", "<!ENTITY e \"<leaked>MARKER</leaked>\">");
    // Four ways to an outside file: an entity by file URL, the same by bare path, an external DTD,
    // and a parameter entity. In the last two the file itself declares e, so the reference can
    // expand only if that file was read.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + content + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + content + "\">]><r>&e;</r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + parameter + "\"> %p;]><r>&e;</r>",
    };

    // The fixture does reach the file when a parser is left at the library's defaults.
    {
        xercesc::SAXParser plain;
        RecordingHandler handler;
        plain.setDocumentHandler(&handler);
        plain.setErrorHandler(&handler);
        const std::string& document = documents[0];
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()),
                                          document.size(), "test");
        plain.parse(source);
        // Without this control the checks below would also pass if the path were wrong or the file
        // unreadable, so the test stops here if the marker does not arrive.
        ASSERT_TRUE(contains(handler.elements, u"leaked"));
    }

    for (const auto& [name, run] : kRunners) {
        for (const auto& document : documents) {
            // The result flag is left unchecked, since this test is only about content from the
            // files getting through.
            const auto outcome = run(document);
            EXPECT_FALSE(contains(outcome.elements, u"leaked")) << name << ": " << document;
            EXPECT_EQ(outcome.text.find(u"MARKER"), std::u16string::npos)
                << name << ": " << document;
        }
    }
}

TEST(SaxParseTest, PredefinedEntitiesAreReadAndInternalSubsetsRefused) {
    // Predefined entities and character references need no declaration and are read, with or
    // without a DOCTYPE that names an (unread) external subset.
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "&amp;&#65;";
    for (const std::string& plain :
         {"<r>" + body + "</r>", "<!DOCTYPE r SYSTEM \"none.dtd\"><r>" + body + "</r>"}) {
        for (const auto& [name, run] : kRunners)
            EXPECT_TRUE(run(plain).ok) << name;
        // Each repetition yields two characters, an ampersand and the letter A, so 3000
        // repetitions give 6000.
        EXPECT_EQ(runWithHandler(plain).text.size(), 3000 * 2u);
    }

    // A DOCTYPE with an internal subset is refused before anything is passed on, whatever it
    // declares: entities (used or not), attribute defaults, element types, nothing at all.
    const std::string declaring[] = {
        "<!DOCTYPE r [<!ENTITY name \"Kez\">]><r>&name;</r>",
        "<!DOCTYPE r [<!ENTITY name \"Kez\">]><r>x</r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p;]><r>x</r>",
        "<!DOCTYPE r [<!ENTITY lt \"&#38;#60;\">]><r>&lt;</r>",
        "<!DOCTYPE r [<!ATTLIST r name CDATA \"default\">]><r>x</r>",
        "<!DOCTYPE r [<!ELEMENT r ANY>]><r>x</r>",
        "<!DOCTYPE r SYSTEM \"none.dtd\" []><r>x</r>",
    };
    // An empty element list matters as much as the false result: it shows the refusal came before
    // the root element was reported.
    for (const std::string& document : declaring) {
        for (const auto& [name, run] : kRunners) {
            const Outcome outcome = run(document);
            EXPECT_FALSE(outcome.ok) << name << ": " << document;
            EXPECT_TRUE(outcome.elements.empty()) << name << ": " << document;
        }
    }
}

TEST(SaxParseTest, EntityExpansionIsBounded) {
    // Ten levels of ten references each: 10^10 expansions if nothing stops them.
    std::string laughs = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    // Each level is ten references to the level below, so lol1 stands for 10 copies of the three
    // letters and lol2 for 100.
    for (int level = 1; level <= 10; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><lolz>&lol10;</lolz>";

    // One entity of 16 KiB referenced 100000 times: 1.6 GB of text if nothing stops it.
    std::string big = "<!DOCTYPE r [<!ENTITY big \"" + std::string(16 * 1024, 'x') + "\">]><r>";
    for (int i = 0; i < 100000; ++i)
        big += "&big;";
    big += "</r>";

    // One entity of 256 KiB referenced 999 times: within the count limit, yet 256 MB of text.
    std::string huge = "<!DOCTYPE r [<!ENTITY big \"" + std::string(256 * 1024, 'x') + "\">]><r>";
    for (int i = 0; i < 999; ++i)
        huge += "&big;";
    huge += "</r>";

    // Read after the three documents are built, so their own size is already part of the baseline.
    const long peakBefore = peakResidentKiB();
    for (const auto* document : {&laughs, &big, &huge}) {
        for (const auto& [name, run] : kRunners) {
            const auto started = std::chrono::steady_clock::now();
            bool ok = true;
            if (run == runWithHandler) {
                // Counts the text without keeping it, so only the parser's memory is measured.
                RecordingHandler handler;
                handler.keepText = false;
                ok = parseXmlWithHandler(widen(*document).c_str(), &handler);
            } else {
                ok = run(*document).ok;
            }
            const auto elapsed = std::chrono::steady_clock::now() - started;
            EXPECT_FALSE(ok) << name;
            // The limit holds for one document with one helper, including the widening of the
            // text, not for the whole loop.
            EXPECT_LT(elapsed, std::chrono::milliseconds(500)) << name;
        }
    }
    // One bound of 64 MiB covers all six parses together, far below the text that full expansion
    // of any of the documents would produce.
    EXPECT_LT(peakResidentKiB() - peakBefore, 64 * 1024);
}
