// The text form of a device-change broadcast that tests write into the broadcast folder, one
// broadcast a line:
//
//   <event> <unit> [flags=<n>] [devtype=<n>]
//
// <event> is "arrival" (DBT_DEVICEARRIVAL), "removal" (DBT_DEVICEREMOVECOMPLETE) or the event
// code as a number; <unit> is a drive letter ("E") or "mask=<n>", the raw unit mask. Numbers
// are decimal or hexadecimal with "0x". flags default to 0, devtype to DBT_DEVTYP_VOLUME.
// Examples: "arrival E", "removal E", "arrival mask=0x4000000", "arrival D flags=1".
#pragma once
#include "platform/DeviceBroadcast.h"

#include <optional>
#include <string_view>

namespace Mod::Platform {

// The broadcast of one line (without its line end); nullopt for a line that is not one.
std::optional<DeviceBroadcast> parseDeviceBroadcast(std::string_view line);

} // namespace Mod::Platform
