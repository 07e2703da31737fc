// The window system's emulation: a process-wide table of classes and windows, one message queue
// per thread (an event to wake its loop, the messages other threads sent, the quit flag) and
// the broadcast sources of each window, all waited on with one poll.
#include "platform/WindowSystem.h"

#include "platform/BroadcastFolderSource.h"
#include "platform/ManualResetEvent.h"
#include "platform/UdevVolumeSource.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <poll.h>

namespace Mod::Platform {

namespace {

// A message sent from another thread, answered by the window's thread.
struct SentMessage {
    WindowMessage message;
    intptr_t result = 0;
    bool done = false;
};

struct ThreadQueue {
    explicit ThreadQueue(ManualResetEvent e) : wake(std::move(e)) {}

    std::mutex mutex;
    std::condition_variable answered;
    std::deque<std::shared_ptr<SentMessage>> sent; // guarded by mutex
    bool closed = false;                           // guarded by mutex: the thread has ended
    ManualResetEvent wake;                         // set when a message is sent
    // The owning thread's alone.
    bool quit = false;
    int quitCode = 0;
    std::deque<std::pair<WindowHandle, DeviceBroadcast>> broadcasts;
    DeviceBroadcast current; // the broadcast whose volume the last message points to
};

struct Window {
    std::u16string className;
    WindowProcedure procedure = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    // Read only by the owning thread.
    std::vector<std::unique_ptr<DeviceBroadcastSource>> sources;
};

struct State {
    std::mutex mutex;
    std::unordered_map<std::u16string, uint16_t> classes;
    std::unordered_map<std::u16string, WindowProcedure> procedures;
    std::unordered_map<WindowHandle, std::shared_ptr<Window>> windows;
    std::unordered_set<DeviceNotificationHandle> registrations;
    uint16_t lastAtom = 0xC000;
    uintptr_t lastHandle = 0;
};

// Never destroyed: windows are closed by teardown code that may run after the static
// destructors have begun.
State& state() {
    static State* const instance = new State;
    return *instance;
}

// Ends the thread's queue when the thread ends: its windows go, waiting senders get 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue == nullptr)
            return;
        {
            std::lock_guard<std::mutex> guard(queue->mutex);
            queue->closed = true;
            for (const std::shared_ptr<SentMessage>& sent : queue->sent)
                sent->done = true;
            queue->sent.clear();
        }
        queue->answered.notify_all();
        std::vector<std::shared_ptr<Window>> gone; // released outside the table's lock
        std::lock_guard<std::mutex> guard(state().mutex);
        for (auto it = state().windows.begin(); it != state().windows.end();) {
            if (it->second->queue == queue) {
                gone.push_back(std::move(it->second));
                it = state().windows.erase(it);
            } else {
                ++it;
            }
        }
    }
};

thread_local QueueHolder threadQueue;

// The calling thread's queue, made on first use; null when no event can be made.
ThreadQueue* ownQueue() {
    if (threadQueue.queue == nullptr) {
        std::optional<ManualResetEvent> wake = ManualResetEvent::create();
        if (!wake)
            return nullptr;
        threadQueue.queue = std::make_shared<ThreadQueue>(std::move(*wake));
    }
    return threadQueue.queue.get();
}

std::shared_ptr<Window> findWindow(WindowHandle handle) {
    std::lock_guard<std::mutex> guard(state().mutex);
    auto it = state().windows.find(handle);
    return it == state().windows.end() ? nullptr : it->second;
}

bool ownedByThisThread(const Window& window) {
    return threadQueue.queue != nullptr && window.queue == threadQueue.queue;
}

// Runs the messages other threads have sent to this thread's windows.
void answerSentMessages(ThreadQueue& queue) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> guard(queue.mutex);
            if (queue.sent.empty())
                return;
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
        }
        intptr_t result = 0;
        const WindowMessage& m = sent->message;
        if (std::shared_ptr<Window> window = findWindow(m.window);
            window && ownedByThisThread(*window))
            result = window->procedure(m.window, m.message, m.wParam, m.lParam);
        {
            std::lock_guard<std::mutex> guard(queue.mutex);
            sent->result = result;
            sent->done = true;
        }
        queue.answered.notify_all();
    }
}

