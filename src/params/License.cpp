// Request parameter License: the record, the name and serial-id formats and the fragment.
#include "params/License.h"

#include "FormatWString.h"
#include "RegexMatch.h"
#include "Validators.h"
#include "xml/Transcode.h"

#include <climits>
#include <string_view>

namespace Mod::Params {

namespace {

// Licence-key name: 1 to 260 characters, no control character (C0, DEL, C1).
constexpr std::u16string_view kNamePattern = uR"re([^\u0000-\u001F\u007F-\u009F]{1,260})re";
// Serial id: 1 to 64 of ASCII letters, digits, blank and - _ . : / # +
constexpr std::u16string_view kSerialIdPattern = uR"re([A-Za-z0-9 _.:/#+\-]{1,64})re";

// Lets data() return a reference for a moved-from handle, which owns no record.
const LicenseData kEmptyData{};

} // namespace

bool License::isLicenseName(const std::u16string& text) {
    // Built on the first call and reused by later ones. The whole text has to match, so an empty
    // name or one of 261 characters fails.
    static const RegexMatch name(kNamePattern);
    return name.matchesWhole(text);
}

bool License::isSerialId(const std::u16string& text) {
    static const RegexMatch serialId(kSerialIdPattern);
    return serialId.matchesWhole(text);
}

const char* License::objectNameOf(LicenseKind kind) {
    switch (kind) {
    case LicenseKind::License:
        return "license";
    case LicenseKind::OldLicense:
        return "oldlicense";
    default:
        return "newlicense";
    }
}

bool License::readsPathAndPcName(LicenseKind kind) {
    return kind != LicenseKind::License;
}

// Copies all fields first and then clears the two that the kind does not read, so a path passed
// with kind License never reaches the fragment.
License License::fromFields(LicenseKind kind, const LicenseData& fields) {
    auto data = std::make_unique<LicenseData>(fields);
    if (!readsPathAndPcName(kind)) {
        data->path.clear();
        data->pcname.clear();
    }
    return License(std::move(data));
}

License::License(std::unique_ptr<LicenseData> data) : data_(std::move(data)) {}
License::License(License&&) noexcept = default;
License& License::operator=(License&&) noexcept = default;
License::~License() = default;

const LicenseData& License::data() const {
    return data_ ? *data_ : kEmptyData;
}

std::u16string License::toXml() const {
    if (!data_)
        return {};
    const Mod::Xml::Transcode escaper;
    // The arguments must follow the order of the placeholders, with path before pcname, the
    // reverse of LicenseData. Empty texts still write their elements, and validity is not tested
    // here.
    return formatWString(
        u"<licensekey><name>%s</name><serialid>%s</serialid><path>%s</path>"
        u"<pcname>%s</pcname><plugintype>%s</plugintype></licensekey>",
        escaper.escapeAttribute(data_->name), escaper.escapeAttribute(data_->serialid),
        escaper.escapeAttribute(data_->path), escaper.escapeAttribute(data_->pcname),
        Mod::Platform::formatGuid(data_->plugintype));
}

bool License::hasValidName() const {
    return data_ && isLicenseName(data_->name);
}

bool License::hasValidSerialId() const {
    // The empty case is let through first because the pattern demands at least one character.
    return data_ && (data_->serialid.empty() || isSerialId(data_->serialid));
}

bool License::fitsXml() const {
    return data_ && Mod::isXmlText(data_->name) && Mod::isXmlText(data_->serialid) &&
           Mod::isXmlText(data_->path) && Mod::isXmlText(data_->pcname);
}

bool License::isValid() const {
    // hasValidName is false for a moved-from handle, and the short circuit then keeps `plugintype`
    // from being read through a null pointer. fitsXml is the only test here that covers path and
    // pcname, which have no format of their own.
    return hasValidName() && hasValidSerialId() && !data_->plugintype.isNil() && fitsXml();
}

} // namespace Mod::Params
