// The two readers of a file's version resource; they send no command.
#include "library/KezLibrary.h"

#include "params/Entry.h"
#include "platform/FileVersion.h"

#include <string>

namespace {

// The product version of the file; false (nothing changed) without the fixed record.
bool readProductVersion(const std::u16string& path, uint16_t& major, uint16_t& minor) {
    const Mod::Platform::VersionResource resource = Mod::Platform::readVersionResource(path);
    if (!resource.found || !resource.fixed || resource.fixed->signature != 0xFEEF04BD)
        return false;
    // The high 16 bits are the major number and the low 16 the minor: 0x000A0003 gives 10 and 3.
    major = static_cast<uint16_t>(resource.fixed->productVersionMS >> 16);
    minor = static_cast<uint16_t>(resource.fixed->productVersionMS & 0xFFFF);
    return true;
}

// Pads to at least two digits: 5 gives "05" and 0 gives "00", while 100 or more keeps its full
// length.
void appendPair(std::u16string& digits, uint32_t value) {
    if (value < 10)
        digits += u'0';
    for (char c : std::to_string(value))
        digits += static_cast<char16_t>(c);
}

// The file version as digit pairs: M / 100, M % 100, m / 100, m % 100.
void readFileVersionDigits(const std::u16string& path, std::u16string& digits) {
    const Mod::Platform::VersionResource resource = Mod::Platform::readVersionResource(path);
    if (!resource.found)
        return;
    // A resource without a valid fixed record leaves the string empty, while a file without a
    // resource has returned above with the old digits kept.
    digits.clear();
    if (!resource.fixed || resource.fixed->signature != 0xFEEF04BD)
        return;
    const uint32_t major = resource.fixed->fileVersionMS >> 16;
    const uint32_t minor = resource.fixed->fileVersionMS & 0xFFFF;
    // Version 12.5 gives the pairs 00, 12, 00 and 05, joined as "00120005".
    appendPair(digits, major / 100);
    appendPair(digits, major % 100);
    appendPair(digits, minor / 100);
    appendPair(digits, minor % 100);
}

std::u16string decimal(uint32_t value) {
    std::u16string text;
    for (char c : std::to_string(value))
        text += static_cast<char16_t>(c);
    return text;
}

} // namespace

std::u16string KezLibrary::getVersionInfo(CallInfo, const Entry& filePath) {
    if (!filePath.hasValue())
        return std::u16string();
    std::lock_guard<std::mutex> lock(versionLock_);
    // A failed read leaves both members alone, so the text returned is then the major number they
    // already held.
    readProductVersion(filePath.text(), productMajor_, productMinor_);
    return decimal(productMajor_);
}

std::u16string KezLibrary::getFileVersionInfoForPxt(CallInfo, const Entry& filePath) {
    // Taken before the path is looked at, since a call without a path still copies the shared
    // digits for its return value.
    std::lock_guard<std::mutex> lock(versionLock_);
    if (filePath.hasValue())
        readFileVersionDigits(filePath.text(), fileVersionDigits_);
    return fileVersionDigits_;
}
