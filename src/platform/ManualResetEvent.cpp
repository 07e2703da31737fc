// The manual-reset event on an eventfd: set adds to the counter, reset drains it.
#include "platform/ManualResetEvent.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Mod::Platform {

std::optional<ManualResetEvent> ManualResetEvent::create() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    return ManualResetEvent(fd);
}

ManualResetEvent::ManualResetEvent(ManualResetEvent&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ManualResetEvent& ManualResetEvent::operator=(ManualResetEvent&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ManualResetEvent::~ManualResetEvent() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ManualResetEvent::set() {
    const uint64_t one = 1;
    // EAGAIN means the counter is at its maximum: the event is set already.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ManualResetEvent::reset() {
    uint64_t count = 0;
    // One read takes the whole counter; EAGAIN means it was not set.
    while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool ManualResetEvent::isSet() const {
    return wait(0);
}

bool ManualResetEvent::wait(int timeoutMs) const {
    pollfd entry{fd_, POLLIN, 0};
    for (;;) {
        int ready = ::poll(&entry, 1, timeoutMs);
        if (ready >= 0)
            return ready > 0 && (entry.revents & POLLIN) != 0;
        if (errno != EINTR)
            return false;
    }
}

} // namespace Mod::Platform
