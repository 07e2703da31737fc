// The history, report and configuration commands of the local licence manager: the history of
// computers, the report configuration and entries, manual reports, the network configuration,
// statistics and the files in use.
#include <algorithm>

#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "TextConvert.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

using xercesc::DOMElement;

// One list serves both directions: reportGetConfig hands it to writeRecord, and reportSetConfig
// refuses names that are not in it. It is built once, at the first call.
const FieldList& reportSettings() {
    static const FieldList fields = {u"version", u"server", u"days_to_report", u"day_to_report",
                                     u"report_time"};
    return fields;
}

// Hosts are answered in stored order, and addToHistory appends, so the newest addition comes last.
Answer getHistory(const Request& request) {
    Answer answer;
    for (const auto& host : request.state.history)
        answer.body.start(u"source").attribute(u"NAME", host).endEmpty();
    return answer;
}

// Replaces the whole history instead of merging, so a command without source elements clears it.
// Names are taken as they come: the same host sent twice is stored twice and counted as 2.
Answer putHistory(const Request& request) {
    std::vector<std::u16string> history;
    for (const DOMElement* source : childElements(request.command, u"source"))
        history.push_back(attributeOf(source, u"NAME"));
    request.state.history = std::move(history);
    Answer answer;
    answer.text = u"Computers in the history: " +
                  decimal(static_cast<int64_t>(request.state.history.size())) + u".";
    return answer;
}

// Returns the first entry that matches without regard to case, or end(). The iterator is valid
// only until the history changes.
std::vector<std::u16string>::iterator inHistory(SimState& state, std::u16string_view host) {
    return std::find_if(
        state.history.begin(), state.history.end(),
        [host](const std::u16string& entry) { return equalsIgnoreCase(entry, host); });
}

// Adding a host that is already there succeeds and changes nothing, even when the case differs, so
// the command can be repeated without harm. The first spelling is kept.
Answer addToHistory(const Request& request) {
    std::u16string host = sourceName(request.command);
    if (host.empty())
        return badRequest(u"a source element with a NAME");
    Answer answer;
    if (inHistory(request.state, host) != request.state.history.end()) {
        answer.text = u"The history holds " + host + u" already.";
        return answer;
    }
    request.state.history.push_back(host);
    answer.text = host + u" was added to the history.";
    return answer;
}

// Unlike a repeated addition, removing an absent host is a failure. Only the first match is
// erased, so a host that put_history stored twice needs two removals.
Answer removeFromHistory(const Request& request) {
    std::u16string host = sourceName(request.command);
    auto found = inHistory(request.state, host);
    if (found == request.state.history.end())
        return failure(ResultCode::NotInHistory, u"The history does not hold '" + host + u"'.");
    request.state.history.erase(found);
    Answer answer;
    answer.text = host + u" was removed from the history.";
    return answer;
}

Answer reportGetConfig(const Request& request) {
    Answer answer;
    writeRecord(answer.body, u"settings", request.state.reportConfig, reportSettings());
    return answer;
}

// Settings that the command does not name keep their values. A reporting element without children
// succeeds and reports 0 changes.
Answer reportSetConfig(const Request& request) {
    const DOMElement* reporting = childElement(request.command, u"reporting");
    if (reporting == nullptr)
        return badRequest(u"a reporting element");
    // Changes are collected first and applied after the loop, so one unknown name leaves the whole
    // configuration untouched. A setting given twice takes its later value and counts once.
    Fields changes;
    for (const DOMElement* setting : childElements(reporting)) {
        std::u16string name = nameOf(setting);
        const auto& known = reportSettings();
        // The comparison is exact, so a setting name in another case is refused as unknown.
        if (std::find(known.begin(), known.end(), name) == known.end())
            return failure(ResultCode::BadRequest,
                           u"The report setting '" + name + u"' is unknown.");
        changes[name] = textOf(setting);
    }
    for (auto& [name, value] : changes)
        request.state.reportConfig[name] = value;
    Answer answer;
    answer.text =
        u"Report settings changed: " + decimal(static_cast<int64_t>(changes.size())) + u".";
    return answer;
}

// Writes whatever fields a record holds, with no fixed list to pick from. The field names become
// element names, so they must be valid XML names.
Answer readServiceConfig(const Request& request) {
    Answer answer;
    for (const auto& record : request.state.network) {
        answer.body.start(u"network").startContent();
        for (const auto& [name, value] : record)
            answer.body.field(name, value);
        answer.body.end(u"network");
    }
    return answer;
}

// An empty list still gives a success, with no records in the body.
Answer reportGetEntries(const Request& request) {
    Answer answer;
    for (const auto& entry : request.state.reportEntries)
        writeReportEntry(answer.body, entry);
    return answer;
}

// Sends nothing itself: the only effect is a logbook entry. It calls addLogEntry directly because
// logChange takes its destination as a Computer, while here there is only a server name. That name
// is an attribute of the command element itself.
Answer reportManual(const Request& request) {
    std::u16string server = attributeOf(request.command, u"server");
    if (server.empty())
        return badRequest(u"the server of the report");
    request.state.addLogEntry({{u"methode", u"report_manual"}, {u"destinationhost", server}});
    Answer answer;
    answer.text = u"A report was sent to " + server + u".";
    return answer;
}

// The totals run over all computers in the state, not just the local one, and are counted anew at
// each call. Two computers with 3 and 1 containers give computers 2 and containers 4; licence-key
// folders count as containers.
Answer statisticData(const Request& request) {
    int64_t containers = 0;
    int64_t keys = 0;
    int64_t entries = 0;
    for (const auto& computer : request.state.computers) {
        containers += static_cast<int64_t>(computer.containers.size());
        entries += static_cast<int64_t>(computer.logbook.size());
        for (const auto& container : computer.containers)
            keys += static_cast<int64_t>(container.keys.size());
    }
    Answer answer;
    answer.body.start(u"statistic")
        .startContent()
        .field(u"computers", decimal(static_cast<int64_t>(request.state.computers.size())))
        .field(u"containers", decimal(containers))
        .field(u"licensekeys", decimal(keys))
        .field(u"logentries", decimal(entries))
        .end(u"statistic");
    return answer;
}

Answer usedFiles(const Request& request) {
    Answer answer;
    for (const auto& file : request.state.usedFiles)
        answer.body.field(u"file", file);
    return answer;
}

} // namespace

// Handlers are listed by the exact command name, including the unseparated "addto" and
// "removefrom"; a handler without a row here is out of reach for other sources.
std::vector<CommandEntry> historyReportCommands() {
    return {{u"get_history", getHistory},
            {u"put_history", putHistory},
            {u"addto_history", addToHistory},
            {u"removefrom_history", removeFromHistory},
            {u"report_get_config", reportGetConfig},
            {u"report_set_config", reportSetConfig},
            {u"read_service_config", readServiceConfig},
            {u"report_get_entries", reportGetEntries},
            {u"report_manual", reportManual},
            {u"get_statistic_data", statisticData},
            {u"get_used_files", usedFiles}};
}

} // namespace KezronSim
