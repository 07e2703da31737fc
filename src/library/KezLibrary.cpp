// Start-up and clean-up of the client API, and the abort of the running tasks.
#include "library/KezLibrary.h"

#include "library/CKezAPI.h"
#include "library/PrivateSessions.h"

#include <exception>

std::atomic<uint32_t> sharedSession{0};

KezLibrary::KezLibrary() {
    sharedSession.store(0);
    if (!initialize())
        shutdown();
}

KezLibrary::~KezLibrary() = default;

bool KezLibrary::initialize() {
    try {
        CKezAPI::instance()->KezGlobalInit();
        uint32_t session = sharedSession.load();
        CKezAPI::instance()->KezSessionInit(&session, 300000);
        sharedSession.store(session);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void KezLibrary::shutdown() {
    try {
        CKezAPI::instance()->KezGlobalCleanup(100);
    } catch (const std::exception&) {
    }
}

void KezLibrary::abortRunningTask() {
    try {
        const CKezAPI& api = CKezAPI::instance();
        api->KezAbortTask(sharedSession.load());
        PrivateSessions::abortAll(api);
    } catch (const std::exception&) {
        // Without a client API nothing runs in it.
    }
}

ResultMap KezLibrary::abortTask(CallInfo) {
    try {
        const CKezAPI& api = CKezAPI::instance();
        api->KezAbortTask(sharedSession.load());
        uint32_t session = sharedSession.load();
        api->KezSessionInit(&session, 300000);
        sharedSession.store(session);
    } catch (const std::exception&) {
        // Without a client API there is nothing to abort and no session to open.
        return Mod::Types::makeErrorResult(KezErrors::kNoSession, KezErrors::kNoResponseText);
    }
    ResultMap map;
    Mod::Types::Record record;
    record.emplace_front(u"errortext", std::u16string());
    record.emplace_front(u"exitcode", std::u16string());
    map[Mod::Types::rootProp_t(u"result", Mod::Types::RootKind::Object)].push_back(
        std::move(record));
    return map;
}
