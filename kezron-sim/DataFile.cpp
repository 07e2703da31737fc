// Reads the licence manager's initial state from a data file and adds generated licence keys.
#include "DataFile.h"

#include <algorithm>
#include <set>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "DomRead.h"
#include "TextConvert.h"
#include "TextMatch.h"
#include "XmlDocument.h"

namespace KezronSim {

namespace {

using xercesc::DOMElement;

constexpr std::u16string_view kNilGuid = u"{00000000-0000-0000-0000-000000000000}";
constexpr int64_t kMostBulkKeys = 1000000;

// A problem in the data file, reported with the element where it was found.
struct DataError {
    std::u16string message;
};

Fields attributesOf(const DOMElement* element) {
    Fields fields;
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
        const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
        fields[attribute->getName()] = attribute->getValue();
    }
    return fields;
}

std::u16string take(Fields& fields, std::u16string_view name) {
    auto found = fields.find(name);
    if (found == fields.end())
        return {};
    std::u16string value = std::move(found->second);
    fields.erase(found);
    return value;
}

bool isTrue(std::u16string_view text) {
    return text == u"1" || equalsIgnoreCase(text, u"true") || equalsIgnoreCase(text, u"yes");
}

std::vector<std::u16string> splitBlanks(std::u16string_view text) {
    std::vector<std::u16string> words;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of(u" \t\r\n", i);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > i)
            words.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

[[noreturn]] void fail(const DOMElement* element, std::u16string_view what) {
    throw DataError{u"<" + nameOf(element) + u">: " + std::u16string(what)};
}

class Reader {
public:
    SimState read(const DOMElement* root) {
        if (nameOf(root) != u"kezron-sim")
            fail(root, u"the root element must be <kezron-sim>");
        for (const DOMElement* element : childElements(root)) {
            std::u16string name = nameOf(element);
            if (name == u"computer")
                state_.computers.push_back(readComputer(element));
            else if (name == u"history")
                readHistory(element);
            else if (name == u"report")
                state_.reportConfig = attributesOf(element);
            else if (name == u"reportentry")
                state_.reportEntries.push_back(attributesOf(element));
            else if (name == u"network")
                state_.network.push_back(attributesOf(element));
            else if (name == u"usedfile")
                state_.usedFiles.push_back(attributeOf(element, u"path"));
            else
                fail(element, u"unknown element in <kezron-sim>");
        }
        state_.nextLogId = highestLogId_ + 1;
        return std::move(state_);
    }

private:
    Computer readComputer(const DOMElement* element) {
        Computer computer;
        computer.fields = attributesOf(element);
        computer.local = isTrue(take(computer.fields, u"local"));
        computer.aliases = splitBlanks(take(computer.fields, u"aliases"));
        if (computer.name().empty())
            fail(element, u"a computer needs a name");
        for (const DOMElement* child : childElements(element)) {
            std::u16string name = nameOf(child);
            if (name == u"rights")
                computer.rights = attributesOf(child);
            else if (name == u"target" || name == u"folder")
                computer.containers.push_back(readContainer(child, name == u"folder"));
            else if (name == u"software")
                computer.software.push_back(attributesOf(child));
            else if (name == u"logentry")
                computer.logbook.push_back(readLogEntry(child));
            else
                fail(child, u"unknown element in <computer>");
        }
        return computer;
    }

    Container readContainer(const DOMElement* element, bool folder) {
        Container container;
        container.folder = folder;
        container.fields = attributesOf(element);
        std::u16string guid = toUpperAscii(fieldOf(container.fields, u"guid"));
        if (!isBracedGuid(guid))
            fail(element, u"guid must be a braced GUID");
        if (!guids_.insert(guid).second)
            fail(element, u"the guid " + guid + u" is used twice");
        container.fields[u"guid"] = guid;
        std::u16string parent = toUpperAscii(fieldOf(container.fields, u"parentguid"));
        container.fields[u"parentguid"] = parent.empty() ? std::u16string(kNilGuid) : parent;
        if (fieldOf(container.fields, u"name").empty())
            fail(element, u"a container needs a name");
        if (folder)
            container.fields.emplace(u"type", u"3");
        for (const DOMElement* child : childElements(element)) {
            if (nameOf(child) != u"licensekey")
                fail(child, u"a container holds <licensekey> elements only");
            container.keys.push_back(readKey(child));
        }
        return container;
    }

