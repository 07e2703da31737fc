// The open sessions of the client API: distinct non-zero handles, the abort of a session's
// task, waits that an abort or the session's close ends early, and the session's language.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace KezronSim {

class Sessions {
public:
    static Sessions& instance();

    uint32_t open();
    // False when there is no such session.
    bool close(uint32_t handle);
    // Marks the session aborted: its waits end now and later ones at once.
    bool abort(uint32_t handle);
    bool exists(uint32_t handle);
    // Waits up to the duration; returns early when the session is aborted or closed.
    void wait(uint32_t handle, std::chrono::milliseconds duration);
    void setLanguage(uint32_t handle, std::u16string language);

private:
    struct Session {
        bool aborted = false;
        bool closed = false;
        std::condition_variable wake;
        std::u16string language;
    };

    std::mutex mutex_;
    std::unordered_map<uint32_t, std::shared_ptr<Session>> sessions_;
    uint32_t lastHandle_ = 0;
};

} // namespace KezronSim
