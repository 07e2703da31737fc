// The inotify watch behind the subkey-name notification of a registry key.
#include "platform/SubkeyChangeNotifier.h"

#include "platform/LastError.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace Mod::Platform {

namespace {

constexpr uint32_t kSubkeyEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The kernel sends IN_IGNORED and IN_UNMOUNT without being asked, so open() requests only the two
// self events.
constexpr uint32_t kKeyGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// ENOTDIR comes from IN_ONLYDIR when the path is no folder; it counts as a deleted key, like a
// missing path.
int32_t statusOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kRegKeyDeleted;
    case EACCES:
    case EPERM:
        return kRegAccessDenied;
    default:
        return kRegIoFailed;
    }
}

std::optional<SubkeyChangeNotifier> failWith(int32_t code, int32_t* status) {
    setLastError(static_cast<uint32_t>(code));
    if (status != nullptr)
        *status = code;
    return std::nullopt;
}

} // namespace

std::optional<SubkeyChangeNotifier> SubkeyChangeNotifier::open(const RegistryKey& key,
                                                               int32_t* status) {
    if (key.folder().empty())
        return failWith(kRegInvalidHandle, status);
    // Non-blocking mode is what ends drain(): it reads until the queue is empty and would
    // otherwise hang in the last read.
    int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return failWith(kRegIoFailed, status);
    if (::inotify_add_watch(fd, key.folder().c_str(),
                            kSubkeyEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return failWith(statusOfErrno(error), status);
    }
    if (status != nullptr)
        *status = kRegSuccess;
    return SubkeyChangeNotifier(fd);
}

// The source keeps -1, which its destructor skips. keyGone_ moves along so that request() goes on
// answering false for a deleted key.
SubkeyChangeNotifier::SubkeyChangeNotifier(SubkeyChangeNotifier&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), keyGone_(other.keyGone_) {}

SubkeyChangeNotifier& SubkeyChangeNotifier::operator=(SubkeyChangeNotifier&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        keyGone_ = other.keyGone_;
    }
    return *this;
}

SubkeyChangeNotifier::~SubkeyChangeNotifier() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Empties the whole queue before answering, so a burst of changes gives one report. keyGone_
// outlives the call and keeps later events of a deleted key quiet.
bool SubkeyChangeNotifier::drain() {
    // A read fails if the next event does not fit, so the buffer must hold at least one header
    // with the longest file name. The alignment suits the event structure.
    alignas(inotify_event) char buffer[4096 + sizeof(inotify_event)];
    bool changed = false;
    for (;;) {
        ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return changed; // EAGAIN: nothing more pending
        }
        if (count == 0)
            return changed;
        for (size_t offset = 0; offset + sizeof(inotify_event) <= static_cast<size_t>(count);) {
            inotify_event header;
            std::memcpy(&header, buffer + offset, sizeof header);
            // The length covers the name with its padding: a 16-byte header with a length of 16
            // puts the next event 32 bytes on.
            offset += sizeof(inotify_event) + header.len;
            if ((header.mask & IN_Q_OVERFLOW) != 0) {
                changed = true; // changes were dropped: report that something changed
            } else if ((header.mask & kKeyGoneEvents) != 0) {
                // Deleting the folder yields IN_DELETE_SELF and then IN_IGNORED: the first reports
                // the change, the second finds keyGone_ set and adds nothing.
                if (!keyGone_)
                    changed = true; // the key's deletion is reported once
                keyGone_ = true;
            } else if ((header.mask & IN_ISDIR) != 0 && (header.mask & kSubkeyEvents) != 0) {
                if (!keyGone_)
                    changed = true;
            }
        }
    }
}

// Call it only while request() is true: a deleted key has no further subkey changes to wake for.
bool SubkeyChangeNotifier::wait(ManualResetEvent& event) {
    pollfd entries[2] = {{event.fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
    for (;;) {
        // Also the way out after a change: the last step sets the event and the loop returns here.
        // If the event was set beforehand, pending notifications stay unread for a later wait.
        if (event.isSet())
            return true;
        int ready = ::poll(entries, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if ((entries[0].revents & POLLIN) != 0)
            return true;
        if ((entries[1].revents & (POLLERR | POLLNVAL)) != 0)
            return false;
        // A wake without a reportable change, such as a value file being written, goes back to
        // poll.
        if ((entries[1].revents & POLLIN) != 0 && drain())
            event.set();
    }
}

} // namespace Mod::Platform
