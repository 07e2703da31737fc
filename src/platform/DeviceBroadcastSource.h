// A source of device-change broadcasts that a window's message loop waits on together with
// its message queue.
#pragma once
#include "platform/DeviceBroadcast.h"

#include <functional>
#include <vector>

namespace Mod::Platform {

class DeviceBroadcastSource {
public:
    virtual ~DeviceBroadcastSource() = default;
    // Readable (poll) when broadcasts may be waiting.
    virtual int fd() const = 0;
    // Answers true once the reading should end early (a message waits for the loop).
    using Interrupted = std::function<bool()>;
    // Appends the broadcasts waiting now; never blocks. A long read ends early once
    // `interrupted` answers true; what it had not read by then is dropped.
    virtual void read(std::vector<DeviceBroadcast>& out, const Interrupted& interrupted) = 0;
};

} // namespace Mod::Platform
