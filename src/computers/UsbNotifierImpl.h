// The state of the USB volume notifier: the listener's window, class and thread, the queue of
// volume events not yet reported, and the mutex and condition that guard and announce them.
#pragma once
#include "async/NotificationLoop.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <deque>

#include <uv.h>

// One volume event: low byte arriving (1 arrival, 0 removal), high byte the drive letter.
struct UsbEvent {
    uint16_t value = 0;

    static UsbEvent make(bool arriving, char letter) {
        return UsbEvent{
            static_cast<uint16_t>((static_cast<uint8_t>(letter) << 8) | (arriving ? 1 : 0))};
    }
    bool arriving() const { return (value & 0xFF) == 1; }
    char letter() const { return static_cast<char>(value >> 8); }
};

struct UsbNotifierImpl {
    // Throws std::runtime_error when the mutex or the condition cannot be made.
    UsbNotifierImpl();
    ~UsbNotifierImpl();
    UsbNotifierImpl(const UsbNotifierImpl&) = delete;
    UsbNotifierImpl& operator=(const UsbNotifierImpl&) = delete;

    // All guarded by the mutex, except where the start's semaphore orders the listener's writes.
    bool running = false;
    Mod::Platform::WindowHandle window = 0;
    uint16_t classAtom = 0;
    uv_sem_t startSemaphore{};
    uv_thread_t listenerThread{};
    bool threadStarted = false;
    uv_cond_t condition{}; // an event was queued, the listener stopped, a call left
    uv_mutex_t mutex{};
    std::deque<UsbEvent> pendingEvents;

    bool stopping = false; // a stop is closing the window or joining the thread
    uint64_t run = 0;      // the number of the running listener's start; 0 when stopped
    uint64_t runCount = 0;
    Mod::Async::StopCount stops; // added to under the mutex
    unsigned waiters = 0;        // calls waiting on the condition
};
