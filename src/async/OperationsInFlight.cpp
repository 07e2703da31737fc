// Counting the operations in flight and waiting for them at exit.
#include "async/OperationsInFlight.h"

#include <atomic>
#include <thread>

namespace Mod::Async {

namespace {
// Constant-initialised and trivially destructible: a pool thread that finishes late still
// finds it, whatever has been torn down by then.
std::atomic<long> gInFlight{0};
constexpr std::chrono::milliseconds kPollInterval{1};
} // namespace

void OperationsInFlight::queued() {
    gInFlight.fetch_add(1, std::memory_order_relaxed);
}

void OperationsInFlight::finished() {
    gInFlight.fetch_sub(1, std::memory_order_release);
}

bool OperationsInFlight::waitForAll() {
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    while (gInFlight.load(std::memory_order_acquire) > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

} // namespace Mod::Async
