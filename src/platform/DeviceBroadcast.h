// One device-change broadcast as a source delivers it: the event (the wParam of
// WM_DEVICECHANGE) and the volume broadcast it carries.
#pragma once
#include "platform/WindowMessages.h"

#include <cstdint>

namespace Mod::Platform {

struct DeviceBroadcast {
    uint32_t event = 0;
    DevBroadcastVolume volume;
};

// The unit mask bit of a drive letter ('A' to 'Z', either case); 0 for any other character.
constexpr uint32_t unitMaskOf(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return 1u << (letter - 'a');
    if (letter >= 'A' && letter <= 'Z')
        return 1u << (letter - 'A');
    return 0;
}

} // namespace Mod::Platform