    LicenceKey readKey(const DOMElement* element) {
        LicenceKey key;
        key.fields = attributesOf(element);
        if (fieldOf(key.fields, u"name").empty())
            fail(element, u"a licence key needs a name");
        if (auto found = key.fields.find(u"plugintype"); found != key.fields.end())
            found->second = toUpperAscii(found->second);
        for (const DOMElement* child : childElements(element)) {
            if (nameOf(child) != u"upgrade")
                fail(child, u"a licence key holds <upgrade> elements only");
            key.upgrades.push_back(attributesOf(child));
        }
        return key;
    }

    Fields readLogEntry(const DOMElement* element) {
        Fields entry = attributesOf(element);
        auto id = parseInteger(fieldOf(entry, u"id"));
        if (!id || *id < 0)
            fail(element, u"a log entry needs a number as its id");
        highestLogId_ = std::max(highestLogId_, *id);
        return entry;
    }

    void readHistory(const DOMElement* element) {
        for (const DOMElement* child : childElements(element)) {
            if (nameOf(child) != u"source")
                fail(child, u"the history holds <source> elements only");
            state_.history.push_back(attributeOf(child, u"name"));
        }
    }

    SimState state_;
    std::set<std::u16string> guids_;
    int64_t highestLogId_ = 0;
};

std::u16string padded(int64_t number, size_t width) {
    std::u16string digits = decimal(number);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), u'0');
    return digits;
}

} // namespace

bool isBracedGuid(std::u16string_view text) {
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        char16_t c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') ||
                     (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

LoadedState loadState(const std::string& bytes) {
    LoadedState loaded;
    XmlDocument document(bytes.data(), bytes.size(), nullptr);
    if (document.root() == nullptr) {
        loaded.error = u"not well-formed: " + document.error();
        return loaded;
    }
    try {
        loaded.state = Reader().read(document.root());
    } catch (const DataError& e) {
        loaded.error = e.message;
    }
    return loaded;
}

std::u16string addBulkKeys(SimState& state, std::u16string_view list) {
    size_t i = 0;
    while (i < list.size()) {
        size_t end = list.find(u';', i);
        if (end == std::u16string_view::npos)
            end = list.size();
        std::u16string_view item = list.substr(i, end - i);
        i = end + 1;
        if (item.empty())
            continue;
        size_t colon = item.rfind(u':');
        auto count = colon == item.npos ? std::nullopt : parseInteger(item.substr(colon + 1));
        if (!count || *count < 0 || *count > kMostBulkKeys)
            return u"'" + std::u16string(item) +
                   u"' is not <container GUID>:<count> with a count of at most 1000000";
        ContainerRef target = state.findContainer(item.substr(0, colon));
        if (!target)
            return u"no container " + std::u16string(item.substr(0, colon));
        Container& container = *target.container;
        std::u16string plugintype = container.keys.empty()
                                        ? std::u16string(u"{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}")
                                        : fieldOf(container.keys.front().fields, u"plugintype");
        std::u16string tag = container.guid().substr(1, 8);
        container.keys.reserve(container.keys.size() + static_cast<size_t>(*count));
        for (int64_t n = 1; n <= *count; ++n) {
            std::u16string number = padded(n, 5);
            LicenceKey key;
            key.fields = {{u"name", u"Bulk Licence " + number},
                          {u"serialid", u"BULK-" + tag + u"-" + number},
                          {u"displayname", u"Bulk licence " + number},
                          {u"productfamily", u"Bulk"},
                          {u"productversion", u"1"},
                          {u"type", u"1"},
                          {u"plugintype", plugintype},
                          {u"statelog", u"1"},
                          {u"statephy", u"1"},
                          {u"validity", u"0"},
                          {u"validityact", u"0"},
                          {u"count", u"1"},
                          {u"timestep", u"0"},
                          {u"timeunit", u"0"}};
            container.keys.push_back(std::move(key));
        }
    }
    return {};
}

} // namespace KezronSim
