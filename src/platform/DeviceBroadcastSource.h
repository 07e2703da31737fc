// A source of device-change broadcasts that a window's message loop waits on together with
// its message queue.
#pragma once
#include "platform/DeviceBroadcast.h"

#include <vector>

namespace Mod::Platform {

class DeviceBroadcastSource {
public:
    virtual ~DeviceBroadcastSource() = default;
    // Readable (poll) when broadcasts may be waiting.
    virtual int fd() const = 0;
    // Appends the broadcasts waiting now; never blocks.
    virtual void read(std::vector<DeviceBroadcast>& out) = 0;
};

} // namespace Mod::Platform
