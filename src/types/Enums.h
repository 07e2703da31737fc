// Small enumerations shared by the dispatch, the operations and the notification loops.
#pragma once
#include <cstdint>

namespace Mod::Enums {

// How an operation is being called; passed by value as its first argument.
enum class CallInfo : uint32_t {
    Async = 0,       // first call on a libuv pool thread
    AsyncRepeat = 1, // repeated call of a notification loop
    Sync = 2,        // synchronous call on the JavaScript thread
};

// What a notification operation has to report.
enum class NotifyState : uint32_t {
    None = 0,     // not set yet
    Finished = 1, // nothing to report: the loop ends without a callback
    Changed = 2,  // a change was seen: report it and wait again
};

// How dispatchCall chooses between the synchronous path and the thread pool.
enum class DispatchMode : uint32_t {
    ByCallback = 0,      // asynchronous when the first argument is a function
    RunThenCallBack = 2, // at once on the JavaScript thread, needing no pool thread; a function
                         // as first argument is then called from the event loop, no argument
};

} // namespace Mod::Enums
