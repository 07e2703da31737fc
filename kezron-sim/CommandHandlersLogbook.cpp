// The logbook and search commands: read and delete a computer's logbook entries, and search
// its licence keys with a filter of clauses and groups.
#include <algorithm>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "TextConvert.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

using xercesc::DOMElement;

// A numeric attribute of the entries element: nothing when absent, an error when not a number.
bool readNumber(const DOMElement* entries, const char16_t* name, std::optional<int64_t>& value,
                Answer& problem) {
    if (!hasAttribute(entries, name))
        return true;
    value = parseInteger(attributeOf(entries, name));
    if (!value) {
        problem =
            failure(ResultCode::BadRequest, std::u16string(u"The ") + name + u" value '" +
                                                attributeOf(entries, name) + u"' is not a number.");
        return false;
    }
    return true;
}

bool entryMentions(const Fields& entry, std::u16string_view text) {
    for (const auto& [name, value] : entry) {
        if (containsText(value, text, true))
            return true;
    }
    return false;
}

Answer protocolEntries(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    const DOMElement* entries = childElement(request.command, u"entries");
    Answer problem;
    std::optional<int64_t> count;
    if (!readNumber(entries, u"COUNT", count, problem))
        return problem;
    std::u16string from = attributeOf(entries, u"DATE_FROM");
    std::u16string to = attributeOf(entries, u"DATE_TO");
    std::u16string filter = attributeOf(entries, u"FILTER");
    bool system = attributeOf(entries, u"SYSTEM") == u"1";
    std::vector<const Fields*> chosen;
    for (const auto& entry : computer->logbook) {
        const std::u16string& start = fieldOf(entry, u"starttime");
        if (!system && fieldOf(entry, u"system") == u"1")
            continue;
        if (!from.empty() && start < from)
            continue;
        if (!to.empty() && start.substr(0, to.size()) > to)
            continue;
        if (!filter.empty() && !entryMentions(entry, filter))
            continue;
        chosen.push_back(&entry);
    }
    // COUNT keeps the newest entries.
    size_t first = 0;
    if (count && *count >= 0 && static_cast<uint64_t>(*count) < chosen.size())
        first = chosen.size() - static_cast<size_t>(*count);
    Answer answer;
    for (size_t i = first; i < chosen.size(); ++i)
        writeLogEntry(answer.body, *chosen[i]);
    return answer;
}

Answer deleteProtocolEntries(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    const DOMElement* entries = childElement(request.command, u"entries");
    Answer problem;
    std::optional<int64_t> begin;
    std::optional<int64_t> end;
    if (!readNumber(entries, u"BEGIN", begin, problem) ||
        !readNumber(entries, u"END", end, problem))
        return problem;
    auto& logbook = computer->logbook;
    size_t before = logbook.size();
    auto inRange = [&](const Fields& entry) {
        auto id = parseInteger(fieldOf(entry, u"id"));
        return id && (!begin || *id >= *begin) && (!end || *id <= *end);
    };
    logbook.erase(std::remove_if(logbook.begin(), logbook.end(), inRange), logbook.end());
    Answer answer;
    answer.text = u"Logbook entries deleted: " +
                  decimal(static_cast<int64_t>(before - logbook.size())) + u".";
    return answer;
}

// The search filter: <filter operator icase> with clauses and (nested) groups.
class SearchFilter {
public:
    explicit SearchFilter(const DOMElement* filter) : root_(filter) {
        std::u16string icase = attributeOf(filter, u"icase");
        ignoreCase_ =
            icase == u"1" || equalsIgnoreCase(icase, u"true") || equalsIgnoreCase(icase, u"yes");
    }

    // Empty when the filter can be applied, else what is wrong with it.
    std::u16string check() const { return check(root_); }

    bool matches(const Fields& key) const { return matches(root_, key); }

private:
    static bool isAny(const DOMElement* element) {
        return equalsIgnoreCase(attributeOf(element, u"operator"), u"OR");
    }

    // Walks the filter in document order with a stack of its own, so a filter nested however
    // deep is checked without deep recursion.
    std::u16string check(const DOMElement* filter) const {
        std::vector<const DOMElement*> pending{filter};
        while (!pending.empty()) {
            const DOMElement* element = pending.back();
            pending.pop_back();
            std::u16string name = nameOf(element);
            if (element == filter || name == u"group") {
                std::u16string op = attributeOf(element, u"operator");
                if (!op.empty() && !equalsIgnoreCase(op, u"AND") && !equalsIgnoreCase(op, u"OR"))
                    return u"the operator '" + op + u"' is neither AND nor OR";
                std::vector<const DOMElement*> children = childElements(element);
                pending.insert(pending.end(), children.rbegin(), children.rend());
            } else if (name == u"clause") {
                std::u16string problem = checkClause(element);
                if (!problem.empty())
                    return problem;
            } else {
                return u"<" + name + u"> is neither a clause nor a group";
            }
        }
        return {};
    }

