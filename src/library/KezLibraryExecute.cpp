// Executing a command document on the shared session or on a private session.
#include "FormatWString.h"
#include "library/CKezAPI.h"
#include "library/KezLibrary.h"
#include "library/PrivateSessions.h"

#include <exception>

namespace {

// The subtraction is done on unsigned values, so a large status wraps around instead of
// overflowing a signed integer. A base of -1000 and a status of 5, for example, give -1005, so
// each kind of failure gets its own range below its base.
int32_t statusCode(int32_t base, uint32_t status) {
    return static_cast<int32_t>(static_cast<uint32_t>(base) - status);
}

ResultMap noResponse(int32_t code) {
    return Mod::Types::makeErrorResult(code, KezErrors::kNoResponseText);
}

} // namespace

ResultMap KezLibrary::invalidParameters() {
    return Mod::Types::makeErrorResult(KezErrors::kInvalidParameters,
                                       KezErrors::kInvalidParametersText);
}

// One empty set lives for the whole process, so the returned reference stays valid. Commands pass
// it when they keep no named elements from the answer.
const KeptNames& KezLibrary::nothingKept() {
    static const KeptNames names;
    return names;
}

// The text goes between the quotes unchanged, so the caller must pass it already escaped for an
// attribute; a raw quote would end the attribute early.
std::u16string KezLibrary::sourceElement(const std::u16string& xmlText) {
    return u"<source NAME=\"" + xmlText + u"\"/>";
}

// With an empty command the content itself becomes the root element, which is how reportManual
// sends its request. Otherwise the command name is used twice, as opening and closing tag around
// the content.
std::u16string KezLibrary::commandDocument(const std::u16string& command,
                                           const std::u16string& content) {
    if (command.empty())
        return Mod::formatWString(
            u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>%1$s", content);
    return Mod::formatWString(
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\" ?><%1$s>%2$s</%1$s>",
        command, content);
}

ResultMap KezLibrary::execute(const std::u16string& command, const std::u16string& content,
                              const std::u16string& resultKey, bool isList,
                              const KeptNames& keptNames, bool valuesAtLevel2,
                              const Renames* renames) const {
    // The handle is read once, so the check for 0 and the call below use the same value even if
    // the shared session changes in between.
    const uint32_t session = sharedSession.load();
    if (session == 0)
        return noResponse(KezErrors::kNoSession);
    const std::u16string document = commandDocument(command, content);
    try {
        const char16_t* answer = nullptr;
        const uint32_t status = CKezAPI::instance()->KezExec(session, document.c_str(), &answer);
        if (status != 0)
            return noResponse(statusCode(KezErrors::kExecBase, status));
        // A successful call without answer text is parsed as an empty text, so parseResult gets no
        // null pointer.
        return KezXml::parseResult(answer ? answer : u"", resultKey, isList, keptNames, renames,
                                   valuesAtLevel2);
    } catch (const std::exception&) {
        // An exception from the client API or from parsing ends up here, so both are reported with
        // the same code as a missing session.
        return noResponse(KezErrors::kNoSession);
    }
}

ResultMap KezLibrary::executeInOwnSession(const std::u16string& command,
                                          const std::u16string& content,
                                          const std::u16string& resultKey, bool isList,
                                          const KeptNames& keptNames, bool valuesAtLevel2,
                                          const Renames* renames) const {
    const CKezAPI* api = nullptr;
    try {
        api = &CKezAPI::instance();
    } catch (const std::exception&) {
        // No client API: nothing is opened; the caller sees an unavailable licence manager.
        return noResponse(KezErrors::kNoSession);
    }
    uint32_t session = 0;
    // A failed init returns before the closer exists, so no cleanup is attempted for a session
    // that was never opened.
    const uint32_t initStatus = (*api)->KezSessionInit(&session, 0);
    if (initStatus != 0)
        return noResponse(statusCode(KezErrors::kSessionInitBase, initStatus));

    // The private session is closed once, whichever way the command ends; while it is open,
    // the exit can ask its task to end.
    PrivateSessions::opened(*api, session);
    struct SessionCloser {
        const CKezAPI* api;
        uint32_t session;
        ~SessionCloser() {
            PrivateSessions::closing(session);
            (*api)->KezSessionCleanup(session, 0);
        }
    } closer{api, session};

    const std::u16string document = commandDocument(command, content);
    const char16_t* answer = nullptr;
    const uint32_t status = (*api)->KezExec(session, document.c_str(), &answer);
    if (status != 0)
        return noResponse(statusCode(KezErrors::kExecBase, status));
    // The return value is built before the closer's destructor runs, so the answer is parsed while
    // its session is still open.
    return KezXml::parseResult(answer ? answer : u"", resultKey, isList, keptNames, renames,
                               valuesAtLevel2);
}

// Hands back the answer unparsed. An empty string stands for a missing session, a failed status, a
// null answer or an exception alike; the caller cannot tell them apart.
std::u16string KezLibrary::executeRaw(const std::u16string& content) const {
    const uint32_t session = sharedSession.load();
    if (session == 0)
        return std::u16string();
    const std::u16string document = commandDocument(u"report_get_entries", content);
    try {
        const char16_t* answer = nullptr;
        const uint32_t status = CKezAPI::instance()->KezExec(session, document.c_str(), &answer);
        if (status != 0 || answer == nullptr)
            return std::u16string();
        return std::u16string(answer);
    } catch (const std::exception&) {
        return std::u16string();
    }
}
