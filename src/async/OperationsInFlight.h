// The asynchronous operations that are queued on the pool and not yet finished, so that the
// exit can wait for them before it cleans up what they use.
#pragma once
#include <atomic>
#include <chrono>
#include <thread>

namespace Mod::Async {

// How long the exit waits at most for the operations in flight.
inline constexpr std::chrono::milliseconds kExitWait{2000};

class OperationsInFlight {
public:
    // JavaScript thread, just before the operation is queued.
    static void queued() { count_.fetch_add(1, std::memory_order_relaxed); }
    // Pool thread, once the operation has returned.
    static void finished() { count_.fetch_sub(1, std::memory_order_release); }
    // True while an operation is queued or running.
    static bool anyLeft() { return count_.load(std::memory_order_acquire) > 0; }
    // Waits until no operation is in flight, at most kExitWait; true when none is left.
    static bool waitForAll() { return waitUntil(std::chrono::steady_clock::now() + kExitWait); }
    // Waits until no operation is in flight, however long that takes.
    static void waitForAllUnbounded() { waitUntil(std::chrono::steady_clock::time_point::max()); }

private:
    static bool waitUntil(std::chrono::steady_clock::time_point deadline) {
        while (anyLeft()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Constant-initialised and trivially destructible: a pool thread that finishes late still
    // finds it, whatever has been torn down by then.
    static inline std::atomic<long> count_{0};
};

} // namespace Mod::Async
