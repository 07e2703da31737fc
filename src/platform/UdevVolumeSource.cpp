// The udev monitor of block devices and the drive letter of a device name.
#include "platform/UdevVolumeSource.h"

#include <fcntl.h>
#include <libudev.h>

namespace Mod::Platform {

// For example "add" with "sdb1" gives an arrival for the letter 'b'. The disk "sdb" maps to the
// same letter, so a disk and its partition each produce a broadcast with the same mask.
std::optional<DeviceBroadcast> broadcastOfBlockDevice(std::string_view action,
                                                      std::string_view sysname) {
    uint32_t event = 0;
    if (action == "add")
        event = DBT_DEVICEARRIVAL;
    else if (action == "remove")
        event = DBT_DEVICEREMOVECOMPLETE;
    else
        return std::nullopt;
    // The size test comes first because the third character is read below.
    if (sysname.size() < 3 || sysname.substr(0, 2) != "sd" || sysname[2] < 'a' || sysname[2] > 'z')
        return std::nullopt;
    DeviceBroadcast broadcast;
    broadcast.event = event;
    broadcast.volume.unitMask = unitMaskOf(sysname[2]);
    return broadcast;
}

std::unique_ptr<UdevVolumeSource> UdevVolumeSource::open() {
    udev* context = udev_new();
    if (context == nullptr)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter is installed before receiving starts, so that events of other subsystems are not
    // queued in between.
    if (monitor != nullptr &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor) >= 0) {
        const int fd = udev_monitor_get_fd(monitor);
        // The loop must never block in a receive.
        const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
        // The new object takes over both references here; every other path falls through to the
        // releases below.
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) >= 0)
            return std::unique_ptr<UdevVolumeSource>(new UdevVolumeSource(context, monitor, fd));
    }
    if (monitor != nullptr)
        udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
}

UdevVolumeSource::~UdevVolumeSource() {
    udev_monitor_unref(monitor_);
    udev_unref(context_);
}

// Receives until null, which the non-blocking socket returns once nothing is pending.
void UdevVolumeSource::read(std::vector<DeviceBroadcast>& out, const Interrupted&) {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* sysname = udev_device_get_sysname(device);
        // Both strings belong to the device, so they are used up before it is released.
        if (action != nullptr && sysname != nullptr) {
            if (std::optional<DeviceBroadcast> broadcast = broadcastOfBlockDevice(action, sysname))
                out.push_back(*broadcast);
        }
        udev_device_unref(device);
    }
}

} // namespace Mod::Platform
