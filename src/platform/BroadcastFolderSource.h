// The test source of device-change broadcasts: a folder, named by the environment variable
// MOD_KEZ_DEVICE_BROADCASTS, into which a test writes files of broadcast lines (see
// DeviceBroadcastText.h). A file is read to its end once it is closed after writing or moved
// in, then deleted; names starting with "." are left alone (temporaries of a writer that
// renames). Each file must be written under a new name or moved in: a file rewritten in place
// can be read while it is half-written.
// Files already there when the source opens are not read: like a broadcast, a file written
// while no listener exists is heard by nobody. A line longer than kMaxBroadcastLine is passed
// over, never held whole. An interrupted read drops the rest of its file (deleted all the same)
// and leaves the files after it unread.
#pragma once
#include "platform/DeviceBroadcastSource.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Mod::Platform {

inline constexpr const char* kDeviceBroadcastsVariable = "MOD_KEZ_DEVICE_BROADCASTS";
// The longest line read as a broadcast: ample for any broadcast line.
inline constexpr size_t kMaxBroadcastLine = 64 * 1024;

class BroadcastFolderSource : public DeviceBroadcastSource {
public:
    // Watches the folder; null when it cannot be watched (missing, no inotify).
    static std::unique_ptr<BroadcastFolderSource> open(const std::string& folder);
    // The folder named by MOD_KEZ_DEVICE_BROADCASTS; null when the variable is unset or empty.
    static std::unique_ptr<BroadcastFolderSource> fromEnvironment();

    ~BroadcastFolderSource() override;
    BroadcastFolderSource(const BroadcastFolderSource&) = delete;
    BroadcastFolderSource& operator=(const BroadcastFolderSource&) = delete;

    int fd() const override { return fd_; }
    void read(std::vector<DeviceBroadcast>& out, const Interrupted& interrupted) override;

private:
    BroadcastFolderSource(std::string folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
    void readFile(const std::string& name, std::vector<DeviceBroadcast>& out,
                  const Interrupted& interrupted) const;

    std::string folder_;
    int fd_ = -1;
};

} // namespace Mod::Platform
