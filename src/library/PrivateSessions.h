// The private sessions open now, so that the exit can ask the tasks running on them to end as
// it asks the shared session's.
#pragma once
#include <cstdint>

class CKezAPI;

class PrivateSessions {
public:
    // Right after the session was opened. Once all were asked to end, its task is asked too.
    static void opened(const CKezAPI& api, uint32_t session);
    // Right before the session is closed; it is asked nothing after this.
    static void closing(uint32_t session);
    // Asks the task of every open private session to end, and of every one opened from now on.
    static void abortAll(const CKezAPI& api);
};
