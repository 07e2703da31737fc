// The computer commands: a licence-manager server's rights, checking a computer, its installed
// software, and the language of a session.
#include "CommandTable.h"
#include "DomRead.h"
#include "Records.h"
#include "RequestRead.h"
#include "Sessions.h"
#include "TextConvert.h"
#include "TextMatch.h"

namespace KezronSim {

namespace {

// The rights in the order they are answered; "read_logblook" is spelled so.
constexpr std::u16string_view kRights[] = {
    u"delete_lk",     u"delete_logbook",         u"display_lk",
    u"read_logblook", u"transfer_lk_fromclient", u"transfer_lk_toclient",
    u"upgrade_lk"};

// Anything but these three spellings counts as refused, so "Yes" is allowed while "2" and an empty
// value are not.
bool allowed(std::u16string_view value) {
    return value == u"1" || equalsIgnoreCase(value, u"true") || equalsIgnoreCase(value, u"yes");
}

// Each stored right is normalised to "1" or "0" through allowed(). A right that the computer's
// data does not mention is left out of the answer, not reported as "0".
Answer serverRights(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    Answer answer;
    for (auto right : kRights) {
        // A lookup with find() keeps this query from adding missing rights to the computer.
        auto found = computer->rights.find(right);
        if (found != computer->rights.end())
            answer.body.start(right)
                .attribute(u"ALLOWED", allowed(found->second) ? u"1" : u"0")
                .endEmpty();
    }
    return answer;
}

// Changes the local computer only; a source element in the command is not looked at. Both rights
// must be present, as neither has a default.
Answer setServerRights(const Request& request) {
    Computer* computer = request.state.localComputer();
    if (computer == nullptr)
        return unknownComputer(u"localhost");
    std::optional<int64_t> values[2];
    constexpr std::u16string_view kSettable[] = {u"transfer_lk_toclient",
                                                 u"transfer_lk_fromclient"};
    // Both values are checked before either is stored, so a bad second value leaves the first
    // right unchanged as well.
    for (int i = 0; i < 2; ++i) {
        const xercesc::DOMElement* element = childElement(request.command, kSettable[i]);
        if (element == nullptr)
            return badRequest(u"the " + std::u16string(kSettable[i]) + u" element");
        values[i] = parseInteger(attributeOf(element, u"ALLOWED"));
        if (!values[i] || *values[i] < 0)
            return failure(ResultCode::BadRequest, u"The ALLOWED value of " +
                                                       std::u16string(kSettable[i]) +
                                                       u" is not a number of zero or more.");
    }
    // Any positive number is stored as "1", the form that allowed() accepts. ALLOWED="5" is
    // therefore kept as "1" and read back as "1"; storing the "5" itself would read back as
    // refused.
    for (int i = 0; i < 2; ++i)
        computer->rights[std::u16string(kSettable[i])] = *values[i] > 0 ? u"1" : u"0";
    Answer answer;
    answer.text = u"The rights were set.";
    return answer;
}

// Looks the computer up in the simulated state and contacts nothing. The text names the computer
// as the state spells it, which may differ from the spelling in the command.
Answer checkPc(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    Answer answer;
    answer.text = u"The licence manager on " + computer->name() + u" answers.";
    return answer;
}

// A computer without software gives a successful answer with no records, which sets it apart from
// an unknown computer.
Answer installedSoftware(const Request& request) {
    std::u16string name = sourceName(request.command);
    Computer* computer = request.state.findComputer(name);
    if (computer == nullptr)
        return unknownComputer(name);
    Answer answer;
    for (const auto& software : computer->software)
        writeRecord(answer.body, u"software", software, installedSoftwareFields());
    return answer;
}

// The language is kept per session and not in the shared state, so other sessions keep theirs. An
// empty ID is refused before the session is touched.
Answer openSession(const Request& request) {
    std::u16string language = attributeOf(childElement(request.command, u"language"), u"ID");
    if (language.empty())
        return badRequest(u"a language element with an ID");
    Sessions::instance().setLanguage(request.session, language);
    Answer answer;
    answer.text = u"The session speaks language " + language + u".";
    return answer;
}

} // namespace

// The handlers have internal linkage and are reached from other sources only through this table,
// so a new handler needs a row here.
std::vector<CommandEntry> computerCommands() {
    return {{u"get_server_fcrights", serverRights},
            {u"set_server_fcrights", setServerRights},
            {u"check_pc", checkPc},
            {u"get_installed_sw", installedSoftware},
            {u"open_session", openSession}};
}

} // namespace KezronSim
