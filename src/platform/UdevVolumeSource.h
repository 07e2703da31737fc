// The system's source of device-change broadcasts: block devices added or removed, as the udev
// daemon announces them. A device "sd<letter>..." stands for the drive of that letter.
#pragma once
#include "platform/DeviceBroadcastSource.h"

#include <memory>
#include <optional>
#include <string_view>

struct udev;
struct udev_monitor;

namespace Mod::Platform {

// The broadcast of a block device's action ("add", "remove") and kernel name ("sdb1"); nullopt
// for any other action or name.
std::optional<DeviceBroadcast> broadcastOfBlockDevice(std::string_view action,
                                                      std::string_view sysname);

class UdevVolumeSource : public DeviceBroadcastSource {
public:
    // A monitor of the block subsystem; null when udev cannot be monitored here. Where no
    // udev daemon runs (a container) the monitor may open and simply never be readable.
    static std::unique_ptr<UdevVolumeSource> open();

    ~UdevVolumeSource() override;
    UdevVolumeSource(const UdevVolumeSource&) = delete;
    UdevVolumeSource& operator=(const UdevVolumeSource&) = delete;

    int fd() const override { return fd_; }
    // Each monitor read is short: `interrupted` is not looked at.
    void read(std::vector<DeviceBroadcast>& out, const Interrupted& interrupted) override;

private:
    UdevVolumeSource(udev* context, udev_monitor* monitor, int fd)
        : context_(context), monitor_(monitor), fd_(fd) {}

    udev* context_;
    udev_monitor* monitor_;
    int fd_;
};

} // namespace Mod::Platform
