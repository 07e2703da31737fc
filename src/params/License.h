// Request parameter License: one licence key (name, serial id, path, computer name, plug-in
// type) read from an object of the parameter object, its tests and its fragment.
//
// Formats, each matched case-sensitively against the whole text:
//  - licence-key name: 1 to 260 characters, none of them a control character (U+0000 to
//    U+001F, U+007F to U+009F);
//  - serial id (tested only when not empty): 1 to 64 characters out of ASCII letters and
//    digits, blank, '-', '_', '.', ':', '/', '#' and '+'.
#pragma once
#include "platform/Guid.h"
#include "types/JsForward.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Mod::Params {

// Which object of the parameter object is read.
enum class LicenseKind : uint32_t {
    License = 0,    // `license`: name, serialid, plugintype
    OldLicense = 1, // `oldlicense`: name, serialid, path, pcname, plugintype
    NewLicense = 2, // `newlicense` (also every other value): as OldLicense
};

// The fields of a licence key; texts empty and the GUID nil until given.
struct LicenseData {
    std::u16string name;
    std::u16string serialid;
    std::u16string pcname;
    std::u16string path;
    Mod::Platform::Guid plugintype;
};

// Move-only handle owning one record; a moved-from handle is empty: no fragment, not valid.
class License {
public:
    // Reads the kind's object of `parameter` (JavaScript thread only).
    static License fromJs(v8::Local<v8::Value> parameter, LicenseKind kind);
    static License fromJs(v8::Local<v8::Value> parameter, uint32_t kind);
    // A License of the kind from `fields`; a kind that reads no path and computer name
    // keeps them empty.
    static License fromFields(LicenseKind kind, const LicenseData& fields);
    // The name of the object a kind reads, and whether it reads `path` and `pcname`.
    static const char* objectNameOf(LicenseKind kind);
    static bool readsPathAndPcName(LicenseKind kind);
    // The two formats.
    static bool isLicenseName(const std::u16string& text);
    static bool isSerialId(const std::u16string& text);

    License(License&&) noexcept;
    License& operator=(License&&) noexcept;
    License(const License&) = delete;
    License& operator=(const License&) = delete;
    ~License();

    const LicenseData& data() const;
    // The `licensekey` element, every text escaped.
    std::u16string toXml() const;
    bool hasValidName() const;
    // True when the serial id is empty or has the serial-id format.
    bool hasValidSerialId() const;
    // True when an XML document can carry every character of the four texts.
    bool fitsXml() const;
    // Valid name, then valid serial id, then a plug-in type that is not nil, then texts that
    // fit into XML.
    bool isValid() const;

private:
    explicit License(std::unique_ptr<LicenseData> data);
    std::unique_ptr<LicenseData> data_;
};

} // namespace Mod::Params
