// Notification of changes of the attached-computers list through the watcher.
#include "computers/KezComputers.h"

Mod::Types::extResult_t
KezComputers::startAttachedComputersNotifications(CallInfo callInfo,
                                                  const std::shared_ptr<NotificationLoop>& loop) {
    // The result map is always empty; only the state tells the loop what to do.
    return watcher_.waitForChange(callInfo, *loop);
}

std::nullptr_t KezComputers::stopAttachedComputersNotifications(CallInfo) {
    watcher_.stop();
    return nullptr;
}
