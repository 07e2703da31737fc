// Handlers of the USB volume notifications.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"

#include <functional>
#include <memory>

#include <node.h>

using Mod::Async::dispatchCall;
using Mod::Enums::DispatchMode;
using std::placeholders::_1;

namespace Mod::Handlers {

namespace {

// Node joins its pool threads before the process ends; a waiting notification call holds one,
// so the listener is stopped first, from the host's exit hook.
void stopUsbNotificationsAtExit(void*) {
    usbNotifierObject()->stop();
}

// The loop's calls share one UsbNotificationLoop: the repeat workers copy the binding.
NAN_METHOD(startUsbNotifications) {
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        exitHookRegistered = true;
        node::AtExit(node::GetCurrentEnvironment(Nan::GetCurrentContext()),
                     stopUsbNotificationsAtExit, nullptr);
    }
    dispatchCall(info, std::bind(&UsbNotifier::startUsbNotifications, usbNotifierObject(), _1,
                                 std::make_shared<UsbNotificationLoop>()));
}

NAN_METHOD(stopUsbNotifications) {
    dispatchCall(info, std::bind(&UsbNotifier::stopUsbNotifications, usbNotifierObject(), _1),
                 DispatchMode::AlwaysQueued);
}

} // namespace

const HandlerRegistration registrations[] = {
    {"startUsbNotifications", startUsbNotifications},
    {"stopUsbNotifications", stopUsbNotifications},
};

} // namespace Mod::Handlers
