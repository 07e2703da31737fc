// The text form of device broadcasts and the drive letter of a udev block device.
#include "platform/DeviceBroadcastText.h"
#include "platform/UdevVolumeSource.h"

#include <gtest/gtest.h>

using namespace Mod::Platform;

// A drive letter in either case sets the bit of its distance from A, so E gives bit 4 and Z bit
// 25. A mask option names the bits directly: 48 is bits 4 and 5, the drives E and F. Events may be
// words, hex or decimal; 32768 is 0x8000, the arrival event.
TEST(DeviceBroadcastText, ReadsEventUnitAndOptions) {
    struct Case {
        const char* line;
        uint32_t event, mask, type;
        uint16_t flags;
    } cases[] = {
        {"arrival E", DBT_DEVICEARRIVAL, 1u << 4, DBT_DEVTYP_VOLUME, 0},
        {"removal a", DBT_DEVICEREMOVECOMPLETE, 1u, DBT_DEVTYP_VOLUME, 0},
        {"  arrival\tZ\r", DBT_DEVICEARRIVAL, 1u << 25, DBT_DEVTYP_VOLUME, 0},
        {"0x8001 mask=0x4000000", 0x8001, 1u << 26, DBT_DEVTYP_VOLUME, 0},
        {"32768 mask=48 flags=1 devtype=5", DBT_DEVICEARRIVAL, 48, 5, 1},
    };
    for (const Case& c : cases) {
        std::optional<DeviceBroadcast> b = parseDeviceBroadcast(c.line);
        ASSERT_TRUE(b) << c.line;
        EXPECT_EQ(b->event, c.event) << c.line;
        EXPECT_EQ(b->volume.unitMask, c.mask) << c.line;
        EXPECT_EQ(b->volume.deviceType, c.type) << c.line;
        EXPECT_EQ(b->volume.flags, c.flags) << c.line;
    }
}

// One bad part refuses the whole line. Numbers must fit their field, so 0x1FFFFFFFF is too wide
// for the 32-bit mask and 65536 for the 16-bit flags, and "12abc" is not read as 12.
TEST(DeviceBroadcastText, RefusesWhatIsNoBroadcast) {
    for (const char* line : {"", "arrival", "arrival EE", "arrival 1", "plugged E", "arrival E x",
                             "arrival mask=", "arrival mask=0x1FFFFFFFF", "arrival E flags=65536",
                             "arrival E flags=-1", "0xZZ E", "arrival mask=12abc"})
        EXPECT_FALSE(parseDeviceBroadcast(line)) << line;
}

// The letter after "sd" picks the drive bit and a partition number is ignored, so "sdb" and "sdb1"
// both stand for bit 1. Other actions, other device families and upper-case letters give no
// broadcast.
TEST(UdevVolumeSource, BlockDeviceNamesGiveDriveBits) {
    EXPECT_EQ(broadcastOfBlockDevice("add", "sda")->volume.unitMask, 1u);
    EXPECT_EQ(broadcastOfBlockDevice("add", "sdb1")->event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(broadcastOfBlockDevice("add", "sdb1")->volume.unitMask, 1u << 1);
    EXPECT_EQ(broadcastOfBlockDevice("remove", "sdz")->event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(broadcastOfBlockDevice("remove", "sdz")->volume.unitMask, 1u << 25);
    for (auto [action, name] : {std::pair{"change", "sdb"},
                                {"add", "sd"},
                                {"add", "nvme0n1"},
                                {"add", "sdB"},
                                {"add", "loop0"}})
        EXPECT_FALSE(broadcastOfBlockDevice(action, name)) << action << " " << name;
}
