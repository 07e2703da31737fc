// One notification loop as its calls share it: which start of the watcher or listener they wait
// on, and whether a stop has come since the loop was begun.
#pragma once
#include <atomic>
#include <cstdint>

namespace Mod::Async {

// The number of stops asked of one watcher or listener so far.
class StopCount {
public:
    uint64_t value() const { return count_.load(); }
    void add() { count_.fetch_add(1); }

private:
    std::atomic<uint64_t> count_{0};
};

class NotificationLoop {
public:
    // Begun now, on the JavaScript thread: the next stop counted by `stops` (which outlives
    // the loop) ends it, also when the loop's first call has not run yet.
    explicit NotificationLoop(const StopCount& stops) : stops_(stops), begunAt_(stops.value()) {}
    NotificationLoop(const NotificationLoop&) = delete;
    NotificationLoop& operator=(const NotificationLoop&) = delete;

    // A stop came after the loop was begun: nothing of it may start or report any more.
    bool stopped() const { return stops_.value() != begunAt_; }

    // The start of the watcher or listener that the loop's calls wait on, set by its first
    // call under the watcher's or listener's lock; 0 before.
    uint64_t run = 0;

private:
    const StopCount& stops_;
    const uint64_t begunAt_;
};

} // namespace Mod::Async
