// The USB volume notifier's listener thread, window procedure, start, stop and waits.
#include "computers/UsbNotifier.h"

#include "computers/UsbNotifierImpl.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using Mod::Enums::CallInfo;
using Mod::Enums::NotifyState;
using Mod::Platform::DeviceNotificationHandle;
using Mod::Platform::WindowHandle;
using Mod::Types::extResult_t;
using Mod::Types::prop_t;
using Mod::Types::Record;
using Mod::Types::RootKind;
using Mod::Types::rootProp_t;

namespace {

constexpr const char16_t* kClassName = u"ModKezUsbListener";
// How long the teardown at process exit waits for calls to leave the mutex and condition.
constexpr uint64_t kExitGraceMs = 2000;

// The impl that receives events, kept at window creation: only one listener delivers events.
std::atomic<UsbNotifierImpl*> receiver{nullptr};
// The listener window's device-notification registration.
std::atomic<DeviceNotificationHandle> deviceNotification{0};

// The filter of the registration: device interfaces of the USB hub class, no name.
Mod::Platform::DevBroadcastDeviceInterface usbHubFilter() {
    Mod::Platform::DevBroadcastDeviceInterface filter{};
    filter.size = 32;
    filter.deviceType = Mod::Platform::DBT_DEVTYP_DEVICEINTERFACE;
    filter.reserved = 0;
    // {F18A0E88-C30C-11D0-8815-00A0C906BED8} in its memory layout.
    const uint8_t guid[16] = {0x88, 0x0E, 0x8A, 0xF1, 0x0C, 0xC3, 0xD0, 0x11,
                              0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8};
    std::copy(guid, guid + 16, filter.classGuid);
    filter.name[0] = u'\0';
    return filter;
}

// The drive letter of the lowest of the bits 0 to 25 set in the mask; '[' when none is.
char driveLetterOf(uint32_t unitMask) {
    for (int bit = 0; bit < 26; ++bit)
        if ((unitMask & (1u << bit)) != 0)
            return static_cast<char>('A' + bit);
    return static_cast<char>('A' + 26);
}

class ImplLock {
public:
    explicit ImplLock(UsbNotifierImpl& impl) : mutex_(impl.mutex) { uv_mutex_lock(&mutex_); }
    ~ImplLock() { uv_mutex_unlock(&mutex_); }
    ImplLock(const ImplLock&) = delete;
    ImplLock& operator=(const ImplLock&) = delete;

private:
    uv_mutex_t& mutex_;
};

} // namespace

UsbNotifier::UsbNotifier() : impl_(std::make_unique<UsbNotifierImpl>()) {}

UsbNotifier::~UsbNotifier() {
    stop();
    // A call still waiting (a notification loop when the process exits) is woken by the stop;
    // the state goes only once it has left the mutex and the condition.
    if (!waitUntilIdle(kExitGraceMs))
        static_cast<void>(impl_.release()); // still in use by a call that never left
}

std::shared_ptr<Mod::Async::NotificationLoop> UsbNotifier::beginNotificationLoop() const {
    return std::make_shared<NotificationLoop>(impl_->stops);
}

extResult_t UsbNotifier::startUsbNotifications(CallInfo callInfo,
                                               const std::shared_ptr<NotificationLoop>& loop) {
    if (callInfo != CallInfo::AsyncRepeat && !start(*loop))
        return extResult_t(NotifyState::Finished);
    UsbNotifierImpl& impl = *impl_;
    UsbEvent event;
    {
        ImplLock lock(impl);
        const auto listening = [&] { return impl.window != 0 && impl.run == loop->run; };
        ++impl.waiters;
        while (impl.pendingEvents.empty() && listening())
            uv_cond_wait(&impl.condition, &impl.mutex);
        const bool taken = listening();
        if (taken) {
            event = impl.pendingEvents.front();
            impl.pendingEvents.pop_front();
        }
        if (--impl.waiters == 0)
            uv_cond_broadcast(&impl.condition);
        if (!taken)
            return extResult_t(NotifyState::Finished); // pending events stay queued
    }
    Record record;
    record.push_front(prop_t(u"arriving", event.arriving()));
    record.push_front(prop_t(u"driveletter", event.letter()));
    extResult_t result(NotifyState::Changed);
    result.map[rootProp_t(u"usdevice", RootKind::Object)].push_back(std::move(record));
    return result;
}

std::nullptr_t UsbNotifier::stopUsbNotifications(CallInfo) {
    stop();
    return nullptr;
}

