// Notification of changes of the attached-computers list through the watcher.
#include "computers/KezComputers.h"

std::shared_ptr<Mod::Async::NotificationLoop> KezComputers::beginNotificationLoop() const {
    return std::make_shared<Mod::Async::NotificationLoop>(watcher_.stops());
}

Mod::Types::extResult_t KezComputers::startAttachedComputersNotifications(
    CallInfo callInfo, const std::shared_ptr<Mod::Async::NotificationLoop>& loop) {
    // The result map is always empty; only the state tells the loop what to do.
    return watcher_.waitForChange(callInfo, *loop);
}

std::nullptr_t KezComputers::stopAttachedComputersNotifications(CallInfo) {
    watcher_.stop();
    return nullptr;
}
