// The report and configuration commands: the report configuration and entries, manual
// reports, the network configuration, statistic data and the files in use.
#include "library/KezLibrary.h"

#include "params/Entry.h"

namespace {

// The answer elements kept for report records, sorted by UTF-16 code unit.
const KeptNames& reportFieldSet() {
    static const KeptNames names = {
        u"client",    u"displayname", u"family",   u"firsttime", u"fqdn",     u"info1",
        u"info2",     u"info3",       u"info4",    u"ipv4",      u"lasttime", u"serialid",
        u"shortname", u"typeu",       u"validity", u"version",
    };
    return names;
}

// The report settings, sorted.
const KeptNames& reportConfigFieldSet() {
    static const KeptNames names = {u"day_to_report", u"days_to_report", u"report_time", u"server",
                                    u"version"};
    return names;
}

const KeptNames& tcpOnly() {
    static const KeptNames names = {u"tcp"};
    return names;
}

const KeptNames& fileOnly() {
    static const KeptNames names = {u"file"};
    return names;
}

// The fragment of the entry when it has a value, else nothing.
std::u16string fragmentOf(const Mod::Params::Entry& entry) {
    return entry.hasValue() ? entry.toXml() : std::u16string();
}

// Content of the commands that send no request data.
const char16_t* const kBlank = u" ";

} // namespace

ResultMap KezLibrary::reportGetConfig(CallInfo) const {
    return executeInOwnSession(u"report_get_config", kBlank, u"settings", true,
                               reportConfigFieldSet(), false, nullptr);
}

ResultMap KezLibrary::reportSetConfig(CallInfo, const Entry& versionForReport, const Entry& server,
                                      const Entry& daysToReport, const Entry& dayToReport,
                                      const Entry& reportTime) const {
    if (!Entry::allUsable(versionForReport, server, daysToReport, dayToReport, reportTime))
        return invalidParameters();
    const std::u16string content = u"<reporting>" + fragmentOf(versionForReport) +
                                   fragmentOf(server) + fragmentOf(daysToReport) +
                                   fragmentOf(dayToReport) + fragmentOf(reportTime) +
                                   u"</reporting>";
    return executeInOwnSession(u"report_set_config", content, u"result", false, nothingKept(),
                               false, nullptr);
}

ResultMap KezLibrary::reportGetEntries(CallInfo) const {
    return execute(u"report_get_entries", kBlank, u"reports", true, reportFieldSet(), false,
                   nullptr);
}

std::u16string KezLibrary::getReportEntriesAsXML(CallInfo) const {
    return executeRaw(kBlank);
}

ResultMap KezLibrary::reportManual(CallInfo, const Entry& server) const {
    if (!server.hasValue() || !server.isUsable())
        return invalidParameters();
    // A document of its own: no command element encloses the request.
    return execute(u"", u"<report_manual " + server.toXml() + u" />", u"result", false,
                   nothingKept(), false, nullptr);
}

ResultMap KezLibrary::networkGetConfig(CallInfo) const {
    return executeInOwnSession(u"read_service_config", kBlank, u"network", true, tcpOnly(), false,
                               nullptr);
}

ResultMap KezLibrary::getStatisticData(CallInfo) const {
    return execute(u"get_statistic_data", kBlank, u"result", false, nothingKept(), false, nullptr);
}

ResultMap KezLibrary::getUsedFiles(CallInfo) const {
    return execute(u"get_used_files", kBlank, u"filelist", true, fileOnly(), true, nullptr);
}
