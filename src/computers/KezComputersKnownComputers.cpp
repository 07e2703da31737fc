// The known-computers document: a history element with one host element per computer, written
// from a list and read back into records.
#include "computers/KezComputers.h"

#include "FormatWString.h"
#include "params/Computer.h"
#include "params/Computers.h"
#include "platform/TextCompare.h"
#include "xml/SaxParse.h"
#include "xml/Transcode.h"

#include <optional>

using Mod::Params::ComputerKind;
using Mod::Types::Records;
using Mod::Types::RootKind;
using Mod::Types::rootProp_t;

namespace {

// The declaration names UTF-8 although the text is built here in UTF-16 units, so it must be
// encoded as UTF-8 before xml2knownComputers can read it back.
constexpr const char16_t* kDocumentStart =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><history>";
constexpr const char16_t* kDocumentEnd = u"</history>";
// Stands for a missing or empty port: no digits, so the port becomes the default one.
constexpr const char16_t* kNoPort = u"none";

// Collects the host elements of history elements into records.
class KnownComputersCollector {
public:
    // Keeps only a reference: the records must outlive the collector, and they fill up while the
    // parse is still running.
    explicit KnownComputersCollector(Records& records) : records_(records) {}

    // Takes elements in document order and keeps one flag between calls, with no notion of depth.
    // For history, host A, note, host B, only A becomes a record, because note clears the flag and
    // B no longer counts.
    void onElement(const char16_t* name, xercesc::AttributeList& attributes) {
        const std::u16string_view element(name);
        if (element == u"history") {
            collecting_ = true;
            return;
        }
        if (!collecting_)
            return;
        if (element != u"host") {
            collecting_ = false; // until the next history start tag
            return;
        }
        addHost(attributes);
    }

private:
    void addHost(xercesc::AttributeList& attributes) {
        // Optionals keep a missing attribute apart from an empty one: a host without a name
        // attribute is dropped, while one whose name is empty still goes on.
        std::optional<std::u16string> hostName, displayName, port, persistent;
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
            const std::u16string_view attribute(attributes.getName(i));
            std::u16string value = Mod::Xml::Transcode::transcode(attributes.getValue(i));
            if (attribute == u"name")
                hostName = std::move(value);
            else if (attribute == u"displayname")
                displayName = std::move(value);
            else if (attribute == u"port")
                port = std::move(value);
            else if (attribute == u"persistent")
                persistent = std::move(value);
        }
        if (!hostName)
            return;
        // Name pc1 with port 5000 gives pc1:5000; with the port missing or empty it gives
        // pc1:none.
        const std::u16string hostText = Mod::formatWString(
            u"%s:%s", *hostName, port && !port->empty() ? *port : std::u16string(kNoPort));
        // Only the word true, in any letter case, counts; a missing attribute or a value such as 1
        // or yes means false.
        const bool isPersistent =
            persistent && Mod::Platform::equalsIgnoreCase(*persistent, u"true");
        const Mod::Params::Computer computer = Mod::Params::Computer::fromText(
            hostText, displayName, std::u16string(), isPersistent, ComputerKind::KnownHost);

        // Added only once the computer has been built, so that a throw from fromText leaves no
        // empty record behind.
        records_.emplace_back();
        Mod::Types::Record& record = records_.back();
        // Each property goes to the front, so the finished record reads persistent, port,
        // displayname, name.
        record.emplace_front(u"name", computer.fullName());
        record.emplace_front(u"displayname", computer.displayName());
        record.emplace_front(u"port", computer.port());
        record.emplace_front(u"persistent", computer.isPersistent());
    }

    Records& records_;
    bool collecting_ = false;
};

} // namespace

// An empty list still gives a complete document, a history element without hosts.
ResultMap KezComputers::knownComputers2Xml(CallInfo, const Computers& computers) {
    std::u16string document = kDocumentStart;
    for (const Computer& computer : computers)
        document += computer.hostXml();
    document += kDocumentEnd;
    ResultMap result;
    result[rootProp_t(u"", RootKind::Object)].emplace_back().emplace_front(u"knownComputers",
                                                                           std::move(document));
    return result;
}

ResultMap KezComputers::xml2knownComputers(CallInfo, const std::string& utf8Document) {
    ResultMap result;
    // Made before the parse, so a document that yields no host returns an empty list under
    // knownComputers instead of no entry.
    Records& records = result[rootProp_t(u"knownComputers", RootKind::Records)];
    KnownComputersCollector collector(records);
    // Up to the first zero byte; what was read before an error stays.
    const std::string bytes(utf8Document.c_str());
    Mod::Xml::Sax::parseXmlString(
        bytes, [&collector](const char16_t* name, xercesc::AttributeList& attributes) {
            collector.onElement(name, attributes);
        });
    return result;
}
