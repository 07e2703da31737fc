// The watcher of the attached-computers list: a thread that waits for subkeys of the Targets
// key to be created or deleted and hands each change to the waiting notification call.
#pragma once
#include "async/NotificationLoop.h"
#include "types/Enums.h"
#include "types/ResultMap.h"

#include <cstdint>
#include <memory>

#include <uv.h>

// The key of the attached-computers list, below HKEY_CURRENT_USER.
inline constexpr const char16_t* kTargetsKeyPath = u"Software\\Corvane\\QRD\\Vintrel\\Targets";

class TargetsWatcher {
public:
    using NotificationLoop = Mod::Async::NotificationLoop;

    // Idle: no thread. Throws std::runtime_error when the mutex or the condition cannot be made.
    TargetsWatcher();
    // Stops a running watcher.
    ~TargetsWatcher();
    TargetsWatcher(const TargetsWatcher&) = delete;
    TargetsWatcher& operator=(const TargetsWatcher&) = delete;

    // The watcher's mutex, which also serialises the registry work on the list's subkeys.
    void lock();
    void unlock();

    // The stops asked so far; a notification loop begun before a stop ends with it.
    const Mod::Async::StopCount& stops() const { return stops_; }

    // A first or synchronous call starts a watcher thread unless one runs or the loop was
    // stopped (then: Finished at once). Then waits for the next change of the loop's watcher:
    // Changed, or Finished when that watcher was stopped or ended on its own. The loop's
    // calls share it, so that a call of a stopped loop never waits on a later start's watcher.
    Mod::Types::extResult_t waitForChange(Mod::Enums::CallInfo callInfo, NotificationLoop& loop);

    // Ends every loop begun before it; stops the running watcher: wakes its thread and every
    // waiting call, then joins the thread (without holding the mutex). Nothing else happens
    // when no watcher runs. Quick on any thread: it waits only for the watcher thread to end.
    void stop();

private:
    struct Run;
    static void threadEntry(void* arg);
    void watch(Run& run);
    // Under the mutex: a new run with its thread, as the current one; false when none started.
    bool startRun(NotificationLoop& loop);
    // Under the mutex: the loop's watcher is the current one and still watching.
    bool isWatching(const NotificationLoop& loop) const;
    void leave(); // under the mutex: a waiting call or a stop is done
    // Waits until no call waits or stops any more; false when the time-out passed first.
    bool waitUntilIdle(uint64_t timeoutMs);

    uv_mutex_t mutex_;
    uv_cond_t changedCondition_; // a change was seen, a watcher stopped or ended, a call left
    std::unique_ptr<Run> current_;
    uint64_t runCount_ = 0;
    Mod::Async::StopCount stops_; // added to under the mutex
    unsigned busy_ = 0;           // calls waiting on the condition, and stops joining a thread
};