bool UsbNotifier::start(NotificationLoop& loop) {
    UsbNotifierImpl& impl = *impl_;
    ImplLock lock(impl);
    while (impl.stopping)
        uv_cond_wait(&impl.condition, &impl.mutex);
    if (impl.running || loop.stopped())
        return false;
    impl.running = true;
    // Without a semaphore or a thread there is no window: the start counts as done, and the
    // waiting call ends at once.
    if (uv_sem_init(&impl.startSemaphore, 0) == 0) {
        if (uv_thread_create(&impl.listenerThread, listenerThreadEntry, &impl) == 0) {
            impl.threadStarted = true;
            uv_sem_wait(&impl.startSemaphore);
        }
        uv_sem_destroy(&impl.startSemaphore);
    }
    impl.run = ++impl.runCount;
    loop.run = impl.run;
    return true;
}

void UsbNotifier::stop() {
    UsbNotifierImpl& impl = *impl_;
    WindowHandle window = 0;
    bool threadStarted = false;
    uv_thread_t thread{};
    {
        ImplLock lock(impl);
        impl.stops.add(); // also the loops whose first call has not run yet
        while (impl.stopping)
            uv_cond_wait(&impl.condition, &impl.mutex);
        if (!impl.running)
            return;
        impl.stopping = true;
        window = impl.window;
        threadStarted = impl.threadStarted;
        thread = impl.listenerThread;
    }
    // Without the mutex: the window procedure takes it for every volume event.
    const intptr_t answer =
        window != 0 ? Mod::Platform::sendMessage(window, Mod::Platform::WM_CLOSE, 0, 0) : 0;
    if (answer == 0 && threadStarted)
        uv_thread_join(&thread);
    ImplLock lock(impl);
    impl.window = 0;
    impl.threadStarted = false;
    if (impl.classAtom != 0 && Mod::Platform::unregisterWindowClass(kClassName))
        impl.classAtom = 0;
    impl.run = 0;
    impl.running = false;
    impl.stopping = false;
    uv_cond_broadcast(&impl.condition);
}

void UsbNotifier::listenerThreadEntry(void* arg) {
    listenerThread(*static_cast<UsbNotifierImpl*>(arg));
}

void UsbNotifier::listenerThread(UsbNotifierImpl& impl) {
    // The start holds the mutex until the semaphore is posted; these writes need no lock.
    impl.classAtom = Mod::Platform::registerWindowClass(kClassName, windowProc);
    impl.window = 0;
    if (impl.classAtom != 0)
        impl.window =
            Mod::Platform::createWindow(kClassName, Mod::Platform::WS_OVERLAPPEDWINDOW, &impl);
    const WindowHandle window = impl.window;
    uv_sem_post(&impl.startSemaphore);
    if (window == 0)
        return;
    Mod::Platform::WindowMessage message;
    while (Mod::Platform::getMessage(message, window) > 0)
        Mod::Platform::dispatchMessage(message);
}

intptr_t UsbNotifier::windowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
    using namespace Mod::Platform;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CreateStruct*>(lParam);
        receiver = static_cast<UsbNotifierImpl*>(create->createParams);
        return 1;
    }
    case WM_CREATE: {
        const DevBroadcastDeviceInterface filter = usbHubFilter();
        deviceNotification = registerDeviceNotification(window, &filter);
        if (deviceNotification == 0)
            postQuitMessage(0);
        return 0;
    }
    case WM_DESTROY:
        unregisterDeviceNotification(deviceNotification.exchange(0));
        postQuitMessage(0);
        return 0;
    case WM_DEVICECHANGE: {
        if ((wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) || lParam == 0)
            return 0;
        const auto* header = reinterpret_cast<const DevBroadcastHeader*>(lParam);
        if (header->deviceType != DBT_DEVTYP_VOLUME)
            return 0;
        const auto* volume = reinterpret_cast<const DevBroadcastVolume*>(lParam);
        if (volume->flags == 0) // neither a media change nor a network volume
            pushEvent(wParam == DBT_DEVICEARRIVAL, driveLetterOf(volume->unitMask));
        return 0;
    }
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

void UsbNotifier::pushEvent(bool arriving, char letter) {
    UsbNotifierImpl* impl = receiver;
    if (impl == nullptr)
        return;
    {
        ImplLock lock(*impl);
        std::deque<UsbEvent>& queue = impl->pendingEvents;
        // At most one event per drive letter is pending: the newer one replaces it.
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [&](const UsbEvent& e) { return e.letter() == letter; }),
                    queue.end());
        queue.push_back(UsbEvent::make(arriving, letter));
    }
    uv_cond_broadcast(&impl->condition);
}

bool UsbNotifier::waitUntilIdle(uint64_t timeoutMs) {
    UsbNotifierImpl& impl = *impl_;
    ImplLock lock(impl);
    const uint64_t deadline = uv_hrtime() + timeoutMs * 1000000u;
    while (impl.waiters > 0) {
        const uint64_t now = uv_hrtime();
        if (now >= deadline)
            return false;
        uv_cond_timedwait(&impl.condition, &impl.mutex, deadline - now);
    }
    return true;
}
