// The broadcast folder: inotify on the folder, each finished file read and deleted.
#include "platform/BroadcastFolderSource.h"

#include "platform/DeviceBroadcastText.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mod::Platform {

namespace {

// Parses the complete lines at the start of `text` and drops them; a line without its end
// stays unless `atEnd`.
void takeLines(std::string& text, bool atEnd, std::vector<DeviceBroadcast>& out) {
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos && (!atEnd || start == text.size()))
            break;
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (std::optional<DeviceBroadcast> broadcast =
                parseDeviceBroadcast(std::string_view(text).substr(start, stop - start)))
            out.push_back(*broadcast);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    text.erase(0, start);
}

} // namespace

std::unique_ptr<BroadcastFolderSource> BroadcastFolderSource::open(const std::string& folder) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<BroadcastFolderSource>(new BroadcastFolderSource(folder, fd));
}

std::unique_ptr<BroadcastFolderSource> BroadcastFolderSource::fromEnvironment() {
    const char* folder = std::getenv(kDeviceBroadcastsVariable);
    if (folder == nullptr || *folder == '\0')
        return nullptr;
    return open(folder);
}

BroadcastFolderSource::~BroadcastFolderSource() {
    ::close(fd_);
}

void BroadcastFolderSource::read(std::vector<DeviceBroadcast>& out) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return; // nothing more now (EAGAIN), or an error
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + event->len;
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0)
                continue;
            const std::string name(event->name);
            if (!name.empty() && name[0] != '.')
                readFile(name, out);
        }
    }
}

void BroadcastFolderSource::readFile(const std::string& name,
                                     std::vector<DeviceBroadcast>& out) const {
    const std::string path = folder_ + "/" + name;
    // Non-blocking and without following links: a FIFO or a link placed here cannot stall or
    // redirect the listener.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    // Read to its end, however long; only the line being read is held.
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text.append(chunk, static_cast<size_t>(got));
            takeLines(text, false, out);
        }
        takeLines(text, true, out);
        ::unlink(path.c_str());
    }
    ::close(fd);
}

} // namespace Mod::Platform
