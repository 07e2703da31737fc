// The open private sessions under one mutex: a session is never asked to end after it was
// closed, nor missed when it opens while the exit asks.
#include "library/PrivateSessions.h"

#include "library/CKezAPI.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct OpenSessions {
    std::mutex mutex;
    std::vector<uint32_t> handles; // guarded by mutex
    bool aborting = false;         // guarded by mutex
};

OpenSessions& openSessions() {
    static OpenSessions sessions;
    return sessions;
}

} // namespace

void PrivateSessions::opened(const CKezAPI& api, uint32_t session) {
    OpenSessions& sessions = openSessions();
    std::lock_guard<std::mutex> guard(sessions.mutex);
    sessions.handles.push_back(session);
    if (sessions.aborting)
        api->KezAbortTask(session);
}

void PrivateSessions::closing(uint32_t session) {
    OpenSessions& sessions = openSessions();
    std::lock_guard<std::mutex> guard(sessions.mutex);
    auto it = std::find(sessions.handles.begin(), sessions.handles.end(), session);
    if (it != sessions.handles.end())
        sessions.handles.erase(it);
}

void PrivateSessions::abortAll(const CKezAPI& api) {
    OpenSessions& sessions = openSessions();
    std::lock_guard<std::mutex> guard(sessions.mutex);
    sessions.aborting = true;
    for (uint32_t session : sessions.handles)
        api->KezAbortTask(session);
}
