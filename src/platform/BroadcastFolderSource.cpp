// The broadcast folder: inotify on the folder, each finished file read and deleted.
#include "platform/BroadcastFolderSource.h"

#include "platform/DeviceBroadcastText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mod::Platform {

namespace {

// Cuts the bytes fed to it into lines and parses each; only the line being read is held, and
// a line longer than kMaxBroadcastLine is passed over without being held.
class LineReader {
public:
    explicit LineReader(std::vector<DeviceBroadcast>& out) : out_(out) {}

    void feed(const char* bytes, size_t size) {
        while (size > 0) {
            const auto* newline = static_cast<const char*>(std::memchr(bytes, '\n', size));
            const size_t part = newline != nullptr ? static_cast<size_t>(newline - bytes) : size;
            if (!tooLong_ && line_.size() + part > kMaxBroadcastLine) {
                tooLong_ = true;
                std::string().swap(line_);
            }
            if (!tooLong_)
                line_.append(bytes, part);
            if (newline == nullptr)
                return;
            endLine();
            bytes += part + 1;
            size -= part + 1;
        }
    }
    // The last line, which has no end of its own (an overlong one holds nothing).
    void finish() {
        if (!line_.empty())
            endLine();
    }

private:
    void endLine() {
        if (!tooLong_) {
            if (std::optional<DeviceBroadcast> broadcast = parseDeviceBroadcast(line_))
                out_.push_back(*broadcast);
        }
        line_.clear();
        tooLong_ = false;
    }

    std::vector<DeviceBroadcast>& out_;
    std::string line_;
    bool tooLong_ = false;
};

// Bytes read from a file at a time; between two the read looks whether it should end.
constexpr size_t kChunkSize = 64 * 1024;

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

void BroadcastFolderSource::read(std::vector<DeviceBroadcast>& out,
                                 const Interrupted& interrupted) {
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
            if (interrupted())
                return; // the files not read yet stay, as if written while nobody listened
            const std::string name(event->name);
            if (!name.empty() && name[0] != '.')
                readFile(name, out, interrupted);
        }
    }
}

void BroadcastFolderSource::readFile(const std::string& name, std::vector<DeviceBroadcast>& out,
                                     const Interrupted& interrupted) const {
    const std::string path = folder_ + "/" + name;
    // Non-blocking and without following links: a FIFO or a link placed here cannot stall or
    // redirect the listener.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    // Read to its end, however long, unless interrupted; only the line being read is held.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        LineReader lines(out);
        std::vector<char> chunk(kChunkSize);
        bool complete = false;
        while (!interrupted()) {
            const ssize_t got = ::read(fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                complete = true;
                break;
            }
            lines.feed(chunk.data(), static_cast<size_t>(got));
        }
        if (complete)
            lines.finish();
        ::unlink(path.c_str());
    }
    ::close(fd);
}

} // namespace Mod::Platform
