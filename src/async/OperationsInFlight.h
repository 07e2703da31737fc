// The asynchronous operations that are queued on the pool and not yet finished, so that the
// exit can wait for them before it cleans up what they use.
#pragma once
#include <chrono>

namespace Mod::Async {

// How long the exit waits at most for the operations in flight.
inline constexpr std::chrono::milliseconds kExitWait{2000};

class OperationsInFlight {
public:
    // JavaScript thread, just before the operation is queued.
    static void queued();
    // Pool thread, once the operation has returned.
    static void finished();
    // Waits until no operation is in flight, at most kExitWait; true when none is left.
    static bool waitForAll();
};

} // namespace Mod::Async
