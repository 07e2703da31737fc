// The open sessions of the client API.
#include "Sessions.h"

namespace KezronSim {

Sessions& Sessions::instance() {
    static Sessions sessions;
    return sessions;
}

uint32_t Sessions::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    do {
        ++lastHandle_;
    } while (lastHandle_ == 0 || sessions_.count(lastHandle_) != 0);
    sessions_.emplace(lastHandle_, std::make_shared<Session>());
    return lastHandle_;
}

bool Sessions::close(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(handle);
    if (found == sessions_.end())
        return false;
    found->second->closed = true;
    found->second->wake.notify_all();
    sessions_.erase(found);
    return true;
}

bool Sessions::abort(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(handle);
    if (found == sessions_.end())
        return false;
    found->second->aborted = true;
    found->second->wake.notify_all();
    return true;
}

bool Sessions::exists(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.count(handle) != 0;
}

void Sessions::wait(uint32_t handle, std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = sessions_.find(handle);
    if (found == sessions_.end())
        return;
    // Kept alive by this wait even when the session is closed meanwhile.
    std::shared_ptr<Session> session = found->second;
    session->wake.wait_for(lock, duration,
                           [&session] { return session->aborted || session->closed; });
}

void Sessions::setLanguage(uint32_t handle, std::u16string language) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = sessions_.find(handle);
    if (found != sessions_.end())
        found->second->language = std::move(language);
}

} // namespace KezronSim
