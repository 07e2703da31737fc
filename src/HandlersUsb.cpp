// Handlers of the USB volume notifications.
#include "HandlerRegistry.h"

#include "ModuleGlobals.h"
#include "async/Dispatch.h"
#include "async/NotificationCall.h"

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

// The loop is begun here, so that a stop asked after this call ends it; the repeat workers
// copy the binding and share the loop.
NAN_METHOD(startUsbNotifications) {
    static bool exitHookRegistered = false;
    if (!exitHookRegistered) {
        exitHookRegistered = true;
        node::AtExit(node::GetCurrentEnvironment(Nan::GetCurrentContext()),
                     stopUsbNotificationsAtExit, nullptr);
    }
    UsbNotifier* notifier = usbNotifierObject();
    dispatchCall(info, Mod::Async::NotificationCall<UsbNotifier>(
                           &UsbNotifier::startUsbNotifications, notifier,
                           notifier->beginNotificationLoop()));
}

// Runs at once: the waits of the loops may hold every pool thread.
NAN_METHOD(stopUsbNotifications) {
    dispatchCall(info, std::bind(&UsbNotifier::stopUsbNotifications, usbNotifierObject(), _1),
                 DispatchMode::RunThenCallBack);
}

} // namespace

const HandlerRegistration registrations[] = {
    {"startUsbNotifications", startUsbNotifications},
    {"stopUsbNotifications", stopUsbNotifications},
};

} // namespace Mod::Handlers
