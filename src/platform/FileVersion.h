// Reading the version resource of a Portable Executable file (PE32 and PE32+).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace Mod::Platform {

// The fixed version record (VS_FIXEDFILEINFO) of a file's version resource.
struct FixedFileInfo {
    uint32_t signature = 0; // 0xFEEF04BD
    uint32_t structVersion = 0;
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
};

// What reading a file's version resource found.
struct VersionResource {
    // The file has a readable RT_VERSION resource (GetFileVersionInfoSizeW > 0 and
    // GetFileVersionInfoW succeeds): a PE32 or PE32+ image whose resource directory leads from
    // the type RT_VERSION (16) through its first name or id and the first language of that to
    // a data entry of a non-zero size that lies wholly inside one section's raw data and the file.
    bool found = false;
    // The fixed record (VerQueryValueW "\\" succeeds): inside the version block, bounded by its
    // wLength and by the resource size, after wLength, wValueLength, wType and the
    // NUL-terminated key ("VS_VERSION_INFO") padded to 32 bits, when wValueLength >= 52 and
    // the first word is 0xFEEF04BD. Present only when `found`.
    std::optional<FixedFileInfo> fixed;
};

// Reads the file; never reads outside the file's bytes, whatever they hold. The file is read
// lazily (only the headers and the few records on the way), so its size does not matter;
// anything but a regular file (a folder, a device, a FIFO) has no version. When nothing is
// found the thread's last error is 2 (no such file), 5 (access denied), 11 (not a PE image),
// 1813 (no RT_VERSION) or 1812 (no readable version data).
VersionResource readVersionResource(const std::u16string& path);

} // namespace Mod::Platform
