// The window-system codes and message structures that the device-change listener uses, with
// the values the window system gives them: window messages, device-change events and the
// volume broadcast that a device-change message carries.
#pragma once
#include <cstdint>

namespace Mod::Platform {

// Window messages.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;

// Device-change events (the wParam of WM_DEVICECHANGE).
inline constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Device types of a broadcast header.
inline constexpr uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

// Flags of a volume broadcast.
inline constexpr uint16_t DBTF_MEDIA = 0x0001; // a media change in a drive
inline constexpr uint16_t DBTF_NET = 0x0002;   // a network volume

// The window style of a plain top-level window; only recorded.
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

// The header every broadcast starts with.
struct DevBroadcastHeader {
    uint32_t size;
    uint32_t deviceType;
    uint32_t reserved;
};

// A volume broadcast (device type DBT_DEVTYP_VOLUME): one bit per drive letter, bit 0 for 'A'.
struct DevBroadcastVolume {
    uint32_t size = sizeof(DevBroadcastVolume);
    uint32_t deviceType = DBT_DEVTYP_VOLUME;
    uint32_t reserved = 0;
    uint32_t unitMask = 0;
    uint16_t flags = 0;
};

// The filter of a device-interface notification registration.
struct DevBroadcastDeviceInterface {
    uint32_t size;
    uint32_t deviceType;
    uint32_t reserved;
    uint8_t classGuid[16];
    char16_t name[1];
};

// What WM_NCCREATE and WM_CREATE carry in their lParam.
struct CreateStruct {
    void* createParams;
};

} // namespace Mod::Platform