    static std::u16string checkClause(const DOMElement* clause) {
        const xercesc::DOMNamedNodeMap* attributes = clause->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
            std::u16string_view name = attribute->getName();
            bool numeric = name == u"type" || name == u"state" || name == u"version_min" ||
                           name == u"version_max" || name == u"version_less";
            if (!numeric && name != u"product" && name != u"text" && name != u"user")
                return u"the clause attribute '" + std::u16string(name) + u"' is unknown";
            if (numeric && !parseInteger(attribute->getValue()))
                return u"the clause value '" + std::u16string(attribute->getValue()) + u"' of " +
                       std::u16string(name) + u" is not a number";
        }
        return {};
    }

    // One group being evaluated: AND groups hold until a child fails, OR groups fail until a
    // child holds; an empty group holds.
    struct GroupWalk {
        std::vector<const DOMElement*> children;
        size_t next = 0;
        bool any = false;
    };

    // Evaluates the groups with a stack of their own, without deep recursion.
    bool matches(const DOMElement* filter, const Fields& key) const {
        std::vector<GroupWalk> walks;
        walks.push_back({childElements(filter), 0, isAny(filter)});
        bool outcome = true;
        while (true) {
            GroupWalk& walk = walks.back();
            bool decided = false;
            if (walk.next == walk.children.size()) {
                outcome = !walk.any || walk.children.empty();
                decided = true;
            } else {
                const DOMElement* child = walk.children[walk.next++];
                if (nameOf(child) == u"group") {
                    walks.push_back({childElements(child), 0, isAny(child)});
                    continue;
                }
                bool hit = clauseHolds(child, key);
                if (hit == walk.any) {
                    outcome = hit;
                    decided = true;
                }
            }
            // A decided group hands its outcome up until a group is still undecided.
            while (decided) {
                walks.pop_back();
                if (walks.empty())
                    return outcome;
                decided = outcome == walks.back().any;
            }
        }
    }

    bool clauseHolds(const DOMElement* clause, const Fields& key) const {
        const xercesc::DOMNamedNodeMap* attributes = clause->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
            const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
            if (!testHolds(attribute->getName(), attribute->getValue(), key))
                return false;
        }
        return true;
    }

    bool testHolds(std::u16string_view name, std::u16string_view value, const Fields& key) const {
        auto number = [&key](std::u16string_view field) {
            return parseInteger(fieldOf(key, field)).value_or(0);
        };
        int64_t wanted = parseInteger(value).value_or(0);
        if (name == u"type")
            return number(u"type") == wanted;
        if (name == u"state")
            return number(u"statelog") == wanted;
        if (name == u"version_min")
            return number(u"productversion") >= wanted;
        if (name == u"version_max")
            return number(u"productversion") <= wanted;
        if (name == u"version_less")
            return number(u"productversion") < wanted;
        if (name == u"product") {
            const std::u16string& family = fieldOf(key, u"productfamily");
            return ignoreCase_ ? equalsIgnoreCase(family, value) : family == value;
        }
        if (name == u"user")
            return containsText(fieldOf(key, u"user"), value, ignoreCase_);
        // text: the module doubles backslashes; the key's texts hold single ones.
        std::u16string text;
        for (size_t i = 0; i < value.size(); ++i) {
            text += value[i];
            if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u'\\')
                ++i;
        }
        for (auto field : {u"name", u"displayname", u"serialid"}) {
            if (containsText(fieldOf(key, field), text, ignoreCase_))
                return true;
        }
        return false;
    }

    const DOMElement* root_;
    bool ignoreCase_ = false;
};

Answer search(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    const DOMElement* filterElement = childElement(request.command, u"filter");
    if (filterElement == nullptr)
        return badRequest(u"a filter element");
    SearchFilter filter(filterElement);
    std::u16string problem = filter.check();
    if (!problem.empty())
        return failure(ResultCode::BadFilter, u"The search filter is not valid: " + problem + u".");
    Answer answer;
    int64_t count = 0;
    for (const auto& container : computer->containers) {
        for (const auto& key : container.keys) {
            if (!filter.matches(key.fields))
                continue;
            Fields found = key.fields;
            found[u"licensername"] = fieldOf(container.fields, u"displayname");
            writeRecord(answer.body, u"licensekey", found, searchFields());
            ++count;
        }
    }
    answer.text = u"Licence keys found: " + decimal(count) + u".";
    return answer;
}

} // namespace

std::vector<CommandEntry> logbookCommands() {
    return {{u"get_protocol_entries", protocolEntries},
            {u"del_protocol_entries", deleteProtocolEntries},
            {u"search", search}};
}

} // namespace KezronSim