// Waits until a message is sent or a source is readable; queues the broadcasts read.
void waitForInput(ThreadQueue& queue, WindowHandle handle, Window& window) {
    std::vector<pollfd> fds{{queue.wake.fd(), POLLIN, 0}};
    for (const std::unique_ptr<DeviceBroadcastSource>& source : window.sources)
        fds.push_back({source->fd(), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0)
        return; // EINTR: the caller looks again
    if (fds[0].revents != 0)
        return; // a message first: the sources stay readable for the next wait
    std::vector<DeviceBroadcast> read;
    // A message sent meanwhile (the stop's close) ends a long read: it is answered at once.
    const DeviceBroadcastSource::Interrupted messageSent = [&queue] { return queue.wake.isSet(); };
    for (size_t i = window.sources.size(); i-- > 0;) {
        const short events = fds[i + 1].revents;
        if ((events & POLLIN) != 0)
            window.sources[i]->read(read, messageSent);
        else if (events != 0) // the source failed: drop it rather than spin on it
            window.sources.erase(window.sources.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const DeviceBroadcast& broadcast : read)
        queue.broadcasts.emplace_back(handle, broadcast);
}

} // namespace

uint16_t registerWindowClass(const std::u16string& name, WindowProcedure procedure) {
    if (procedure == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(state().mutex);
    if (state().classes.count(name) != 0)
        return 0;
    uint16_t atom = state().lastAtom;
    do {
        atom = atom == 0xFFFF ? 0xC000 : atom + 1;
    } while ([&] {
        for (const auto& entry : state().classes)
            if (entry.second == atom)
                return true;
        return false;
    }());
    state().lastAtom = atom;
    state().classes.emplace(name, atom);
    state().procedures.emplace(name, procedure);
    return atom;
}

bool unregisterWindowClass(const std::u16string& name) {
    std::lock_guard<std::mutex> guard(state().mutex);
    if (state().classes.count(name) == 0)
        return false;
    for (const auto& entry : state().windows)
        if (entry.second->className == name)
            return false;
    state().classes.erase(name);
    state().procedures.erase(name);
    return true;
}

WindowHandle createWindow(const std::u16string& className, uint32_t, void* createParams) {
    ThreadQueue* queue = ownQueue();
    if (queue == nullptr)
        return 0;
    auto window = std::make_shared<Window>();
    window->className = className;
    window->queue = threadQueue.queue;
    WindowHandle handle = 0;
    {
        std::lock_guard<std::mutex> guard(state().mutex);
        auto it = state().procedures.find(className);
        if (it == state().procedures.end())
            return 0;
        window->procedure = it->second;
        handle = ++state().lastHandle;
        state().windows.emplace(handle, window);
    }
    CreateStruct create{createParams};
    const auto lParam = reinterpret_cast<intptr_t>(&create);
    if (window->procedure(handle, WM_NCCREATE, 0, lParam) == 0) {
        std::lock_guard<std::mutex> guard(state().mutex);
        state().windows.erase(handle);
        return 0;
    }
    if (window->procedure(handle, WM_CREATE, 0, lParam) == -1) {
        destroyWindow(handle);
        return 0;
    }
    if (std::unique_ptr<BroadcastFolderSource> folder = BroadcastFolderSource::fromEnvironment())
        window->sources.push_back(std::move(folder));
    if (std::unique_ptr<UdevVolumeSource> udev = UdevVolumeSource::open())
        window->sources.push_back(std::move(udev));
    return handle;
}

int getMessage(WindowMessage& message, WindowHandle handle) {
    ThreadQueue* queue = ownQueue();
    if (queue == nullptr)
        return -1;
    for (;;) {
        queue->wake.reset(); // before looking, so that a message sent meanwhile wakes the poll
        answerSentMessages(*queue);
        if (queue->quit) {
            queue->quit = false;
            message = {0, WM_QUIT, static_cast<uintptr_t>(queue->quitCode), 0};
            return 0;
        }
        std::shared_ptr<Window> window = findWindow(handle);
        if (window == nullptr || !ownedByThisThread(*window))
            return -1;
        while (!queue->broadcasts.empty()) {
            auto [target, broadcast] = queue->broadcasts.front();
            queue->broadcasts.pop_front();
            if (target != handle)
                continue;
            queue->current = broadcast;
            message = {target, WM_DEVICECHANGE, broadcast.event,
                       reinterpret_cast<intptr_t>(&queue->current.volume)};
            return 1;
        }
        waitForInput(*queue, handle, *window);
    }
}

intptr_t dispatchMessage(const WindowMessage& message) {
    std::shared_ptr<Window> window = findWindow(message.window);
    if (window == nullptr || !ownedByThisThread(*window))
        return 0;
    return window->procedure(message.window, message.message, message.wParam, message.lParam);
}

intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    switch (message) {
    case WM_NCCREATE:
        return 1;
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

void postQuitMessage(int exitCode) {
    if (ThreadQueue* queue = ownQueue()) {
        queue->quit = true;
        queue->quitCode = exitCode;
    }
}

intptr_t sendMessage(WindowHandle handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::shared_ptr<Window> window = findWindow(handle);
    if (window == nullptr)
        return 0;
    if (ownedByThisThread(*window))
        return window->procedure(handle, message, wParam, lParam);
    auto sent = std::make_shared<SentMessage>();
    sent->message = {handle, message, wParam, lParam};
    const std::shared_ptr<ThreadQueue> queue = window->queue;
    window.reset();
    std::unique_lock<std::mutex> lock(queue->mutex);
    if (queue->closed)
        return 0;
    queue->sent.push_back(sent);
    queue->wake.set();
    queue->answered.wait(lock, [&] { return sent->done; });
    return sent->result;
}

bool destroyWindow(WindowHandle handle) {
    std::shared_ptr<Window> window = findWindow(handle);
    if (window == nullptr || !ownedByThisThread(*window))
        return false;
    window->procedure(handle, WM_DESTROY, 0, 0);
    std::lock_guard<std::mutex> guard(state().mutex);
    state().windows.erase(handle);
    return true;
}

DeviceNotificationHandle registerDeviceNotification(WindowHandle window, const void* filter) {
    const auto* header = static_cast<const DevBroadcastHeader*>(filter);
    if (header == nullptr || header->size < sizeof(DevBroadcastHeader) ||
        header->deviceType != DBT_DEVTYP_DEVICEINTERFACE)
        return 0;
    std::lock_guard<std::mutex> guard(state().mutex);
    if (state().windows.count(window) == 0)
        return 0;
    const DeviceNotificationHandle handle = ++state().lastHandle;
    state().registrations.insert(handle);
    return handle;
}

bool unregisterDeviceNotification(DeviceNotificationHandle handle) {
    std::lock_guard<std::mutex> guard(state().mutex);
    return state().registrations.erase(handle) != 0;
}

} // namespace Mod::Platform
