// A manual-reset event on an eventfd: it stays set until it is reset, and its descriptor can be
// waited on together with other descriptors (poll).
#pragma once
#include <optional>

namespace Mod::Platform {

class ManualResetEvent {
public:
    // A new event, not set; nullopt when no descriptor could be made.
    static std::optional<ManualResetEvent> create();

    ManualResetEvent(ManualResetEvent&& other) noexcept;
    ManualResetEvent& operator=(ManualResetEvent&& other) noexcept;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;
    ~ManualResetEvent();

    // Safe from any thread.
    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set or the time-out (milliseconds, negative: none) has passed;
    // true when it is set.
    bool wait(int timeoutMs) const;

    // Readable while the event is set.
    int fd() const { return fd_; }

private:
    explicit ManualResetEvent(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace Mod::Platform
