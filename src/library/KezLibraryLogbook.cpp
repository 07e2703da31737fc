// The logbook and search commands: read and delete a computer's logbook entries, and search
// its licence keys with a filter of clauses and groups.
#include "library/KezLibrary.h"

#include "params/Computer.h"
#include "params/Entry.h"

namespace {

// The answer elements kept for logbook records, sorted by UTF-16 code unit.
const KeptNames& protocolEntryFieldSet() {
    static const KeptNames names = {
        u"application", u"destinationhost", u"displayname", u"inithost",   u"license",
        u"loggingbase", u"methode",         u"result",      u"resulttext", u"serialid",
        u"sourcehost",  u"starttime",       u"stoptime",    u"type",       u"user",
        u"version",
    };
    return names;
}

// The licence-key fields with the name of the container's licenser, sorted.
const KeptNames& searchFieldSet() {
    static const KeptNames names = {
        u"assignedto", u"count",      u"displayname",   u"licensername",   u"name",     u"path",
        u"pcname",     u"plugintype", u"productfamily", u"productversion", u"serialid", u"statelog",
        u"statephy",   u"timestep",   u"timeunit",      u"tkpz",           u"type",     u"user",
        u"userpc",     u"validity",   u"validityact",
    };
    return names;
}

// The entries element with the attribute fragments, each beginning with a blank.
std::u16string entriesElement(const std::u16string& attributes) {
    return u"<entries" + attributes + u" SYSTEM=\"0\"/>";
}

// The fragment of the entry when it has a value, else nothing.
std::u16string fragmentOf(const Mod::Params::Entry& entry) {
    return entry.hasValue() ? entry.toXml() : std::u16string();
}

} // namespace

ResultMap KezLibrary::getProtocolEntries(CallInfo, const Computer& computer, const Entry& count,
                                         const Entry& dateFrom, const Entry& dateTo,
                                         const Entry& filter) const {
    if (!computer.isResolved() || !Entry::allUsable(count, dateFrom, dateTo, filter))
        return invalidParameters();
    const std::u16string source = sourceElement(computer.xmlName());
    const std::u16string attributes =
        fragmentOf(count) + fragmentOf(dateFrom) + fragmentOf(dateTo) + fragmentOf(filter);
    // Without any limit the licence manager is only asked whether it can be read.
    if (attributes.empty())
        return execute(u"get_protocol_entries", source, u"result", false, nothingKept(), false,
                       nullptr);
    return execute(u"get_protocol_entries", source + entriesElement(attributes), u"entryresults",
                   true, protocolEntryFieldSet(), false, nullptr);
}

ResultMap KezLibrary::deleteProtocolEntries(CallInfo, const Computer& computer, const Entry& begin,
                                            const Entry& end) const {
    // A begin or end given as anything but a 32-bit integer must not widen the deletion.
    if (!computer.isResolved() || !Entry::allUsable(begin, end))
        return invalidParameters();
    const std::u16string content =
        sourceElement(computer.xmlKey()) + entriesElement(fragmentOf(begin) + fragmentOf(end));
    return execute(u"del_protocol_entries", content, u"result", false, nothingKept(), false,
                   nullptr);
}

ResultMap KezLibrary::search(CallInfo, const Computer& computer, const Entry& filterProduct,
                             const Entry& filterOperator, const Entry& filterType,
                             const Entry& filterState, const Entry& filterText,
                             const Entry& filterUser, const Entry& groupOperator,
                             const Entry& filterIcase, const Entry& filterMinVersion,
                             const Entry& filterMaxVersion, const Entry& filterVersionLess) const {
    if (!computer.isResolved() ||
        !Entry::allUsable(filterProduct, filterOperator, filterType, filterState, filterText,
                          filterUser, groupOperator, filterIcase, filterMinVersion,
                          filterMaxVersion, filterVersionLess))
        return invalidParameters();
    std::u16string filter = u"<filter ";
    filter += fragmentOf(filterOperator);
    filter += fragmentOf(filterIcase);
    filter += u">";
    // The product clause stands outside the group.
    filter += fragmentOf(filterProduct);
    filter += fragmentOf(groupOperator);
    filter += fragmentOf(filterType);
    filter += fragmentOf(filterState);
    filter += fragmentOf(filterText);
    filter += fragmentOf(filterUser);
    filter += fragmentOf(filterVersionLess);
    filter += fragmentOf(filterMinVersion);
    if (filterMaxVersion.hasValue()) {
        const std::u16string maxClause = filterMaxVersion.toXml();
        // A version range is one clause: the maximum's attribute joins the minimum's clause.
        static constexpr size_t kClauseClose = 2;   // "/>"
        static constexpr size_t kClauseOpening = 7; // "<clause"
        if (filterMinVersion.hasValue() && filter.size() >= kClauseClose &&
            maxClause.size() >= kClauseOpening) {
            filter.resize(filter.size() - kClauseClose);
            filter += maxClause.substr(kClauseOpening);
        } else {
            filter += maxClause;
        }
    }
    if (groupOperator.hasValue())
        filter += u"</group>";
    filter += u"</filter>";
    return execute(u"search", sourceElement(computer.xmlKey()) + filter, u"licenses", true,
                   searchFieldSet(), false, nullptr);
}
