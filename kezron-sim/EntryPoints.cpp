// The seven entry points of the client API as the stand-in exports them. Each call is logged
// (KEZRON_SIM_LOG) and may be steered by the answers folder (KEZRON_SIM_ANSWERS).
#include <memory>
#include <string>

#include "CallLog.h"
#include "CommandName.h"
#include "Sessions.h"
#include "Simulator.h"
#include "TestControls.h"
#include "TextConvert.h"
#include "XercesStartup.h"
#include "library/KezApiExports.h"

namespace {

using namespace KezronSim;

// Statuses of the entry points besides those an answers folder names.
constexpr uint32_t kStatusOk = 0;
constexpr uint32_t kStatusBadArgument = 1;
constexpr uint32_t kStatusUnknownSession = 3;

// The answer of the thread's last KezExec; readable until the thread's next KezExec. Shared
// with the answers folder's copy of an answer file.
thread_local std::shared_ptr<const std::u16string> lastAnswer;

std::string number(uint64_t value) {
    return std::to_string(value);
}

} // namespace

uint32_t KezGlobalInit() {
    logCall(R"({"call":"KezGlobalInit"})");
    ensureXerces();
    return kStatusOk;
}

uint32_t KezGlobalCleanup(uint32_t arg) {
    logCall(R"({"call":"KezGlobalCleanup","arg":)" + number(arg) + "}");
    // The XML library stays started: the module that loaded us still uses it.
    return kStatusOk;
}

uint32_t KezSessionInit(uint32_t* session, uint32_t timeout) {
    uint32_t status = kStatusOk;
    uint32_t handle = 0;
    if (session == nullptr) {
        status = kStatusBadArgument;
    } else if (auto forced = sessionInitStatus()) {
        status = *forced;
        *session = 0;
    } else {
        handle = Sessions::instance().open();
        *session = handle;
    }
    logCall(R"({"call":"KezSessionInit","timeout":)" + number(timeout) + R"(,"session":)" +
            number(handle) + "}");
    return status;
}

uint32_t KezSessionCleanup(uint32_t session, uint32_t arg) {
    logCall(R"({"call":"KezSessionCleanup","session":)" + number(session) + R"(,"arg":)" +
            number(arg) + "}");
    return Sessions::instance().close(session) ? kStatusOk : kStatusUnknownSession;
}

uint32_t KezAbortTask(uint32_t session) {
    logCall(R"({"call":"KezAbortTask","session":)" + number(session) + "}");
    return Sessions::instance().abort(session) ? kStatusOk : kStatusUnknownSession;
}

uint32_t KezExec(uint32_t session, const char16_t* document, const char16_t** answer) {
    std::u16string_view text =
        document != nullptr ? std::u16string_view(document) : std::u16string_view();
    logCall(R"({"call":"KezExec","session":)" + number(session) + R"(,"document":)" +
            (document != nullptr ? "\"" + jsonEscape(text) + "\"" : std::string("null")) + "}");
    if (document == nullptr || answer == nullptr)
        return kStatusBadArgument;
    if (!Sessions::instance().exists(session))
        return kStatusUnknownSession;
    ensureXerces();
    CommandControls controls = controlsFor(commandNameOf(text));
    if (controls.delay)
        Sessions::instance().wait(session, *controls.delay);
    if (controls.status)
        return *controls.status;
    // The previous answer goes before the next is made.
    lastAnswer.reset();
    if (controls.answer)
        lastAnswer = std::move(controls.answer);
    else
        lastAnswer =
            std::make_shared<const std::u16string>(Simulator::instance().answer(session, text));
    *answer = lastAnswer->c_str();
    return kStatusOk;
}

uint32_t KezExecCleanup(uint32_t session) {
    // Exported because the module requires it; the module never calls it.
    logCall(R"({"call":"KezExecCleanup","session":)" + number(session) + "}");
    return kStatusOk;
}
