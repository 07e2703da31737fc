// The USB volume notifier: a listener thread with a hidden window that hears the device-change
// broadcasts, turns volume arrivals and removals into drive-letter events and hands them to the
// waiting notification call.
#pragma once
#include "async/NotificationLoop.h"
#include "platform/WindowSystem.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct UsbNotifierImpl;

class UsbNotifier {
public:
    using CallInfo = Mod::Enums::CallInfo;
    using NotificationLoop = Mod::Async::NotificationLoop;

    // Idle. Throws std::runtime_error when its state cannot be made.
    UsbNotifier();
    // Stops a running listener.
    ~UsbNotifier();
    UsbNotifier(const UsbNotifier&) = delete;
    UsbNotifier& operator=(const UsbNotifier&) = delete;

    // A loop, begun on the JavaScript thread when it is asked for, so that a stop asked after
    // it ends it even before its first call runs. Its calls share it, so that a call of a
    // stopped loop never takes the events of a later start.
    std::shared_ptr<NotificationLoop> beginNotificationLoop() const;

    // A first or synchronous call starts the listener (Finished at once when it runs already
    // or the loop was stopped); then waits for the next volume event: "usdevice"
    // { driveletter, arriving } with Changed, or an empty map with Finished once the listener
    // is stopped or has no window.
    Mod::Types::extResult_t startUsbNotifications(CallInfo callInfo,
                                                  const std::shared_ptr<NotificationLoop>& loop);
    // Runs stop; no result.
    std::nullptr_t stopUsbNotifications(CallInfo);

    // Starts the listener thread and waits until its window exists or failed; true when it
    // started now, false when it runs already or the loop was stopped. A start during a stop
    // waits for the stop to end.
    bool start(NotificationLoop& loop);
    // Ends every loop begun before it; closes the listener window, joins the thread and wakes
    // the waiting call. Nothing else happens when no listener runs. Quick on any thread: it
    // waits only for the listener thread to close its window and end.
    void stop();

private:
    static void listenerThreadEntry(void* arg);
    static void listenerThread(UsbNotifierImpl& impl);
    static intptr_t windowProc(Mod::Platform::WindowHandle window, uint32_t message,
                               uintptr_t wParam, intptr_t lParam);
    static void pushEvent(bool arriving, char letter);
    // Waits until no call waits any more; false when the time-out passed first.
    bool waitUntilIdle(uint64_t timeoutMs);

    std::unique_ptr<UsbNotifierImpl> impl_;
};
