// The watcher thread of the attached-computers list and the waits on it.
#include "computers/TargetsWatcher.h"

#include "platform/ManualResetEvent.h"
#include "platform/Registry.h"
#include "platform/SubkeyChangeNotifier.h"

#include <mutex>
#include <optional>
#include <stdexcept>

using Mod::Enums::CallInfo;
using Mod::Enums::NotifyState;
using Mod::Platform::Hive;
using Mod::Platform::ManualResetEvent;
using Mod::Platform::RegistryKey;
using Mod::Platform::SubkeyChangeNotifier;
using Mod::Types::extResult_t;

namespace {

// The pause before a failed registration or wait is tried again.
constexpr int kRetryPauseMs = 500;
// How long the teardown at process exit waits for calls to leave the mutex and condition.
constexpr uint64_t kExitGraceMs = 2000;

} // namespace

// One watcher thread and what belongs to it alone: its event, its stop request, its change.
struct TargetsWatcher::Run {
    Run(TargetsWatcher& o, uint64_t n, ManualResetEvent e)
        : owner(o), number(n), wake(std::move(e)) {}

    TargetsWatcher& owner;
    const uint64_t number;
    ManualResetEvent wake; // set by a change of the key's subkeys, and by the stop
    uv_thread_t thread{};
    bool stopRequested = false;
    bool changed = false; // a change was seen and not yet reported
    bool ended = false;   // the thread ended on its own (the key could not be watched)
};

TargetsWatcher::TargetsWatcher() {
    if (uv_mutex_init(&mutex_) != 0)
        throw std::runtime_error("the watcher's mutex cannot be made");
    if (uv_cond_init(&changedCondition_) != 0) {
        uv_mutex_destroy(&mutex_);
        throw std::runtime_error("the watcher's condition cannot be made");
    }
}

TargetsWatcher::~TargetsWatcher() {
    stop();
    // A call still waiting (a notification loop when the process exits) is woken by the stop;
    // the mutex and the condition go only once it has left them.
    if (waitUntilIdle(kExitGraceMs)) {
        uv_cond_destroy(&changedCondition_);
        uv_mutex_destroy(&mutex_);
    }
}

void TargetsWatcher::lock() {
    uv_mutex_lock(&mutex_);
}

void TargetsWatcher::unlock() {
    uv_mutex_unlock(&mutex_);
}

void TargetsWatcher::threadEntry(void* arg) {
    Run* run = static_cast<Run*>(arg);
    run->owner.watch(*run);
}

void TargetsWatcher::watch(Run& run) {
    std::optional<SubkeyChangeNotifier> notifier;
    if (std::optional<RegistryKey> key = RegistryKey::open(Hive::CurrentUser, kTargetsKeyPath))
        notifier = SubkeyChangeNotifier::open(*key);
    if (!notifier) {
        std::lock_guard<TargetsWatcher> guard(*this);
        if (!run.stopRequested)
            run.ended = true;
        uv_cond_broadcast(&changedCondition_);
        return;
    }
    for (;;) {
        {
            std::lock_guard<TargetsWatcher> guard(*this);
            if (run.stopRequested)
                break;
        }
        if (notifier->request() && notifier->wait(run.wake)) {
            std::lock_guard<TargetsWatcher> guard(*this);
            run.changed = true;
            uv_cond_broadcast(&changedCondition_);
            if (run.stopRequested)
                break;
            run.wake.reset();
        } else {
            // The key is gone or the wait failed: try again after a pause that a stop ends.
            run.wake.wait(kRetryPauseMs);
        }
    }
}

bool TargetsWatcher::startRun(NotificationLoop& loop) {
    std::optional<ManualResetEvent> event = ManualResetEvent::create();
    if (!event)
        return false;
    std::unique_ptr<Run> run;
    try {
        run = std::make_unique<Run>(*this, runCount_ + 1, std::move(*event));
    } catch (...) {
        return false;
    }
    if (uv_thread_create(&run->thread, threadEntry, run.get()) != 0)
        return false;
    ++runCount_;
    loop.run = run->number;
    current_ = std::move(run);
    return true;
}

bool TargetsWatcher::isWatching(const NotificationLoop& loop) const {
    return current_ != nullptr && current_->number == loop.run && !current_->ended;
}

void TargetsWatcher::leave() {
    if (--busy_ == 0)
        uv_cond_broadcast(&changedCondition_);
}

extResult_t TargetsWatcher::waitForChange(CallInfo callInfo, NotificationLoop& loop) {
    if (callInfo != CallInfo::AsyncRepeat) {
        std::unique_ptr<Run> ended;
        bool started = false;
        {
            std::lock_guard<TargetsWatcher> guard(*this);
            if (loop.stopped())
                return extResult_t(NotifyState::Finished); // a stop came after the start
            if (current_ != nullptr && !current_->ended)
                return extResult_t(NotifyState::Finished); // a watcher runs already
            ended = std::move(current_);
            started = startRun(loop);
        }
        if (ended != nullptr)
            uv_thread_join(&ended->thread); // it has ended already; it needs no lock
        if (!started)
            return extResult_t(NotifyState::Finished);
    }
    std::lock_guard<TargetsWatcher> guard(*this);
    ++busy_;
    while (isWatching(loop) && !current_->changed)
        uv_cond_wait(&changedCondition_, &mutex_);
    const bool watching = isWatching(loop);
    if (watching)
        current_->changed = false;
    leave();
    return extResult_t(watching ? NotifyState::Changed : NotifyState::Finished);
}

void TargetsWatcher::stop() {
    std::unique_ptr<Run> run;
    {
        std::lock_guard<TargetsWatcher> guard(*this);
        stops_.add(); // also the loops whose first call has not run yet
        if (current_ == nullptr)
            return;
        run = std::move(current_);
        if (!run->ended) {
            run->stopRequested = true;
            run->wake.set();
        }
        uv_cond_broadcast(&changedCondition_);
        ++busy_;
    }
    uv_thread_join(&run->thread);
    run.reset();
    std::lock_guard<TargetsWatcher> guard(*this);
    leave();
}

bool TargetsWatcher::waitUntilIdle(uint64_t timeoutMs) {
    std::lock_guard<TargetsWatcher> guard(*this);
    const uint64_t deadline = uv_hrtime() + timeoutMs * 1000000u;
    while (busy_ > 0) {
        const uint64_t now = uv_hrtime();
        if (now >= deadline)
            return false;
        uv_cond_timedwait(&changedCondition_, &mutex_, deadline - now);
    }
    return true;
}
